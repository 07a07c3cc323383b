#include "tooldata.h"

#include <QSaveFile>

#include <charconv>

namespace {

void appendRow(QByteArray& vText, const StatsTable& vTable, int vRow, const QByteArray& vCode)
{
    for (int c = 0; c < vTable.columns(); ++c) {
        if (c > 0)
            vText.append(' ');
        const double value = vTable.value(vRow, c);
        if (std::isnan(value))
            vText.append(vCode);
        else
            ToolData::appendNumber(vText, value);
    }
    vText.append('\n');
}

} // namespace

void ToolData::appendNumber(QByteArray& vText, double vValue)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, vValue);
    vText.append(buffer, int(result.ptr - buffer));
}

QByteArray ToolData::text(const StatsTable& vTable, const QString& vCode, int vMaxRows)
{
    const QByteArray code = vCode.trimmed().toUtf8();
    const int rows = vMaxRows < 0 ? vTable.rows : qMin(vMaxRows, vTable.rows);
    QByteArray text;
    text.reserve(rows * (vTable.columns() * 4 + 1));
    for (int r = 0; r < rows; ++r)
        appendRow(text, vTable, r, code);
    return text;
}

bool ToolData::write(
    const QString& vPath, const StatsTable& vTable, const QString& vCode, QString* vReason)
{
    QSaveFile file(vPath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (vReason)
            *vReason = file.errorString();
        return false;
    }
    const QByteArray code = vCode.trimmed().toUtf8();
    // Written in slices so a large table never needs its whole text in memory.
    QByteArray slice;
    for (int r = 0; r < vTable.rows; ++r) {
        appendRow(slice, vTable, r, code);
        if (slice.size() >= (1 << 20) || r + 1 == vTable.rows) {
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
