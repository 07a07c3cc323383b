/*
 * Keeps a sheet's non-empty cells in rows only as long as their last kept cell, so rows differ in
 * length and at() answers for the gaps with one shared empty cell. put() grows the rows and the
 * width as cells arrive. Text goes in through addText() first, and the cell carries the index it
 * returns.
 */
#include "sheetgrid.h"

#include <limits>

namespace {

const SheetGrid::Cell empty;

// Beyond what any spreadsheet program writes; a reference past it is damage.
constexpr qint64 maxColumns = 1 << 20;

} // namespace

bool SheetGrid::put(int vRow, int vColumn, const Cell& vCell)
{
    if (vRow < 0 || vColumn < 0 || vColumn >= maxColumns || vCell.kind == Cell::Empty)
        return vCell.kind == Cell::Empty && vRow >= 0 && vColumn >= 0;
    const qint64 wide = qMax<qint64>(width, qint64(vColumn) + 1);
    const qint64 limit = maxCells > 0 ? qint64(qMin<size_t>(maxCells, size_t(1) << 40))
                                      : qint64(std::numeric_limits<int>::max());
    // The rectangle down to this cell counts, gaps included: at width 3 and a limit of 40, row 9,
    // column 4 needs 10 * 5 = 50 and is refused.
    if ((qint64(vRow) + 1) * wide > limit)
        return false;
    if (size_t(vRow) >= grid.size())
        grid.resize(size_t(vRow) + 1);
    std::vector<Cell>& row = grid[size_t(vRow)];
    if (size_t(vColumn) >= row.size())
        row.resize(size_t(vColumn) + 1);
    row[size_t(vColumn)] = vCell;
    width = int(wide);
    return true;
}

int SheetGrid::addText(const QString& vText)
{
    const auto known = textIndex.constFind(vText);
    if (known != textIndex.constEnd())
        return known.value();
    texts.append(vText);
    textIndex.insert(vText, texts.size() - 1);
    return texts.size() - 1;
}

const SheetGrid::Cell& SheetGrid::at(int vRow, int vColumn) const
{
    if (vRow < 0 || vColumn < 0 || size_t(vRow) >= grid.size())
        return empty;
    const std::vector<Cell>& row = grid[size_t(vRow)];
    return size_t(vColumn) < row.size() ? row[size_t(vColumn)] : empty;
}
