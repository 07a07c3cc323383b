#include "missingsummary.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <charconv>

#include "mimport.h"
#include "statstable.h"

MissingMask::MissingMask(int vRows, int vColumns)
    : rowCount(vRows), columnCount(vColumns), wordsPerRow(qMax(1, (vColumns + 63) / 64)),
      bits(size_t(vRows) * size_t(wordsPerRow), 0)
{
}

MissingMask MissingMask::fromTable(const StatsTable& vTable)
{
    MissingMask mask(vTable.rows, vTable.columns());
    for (int r = 0; r < vTable.rows; ++r)
        for (int c = 0; c < vTable.columns(); ++c)
            if (vTable.isMissing(r, c))
                mask.set(r, c);
    return mask;
}

bool MissingMask::fromRows(const DataRows& vRows, int vColumns, const QString& vCode,
    MissingMask& vMask, const std::function<bool(int)>& vGoOn)
{
    vMask = MissingMask(vRows.count(), vColumns);
    bool codeOk = false;
    const int code = vCode.toInt(&codeOk, 10);
    for (int r = 0; r < vRows.count(); ++r) {
        if (r % 4096 == 0 && vGoOn && !vGoOn(r))
            return false;
        const int fields = qMin(vRows.fieldCount(r), vColumns);
        for (int c = fields; c < vColumns; ++c)
            vMask.set(r, c);
        for (int c = 0; c < fields; ++c) {
            const QByteArray field = vRows.fieldBytes(r, c);
            if (field.isEmpty()) {
                vMask.set(r, c);
                continue;
            }
            if (!codeOk)
                continue;
            // As the table reads a cell: leading "+" allowed, and a word counts as 0.
            const char* begin = field.constData() + (field.startsWith('+') ? 1 : 0);
            const char* end = field.constData() + field.size();
            double value = 0;
            const auto parsed = std::from_chars(begin, end, value);
            if (parsed.ec != std::errc() || parsed.ptr != end)
                value = 0;
            if (value == code)
                vMask.set(r, c);
        }
    }
    return true;
}

MissingSummary::MissingSummary(const MissingMask& vMask)
    : rows(vMask.rows()), columns(vMask.columns()), perColumn(vMask.columns(), 0)
{
    const int words = vMask.words();
    const int rowBytes = words * int(sizeof(quint64));
    // Looked up without a copy of the row; only a new pattern is copied.
    QHash<QByteArray, int> indexOf;
    for (int r = 0; r < rows; ++r) {
        const quint64* row = vMask.row(r);
        int missingHere = 0;
        for (int w = 0; w < words; ++w) {
            quint64 word = row[w];
            missingHere += __builtin_popcountll(word);
            while (word) {
                ++perColumn[w * 64 + __builtin_ctzll(word)];
                word &= word - 1;
            }
        }
        const QByteArray key
            = QByteArray::fromRawData(reinterpret_cast<const char*>(row), rowBytes);
        auto found = indexOf.find(key);
        if (found == indexOf.end()) {
            found = indexOf.insert(QByteArray(key.constData(), rowBytes), int(patterns.size()));
            Pattern pattern;
            pattern.bits.assign(row, row + words);
            pattern.missingColumns = missingHere;
            patterns.push_back(std::move(pattern));
        }
        ++patterns[size_t(found.value())].rows;
        missingValues += missingHere;
        if (missingHere > 0)
            ++incompleteRows;
    }
    for (const qint64 count : qAsConst(perColumn))
        if (count > 0)
            ++columnsWithMissing;
    std::stable_sort(patterns.begin(), patterns.end(),
        [](const Pattern& vA, const Pattern& vB) { return vA.rows > vB.rows; });
}

QString MissingSummary::text() const
{
    const double cells = double(rows) * double(columns);
    const double share = cells > 0 ? 100.0 * double(missingValues) / cells : 0.0;
    return QStringLiteral("%1 rows × %2 columns; %3 values missing (%4 %) in %5 columns; "
                          "%6 rows incomplete")
        .arg(rows)
        .arg(columns)
        .arg(missingValues)
        .arg(share, 0, 'f', 1)
        .arg(columnsWithMissing)
        .arg(incompleteRows);
}
