#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include "textlines.h"

class CellRules;

// Looks into the lines of a data file: which character separates its values, whether its
// numbers are written with a decimal comma, and whether its first line holds names. Which files
// are data files at all is the one list in DataFileKinds.
class DataFileSniffer
{
public:
    struct Separator
    {
        // The separator found; a space when there is none.
        QChar character {QLatin1Char(' ')};
        // Whether the sample holds no other candidate.
        bool consistent = true;
        // Whether numbers are written "1,5": only beside a semicolon or a tab.
        bool decimalComma = false;
    };

    // A tab, ";", "," or "|" on every line of the sample separates, the first of them found
    // the same number of times on each line before the others; else the first candidate does.
    // Candidates are those characters and every other that is neither blank nor part of a
    // number, outside quotes, words and vTokens (the words that mean missing). The sample is
    // consistent when all candidates are one and the same.
    static Separator findSeparator(const TextLines& vLines, const QStringList& vTokens = {});
    // The first line, simplified, when one of its fields (without quotes) is a word that
    // vRules reads neither as a number nor as missing; empty otherwise.
    static QString headerLine(
        const TextLines& vLines, QChar vSeparator, const CellRules& vRules, bool* vFound);
};
