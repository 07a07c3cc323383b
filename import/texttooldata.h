#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

#include "categorycodes.h"

class CellRules;
class DataRows;

// The copy of a text file's table that the command-line tool reads as it stands: numbers only,
// one blank between them, every missing cell (and every word that is no category's) as the
// code, a category's words as their codes, no header line.
class TextToolData
{
public:
    // "<base>.dat" beside the source, "<base>-tool.dat" when that is the source itself.
    static QString pathFor(const QString& vSource);

    static void appendRow(QByteArray& vText, const DataRows& vRows, int vRow, int vColumns,
        const CellRules& vRules, const QVector<CategoryCodes>& vCategories,
        const QByteArray& vCode);
    // Writes every row atomically: a failed write leaves what was on disk. False when it
    // failed (vReason says why) or vGoOn (told the rows done) said stop.
    static bool write(const QString& vPath, const DataRows& vRows, int vColumns,
        const CellRules& vRules, const QVector<CategoryCodes>& vCategories, const QByteArray& vCode,
        QString* vReason, const std::function<bool(int)>& vGoOn);
};
