#pragma once

#include <QString>
#include <QStringList>

#include "statstable.h"

class SheetGrid;

// Turns a sheet's cells into the table the tool reads: the first row is names when it holds a
// word, a column of words becomes codes 1..k, words among numbers are missing and listed, dates
// are day numbers, and the words that mean missing are missing.
class SheetTable
{
public:
    // The most stray words listed by cell; all of them are counted.
    static constexpr int maxStrayListed = 100;

    static bool fill(const SheetGrid& vGrid, const QStringList& vMissingTokens, StatsTable& vTable,
        QString* vReason);

    // Days since 1899-12-30, the time of day as a fraction: how spreadsheets count dates.
    static double dayNumber(const QString& vIsoDate, bool* vOk);
    static QString tooLarge(const SheetGrid& vGrid);
};
