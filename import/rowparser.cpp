#include "rowparser.h"

#include <thread>

namespace {

// QChar::isSpace, with the ASCII answer at hand: data files are ASCII almost always.
inline bool isSpace(QChar vChar)
{
    const char16_t c = vChar.unicode();
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return vChar.isSpace();
}

bool isBlank(const QString& vLine)
{
    for (const QChar c : vLine)
        if (!isSpace(c))
            return false;
    return true;
}

bool hasSpace(QStringView vText)
{
    for (const QChar c : vText)
        if (isSpace(c))
            return true;
    return false;
}

QStringView trimmed(QStringView vText)
{
    const QChar* begin = vText.begin();
    const QChar* end = vText.end();
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    return QStringView(begin, end - begin);
}

// Splits one line into fields and appends them as a row; answers the row's field count.
int appendRow(DataRows& vRows, const QString& vLine, QChar vSeparator)
{
    const QChar* chars = vLine.constData();
    const int size = vLine.size();
    int count = 0;
    if (vSeparator == QLatin1Char(' ')) {
        // Simplified and split at spaces: the fields are the runs of other characters.
        int i = 0;
        while (i < size) {
            while (i < size && isSpace(chars[i]))
                ++i;
            const int start = i;
            while (i < size && !isSpace(chars[i]))
                ++i;
            if (i > start) {
                vRows.addField(QStringView(chars + start, i - start));
                ++count;
            }
        }
    } else {
        // Each field simplified on its own, which is the same as simplifying the line first
        // unless the separator is itself white space, such as a tab: then it still separates.
        int start = 0;
        for (int i = 0; i <= size; ++i) {
            if (i < size && chars[i] != vSeparator)
                continue;
            const QStringView field = trimmed(QStringView(chars + start, i - start));
            if (hasSpace(field))
                vRows.addField(field.toString().simplified());
            else
                vRows.addField(field);
            ++count;
            start = i + 1;
        }
    }
    vRows.endRow();
    return count;
}

} // namespace

int RowParser::parse(
    int vFrom, int vTo, DataRows& vRows, ReadProgress& vProgress, bool vReport) const
{
    qsizetype characters = 0;
    for (int i = vFrom; i < vTo; ++i)
        characters += lines.at(i).size();
    // Sized from the first line with data; rows of other widths grow the offsets as needed.
    int perLine = 1;
    for (int i = vFrom; i < vTo && i < vFrom + 8; ++i)
        perLine = qMax(perLine, int(lines.at(i).count(separator)) + 1);
    vRows.reserve(characters, qsizetype(perLine) * (vTo - vFrom), vTo - vFrom);
    int widest = 0;
    for (int i = vFrom; i < vTo; ++i) {
        if ((i & 1023) == 0) {
            if (vProgress.cancelled())
                return -1;
            if (vReport)
                vProgress.report(int(qint64(i - vFrom) * 1000 / qMax(1, vTo - vFrom)));
        }
        const QString& line = lines.at(i);
        if (isBlank(line))
            continue;
        widest = qMax(widest, appendRow(vRows, line, separator));
    }
    return widest;
}

bool RowParser::read(ReadProgress& vProgress)
{
    const int first = skipFirst && !lines.isEmpty() ? 1 : 0;
    const int count = lines.size();
    if (count - first < 2 * linesPerThread || std::thread::hardware_concurrency() < 2) {
        widest = parse(first, count, rows, vProgress, true);
        return widest >= 0 && checkWidth(widest);
    }
    const int middle = first + (count - first) / 2;
    DataRows second;
    int secondWidest = 0;
    std::thread helper([&] { secondWidest = parse(middle, count, second, vProgress, false); });
    widest = parse(first, middle, rows, vProgress, true);
    helper.join();
    if (widest < 0 || secondWidest < 0 || vProgress.cancelled())
        return false;
    widest = qMax(widest, secondWidest);
    if (!checkWidth(widest))
        return false;
    rows.append(std::move(second));
    return true;
}

bool RowParser::checkWidth(int vWidest)
{
    if (vWidest <= maxColumns)
        return true;
    reason = tr("A row holds %1 fields; tables of more than %2 columns are not read.")
                 .arg(vWidest)
                 .arg(maxColumns);
    rows = DataRows();
    return false;
}
