/*
 * Works out per-column figures of a text data file in the background and keeps them for later
 * calls. figures() answers at once: from the kept result if the file still has the same size and
 * modification time, otherwise with bare figures while readLater() starts a read. That read runs
 * on a pool thread and touches no members. Its result is stored back through the watcher, and
 * did_read then tells callers to ask again.
 */
#include "columnstats.h"

#include "cellrules.h"
#include "csettings.h"
#include "datafilekinds.h"
#include "datafilesniffer.h"
#include "datareader.h"
#include "mimport.h"
#include "rowparser.h"
#include "settingsobjects.h"
#include "textfilereader.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

QString keyOf(const QString& vPath, const QString& vCode)
{
    // The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" get different
    // keys.
    return vPath + QLatin1Char('\n') + vCode;
}

// Counts each column's missing cells and distinct values, and whether its values are whole.
void count(const DataRows& vRows, const CellRules& vRules, ColumnStats::Figures& vFigures)
{
    const int columns = vFigures.columns.size();
    QVector<QSet<QByteArray>> seen(columns);
    for (int r = 0; r < vRows.count(); ++r) {
        const DataRows::RowView row = vRows.rowView(r);
        // Rows may be shorter than the widest one: with 5 columns, a row of 3 fields adds one
        // missing cell to each of the last two.
        const int fields = qMin(row.count, columns);
        for (int c = fields; c < columns; ++c)
            ++vFigures.columns[c].missing;
        for (int c = 0; c < fields; ++c) {
            const auto [begin, end] = row.field(c);
            ColumnStats::Column& column = vFigures.columns[c];
            if (vRules.isMissing(begin, end)) {
                ++column.missing;
                continue;
            }
            double value = 0;
            // One cell that is no number, or has a fraction such as 2.5, settles this for the
            // whole column, so later cells skip the parsing.
            if (column.wholeNumbers
                && (!vRules.number(begin, end, &value) || std::floor(value) != value))
                column.wholeNumbers = false;
            QSet<QByteArray>& values = seen[c];
            // The set stops growing one past the cap, which bounds memory: with a cap of 100 it
            // would end at 101, meaning "more than 100".
            if (values.size() > ColumnStats::distinctCap)
                continue;
            // Borrows the row's bytes for the lookup, so only a value's first appearance is
            // copied. Values compare as bytes: "1" and "1.0" are two.
            const QByteArray cell = QByteArray::fromRawData(begin, int(end - begin));
            if (!values.contains(cell))
                values.insert(QByteArray(begin, int(end - begin)));
        }
    }
    for (int c = 0; c < columns; ++c)
        vFigures.columns[c].distinct = seen.at(c).size();
}

} // namespace

ColumnStats::ColumnStats(QObject* parent) : QObject(parent)
{
}

// A read still running holds its own copies and ends on its own.
ColumnStats::~ColumnStats() = default;

ColumnStats::Figures ColumnStats::figures(const QString& vPath, const QString& vCode)
{
    Figures now;
    now.path = vPath;
    now.code = vCode;
    const QFileInfo info(vPath);
    if (vPath.isEmpty() || !info.exists()) {
        now.state = Figures::Unreadable;
        return now;
    }
    // A failed read is kept too, so an unreadable file is not tried again until it changes.
    const auto found = known.constFind(keyOf(vPath, vCode));
    if (found != known.constEnd() && found->size == info.size()
        && found->modified == info.lastModified())
        return *found;
    readLater(vPath, vCode);
    return now;
}

void ColumnStats::readLater(const QString& vPath, const QString& vCode)
{
    const QString key = keyOf(vPath, vCode);
    if (reading.contains(key))
        return;
    reading.insert(key);
    auto* watcher = new QFutureWatcher<Figures>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, vPath] {
        // Stored before the signal goes out, so a slot that calls figures() finds the result.
        known.insert(key, watcher->result());
        reading.remove(key);
        watcher->deleteLater();
        emit did_read(vPath);
    });
    watcher->setFuture(
        QtConcurrent::run(&ColumnStats::read, vPath, vCode, cSettings.importMissingTokens()));
}

ColumnStats::Figures ColumnStats::read(
    const QString& vPath, const QString& vCode, const QStringList& vMissingTokens)
{
    Figures figures;
    figures.path = vPath;
    figures.code = vCode;
    // Stands for every early return below; only a complete parse changes it.
    figures.state = Figures::Unreadable;
    const QFileInfo info(vPath);
    // Taken before the content is read: if the file changes meanwhile, the next figures() call
    // sees a mismatch and reads again.
    figures.size = info.size();
    figures.modified = info.lastModified();
    if (!info.isFile() || DataFileKinds::kindOf(vPath) != DataFileKinds::Text)
        return figures;
    TextFileReader reader(vPath);
    ReadProgress progress;
    if (!reader.read(progress))
        return figures;
    const DataFileSniffer::Separator separator
        = DataFileSniffer::findSeparator(reader.lines, vMissingTokens);
    // The separator search comes first because it also decides whether numbers use a decimal
    // comma, and the header check needs both answers.
    const CellRules rules(vCode.trimmed(), vMissingTokens, separator.decimalComma);
    bool header = false;
    DataFileSniffer::headerLine(reader.lines, separator.character, rules, &header);
    RowParser parser(reader.lines, separator.character, header);
    if (!parser.read(progress))
        return figures;
    figures.state = Figures::Read;
    figures.rows = parser.rows.count();
    // Sized before count(), which takes its number of columns from here.
    figures.columns.resize(parser.widest);
    count(parser.rows, rules, figures);
    return figures;
}
