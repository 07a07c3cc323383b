#include "rowparser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "sidebyside.h"

namespace {

using Byte = unsigned char;

// The white space of QChar::isSpace beyond ASCII, found in UTF-8: its length in bytes at vAt,
// 0 for none. Each of these characters has one encoding only, and its first byte never
// continues another character, so a match is always a character of its own.
int wideSpaceAt(const Byte* vAt, const Byte* vEnd)
{
    const qsizetype left = vEnd - vAt;
    if (vAt[0] == 0xC2)
        return left >= 2 && (vAt[1] == 0x85 || vAt[1] == 0xA0) ? 2 : 0;
    if (left < 3)
        return 0;
    switch (vAt[0]) {
    case 0xE1: // ogham space mark
        return vAt[1] == 0x9A && vAt[2] == 0x80 ? 3 : 0;
    case 0xE2: // the general punctuation spaces, line and paragraph separators
        if (vAt[1] == 0x80)
            return (vAt[2] >= 0x80 && vAt[2] <= 0x8A) || vAt[2] == 0xA8 || vAt[2] == 0xA9
                    || vAt[2] == 0xAF
                ? 3
                : 0;
        return vAt[1] == 0x81 && vAt[2] == 0x9F ? 3 : 0;
    case 0xE3: // ideographic space
        return vAt[1] == 0x80 && vAt[2] == 0x80 ? 3 : 0;
    default:
        return 0;
    }
}

inline int spaceAt(const Byte* vAt, const Byte* vEnd)
{
    const Byte c = *vAt;
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r') ? 1 : 0;
    return wideSpaceAt(vAt, vEnd);
}

// The length of the white space that ends just before vAt, 0 for none.
int spaceBefore(const Byte* vBegin, const Byte* vAt)
{
    if (vAt[-1] < 0x80)
        return spaceAt(vAt - 1, vAt);
    for (int length = 2; length <= 3 && vAt - length >= vBegin; ++length)
        if (wideSpaceAt(vAt - length, vAt) == length)
            return length;
    return 0;
}

// A field taken as the text of one would be: trimmed, and inner runs of white space made one
// blank. A field that lies in the rows' source and stands as it is there is not copied.
void addSimplified(
    DataRows& vRows, const Byte* vBegin, const Byte* vEnd, std::string& vScratch, bool vInSource)
{
    int length = 0;
    while (vBegin < vEnd && (length = spaceAt(vBegin, vEnd)) > 0)
        vBegin += length;
    while (vEnd > vBegin && (length = spaceBefore(vBegin, vEnd)) > 0)
        vEnd -= length;
    const Byte* at = vBegin;
    while (at < vEnd && ((*at > ' ' && *at < 0x80) || spaceAt(at, vEnd) == 0))
        ++at;
    if (at == vEnd) {
        if (vInSource)
            vRows.addSourceField(
                reinterpret_cast<const char*>(vBegin), reinterpret_cast<const char*>(vEnd));
        else
            vRows.addField(reinterpret_cast<const char*>(vBegin), int(vEnd - vBegin));
        return;
    }
    vScratch.assign(reinterpret_cast<const char*>(vBegin), size_t(at - vBegin));
    while (at < vEnd) {
        if ((length = spaceAt(at, vEnd)) > 0) {
            while (at < vEnd && (length = spaceAt(at, vEnd)) > 0)
                at += length;
            vScratch += ' ';
        } else {
            vScratch += char(*at++);
        }
    }
    vRows.addField(vScratch.data(), int(vScratch.size()));
}

bool isBlank(const Byte* vBegin, const Byte* vEnd)
{
    int length = 0;
    while (vBegin < vEnd && (length = spaceAt(vBegin, vEnd)) > 0)
        vBegin += length;
    return vBegin == vEnd;
}

// Fields are the runs of other characters between white space; a blank line makes no row.
int appendSpaced(DataRows& vRows, const Byte* vAt, const Byte* vEnd)
{
    int count = 0;
    while (vAt < vEnd) {
        int length = 0;
        while (vAt < vEnd && (length = spaceAt(vAt, vEnd)) > 0)
            vAt += length;
        const Byte* start = vAt;
        while (vAt < vEnd && ((*vAt > ' ' && *vAt < 0x80) || spaceAt(vAt, vEnd) == 0))
            ++vAt;
        if (vAt > start) {
            vRows.addSourceField(
                reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(vAt));
            ++count;
        }
    }
    if (count > 0)
        vRows.endRow();
    return count;
}

// Fields are what lies between separators, each simplified on its own: the same as simplifying
// the line first unless the separator is itself white space, such as a tab: then it still
// separates.
int appendSeparated(
    DataRows& vRows, const Byte* vAt, const Byte* vEnd, Byte vSeparator, std::string& vScratch)
{
    if (isBlank(vAt, vEnd))
        return 0;
    int count = 0;
    for (;;) {
        const void* found = std::memchr(vAt, vSeparator, size_t(vEnd - vAt));
        const Byte* stop = found ? static_cast<const Byte*>(found) : vEnd;
        addSimplified(vRows, vAt, stop, vScratch, true);
        ++count;
        if (!found)
            break;
        vAt = stop + 1;
    }
    vRows.endRow();
    return count;
}

// A separator beyond ASCII (or half of one) is rare enough to be split in the decoded text.
int appendDecoded(DataRows& vRows, const QString& vLine, QChar vSeparator)
{
    if (vLine.trimmed().isEmpty())
        return 0;
    const QChar* chars = vLine.constData();
    int count = 0;
    int start = 0;
    for (int i = 0; i <= vLine.size(); ++i) {
        if (i < vLine.size() && chars[i] != vSeparator)
            continue;
        vRows.addField(QStringView(chars + start, i - start).toString().simplified());
        ++count;
        start = i + 1;
    }
    vRows.endRow();
    return count;
}

// Records of a file that holds quotes: a field that starts with a quote (after blanks) runs
// to the quote that closes it, over separators and line ends, a doubled quote inside standing
// for one. A quote that nothing closes is read as a character of its field, as in a file
// without quotes: one stray quote must not swallow the rest of the file.
class QuotedRecords
{
public:
    QuotedRecords(const TextLines& vLines, Byte vSeparator)
        : lines(vLines), separator(vSeparator),
          textEnd(reinterpret_cast<const Byte*>(vLines.bytes().constData()) + vLines.bytes().size())
    {
    }

    // Adds the record that starts at vLine to vRows (a blank line adds none), counting its
    // fields; returns the line after it.
    int read(int vLine, DataRows& vRows, int& vCount);

    bool quoted = false;

private:
    const Byte* quotedField(const Byte* vOpen);

    const TextLines& lines;
    const Byte separator;
    const Byte* const textEnd;
    std::string field;
    std::string scratch;
};

// The unquoted text of the field whose opening quote is at vOpen goes to field; returns the
// byte after the closing quote, or null when there is none.
const Byte* QuotedRecords::quotedField(const Byte* vOpen)
{
    field.clear();
    const Byte* at = vOpen + 1;
    for (;;) {
        const void* found = std::memchr(at, '"', size_t(textEnd - at));
        if (!found)
            return nullptr;
        const auto* quote = static_cast<const Byte*>(found);
        field.append(reinterpret_cast<const char*>(at), size_t(quote - at));
        if (quote + 1 < textEnd && quote[1] == '"') {
            field += '"';
            at = quote + 2;
            continue;
        }
        return quote + 1;
    }
}

int QuotedRecords::read(int vLine, DataRows& vRows, int& vCount)
{
    const auto* at = reinterpret_cast<const Byte*>(lines.lineData(vLine));
    const Byte* lineEnd = at + lines.lineSize(vLine);
    vCount = 0;
    if (isBlank(at, lineEnd))
        return vLine + 1;
    for (;;) {
        const Byte* start = at;
        int length = 0;
        while (at < lineEnd && *at != separator && (length = spaceAt(at, lineEnd)) > 0)
            at += length;
        const Byte* after = at < lineEnd && *at == '"' ? quotedField(at) : nullptr;
        const Byte* stop = nullptr;
        if (after) {
            quoted = true;
            const int ends = int(std::count(at, after, '\n'));
            if (ends > 0) {
                vLine += ends;
                lineEnd
                    = reinterpret_cast<const Byte*>(lines.lineData(vLine)) + lines.lineSize(vLine);
            }
            const void* found = std::memchr(after, separator, size_t(lineEnd - after));
            stop = found ? static_cast<const Byte*>(found) : lineEnd;
            // What follows the closing quote, blanks aside, is kept rather than lost.
            field.append(reinterpret_cast<const char*>(after), size_t(stop - after));
            addSimplified(vRows, reinterpret_cast<const Byte*>(field.data()),
                reinterpret_cast<const Byte*>(field.data()) + field.size(), scratch, false);
        } else {
            const void* found = std::memchr(at, separator, size_t(lineEnd - at));
            stop = found ? static_cast<const Byte*>(found) : lineEnd;
            addSimplified(vRows, start, stop, scratch, true);
        }
        ++vCount;
        if (stop == lineEnd)
            break;
        at = stop + 1;
    }
    vRows.endRow();
    return vLine + 1;
}

} // namespace

int RowParser::parse(
    int vFrom, int vTo, DataRows& vRows, ReadProgress& vProgress, bool vReport) const
{
    const bool spaced = separator == QLatin1Char(' ');
    const bool ascii = separator.unicode() < 0x80;
    const Byte byteSeparator = Byte(separator.unicode());
    const qsizetype bytes = lines.bytesIn(vFrom, vTo);
    const qsizetype lineCount = vTo - vFrom;
    // Upper bounds, so that nothing is copied as it grows: a field takes a character and a
    // separator at the least, or, with a separator, there is one more field than separators.
    qsizetype fields = (bytes + lineCount) / 2 + 1;
    if (!spaced && ascii && vTo > vFrom) {
        const char* begin = lines.lineData(vFrom);
        const char* end = lines.lineData(vTo - 1) + lines.lineSize(vTo - 1);
        fields = std::count(begin, end, char(byteSeparator)) + lineCount;
    } else if (!spaced) {
        fields = bytes + lineCount;
    }
    vRows.setSource(lines.bytes());
    vRows.reserve(bytes, fields, vTo - vFrom);
    std::string scratch;
    int widest = 0;
    for (int i = vFrom; i < vTo; ++i) {
        if ((i & 1023) == 0) {
            if (vProgress.cancelled())
                return -1;
            if (vReport)
                vProgress.report(int(qint64(i - vFrom) * 1000 / qMax(1, vTo - vFrom)));
        }
        const auto* begin = reinterpret_cast<const Byte*>(lines.lineData(i));
        const Byte* end = begin + lines.lineSize(i);
        int count = 0;
        if (spaced)
            count = appendSpaced(vRows, begin, end);
        else if (ascii)
            count = appendSeparated(vRows, begin, end, byteSeparator, scratch);
        else
            count = appendDecoded(vRows, lines.line(i), separator);
        widest = qMax(widest, count);
    }
    return widest;
}

bool RowParser::read(ReadProgress& vProgress)
{
    if (quotes())
        return readQuoted(vProgress);
    const int first = skipFirst && !lines.isEmpty() ? 1 : 0;
    const int count = lines.count();
    if (count - first < 2 * linesPerThread || std::thread::hardware_concurrency() < 2) {
        widest = parse(first, count, rows, vProgress, true);
        return widest >= 0 && checkWidth(widest);
    }
    const int middle = first + (count - first) / 2;
    DataRows second;
    int secondWidest = 0;
    runSideBySide([&] { widest = parse(first, middle, rows, vProgress, true); },
        [&] { secondWidest = parse(middle, count, second, vProgress, false); });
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

// Only a file with a quote in it pays for reading quotes: one pass to find out.
bool RowParser::quotes() const
{
    if (separator == QLatin1Char(' ') || separator.unicode() >= 0x80)
        return false;
    const QByteArray& text = lines.bytes();
    return std::memchr(text.constData(), '"', size_t(text.size())) != nullptr;
}

RowParser::Part RowParser::parseQuoted(
    int vFrom, int vTo, DataRows& vRows, ReadProgress& vProgress, bool vReport) const
{
    const Byte byteSeparator = Byte(separator.unicode());
    Part part;
    vRows.setSource(lines.bytes());
    if (vTo > vFrom) {
        const char* begin = lines.lineData(vFrom);
        const char* end = lines.lineData(vTo - 1) + lines.lineSize(vTo - 1);
        vRows.reserve(lines.bytesIn(vFrom, vTo),
            std::count(begin, end, char(byteSeparator)) + (vTo - vFrom), vTo - vFrom);
    }
    QuotedRecords records(lines, byteSeparator);
    int line = vFrom;
    for (int record = 0; line < vTo; ++record) {
        if ((record & 1023) == 0) {
            if (vProgress.cancelled()) {
                part.widest = -1;
                return part;
            }
            if (vReport)
                vProgress.report(int(qint64(line - vFrom) * 1000 / qMax(1, vTo - vFrom)));
        }
        int count = 0;
        line = records.read(line, vRows, count);
        part.widest = qMax(part.widest, count);
    }
    part.stop = line;
    part.quoted = records.quoted;
    return part;
}

// A line where no quoted field is open, near vMiddle, as the quotes before it tell: an odd
// count of them leaves one open. A file whose quotes do not pair up may mislead this; the
// halves then do not meet, and the second is read again from where the first ended.
int RowParser::quotedSplit(int vFrom, int vMiddle) const
{
    const char* begin = lines.lineData(vFrom);
    bool open = std::count(begin, lines.lineData(vMiddle), '"') % 2 != 0;
    int line = vMiddle;
    for (; open && line < lines.count(); ++line) {
        const char* data = lines.lineData(line);
        open = open != (std::count(data, data + lines.lineSize(line), '"') % 2 != 0);
    }
    return line;
}

bool RowParser::readQuoted(ReadProgress& vProgress)
{
    const int count = lines.count();
    int first = 0;
    if (skipFirst && count > 0) {
        DataRows header;
        header.setSource(lines.bytes());
        int fields = 0;
        QuotedRecords records(lines, Byte(separator.unicode()));
        first = records.read(0, header, fields);
    }
    Part one;
    if (count - first < 2 * linesPerThread || std::thread::hardware_concurrency() < 2) {
        one = parseQuoted(first, count, rows, vProgress, true);
    } else {
        const int middle = quotedSplit(first, first + (count - first) / 2);
        DataRows second;
        Part two;
        runSideBySide([&] { one = parseQuoted(first, middle, rows, vProgress, true); },
            [&] { two = parseQuoted(middle, count, second, vProgress, false); });
        if (one.widest >= 0 && two.widest >= 0 && one.stop != middle) {
            second = DataRows();
            two = parseQuoted(one.stop, count, second, vProgress, false);
        }
        if (two.widest < 0)
            one.widest = -1;
        one.widest = one.widest < 0 ? -1 : qMax(one.widest, two.widest);
        one.quoted = one.quoted || two.quoted;
        if (one.widest >= 0)
            rows.append(std::move(second));
    }
    widest = one.widest;
    quoted = one.quoted;
    if (widest < 0 || vProgress.cancelled()) {
        rows = DataRows();
        return false;
    }
    return checkWidth(widest);
}

QStringList RowParser::firstRecord(const TextLines& vLines, QChar vSeparator, bool* vQuoted)
{
    if (vQuoted)
        *vQuoted = false;
    if (vLines.isEmpty())
        return QStringList();
    if (vSeparator == QLatin1Char(' '))
        return vLines.line(0).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    DataRows rows;
    rows.setSource(vLines.bytes());
    if (vSeparator.unicode() >= 0x80) {
        appendDecoded(rows, vLines.line(0), vSeparator);
    } else {
        QuotedRecords records(vLines, Byte(vSeparator.unicode()));
        int count = 0;
        records.read(0, rows, count);
        if (vQuoted)
            *vQuoted = records.quoted;
    }
    return rows.count() > 0 ? rows.row(0) : QStringList();
}
