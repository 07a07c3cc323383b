#include "missingsummary.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <thread>

#include "cellrules.h"
#include "mimport.h"
#include "sidebyside.h"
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

bool MissingMask::fromRows(const DataRows& vRows, int vColumns, const CellRules& vRules,
    MissingMask& vMask, const std::function<bool(int)>& vGoOn)
{
    vMask = MissingMask(vRows.count(), vColumns);
    std::atomic<bool> stop {false};
    // Each part of the rows sets the bits of its own rows only; the first tells the progress.
    const auto mark = [&](int vFrom, int vTo, int vParts) {
        for (int r = vFrom; r < vTo; ++r) {
            if ((r - vFrom) % 4096 == 0) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                if (vFrom == 0 && vGoOn && !vGoOn(r * vParts)) {
                    stop = true;
                    return;
                }
            }
            const DataRows::RowView row = vRows.rowView(r);
            const int fields = qMin(row.count, vColumns);
            for (int c = fields; c < vColumns; ++c)
                vMask.set(r, c);
            quint32 start = row.start;
            for (int c = 0; c < fields; ++c) {
                const quint32 end = row.ends[c];
                if (vRules.isMissing(row.text + start, row.text + end))
                    vMask.set(r, c);
                start = end;
            }
        }
    };
    const int rows = vRows.count();
    if (qint64(rows) * vColumns < cellsPerThread || rows < 2
        || std::thread::hardware_concurrency() < 2) {
        mark(0, rows, 1);
    } else {
        runSideBySide([&] { mark(0, rows / 2, 2); }, [&] { mark(rows / 2, rows, 2); });
    }
    return !stop;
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

namespace {

QString counted(qint64 vCount, const char* vOne, const char* vMany)
{
    return QString::number(vCount) + QLatin1Char(' ') + QLatin1String(vCount == 1 ? vOne : vMany);
}

} // namespace

QString MissingSummary::text() const
{
    const double cells = double(rows) * double(columns);
    const double share = cells > 0 ? 100.0 * double(missingValues) / cells : 0.0;
    return QStringLiteral("%1 × %2; %3 missing (%4 %) in %5; %6 incomplete")
        .arg(counted(rows, "row", "rows"), counted(columns, "column", "columns"),
            counted(missingValues, "value", "values"), QString::number(share, 'f', 1),
            counted(columnsWithMissing, "column", "columns"),
            counted(incompleteRows, "row", "rows"));
}
