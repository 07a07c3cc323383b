#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The cells of one sheet as its file stores them, placed by row and column. Empty cells are not
// kept, so a sheet that repeats empty rows or columns to its edge costs nothing; every kept cell
// counts against a budget, so a sheet that claims more than the table may hold is refused early.
class SheetGrid
{
public:
    struct Cell
    {
        enum Kind : quint8 { Empty, Number, Date, Text, Error };
        Kind kind = Empty;
        int text = -1; // for Text: its index in texts()
        double number = 0; // for Number and Date (a day number)
    };

    // vMaxCells: the most cells the table may have (0: no limit beyond the index range).
    explicit SheetGrid(size_t vMaxCells = 0) : maxCells(vMaxCells) { }

    // False when the table would grow past the budget; nothing is placed then.
    bool put(int vRow, int vColumn, const Cell& vCell);
    // The same text twice is kept once.
    int addText(const QString& vText);

    size_t budget() const { return maxCells; }
    int rows() const { return int(grid.size()); }
    int columns() const { return width; }
    const Cell& at(int vRow, int vColumn) const;
    const QString& text(int vIndex) const { return texts.at(vIndex); }

private:
    size_t maxCells;
    int width = 0;
    std::vector<std::vector<Cell>> grid;
    QStringList texts;
    QHash<QString, int> textIndex;
};
