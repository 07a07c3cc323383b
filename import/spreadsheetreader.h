#pragma once

#include <QString>
#include <QStringList>

#include "statsreader.h"
#include "statstable.h"

// Reads one sheet of an .xlsx or .ods workbook into a StatsTable, with the names of all its
// sheets. Holds no state of its own, so it may run on any thread.
class SpreadsheetReader
{
public:
    struct Options
    {
        int sheet = 0; // from 0, in the workbook's order
        QStringList missingTokens; // words that mean missing, as the settings list them
    };

    static QStringList patterns();
    static bool isSpreadsheet(const QString& vPath);

    // As StatsReader::read: a table of more than vMaxCells cells (0: any size) is refused.
    static StatsReader::Result read(const QString& vPath, StatsTable& vTable, QString* vReason,
        const Options& vOptions, const StatsReader::Progress& vProgress = StatsReader::Progress(),
        size_t vMaxCells = 0);

private:
    static QString compoundFileReason(const QString& vPath);
};
