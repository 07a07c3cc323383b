#pragma once

#include <QChar>
#include <QString>

#include "textlines.h"

// Looks into the lines of a data file: which character separates its values, and whether its
// first line holds names. Which files are data files at all is the one list in DataFileKinds.
class DataFileSniffer
{
public:
    struct Separator
    {
        // The first candidate found; a space when there is none.
        QChar character {QLatin1Char(' ')};
        // Whether the sample holds no other candidate.
        bool consistent = true;
    };

    // Every character of the sample that is neither part of a number nor a space is a
    // candidate; the sample is consistent when all candidates are one and the same.
    static Separator findSeparator(const TextLines& vLines);
    // The first line, simplified, when one of its fields is text that is not a number; empty
    // otherwise.
    static QString headerLine(const TextLines& vLines, QChar vSeparator, bool* vFound);
};
