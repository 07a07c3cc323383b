/*
 * Reads one sheet of an xlsx workbook, a zip of XML parts, into a SheetGrid. The package's
 * relationships lead to the workbook, and the workbook's own lead to the shared strings, the
 * styles and the sheets. Shared strings and styles are read before the sheet, because its cells
 * refer to both by index. SheetReader then takes the sheet row by row, placing each cell and
 * deciding whether it is text, a number, a date or an error.
 */
#include "xlsxsheet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>

#include "sheetgrid.h"
#include "sheettable.h"
#include "xmlpart.h"

namespace {

QString tr(const char* vText)
{
    return QCoreApplication::translate("XlsxSheet", vText);
}

// Where the workbook's parts are, as its relationships name them.
struct Workbook
{
    QString path = QStringLiteral("xl/workbook.xml");
    // Filled in step with relations, so one sheet index serves both lists.
    QStringList names;
    QStringList relations; // per sheet: its relationship id
    bool from1904 = false;
    QHash<QString, QString> targets; // relationship id to part
    QString sharedStrings, styles;
};

// A relationship's target, relative to the folder of the part that names it.
QString resolve(const QString& vFrom, const QString& vTarget)
{
    // A leading slash means the path starts at the root of the package, while the parts are named
    // without it: "/xl/styles.xml" becomes "xl/styles.xml".
    if (vTarget.startsWith(QLatin1Char('/')))
        return vTarget.mid(1);
    // From "xl/workbook.xml", the target "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml". Without a slash the index is -1 and the folder is empty.
    const int slash = vFrom.lastIndexOf(QLatin1Char('/'));
    return QDir::cleanPath(vFrom.left(slash + 1) + vTarget);
}

QString relationsOf(const QString& vPart)
{
    // "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels".
    const int slash = vPart.lastIndexOf(QLatin1Char('/'));
    return vPart.left(slash + 1) + QStringLiteral("_rels/") + vPart.mid(slash + 1)
        + QStringLiteral(".rels");
}

// A relationship id, in whichever namespace the workbook puts it.
QString relationId(const QXmlStreamReader& vXml)
{
    // The prefix is required so that a plain id attribute is not taken for the relationship.
    for (const QXmlStreamAttribute& attribute : vXml.attributes())
        if (attribute.name() == QLatin1String("id") && !attribute.prefix().isEmpty())
            return attribute.value().toString();
    return QString();
}

// Three passes that build on each other: the first finds the workbook's path, the second reads its
// sheets, and the third resolves the targets against that path.
XmlPart::Result readWorkbook(QuaZip* vZip, Workbook& vBook, QString* vReason)
{
    XmlPart::read(
        vZip, QStringLiteral("_rels/.rels"),
        [&vBook](QXmlStreamReader& vXml, QString*) {
            // Only the end of the type is compared, as the address before it differs between the
            // strict and transitional forms of the format.
            if (XmlPart::is(vXml, "Relationship")
                && vXml.attributes()
                       .value(QLatin1String("Type"))
                       .endsWith(QLatin1String("/officeDocument")))
                vBook.path = resolve(
                    QString(), vXml.attributes().value(QLatin1String("Target")).toString());
            return true;
        },
        vReason);
    vReason->clear(); // without its relationships, the workbook is where it usually is
    const XmlPart::Result read = XmlPart::read(
        vZip, vBook.path,
        [&vBook](QXmlStreamReader& vXml, QString*) {
            const QXmlStreamAttributes attributes = vXml.attributes();
            if (XmlPart::is(vXml, "sheet")) {
                vBook.names.append(attributes.value(QLatin1String("name")).toString());
                vBook.relations.append(relationId(vXml));
            } else if (XmlPart::is(vXml, "workbookPr")) {
                const auto date1904 = attributes.value(QLatin1String("date1904"));
                vBook.from1904
                    = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");
            }
            return true;
        },
        vReason);
    if (read != XmlPart::Ok)
        return read;
    return XmlPart::read(
        vZip, relationsOf(vBook.path),
        [&vBook](QXmlStreamReader& vXml, QString*) {
            if (!XmlPart::is(vXml, "Relationship"))
                return true;
            const QXmlStreamAttributes attributes = vXml.attributes();
            const QString target
                = resolve(vBook.path, attributes.value(QLatin1String("Target")).toString());
            const auto type = attributes.value(QLatin1String("Type"));
            if (type.endsWith(QLatin1String("/sharedStrings")))
                vBook.sharedStrings = target;
            else if (type.endsWith(QLatin1String("/styles")))
                vBook.styles = target;
            // Sheets are looked up here later by the relationship id that the workbook gives them.
            vBook.targets.insert(attributes.value(QLatin1String("Id")).toString(), target);
            return true;
        },
        vReason);
}

// The text of a string item: its runs, without the phonetic guides.
QString itemText(QXmlStreamReader& vXml)
{
    QString text;
    // The item's own start has been read already, so the depth begins at 1, and the loop leaves
    // the reader on the item's end.
    int depth = 1, guides = 0;
    while (depth > 0 && !vXml.atEnd()) {
        const QXmlStreamReader::TokenType token = vXml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (XmlPart::is(vXml, "rPh"))
                ++guides;
            if (XmlPart::is(vXml, "t") && guides == 0) {
                // readElementText also consumes the end of the element, so the depth must not be
                // raised for it. Two runs holding "ab" and "c" give "abc". A t inside a guide is
                // counted like any other element and its text is dropped.
                text += vXml.readElementText(QXmlStreamReader::IncludeChildElements);
                continue;
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (XmlPart::is(vXml, "rPh"))
                --guides;
            --depth;
        }
    }
    return text;
}

// A number format shows a date or a time when it has a day, month, year or hour outside its
// quoted text, its [colour] and [$currency] parts and its escaped characters.
bool isDateFormat(int vId, const QString& vCode)
{
    // These built-in ids are dates and times by themselves; a file need not give a code for them,
    // and vCode is then empty.
    if ((vId >= 14 && vId <= 22) || (vId >= 45 && vId <= 47))
        return true;
    // "[Red]0.0" stays a number though Red holds a d, and "yyyy-mm-dd" is a date at its first
    // letter. "[h]:mm" is found by the m after its bracket.
    bool quoted = false, bracket = false;
    for (int i = 0; i < vCode.size(); ++i) {
        const QChar c = vCode.at(i);
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (bracket) {
            bracket = c != QLatin1Char(']');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i; // the next character is shown as it is
        } else if (QStringLiteral("dmyhDMYH").contains(c)) {
            return true;
        }
    }
    return false;
}

// Per cell style: whether it shows dates.
XmlPart::Result readStyles(
    QuaZip* vZip, const QString& vPart, QVector<bool>& vDates, QString* vReason)
{
    // Format codes by id. Each xf looks its code up at once, which works because the styles part
    // lists the number formats before the cell styles.
    QHash<int, QString> codes;
    bool inCellStyles = false;
    return XmlPart::read(
        vZip, vPart,
        [&](QXmlStreamReader& vXml, QString*) {
            const QXmlStreamAttributes attributes = vXml.attributes();
            if (XmlPart::is(vXml, "numFmt")) {
                codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                    attributes.value(QLatin1String("formatCode")).toString());
            } else if (XmlPart::is(vXml, "cellXfs") || XmlPart::is(vXml, "cellStyleXfs")) {
                // Both lists hold xf elements, but a cell's style number counts those of cellXfs
                // alone; taking in the others would shift every index.
                inCellStyles = XmlPart::is(vXml, "cellXfs");
            } else if (XmlPart::is(vXml, "xf") && inCellStyles) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                // Appended in file order, so the position equals the style number in a cell.
                vDates.append(isDateFormat(id, codes.value(id)));
            }
            return true;
        },
        vReason);
}

// "C7" as column 2, row 6; -1 for a part that is not there.
void placeOf(QStringView vReference, int* vRow, int* vColumn)
{
    // The letters are digits in base 26 from A = 1: "AB12" gives 1 * 26 + 2 = 28, so column 27,
    // and row 11.
    qint64 column = 0, row = 0;
    int i = 0;
    // The limit is tested before each further letter or digit, so a long reference stops growing
    // soon after passing it and then counts as not there.
    for (; i < vReference.size() && vReference.at(i).isLetter() && column < (1 << 24); ++i)
        column = column * 26 + (vReference.at(i).toUpper().unicode() - 'A' + 1);
    for (; i < vReference.size() && vReference.at(i).isDigit() && row < (1 << 30); ++i)
        row = row * 10 + vReference.at(i).digitValue();
    *vColumn = column > 0 && column < (1 << 24) ? int(column - 1) : -1;
    *vRow = row > 0 && row < (1 << 30) ? int(row - 1) : -1;
}

// Reads the sheet's rows into the grid.
class SheetReader
{
public:
    SheetReader(SheetGrid& vGrid, const QVector<int>& vStrings, const QVector<bool>& vDateStyles,
        bool vFrom1904)
        : grid(vGrid), strings(vStrings), dateStyles(vDateStyles), from1904(vFrom1904)
    {
    }

    // Handles a whole row and leaves other elements alone. It returns false with a reason when the
    // grid refuses a cell.
    bool element(QXmlStreamReader& vXml, QString* vReason)
    {
        if (!XmlPart::is(vXml, "row"))
            return true;
        int rowAt = -1, unused = 0;
        // The row's number has no letter, so an A is put before it: "7" is read as "A7", row 6.
        // Without a number rowAt stays -1, and the row follows the one before.
        placeOf(QStringLiteral("A") + vXml.attributes().value(QLatin1String("r")), &rowAt, &unused);
        row = rowAt >= 0 ? rowAt : row + 1;
        column = -1;
        while (vXml.readNextStartElement()) {
            if (!XmlPart::is(vXml, "c")) {
                vXml.skipCurrentElement();
                continue;
            }
            if (!cell(vXml)) {
                *vReason = SheetTable::tooLarge(grid);
                return false;
            }
        }
        // Broken XML ends the loop just as the row's end does, so the two are told apart here.
        return !vXml.hasError();
    }

private:
    bool cell(QXmlStreamReader& vXml)
    {
        const QXmlStreamAttributes attributes = vXml.attributes();
        int rowAt = -1, columnAt = -1;
        placeOf(attributes.value(QLatin1String("r")), &rowAt, &columnAt);
        // A cell without a reference follows its neighbour: after C7 it goes to column 3.
        column = columnAt >= 0 ? columnAt : column + 1;
        const QString type = attributes.value(QLatin1String("t")).toString();
        const int style = attributes.value(QLatin1String("s")).toInt();
        QString value;
        // A cell may carry only a style; it is then not put into the grid at all, unlike one with
        // an empty value.
        bool hasValue = false;
        while (vXml.readNextStartElement()) {
            if (XmlPart::is(vXml, "v")) {
                value = vXml.readElementText();
                hasValue = true;
            } else if (XmlPart::is(vXml, "is")) {
                value = itemText(vXml);
                hasValue = true;
            } else {
                // Formulas are passed over; the result stored with them comes from the cell's v
                // element.
                vXml.skipCurrentElement();
            }
        }
        return !hasValue || grid.put(row, column, make(type, style, value));
    }

    // Turns the cell's type, style and raw text into a grid cell. Text that cannot be read as its
    // type demands becomes an Error cell, except a shared string index out of range, which leaves
    // the cell as SheetGrid creates it.
    SheetGrid::Cell make(const QString& vType, int vStyle, const QString& vValue)
    {
        SheetGrid::Cell cell;
        bool ok = false;
        if (vType == QLatin1String("s")) {
            // The file's index leads to the text's index in the grid, which is what the cell
            // keeps.
            const int index = vValue.toInt(&ok);
            if (ok && index >= 0 && index < strings.size())
                cell = text(strings.at(index));
        } else if (vType == QLatin1String("inlineStr") || vType == QLatin1String("str")) {
            cell = text(grid.addText(vValue));
        } else if (vType == QLatin1String("e")) {
            cell.kind = SheetGrid::Cell::Error;
        } else if (vType == QLatin1String("d")) {
            cell.number = SheetTable::dayNumber(vValue, &ok);
            cell.kind = ok ? SheetGrid::Cell::Date : SheetGrid::Cell::Error;
        } else { // "n", "b" or none
            cell.number = vValue.toDouble(&ok);
            // A true or false value stays a number even where its style shows dates.
            const bool date = vType != QLatin1String("b") && dateStyles.value(vStyle, false);
            cell.kind = !ok || !std::isfinite(cell.number) ? SheetGrid::Cell::Error
                : date                                     ? SheetGrid::Cell::Date
                                                           : SheetGrid::Cell::Number;
            // Day 0 in such a workbook is 1904-01-01, so a stored 0 becomes 1462; unshifted, its
            // dates would come out about four years early.
            if (date && from1904)
                cell.number += 1462; // the days from 1899-12-30 to 1904-01-01
        }
        return cell;
    }

    static SheetGrid::Cell text(int vIndex)
    {
        SheetGrid::Cell cell;
        cell.kind = SheetGrid::Cell::Text;
        cell.text = vIndex;
        return cell;
    }

    // These are references, so what is passed in has to outlive the reader.
    SheetGrid& grid;
    const QVector<int>& strings;
    const QVector<bool>& dateStyles;
    bool from1904;
    int row = -1;
    int column = -1;
};

// A missing part also counts as Failed.
StatsReader::Result finish(XmlPart::Result vRead)
{
    return vRead == XmlPart::Ok       ? StatsReader::Ok
        : vRead == XmlPart::Cancelled ? StatsReader::Cancelled
                                      : StatsReader::Failed;
}

} // namespace

StatsReader::Result XlsxSheet::read(QuaZip* vZip, int vSheet, SheetGrid& vGrid, QStringList* vNames,
    QString* vReason, const StatsReader::Progress& vProgress)
{
    Workbook book;
    XmlPart::Result read = readWorkbook(vZip, book, vReason);
    if (read == XmlPart::Missing || (read == XmlPart::Ok && book.names.isEmpty()))
        *vReason = tr("it holds no workbook");
    if (read != XmlPart::Ok || book.names.isEmpty())
        return StatsReader::Failed;
    *vNames = book.names;
    // Sheets count from 0 here and from 1 in the message: with 3 sheets, index 3 reports sheet 4.
    // The names are handed out before this test, so the caller has them even when it fails.
    if (vSheet < 0 || vSheet >= book.names.size()) {
        *vReason = tr("it has no sheet %1").arg(vSheet + 1);
        return StatsReader::Failed;
    }
    QVector<int> strings;
    if (!book.sharedStrings.isEmpty())
        read = XmlPart::read(
            vZip, book.sharedStrings,
            [&](QXmlStreamReader& vXml, QString*) {
                // Each item adds one entry, even an empty one, because cells refer to the items by
                // position.
                if (XmlPart::is(vXml, "si"))
                    strings.append(vGrid.addText(itemText(vXml)));
                return true;
            },
            vReason);
    QVector<bool> dateStyles;
    // A missing shared strings part does not stop the reading; only a failed one does.
    if (read != XmlPart::Failed && !book.styles.isEmpty())
        read = readStyles(vZip, book.styles, dateStyles, vReason);
    if (read == XmlPart::Failed)
        return StatsReader::Failed;
    // An id without a relationship gives an empty part name.
    const QString part = book.targets.value(book.relations.at(vSheet));
    SheetReader sheet(vGrid, strings, dateStyles, book.from1904);
    read = XmlPart::read(
        vZip, part,
        [&sheet](QXmlStreamReader& vXml, QString* vWhy) { return sheet.element(vXml, vWhy); },
        vReason, vProgress);
    // The reason names the sheet and the part its relationship leads to.
    if (read == XmlPart::Missing)
        *vReason = tr("its sheet “%1” has no part %2").arg(book.names.at(vSheet), part);
    return finish(read);
}
