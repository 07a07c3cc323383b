/*
 * Makes a statistics table from a sheet grid in two passes over the same cells. fill() finds the
 * first filled row, decides whether it is a header, then has classify() settle which columns of
 * words become categories and fillValues() write the numbers. Both passes read through one
 * CellReader, which remembers how each text reads. Values and stray words are added to what the
 * table holds, so fill() expects an empty one. dayNumber() stands apart: it turns ISO date text
 * into spreadsheet day numbers.
 */
#include "sheettable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

#include "categorycodes.h"
#include "sheetgrid.h"

namespace {

QString tr(const char* vText)
{
    return QCoreApplication::translate("SheetTable", vText);
}

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// How a cell reads for the table.
struct Reading
{
    enum Kind { Missing, Number, Word };
    Kind kind = Missing;
    double number = 0;
    bool date = false;
    QString word;
};

// Reads each text once, however many cells hold it.
class CellReader
{
public:
    CellReader(const SheetGrid& vGrid, const QStringList& vTokens) : grid(vGrid)
    {
        for (const QString& token : vTokens)
            if (!token.trimmed().isEmpty())
                tokens.insert(token.trimmed());
    }

    Reading read(int vRow, int vColumn)
    {
        const SheetGrid::Cell& cell = grid.at(vRow, vColumn);
        Reading reading;
        if (cell.kind == SheetGrid::Cell::Number || cell.kind == SheetGrid::Cell::Date) {
            reading.kind = Reading::Number;
            reading.number = cell.number;
            reading.date = cell.kind == SheetGrid::Cell::Date;
        } else if (cell.kind == SheetGrid::Cell::Text) {
            reading = text(cell.text);
        }
        return reading;
    }

private:
    // Text that is a number is one, whatever the cell's type says.
    Reading text(int vIndex)
    {
        if (vIndex < int(texts.size()) && texts[size_t(vIndex)].known)
            return texts[size_t(vIndex)].reading;
        Reading reading;
        const QString trimmed = grid.text(vIndex).trimmed();
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
        // Numbers are tried first, so a missing token applies only to text that is no finite
        // number. Text such as "nan" or "inf" parses but is not finite, so it stays a word unless
        // it is listed as a token.
        if (ok && std::isfinite(number)) {
            reading.kind = Reading::Number;
            reading.number = number;
        } else if (!trimmed.isEmpty() && !tokens.contains(trimmed)) {
            reading.kind = Reading::Word;
            reading.word = trimmed;
        }
        if (vIndex >= int(texts.size()))
            texts.resize(size_t(vIndex) + 1);
        texts[size_t(vIndex)] = {true, reading};
        return reading;
    }

    struct Known
    {
        bool known = false;
        Reading reading;
    };
    const SheetGrid& grid;
    QSet<QString> tokens;
    std::vector<Known> texts;
};

// Looks at the stored kind, not the reading, so a row holding only missing tokens still counts as
// filled and becomes the first data row.
int firstFilledRow(const SheetGrid& vGrid)
{
    for (int r = 0; r < vGrid.rows(); ++r)
        for (int c = 0; c < vGrid.columns(); ++c)
            if (vGrid.at(r, c).kind != SheetGrid::Cell::Empty)
                return r;
    return -1;
}

bool isHeader(CellReader& vCells, int vRow, int vColumns)
{
    for (int c = 0; c < vColumns; ++c)
        if (vCells.read(vRow, c).kind == Reading::Word)
            return true;
    return false;
}

QStringList headerNames(const SheetGrid& vGrid, CellReader& vCells, int vRow)
{
    QStringList names;
    for (int c = 0; c < vGrid.columns(); ++c) {
        const Reading cell = vCells.read(vRow, c);
        const SheetGrid::Cell& stored = vGrid.at(vRow, c);
        // Takes the text as typed rather than its number, so a heading "007" does not become 7.
        if (stored.kind == SheetGrid::Cell::Text && cell.kind != Reading::Missing)
            names.append(vGrid.text(stored.text).trimmed());
        else if (cell.kind == Reading::Number)
            names.append(QString::number(cell.number, 'g', QLocale::FloatingPointShortest));
        else
            names.append(QString());
    }
    return names;
}

// What each column holds: its words, and whether it has numbers or dates too.
void classify(const SheetGrid& vGrid, CellReader& vCells, int vFirst, StatsTable& vTable)
{
    const int columns = vGrid.columns();
    QVector<QStringList> words(columns);
    QVector<bool> numbers(columns, false);
    vTable.dateColumns.fill(false, columns);
    for (int r = vFirst; r < vGrid.rows(); ++r)
        for (int c = 0; c < columns; ++c) {
            const Reading cell = vCells.read(r, c);
            if (cell.kind == Reading::Word)
                words[c].append(cell.word);
            numbers[c] = numbers[c] || cell.kind == Reading::Number;
            vTable.dateColumns[c] = vTable.dateColumns[c] || cell.date;
        }
    vTable.categories.resize(columns);
    vTable.valueLabels.resize(columns);
    for (int c = 0; c < columns; ++c) {
        // One number or date anywhere in the column keeps it numeric; its words then get no
        // categories, and fillValues() counts them as stray.
        if (words[c].isEmpty() || numbers[c])
            continue;
        vTable.categories[c] = CategoryCodes::fromWords(words[c]).words;
        // Codes start at 1: the words "no", "yes" in that order get the codes 1 and 2.
        for (int i = 0; i < vTable.categories[c].size(); ++i)
            vTable.valueLabels[c].insert(i + 1, vTable.categories[c].at(i));
    }
}

// Needs classify() to have run and vTable.rows to be set: a column's category words decide whether
// a word is coded or counted as stray.
void fillValues(CellReader& vCells, int vFirst, StatsTable& vTable)
{
    const int columns = vTable.columns();
    QVector<CategoryCodes> codes(columns);
    for (int c = 0; c < columns; ++c)
        codes[c].words = vTable.categories.at(c);
    // resize() puts NaN only into new elements, so the values must be empty here; missing cells
    // and stray words are then left unwritten below.
    vTable.values.resize(size_t(vTable.rows) * size_t(columns), missing);
    for (int r = 0; r < vTable.rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const Reading cell = vCells.read(vFirst + r, c);
            double& value = vTable.values[size_t(r) * size_t(columns) + size_t(c)];
            if (cell.kind == Reading::Number) {
                value = cell.number;
            } else if (cell.kind == Reading::Word && !codes.at(c).words.isEmpty()) {
                value = codes.at(c).code(cell.word);
            } else if (cell.kind == Reading::Word) {
                // The row is the sheet's own, counted from 1, and the column counts from 0: with
                // the header in row 0, the first data row is listed as 1 + 0 + 1 = 2.
                if (vTable.strayWords.size() < SheetTable::maxStrayListed)
                    vTable.strayWords.append({vFirst + r + 1, c, cell.word});
                ++vTable.strayCount;
            }
        }
}

} // namespace

bool SheetTable::fill(
    const SheetGrid& vGrid, const QStringList& vMissingTokens, StatsTable& vTable, QString* vReason)
{
    CellReader cells(vGrid, vMissingTokens);
    const int top = firstFilledRow(vGrid);
    if (top < 0) {
        *vReason = tr("the sheet is empty");
        return false;
    }
    const bool header = isHeader(cells, top, vGrid.columns());
    const int first = header ? top + 1 : top;
    if (first >= vGrid.rows()) {
        *vReason = tr("the sheet holds names but no rows of data");
        return false;
    }
    vTable.names
        = header ? headerNames(vGrid, cells, top) : QVector<QString>(vGrid.columns()).toList();
    vTable.labels = QVector<QString>(vGrid.columns()).toList();
    vTable.floatColumns.fill(false, vGrid.columns());
    // Counts to the last row the grid holds, so a blank row in between becomes a row of missing
    // values.
    vTable.rows = vGrid.rows() - first;
    classify(vGrid, cells, first, vTable);
    fillValues(cells, first, vTable);
    return true;
}

double SheetTable::dayNumber(const QString& vIsoDate, bool* vOk)
{
    // Local time plays no part: a day has 24 hours here, whatever the clocks did.
    const QString text = vIsoDate.trimmed();
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    QTime time(0, 0);
    // Ten characters are a date at midnight. Anything longer needs a T or a space next and then a
    // valid clock: "1899-12-31T12:00:00Z" gives 1 + 43200000 / 86400000 = 1.5.
    if (text.size() > 10) {
        QString clock = text.mid(11);
        // The zone is dropped, not applied, so the clock time stays as the text writes it.
        clock.remove(QRegularExpression(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$")));
        time = QTime::fromString(clock, Qt::ISODateWithMs);
        if (text.at(10) != QLatin1Char('T') && text.at(10) != QLatin1Char(' '))
            time = QTime();
    }
    *vOk = date.isValid() && time.isValid();
    if (!*vOk)
        return 0;
    static const QDate origin(1899, 12, 30);
    return double(origin.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

QString SheetTable::tooLarge(const SheetGrid& vGrid)
{
    // The budget counts cells of eight bytes each: 13107200 cells are 100 MB. SpreadsheetReader
    // compares a failure's reason with this text, so a change of wording belongs here alone.
    return tr("the sheet is larger than the %1 MB the reader may use")
        .arg(qulonglong(vGrid.budget() * sizeof(double) >> 20));
}
