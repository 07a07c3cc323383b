/*
 * Sorts the cells of a table into missing cells, numbers and words in one pass over the rows,
 * counting and marking as it goes. Whether a column's words form a category or are strays depends
 * on the whole column, so words are gathered per column and judged after the last row. The results
 * stay in the object's members and are complete only when done is true.
 */
#include "textcellscan.h"

#include <QSet>

#include <algorithm>
#include <cstring>

#include "cellrules.h"
#include "mimport.h"
#include "textlines.h"

namespace {

// What one column held, until it is known whether its words are a category or strays.
struct ColumnWords
{
    qint64 numbers = 0;
    qint64 words = 0;
    QSet<QByteArray> distinct; // kept only while the column holds no number
    QVector<TextCellScan::Stray> first;
};

} // namespace

bool TextCellScan::scan(const DataRows& vRows, int vColumns, const CellRules& vRules,
    int vSettingsCode, const std::function<bool(int)>& vGoOn)
{
    *this = TextCellScan();
    columns = vColumns;
    QVector<ColumnWords> seen(vColumns);
    MissingCodeGuess ends(vColumns);
    settingsCodeCounts.fill(0, vColumns);
    mask = MissingMask(vRows.count(), vColumns);
    // Held by pointer in the loop over every cell, which then checks for no sharing.
    ColumnWords* const columnsSeen = seen.data();
    qint64* const codeCounts = settingsCodeCounts.data();
    for (int r = 0; r < vRows.count(); ++r) {
        // Asked at row 0 and then every 4096 rows. A stop returns with done still false and the
        // counts only partly filled.
        if (r % 4096 == 0 && vGoOn && !vGoOn(r))
            return false;
        const DataRows::RowView row = vRows.rowView(r);
        const int fields = qMin(row.count, vColumns);
        // Fields a short row lacks count as both blank and missing: 3 fields in a table of 5
        // columns add 2 to each. Fields beyond vColumns are not looked at.
        blankCells += vColumns - fields;
        missingCells += vColumns - fields;
        for (int c = fields; c < vColumns; ++c)
            mask.set(r, c);
        for (int c = 0; c < fields; ++c) {
            const auto [begin, end] = row.field(c);
            double value = 0;
            switch (vRules.kind(begin, end, &value)) {
            case CellRules::Missing:
                mask.set(r, c);
                ++missingCells;
                blankCells += begin == end;
                tokenCells += begin != end && vRules.isToken(begin, end);
                break;
            case CellRules::Number:
                ends.add(c, value);
                if (value == vSettingsCode)
                    ++codeCounts[c];
                if (vRules.decimalComma() && std::memchr(begin, ',', size_t(end - begin)))
                    commaNumbers = true;
                // The first number settles that the column is no category, so its words are freed
                // here and no more are collected.
                if (columnsSeen[c].numbers++ == 0)
                    columnsSeen[c].distinct.clear();
                break;
            case CellRules::Word: {
                ColumnWords& column = columnsSeen[c];
                ++column.words;
                if (column.numbers == 0)
                    column.distinct.insert(QByteArray(begin, int(end - begin)));
                // Five from each column are enough: no column can put more than its own first five
                // into the final list of five.
                if (column.first.size() < straysListed)
                    column.first.append({r, c, TextLines::decode(begin, int(end - begin))});
                break;
            }
            }
        }
    }
    categories.resize(vColumns);
    for (int c = 0; c < vColumns; ++c) {
        const ColumnWords& column = seen.at(c);
        if (column.words == 0)
            continue;
        // A single number among a column's words makes all of them strays.
        if (column.numbers == 0) {
            QStringList words;
            for (const QByteArray& word : column.distinct)
                words.append(QString::fromUtf8(word));
            categories[c] = CategoryCodes::fromWords(words);
        } else {
            strayCount += column.words;
            strays += column.first;
        }
    }
    // Strays were appended column by column, so they must be sorted by row before the cut to the
    // first few.
    std::sort(strays.begin(), strays.end(), [](const Stray& a, const Stray& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    strays.resize(qMin(strays.size(), straysListed));
    guess = ends.find();
    done = true;
    return true;
}
