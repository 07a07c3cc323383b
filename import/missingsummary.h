#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class CellRules;
class DataRows;
struct StatsTable;

// Which cells of a table are missing, one bit per cell, each row in whole 64-bit words so a
// row's pattern can be hashed and compared as it stands.
class MissingMask
{
public:
    MissingMask(int vRows = 0, int vColumns = 0);
    static MissingMask fromTable(const StatsTable& vTable);
    // The imported text cells: missing where the rules read a cell as missing, or where it is
    // absent. Answers false when vGoOn (told the rows done) says stop.
    static bool fromRows(const DataRows& vRows, int vColumns, const CellRules& vRules,
        MissingMask& vMask, const std::function<bool(int)>& vGoOn);

    int rows() const { return rowCount; }
    int columns() const { return columnCount; }
    int words() const { return wordsPerRow; }
    void set(int vRow, int vColumn)
    {
        bits[size_t(vRow) * size_t(wordsPerRow) + size_t(vColumn / 64)] |= quint64(1)
            << (vColumn % 64);
    }
    bool test(int vRow, int vColumn) const
    {
        return bits[size_t(vRow) * size_t(wordsPerRow) + size_t(vColumn / 64)] >> (vColumn % 64)
            & 1;
    }
    const quint64* row(int vRow) const { return bits.data() + size_t(vRow) * size_t(wordsPerRow); }

    // Below this many cells a second thread costs more than it saves.
    static constexpr qint64 cellsPerThread = 200000;

private:
    int rowCount;
    int columnCount;
    int wordsPerRow;
    std::vector<quint64> bits;
};

// Where a table's values are missing: counts per column and the distinct patterns of
// observed and missing columns, all counted over every row. Each pattern's columns are kept
// once, in one block the summary owns, so a summary of a million patterns is a few allocations;
// it is shared rather than copied.
class MissingSummary
{
public:
    struct Pattern
    {
        const quint64* bits = nullptr; // set where the column is missing; the summary's own
        qint64 rows = 0; // how many rows have this pattern
        int missingColumns = 0;
        bool missing(int vColumn) const { return bits[size_t(vColumn / 64)] >> (vColumn % 64) & 1; }
    };

    MissingSummary() = default;
    explicit MissingSummary(const MissingMask& vMask);
    // Taken over, the mask may hold the patterns' columns itself: nothing is copied.
    explicit MissingSummary(MissingMask&& vMask);
    // As the constructors; answer false when vGoOn (told the rows done) says stop.
    static bool count(
        const MissingMask& vMask, MissingSummary& vSummary, const std::function<bool(int)>& vGoOn);
    static bool count(
        MissingMask&& vMask, MissingSummary& vSummary, const std::function<bool(int)>& vGoOn);

    // A copy's patterns would point into the original's block; a move keeps the block.
    MissingSummary(const MissingSummary&) = delete;
    MissingSummary& operator=(const MissingSummary&) = delete;
    MissingSummary(MissingSummary&&) = default;
    MissingSummary& operator=(MissingSummary&&) = default;

    int rows = 0;
    int columns = 0;
    QVector<qint64> perColumn;
    qint64 missingValues = 0;
    int columnsWithMissing = 0;
    qint64 incompleteRows = 0;
    // By frequency, the most frequent first; equal counts keep the order they first appeared.
    std::vector<Pattern> patterns;

    // The rows of the patterns from vFirst on.
    qint64 rowsFrom(int vFirst) const;

    // "500 rows × 9 columns; 312 values missing (6.9 %) in 4 columns; 61 rows incomplete", each
    // count with its noun in the singular when it is 1
    QString text() const;

private:
    bool countRows(const MissingMask& vMask, const std::function<bool(int)>& vGoOn);
    void sortPatterns(const MissingMask& vMask, const std::vector<int>& vCounts,
        const std::vector<int>& vFirstRows);

    // Where the patterns' columns are: the mask counted, when it was handed over and most of its
    // rows are patterns of their own; else each distinct pattern's words, in the order they
    // first appeared.
    MissingMask mask;
    std::vector<quint64> words;
};
