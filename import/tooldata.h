#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "statstable.h"

// The data file the command-line tool reads: one line per row, values separated by one blank,
// missing values written as the code, no header line.
class ToolData
{
public:
    // The text of the first vMaxRows rows (all rows when negative).
    static QByteArray text(const StatsTable& vTable, const QString& vCode, int vMaxRows = -1);
    // Writes vRows lines, each put at the end of the text by vAppendRow, atomically and a slice
    // at a time: a failed or stopped write leaves what was on disk. vGoOn, told the rows done,
    // may stop it (then vReason is left as it was).
    static bool writeRows(const QString& vPath, int vRows,
        const std::function<void(QByteArray&, int)>& vAppendRow, QString* vReason,
        const std::function<bool(int)>& vGoOn = {});
    // Writes all rows atomically: a failed write leaves what was on disk.
    static bool write(
        const QString& vPath, const StatsTable& vTable, const QString& vCode, QString* vReason);
    // The shortest text that reads back as the same stored value: as a float for a float
    // column, whose values written as doubles would carry the float's rounding (5.1 stored as a
    // float is 5.099999904632568 as a double). vBuffer holds numberSize characters.
    static constexpr int numberSize = 32;
    static int numberText(char* vBuffer, double vValue, bool vAsFloat);
    static void appendNumber(QByteArray& vText, double vValue, bool vAsFloat);
};
