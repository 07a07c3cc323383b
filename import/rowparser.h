#pragma once

#include <QChar>
#include <QStringList>

#include "datareader.h"
#include "mimport.h"

// Splits a data file's lines into the table's rows off the GUI thread, on two cores: a header
// line is skipped, blank lines are skipped, each other line is simplified and split at the
// separator with every field trimmed.
class RowParser : public DataReader
{
public:
    RowParser(const QStringList& vLines, QChar vSeparator, bool vSkipFirst)
        : lines(vLines), separator(vSeparator), skipFirst(vSkipFirst)
    {
    }

    bool read(ReadProgress& vProgress) override;

    DataRows rows;
    int widest = 0;

    // Below this many lines a second thread costs more than it saves.
    static constexpr int linesPerThread = 20000;

private:
    int parse(int vFrom, int vTo, DataRows& vRows, ReadProgress& vProgress, bool vReport) const;

    QStringList lines;
    QChar separator;
    bool skipFirst;
};
