#include "missingsummary.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <QtAlgorithms>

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
            for (int c = 0; c < fields; ++c) {
                const auto [begin, end] = row.field(c);
                if (vRules.isMissing(begin, end))
                    vMask.set(r, c);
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

// Without a popcount instruction assumed, the compiler would call a library function.
int bitsIn(quint64 vWord)
{
    vWord -= vWord >> 1 & 0x5555555555555555ULL;
    vWord = (vWord & 0x3333333333333333ULL) + (vWord >> 2 & 0x3333333333333333ULL);
    vWord = (vWord + (vWord >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int(vWord * 0x0101010101010101ULL >> 56);
}

// Each column's count of missing cells, added up pattern by pattern. A pattern of one row goes
// into byte-wide lanes, emptied before one could overflow: a few additions per 64 columns however
// many are missing. A pattern of many rows adds its rows to each of its missing columns.
class ColumnCounter
{
public:
    explicit ColumnCounter(int vWords) : lanes(size_t(vWords) * 8, 0), totals(size_t(vWords) * 64)
    {
    }
    // Returns the pattern's number of missing columns.
    int add(const quint64* vRow, qint64 vRows)
    {
        int missing = 0;
        const size_t words = lanes.size() / 8;
        if (vRows != 1) {
            for (size_t w = 0; w < words; ++w) {
                for (quint64 word = vRow[w]; word != 0; word &= word - 1) {
                    totals[w * 64 + qCountTrailingZeroBits(word)] += vRows;
                    ++missing;
                }
            }
            return missing;
        }
        for (size_t w = 0; w < words; ++w) {
            const quint64 word = vRow[w];
            if (word == 0)
                continue;
            missing += bitsIn(word);
            quint64* lane = lanes.data() + w * 8;
            for (int k = 0; k < 8; ++k)
                lane[k] += spread.of[word >> (8 * k) & 0xff];
        }
        if (++pending == 255)
            flush();
        return missing;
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

// The distinct patterns, found by open addressing over their hashes, each known by the first
// row that has it, numbered in the order they appeared. The table has room for every row to be
// a pattern of its own, so it never grows; it is cleared in one sweep, which costs less than
// meeting its pages at random.
class PatternTable
{
public:
    PatternTable(const MissingMask& vMask, std::vector<int>& vFirstRows)
        : mask(vMask), words(vMask.words()), firstRows(vFirstRows)
    {
        size_t size = 16;
        while (size < size_t(vMask.rows()) * 2)
            size *= 2;
        place = size - 1;
        buckets.assign(size, Slot {0, 0});
    }
    // The number of the pattern of row vRow; vAdded tells whether it was new.
    int find(int vRow, bool& vAdded)
    {
        const quint64* row = mask.row(vRow);
        const quint64 h = hashOf(row, words);
        const quint32 tag = quint32(h >> 32);
        for (size_t at = size_t(h) & place;; at = (at + 1) & place) {
            Slot& slot = buckets[at];
            if (slot.number == 0) {
                vAdded = true;
                firstRows.push_back(vRow);
                slot = {tag, quint32(firstRows.size())};
                return int(firstRows.size()) - 1;
            }
            const int index = int(slot.number) - 1;
            if (slot.tag == tag
                && std::equal(row, row + words, mask.row(firstRows[size_t(index)]))) {
                vAdded = false;
                return index;
            }
        }
    }

private:
    struct Slot
    {
        quint32 tag; // the hash's high half; its low half placed the slot
        quint32 number; // the pattern's number plus one; 0 when empty
    };

    const MissingMask& mask;
    const int words;
    std::vector<int>& firstRows;
    std::vector<Slot> buckets;
    size_t place = 0;
};

} // namespace

MissingSummary::MissingSummary(const MissingMask& vMask)
{
    count(vMask, *this, {});
}

MissingSummary::MissingSummary(MissingMask&& vMask)
{
    count(std::move(vMask), *this, {});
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

bool MissingSummary::count(
    MissingMask&& vMask, MissingSummary& vSummary, const std::function<bool(int)>& vGoOn)
{
    MissingSummary summary;
    summary.mask = std::move(vMask);
    if (!summary.countRows(summary.mask, vGoOn))
        return false;
    vSummary = std::move(summary);
    return true;
}

bool MissingSummary::countRows(const MissingMask& vMask, const std::function<bool(int)>& vGoOn)
{
    rows = vMask.rows();
    columns = vMask.columns();
    std::vector<int> firstRows;
    std::vector<int> counts;
    // Room for every row to be a pattern of its own: only the pages used are ever touched, and
    // nothing is copied as the patterns come.
    firstRows.reserve(size_t(rows));
    counts.reserve(size_t(rows));
    PatternTable table(vMask, firstRows);
    for (int r = 0; r < rows; ++r) {
        if (r % 4096 == 0 && vGoOn && !vGoOn(r))
            return false;
        bool added = false;
        const int pattern = table.find(r, added);
        if (added)
            counts.push_back(0);
        ++counts[size_t(pattern)];
    }
    sortPatterns(vMask, counts, firstRows);
    for (int c = 0; c < columns; ++c) {
        missingValues += perColumn[c];
        if (perColumn[c] > 0)
            ++columnsWithMissing;
    }
    incompleteRows = rows;
    for (const Pattern& pattern : patterns)
        if (pattern.missingColumns == 0)
            incompleteRows -= pattern.rows;
    return true;
}

// By count, from the highest down, in one pass over the patterns in the order they appeared:
// equal counts keep that order. The columns are counted in the same pass: far fewer steps than
// adding up every row when rows share patterns. The patterns point into the mask the summary holds;
// a mask it does not hold, or one of few patterns and many rows, gives up its patterns' words.
void MissingSummary::sortPatterns(
    const MissingMask& vMask, const std::vector<int>& vCounts, const std::vector<int>& vFirstRows)
{
    const size_t wordsPerRow = size_t(vMask.words());
    const bool keepMask = &vMask == &mask && vCounts.size() * 4 > size_t(rows);
    if (!keepMask) {
        words.resize(vCounts.size() * wordsPerRow);
        for (size_t p = 0; p < vCounts.size(); ++p)
            std::copy_n(vMask.row(vFirstRows[p]), wordsPerRow, words.data() + p * wordsPerRow);
    }
    const int highest = vCounts.empty() ? 0 : *std::max_element(vCounts.cbegin(), vCounts.cend());
    // Where the patterns of each count begin, counted down from the highest.
    std::vector<int> from(size_t(highest) + 2, 0);
    for (const int count : vCounts)
        ++from[size_t(highest - count) + 1];
    for (size_t i = 1; i < from.size(); ++i)
        from[i] += from[i - 1];
    patterns.resize(vCounts.size());
    ColumnCounter columnCounter {int(wordsPerRow)};
    for (size_t p = 0; p < vCounts.size(); ++p) {
        const quint64* bits = keepMask ? vMask.row(vFirstRows[p]) : words.data() + p * wordsPerRow;
        const int missingHere = columnCounter.add(bits, vCounts[p]);
        patterns[size_t(from[size_t(highest - vCounts[p])]++)] = {bits, vCounts[p], missingHere};
    }
    columnCounter.flush();
    perColumn.resize(columns);
    for (int c = 0; c < columns; ++c)
        perColumn[c] = columnCounter.total(c);
    if (!keepMask)
        mask = MissingMask();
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
