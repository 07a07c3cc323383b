#include "datafilesniffer.h"

#include <QStringList>
#include <QStringView>

#include "cellrules.h"
#include "numbertext.h"
#include "rowparser.h"

namespace {

// The first line may be a header, and twenty lines are enough to see the pattern; a decimal
// comma may show only further down, among whole numbers.
constexpr int separatorSample = 20;
constexpr int commaSample = 200;
constexpr QChar preferred[] = {u'\t', u';', u',', u'|'};

// The lines after the first, without what stands in quotes: a quoted field is text, whatever
// characters it holds. A quoted field may go on over a line end.
QStringList unquotedSample(const TextLines& vLines, int vCount)
{
    QStringList sample;
    bool open = false;
    const int end = qMin(vCount + 1, vLines.count());
    for (int i = 0; i < end; ++i) {
        QString kept;
        for (const QChar c : vLines.line(i)) {
            if (c == QLatin1Char('"'))
                open = !open;
            else if (!open)
                kept += c;
        }
        if (i > 0 && !kept.trimmed().isEmpty())
            sample << kept;
    }
    return sample;
}

bool hasLetter(QStringView vField)
{
    for (const QChar c : vField)
        if (c.isLetter())
            return true;
    return false;
}

// "1,5" or "-0,25": a number once its comma is a point, with no point of its own.
bool commaNumber(QStringView vField)
{
    if (!vField.contains(QLatin1Char(',')) || vField.contains(QLatin1Char('.')))
        return false;
    QString text = vField.toString();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return NumberText::read(text);
}

bool pointNumber(QStringView vField)
{
    return vField.contains(QLatin1Char('.')) && NumberText::read(vField);
}

// The characters of a line that may separate values: vSplitters other than the blank, and
// within the fields between them and blanks, any character that is neither part of a number
// nor a blank. A word, a missing token and (with vComma) a number with a decimal comma hold
// none.
QString candidates(
    const QString& vLine, const QString& vSplitters, const QStringList& vTokens, bool vComma)
{
    QString found;
    int start = 0;
    for (int i = 0; i <= vLine.size(); ++i) {
        const bool splits = i == vLine.size() || vLine.at(i) == QLatin1Char(' ')
            || vSplitters.contains(vLine.at(i));
        if (!splits)
            continue;
        const QStringView field = QStringView(vLine).mid(start, i - start);
        const bool skipped = hasLetter(field) || vTokens.contains(field.toString())
            || (vComma && commaNumber(field));
        if (!skipped) {
            for (const QChar c : field)
                if (!NumberText::isNumberChar(c))
                    found += c;
        }
        if (i < vLine.size() && vLine.at(i) != QLatin1Char(' '))
            found += vLine.at(i);
        start = i + 1;
    }
    return found;
}

// The first preferred separator on every line, and among them one found as often on each.
QChar preferredSeparator(const QStringList& vSample)
{
    QChar first;
    for (const QChar separator : preferred) {
        int count = -1;
        bool everyLine = true;
        bool steady = true;
        for (const QString& line : vSample) {
            const int here = int(line.count(separator));
            everyLine = everyLine && here > 0;
            steady = steady && (count < 0 || here == count);
            count = here;
        }
        if (!everyLine || vSample.isEmpty())
            continue;
        if (steady)
            return separator;
        if (first.isNull())
            first = separator;
    }
    return first;
}

bool usesDecimalComma(const QStringList& vSample, QChar vSeparator)
{
    if (vSeparator != QLatin1Char(';') && vSeparator != QLatin1Char('\t'))
        return false;
    bool comma = false;
    for (const QString& line : vSample) {
        for (const QStringView field : QStringView(line).split(vSeparator)) {
            const QStringView value = field.trimmed();
            if (pointNumber(value))
                return false;
            comma = comma || commaNumber(value);
        }
    }
    return comma;
}

} // namespace

DataFileSniffer::Separator DataFileSniffer::findSeparator(
    const TextLines& vLines, const QStringList& vTokens)
{
    const QStringList commaLines = unquotedSample(vLines, commaSample);
    const QStringList sample = commaLines.mid(0, separatorSample);
    Separator found;
    const QChar chosen = preferredSeparator(sample);
    QString splitters;
    for (const QChar c : preferred)
        splitters += c;
    if (!chosen.isNull()) {
        found.character = chosen;
        found.decimalComma = usesDecimalComma(commaLines, chosen);
        splitters = chosen;
    }
    bool any = false;
    for (const QString& line : sample) {
        for (const QChar c : candidates(line, splitters, vTokens, found.decimalComma)) {
            if (!any && chosen.isNull())
                found.character = c;
            any = true;
            found.consistent = found.consistent && c == found.character;
        }
    }
    return found;
}

// An empty field is a missing value, not a name; the fields are cut as the table cuts them.
QString DataFileSniffer::headerLine(
    const TextLines& vLines, QChar vSeparator, const CellRules& vRules, bool* vFound)
{
    if (vFound)
        *vFound = false;
    if (vLines.isEmpty())
        return QString();
    for (const QString& field : RowParser::firstRecord(vLines, vSeparator, nullptr)) {
        const QByteArray value = field.toUtf8();
        if (vRules.kind(value.constData(), value.constData() + value.size()) == CellRules::Word) {
            if (vFound)
                *vFound = true;
            return vLines.line(0).simplified();
        }
    }
    return QString();
}
