/*
 * Turns a statistics table into plain lines of text, in memory or on disk. Each cell passes
 * through one row routine, which writes either the code or a number formatted by numberText. The
 * row writer takes a callback for the row's text, so write only supplies the table's own row
 * routine and leaves slicing, stopping and committing to it.
 */
#include "tooldata.h"

#include <QSaveFile>

#include <charconv>

namespace {

// With the code -99, a row of 1, NaN and 2.5 becomes "1 -99 2.5" and a newline.
void appendRow(QByteArray& vText, const StatsTable& vTable, int vRow, const QByteArray& vCode)
{
    for (int c = 0; c < vTable.columns(); ++c) {
        if (c > 0)
            vText.append(' ');
        const double value = vTable.value(vRow, c);
        if (std::isnan(value))
            vText.append(vCode);
        else
            ToolData::appendNumber(vText, value, vTable.isFloat(c));
    }
    vText.append('\n');
}

} // namespace

int ToolData::numberText(char* vBuffer, double vValue, bool vAsFloat)
{
    // The cast picks the float overload: 0.1 held as a float gives "0.1", not 0.10000000149011612.
    const auto result = vAsFloat ? std::to_chars(vBuffer, vBuffer + numberSize, float(vValue))
                                 : std::to_chars(vBuffer, vBuffer + numberSize, vValue);
    return int(result.ptr - vBuffer);
}

void ToolData::appendNumber(QByteArray& vText, double vValue, bool vAsFloat)
{
    char buffer[numberSize];
    // to_chars writes no terminating zero, so the length must go along.
    vText.append(buffer, numberText(buffer, vValue, vAsFloat));
}

QByteArray ToolData::text(const StatsTable& vTable, const QString& vCode, int vMaxRows)
{
    const QByteArray code = vCode.trimmed().toUtf8();
    const int rows = vMaxRows < 0 ? vTable.rows : qMin(vMaxRows, vTable.rows);
    QByteArray text;
    // A starting guess of four bytes a cell plus the newline: 10 rows of 3 columns reserve 130.
    // Longer text still grows.
    text.reserve(rows * (vTable.columns() * 4 + 1));
    for (int r = 0; r < rows; ++r)
        appendRow(text, vTable, r, code);
    return text;
}

bool ToolData::writeRows(const QString& vPath, int vRows,
    const std::function<void(QByteArray&, int)>& vAppendRow, QString* vReason,
    const std::function<bool(int)>& vGoOn)
{
    QSaveFile file(vPath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (vReason)
            *vReason = file.errorString();
        return false;
    }
    // Written in slices so a large table never needs its whole text in memory.
    QByteArray slice;
    for (int r = 0; r < vRows; ++r) {
        // Asked before row 0 too, then every 4096 rows.
        if (r % 4096 == 0 && vGoOn && !vGoOn(r)) {
            file.cancelWriting();
            return false;
        }
        vAppendRow(slice, r);
        if (slice.size() >= (1 << 20) || r + 1 == vRows) {
            // A short write leaves the loop for commit, which then fails and fills in vReason.
            if (file.write(slice) != slice.size())
                break;
            slice.clear();
        }
    }
    if (!file.commit()) {
        if (vReason)
            *vReason = file.errorString();
        return false;
    }
    return true;
}

bool ToolData::write(
    const QString& vPath, const StatsTable& vTable, const QString& vCode, QString* vReason)
{
    const QByteArray code = vCode.trimmed().toUtf8();
    return writeRows(
        vPath, vTable.rows,
        [&](QByteArray& vText, int vRow) { appendRow(vText, vTable, vRow, code); }, vReason);
}
