/*
 * Streams content.xml from the package and puts the filled cells of one chosen table into a
 * SheetGrid. OdsSheet::read hands XmlPart::read a callback into TableReader, which notes the table
 * names, skips the tables not asked for and passes rows to readRow. That calls readCell for a
 * cell's kind and value, then places the cell as often as its repeat counts ask. The helpers share
 * one stream reader, and those that read on must leave it on the end tag of the element they were
 * given, or the loops above them lose their place. The sheet number is checked last, once the
 * names are known.
 */
#include "odssheet.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <utility>
#include <vector>

#include "sheetgrid.h"
#include "sheettable.h"
#include "xmlpart.h"

namespace {

QString tr(const char* vText)
{
    return QCoreApplication::translate("OdsSheet", vText);
}

const QLatin1String tableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String officeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QLatin1String textNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
// No sheet program writes more columns than this; a repeat past it is cut there.
constexpr qint64 maxColumns = 1 << 14;

// An absent, unreadable or non-positive count reads as 1, so the element itself still counts once.
qint64 repeats(const QXmlStreamReader& vXml, const char* vAttribute)
{
    const qint64 count = vXml.attributes().value(tableNs, QLatin1String(vAttribute)).toLongLong();
    return qMax<qint64>(1, count);
}

// The text of a paragraph: spaces, tabs and line breaks as elements, spans read through,
// notes left out.
void paragraphText(QXmlStreamReader& vXml, QString& vText)
{
    while (!vXml.atEnd()) {
        const QXmlStreamReader::TokenType token = vXml.readNext();
        if (token == QXmlStreamReader::EndElement)
            return;
        if (token == QXmlStreamReader::Characters) {
            vText += vXml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            if (vXml.namespaceUri() == textNs && XmlPart::is(vXml, "s")) {
                // Without a count the element stands for one blank: toInt gives 0 and the bound
                // lifts it to 1. A huge count is cut at 1000.
                const int count = vXml.attributes().value(textNs, QLatin1String("c")).toInt();
                vText += QString(qBound(1, count, 1000), QLatin1Char(' '));
                vXml.skipCurrentElement();
            } else if (vXml.namespaceUri() == textNs && XmlPart::is(vXml, "tab")) {
                vText += QLatin1Char('\t');
                vXml.skipCurrentElement();
            } else if (vXml.namespaceUri() == textNs && XmlPart::is(vXml, "line-break")) {
                vText += QLatin1Char('\n');
                vXml.skipCurrentElement();
            } else if (vXml.namespaceUri() == officeNs) { // notes, not content
                vXml.skipCurrentElement();
            } else {
                // The nested call ends at the end tag of its own element, so the text after a span
                // is still added by this loop.
                paragraphText(vXml, vText);
            }
        }
    }
}

QString cellText(QXmlStreamReader& vXml)
{
    QStringList paragraphs;
    while (vXml.readNextStartElement()) {
        if (vXml.namespaceUri() == textNs && XmlPart::is(vXml, "p")) {
            QString text;
            paragraphText(vXml, text);
            paragraphs.append(text);
        } else {
            vXml.skipCurrentElement();
        }
    }
    return paragraphs.join(QLatin1Char('\n'));
}

// "PT18H30M00S" as a fraction of a day.
double dayFraction(const QString& vDuration, bool* vOk)
{
    static const QRegularExpression duration(QStringLiteral(
        "^(-)?P(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d*)?)S)?)?$"));
    const QRegularExpressionMatch match = duration.match(vDuration.trimmed());
    *vOk = match.hasMatch();
    // Parts left out are empty captures and count 0: "PT18H30M00S" gives 64800 + 1800 = 66600
    // seconds, about 0.771 of a day. Hours may pass 24, so "PT36H" gives 1.5.
    const double seconds = match.captured(2).toDouble() * 86400
        + match.captured(3).toDouble() * 3600 + match.captured(4).toDouble() * 60
        + match.captured(5).toDouble();
    return (match.captured(1).isEmpty() ? 1 : -1) * seconds / 86400;
}

SheetGrid::Cell readCell(QXmlStreamReader& vXml, SheetGrid& vGrid)
{
    const QXmlStreamAttributes attributes = vXml.attributes();
    const auto type = attributes.value(officeNs, QLatin1String("value-type"));
    SheetGrid::Cell cell;
    bool ok = true;
    if (type == QLatin1String("float") || type == QLatin1String("percentage")
        || type == QLatin1String("currency")) {
        cell.number = attributes.value(officeNs, QLatin1String("value")).toDouble(&ok);
        cell.kind = SheetGrid::Cell::Number;
    } else if (type == QLatin1String("date")) {
        cell.number = SheetTable::dayNumber(
            attributes.value(officeNs, QLatin1String("date-value")).toString(), &ok);
        cell.kind = SheetGrid::Cell::Date;
    } else if (type == QLatin1String("time")) {
        cell.number
            = dayFraction(attributes.value(officeNs, QLatin1String("time-value")).toString(), &ok);
        cell.kind = SheetGrid::Cell::Date;
    } else if (type == QLatin1String("boolean")) {
        const auto value = attributes.value(officeNs, QLatin1String("boolean-value"));
        cell.number = value == QLatin1String("true") ? 1 : 0;
        cell.kind = SheetGrid::Cell::Number;
    }
    // Errors of formulas are strings to the format; the program that wrote them says so.
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == QLatin1String("value-type")
            && attribute.value() == QLatin1String("error"))
            cell.kind = SheetGrid::Cell::Error;
    // An error cell may be typed as a string too; without the second test its kind would turn back
    // to Text and its message would be added to the grid.
    if (type == QLatin1String("string") && cell.kind != SheetGrid::Cell::Error) {
        const QString text = attributes.hasAttribute(officeNs, QLatin1String("string-value"))
            ? attributes.value(officeNs, QLatin1String("string-value")).toString()
            : cellText(vXml);
        cell.kind = SheetGrid::Cell::Text;
        cell.text = vGrid.addText(text);
    }
    // cellText has already stopped on the cell's end tag; skipping again from there would swallow
    // the rest of the row.
    if (!vXml.isEndElement())
        vXml.skipCurrentElement();
    // A value that failed to parse, or parsed as an infinity or NaN, becomes an error cell rather
    // than passing as a number.
    if (!ok || (cell.kind != SheetGrid::Cell::Text && !std::isfinite(cell.number)))
        cell.kind = SheetGrid::Cell::Error;
    return cell;
}

// Reads the chosen table row by row; the others are only named.
class TableReader
{
public:
    TableReader(int vSheet, SheetGrid& vGrid, QStringList& vNames)
        : sheet(vSheet), grid(vGrid), names(vNames)
    {
    }

    bool element(QXmlStreamReader& vXml, QString* vReason)
    {
        if (vXml.namespaceUri() != tableNs)
            return true;
        if (XmlPart::is(vXml, "table")) {
            names.append(vXml.attributes().value(tableNs, QLatin1String("name")).toString());
            // The name just added tells this table's index, from 0. The chosen table is entered
            // rather than skipped, so its rows reach this method as later elements.
            if (names.size() - 1 != sheet)
                vXml.skipCurrentElement();
        } else if (XmlPart::is(vXml, "table-row") && !readRow(vXml)) {
            *vReason = SheetTable::tooLarge(grid);
            return false;
        } else if (XmlPart::is(vXml, "table-column") || XmlPart::is(vXml, "table-source")) {
            vXml.skipCurrentElement();
        }
        return !vXml.hasError();
    }

private:
    bool readRow(QXmlStreamReader& vXml)
    {
        const qint64 rowRepeats = repeats(vXml, "number-rows-repeated");
        // The cells are gathered first because the row's repeat count applies to the whole row,
        // which is placed only once it has been read to its end.
        std::vector<std::pair<int, SheetGrid::Cell>> cells;
        qint64 column = 0;
        while (vXml.readNextStartElement()) {
            const bool covered = XmlPart::is(vXml, "covered-table-cell");
            if (!covered && !XmlPart::is(vXml, "table-cell")) {
                vXml.skipCurrentElement();
                continue;
            }
            const qint64 columnRepeats = repeats(vXml, "number-columns-repeated");
            SheetGrid::Cell cell;
            if (covered)
                vXml.skipCurrentElement();
            else
                cell = readCell(vXml, grid);
            // The cell was read once, and its copies share the same text entry. With column at
            // 16380 and a repeat of 10, only 16380 to 16383 are filled, and column then stops at
            // 16384.
            for (qint64 i = 0; cell.kind != SheetGrid::Cell::Empty && i < columnRepeats
                 && column + i < maxColumns;
                 ++i)
                cells.emplace_back(int(column + i), cell);
            column = qMin(column + columnRepeats, maxColumns);
        }
        // Empty rows only move on, however often they repeat.
        for (qint64 r = 0; !cells.empty() && r < rowRepeats; ++r)
            for (const auto& placed : cells)
                if (row + r > std::numeric_limits<int>::max()
                    || !grid.put(int(row + r), placed.first, placed.second))
                    return false;
        // The cap is one past the largest int: empty rows may still follow there, but a row with
        // cells is refused by the test above.
        row = qMin<qint64>(row + rowRepeats, qint64(std::numeric_limits<int>::max()) + 1);
        return true;
    }

    int sheet;
    SheetGrid& grid;
    QStringList& names;
    qint64 row = 0;
};

} // namespace

StatsReader::Result OdsSheet::read(QuaZip* vZip, int vSheet, SheetGrid& vGrid, QStringList* vNames,
    QString* vReason, const StatsReader::Progress& vProgress)
{
    QStringList names;
    TableReader tables(vSheet, vGrid, names);
    const XmlPart::Result read = XmlPart::read(
        vZip, QStringLiteral("content.xml"),
        [&tables](QXmlStreamReader& vXml, QString* vWhy) { return tables.element(vXml, vWhy); },
        vReason, vProgress);
    // vNames is left alone on these early returns; past them it is set even when the sheet number
    // turns out wrong.
    if (read == XmlPart::Cancelled)
        return StatsReader::Cancelled;
    if (read == XmlPart::Missing)
        *vReason = tr("it holds no spreadsheet content");
    if (read != XmlPart::Ok)
        return StatsReader::Failed;
    *vNames = names;
    if (names.isEmpty()) {
        *vReason = tr("it holds no sheet");
        return StatsReader::Failed;
    }
    // Sheets count from 0 here and from 1 in the message. For an index outside the list every
    // table was skipped, so the grid got no cells.
    if (vSheet < 0 || vSheet >= names.size()) {
        *vReason = tr("it has no sheet %1").arg(vSheet + 1);
        return StatsReader::Failed;
    }
    return StatsReader::Ok;
}
