#pragma once

#include <QString>
#include <QStringList>

#include "statsreader.h"

class QuaZip;
class SheetGrid;

// An OpenDocument spreadsheet: the names of its tables, and the cells of one of them by their
// stored values (formulas by their cached values). Repeated empty rows and columns cost nothing.
class OdsSheet
{
public:
    static StatsReader::Result read(QuaZip* vZip, int vSheet, SheetGrid& vGrid, QStringList* vNames,
        QString* vReason, const StatsReader::Progress& vProgress);
};
