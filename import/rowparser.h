#pragma once

#include <QChar>
#include <QCoreApplication>
#include <QStringList>

#include "datareader.h"
#include "mimport.h"

// Splits a data file's lines into the table's rows off the GUI thread, on two cores: a header
// line is skipped, blank lines are skipped, each other line is simplified and split at the
// separator with every field trimmed.
class RowParser : public DataReader
{
    Q_DECLARE_TR_FUNCTIONS(RowParser)

public:
    RowParser(const QStringList& vLines, QChar vSeparator, bool vSkipFirst)
        : lines(vLines), separator(vSeparator), skipFirst(vSkipFirst)
    {
    }

    bool read(ReadProgress& vProgress) override;

    DataRows rows;
    int widest = 0;

    // A table wider than this is refused: its header alone would hold the window for seconds.
    static constexpr int maxColumns = 900000;
    // Below this many lines a second thread costs more than it saves.
    static constexpr int linesPerThread = 20000;

private:
    int parse(int vFrom, int vTo, DataRows& vRows, ReadProgress& vProgress, bool vReport) const;
    bool checkWidth(int vWidest);

    QStringList lines;
    QChar separator;
    bool skipFirst;
};
