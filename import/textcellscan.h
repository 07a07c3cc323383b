#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

#include "categorycodes.h"
#include "missingcodeguess.h"
#include "missingsummary.h"

class CellRules;
class DataRows;

// One pass over the imported cells of a text file: which columns are categories of words,
// which words stray among numbers, which missing cells the tool could not read as they stand,
// what a missing-value code could be, and where the missing cells are.
class TextCellScan
{
public:
    struct Stray
    {
        int row = 0;
        int column = 0;
        QString text;
    };

    // vSettingsCode: the value counted where it occurs as a real value, as the code a copy
    // would get from the settings. False when vGoOn (told the rows done) says stop.
    bool scan(const DataRows& vRows, int vColumns, const CellRules& vRules, int vSettingsCode,
        const std::function<bool(int)>& vGoOn);

    bool done = false;
    int columns = 0;
    QVector<CategoryCodes> categories; // per column; empty words where it is no category
    QVector<Stray> strays; // the first few, in reading order
    qint64 strayCount = 0;
    qint64 blankCells = 0; // empty fields, and fields absent from short rows
    qint64 tokenCells = 0; // words that mean missing
    qint64 missingCells = 0; // every missing cell, the code's included
    bool commaNumbers = false; // numbers written with a decimal comma
    QVector<qint64> settingsCodeCounts; // per column
    MissingCodeGuess::Found guess;
    // Where the cells are missing, as the summary counts them: made in the same pass.
    MissingMask mask;

    // How many stray words are listed by name.
    static constexpr int straysListed = 5;
};
