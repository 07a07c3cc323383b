#include "missingsummary.h"

#include <algorithm>
#include <atomic>
#include <functional>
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

namespace {

// Each bit of a byte moved to the bottom of a byte of its own: added up, they count eight
// columns at once.
struct ByteSpread
{
    quint64 of[256] = {};
    constexpr ByteSpread()
    {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b >> i & 1)
                    of[b] |= quint64(1) << (8 * i);
    }
};

constexpr ByteSpread spread;

// Each column's count of missing cells, kept in byte-wide lanes that are emptied before one
// could overflow: a few additions per 64 columns, however many are missing.
class ColumnCounter
{
public:
    explicit ColumnCounter(int vWords) : lanes(size_t(vWords) * 8, 0), totals(size_t(vWords) * 64)
    {
    }
    void add(const quint64* vRow)
    {
        for (size_t w = 0; w < lanes.size() / 8; ++w) {
            const quint64 word = vRow[w];
            if (word == 0)
                continue;
            quint64* lane = lanes.data() + w * 8;
            for (int k = 0; k < 8; ++k)
                lane[k] += spread.of[word >> (8 * k) & 0xff];
        }
        if (++pending == 255)
            flush();
    }
    void flush()
    {
        for (size_t l = 0; l < lanes.size(); ++l) {
            for (int i = 0; lanes[l] != 0 && i < 8; ++i)
                totals[l * 8 + size_t(i)] += qint64(lanes[l] >> (8 * i) & 0xff);
            lanes[l] = 0;
        }
        pending = 0;
    }
    qint64 total(int vColumn) const { return totals[size_t(vColumn)]; }

private:
    std::vector<quint64> lanes;
    std::vector<qint64> totals;
    int pending = 0;
};

quint64 hashOf(const quint64* vRow, int vWords)
{
    quint64 h = 0x9e3779b97f4a7c15ULL;
    for (int w = 0; w < vWords; ++w) {
        h = (h ^ vRow[w]) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 29);
}

// The distinct patterns, found by open addressing over their hashes; a new one is appended to
// the flat block of words and numbered in the order it appeared.
class PatternTable
{
public:
    PatternTable(int vWords, std::vector<quint64>& vStore)
        : words(vWords), store(vStore), buckets(1024), mask(1023)
    {
    }
    int count() const { return found; }
    // The pattern's number; vAdded tells whether it was new.
    int find(const quint64* vRow, bool& vAdded)
    {
        const quint64 h = hashOf(vRow, words);
        const quint32 tag = quint32(h >> 32);
        for (size_t at = size_t(h) & mask;; at = (at + 1) & mask) {
            Slot& slot = buckets[at];
            if (slot.index < 0) {
                vAdded = true;
                slot = {tag, quint32(h), found};
                store.insert(store.end(), vRow, vRow + words);
                if (++found * 2 > int(buckets.size()))
                    grow();
                return found - 1;
            }
            if (slot.tag == tag && slot.low == quint32(h)
                && std::equal(
                    vRow, vRow + words, store.data() + size_t(slot.index) * size_t(words))) {
                vAdded = false;
                return slot.index;
            }
        }
    }

private:
    struct Slot
    {
        quint32 tag = 0; // the hash's high half
        quint32 low = 0; // its low half, which places the slot
        int index = -1; // -1: empty
    };

    void grow()
    {
        std::vector<Slot> old(buckets.size() * 2);
        old.swap(buckets);
        mask = buckets.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index < 0)
                continue;
            size_t at = slot.low & mask;
            while (buckets[at].index >= 0)
                at = (at + 1) & mask;
            buckets[at] = slot;
        }
    }

    const int words;
    std::vector<quint64>& store;
    std::vector<Slot> buckets;
    size_t mask;
    int found = 0;
};

} // namespace

MissingSummary::MissingSummary(const MissingMask& vMask)
{
    count(vMask, *this, {});
}

bool MissingSummary::count(
    const MissingMask& vMask, MissingSummary& vSummary, const std::function<bool(int)>& vGoOn)
{
    MissingSummary summary;
    if (!summary.countRows(vMask, vGoOn))
        return false;
    vSummary = std::move(summary);
    return true;
}

bool MissingSummary::countRows(const MissingMask& vMask, const std::function<bool(int)>& vGoOn)
{
    rows = vMask.rows();
    columns = vMask.columns();
    const int wordsPerRow = vMask.words();
    PatternTable table(wordsPerRow, words);
    ColumnCounter perColumnCount(wordsPerRow);
    std::vector<qint64> counts;
    std::vector<int> missing;
    for (int r = 0; r < rows; ++r) {
        if (r % 4096 == 0 && vGoOn && !vGoOn(r))
            return false;
        const quint64* row = vMask.row(r);
        perColumnCount.add(row);
        bool added = false;
        const int pattern = table.find(row, added);
        if (added) {
            int missingHere = 0;
            for (int w = 0; w < wordsPerRow; ++w)
                missingHere += __builtin_popcountll(row[w]);
            counts.push_back(0);
            missing.push_back(missingHere);
        }
        ++counts[size_t(pattern)];
    }
    perColumnCount.flush();
    perColumn.resize(columns);
    for (int c = 0; c < columns; ++c) {
        perColumn[c] = perColumnCount.total(c);
        missingValues += perColumn[c];
        if (perColumn[c] > 0)
            ++columnsWithMissing;
    }
    incompleteRows = rows;
    for (size_t p = 0; p < counts.size(); ++p)
        if (missing[p] == 0)
            incompleteRows -= counts[p];
    sortPatterns(counts, missing, size_t(wordsPerRow));
    return true;
}

// One key per pattern, its count above its number turned round, sorted from the top: the
// most frequent first, and of equal counts the first to appear.
void MissingSummary::sortPatterns(
    const std::vector<qint64>& vCounts, const std::vector<int>& vMissing, size_t vWords)
{
    std::vector<quint64> keys(vCounts.size());
    for (size_t p = 0; p < keys.size(); ++p)
        keys[p] = quint64(vCounts[p]) << 32 | quint32(~quint32(p));
    std::sort(keys.begin(), keys.end(), std::greater<quint64>());
    patterns.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t p = ~quint32(keys[i]);
        patterns[i] = {words.data() + p * vWords, vCounts[p], vMissing[p]};
    }
}

qint64 MissingSummary::rowsFrom(int vFirst) const
{
    qint64 sum = 0;
    for (size_t p = size_t(qMax(0, vFirst)); p < patterns.size(); ++p)
        sum += patterns[p].rows;
    return sum;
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
