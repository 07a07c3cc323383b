#pragma once

#include <QChar>
#include <QCoreApplication>
#include <QStringList>

#include "datareader.h"
#include "mimport.h"
#include "textlines.h"

// Splits a data file's lines into the table's rows off the GUI thread, on two cores: a header
// is skipped, blank lines are skipped, each other line is simplified and split at the
// separator with every field trimmed. With a separator other than a space, a field may be
// quoted as CSV writes it (doubled quotes, separators and line breaks inside): the table holds
// it without its quotes, and a record may then take several lines.
class RowParser : public DataReader
{
    Q_DECLARE_TR_FUNCTIONS(RowParser)

public:
    RowParser(const TextLines& vLines, QChar vSeparator, bool vSkipFirst)
        : lines(vLines), separator(vSeparator), skipFirst(vSkipFirst)
    {
    }

    bool read(ReadProgress& vProgress) override;

    // The fields of the first record as the table would hold them: a header's names.
    static QStringList firstRecord(const TextLines& vLines, QChar vSeparator, bool* vQuoted);

    DataRows rows;
    int widest = 0;
    // Whether a field was in quotes.
    bool quoted = false;

    // A table wider than this is refused: its header alone would hold the window for seconds.
    static constexpr int maxColumns = 900000;
    // Below this many lines a second thread costs more than it saves.
    static constexpr int linesPerThread = 20000;

private:
    struct Part
    {
        int widest = 0; // -1 when cancelled
        int stop = 0; // the line after the last record
        bool quoted = false;
    };

    int parse(int vFrom, int vTo, DataRows& vRows, ReadProgress& vProgress, bool vReport) const;
    Part parseQuoted(
        int vFrom, int vTo, DataRows& vRows, ReadProgress& vProgress, bool vReport) const;
    bool readQuoted(ReadProgress& vProgress);
    bool quotes() const;
    int quotedSplit(int vFrom, int vMiddle) const;
    bool checkWidth(int vWidest);

    TextLines lines;
    QChar separator;
    bool skipFirst;
};
