#pragma once

#include <QString>
#include <QStringList>

#include "statsreader.h"

class QuaZip;
class SheetGrid;

// An .xlsx workbook: the names of its sheets, and the cells of one of them as stored (numbers as
// stored, formulas by their cached values, dates told from numbers by their number format).
class XlsxSheet
{
public:
    static StatsReader::Result read(QuaZip* vZip, int vSheet, SheetGrid& vGrid, QStringList* vNames,
        QString* vReason, const StatsReader::Progress& vProgress);
};
