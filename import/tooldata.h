#pragma once

#include <QByteArray>
#include <QString>

#include "statstable.h"

// The data file the command-line tool reads: one line per row, values separated by one blank,
// missing values written as the code, no header line.
class ToolData
{
public:
    // The text of the first vMaxRows rows (all rows when negative).
    static QByteArray text(const StatsTable& vTable, const QString& vCode, int vMaxRows = -1);
    // Writes all rows atomically: a failed write leaves what was on disk.
    static bool write(
        const QString& vPath, const StatsTable& vTable, const QString& vCode, QString* vReason);
    // The shortest text that reads back as the same number.
    static void appendNumber(QByteArray& vText, double vValue);
};
