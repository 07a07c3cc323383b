/*
 * Cuts UTF-8 bytes into lines by keeping the byte offset at which each line starts, and works out
 * sizes and text from those offsets on demand. Texts and lists of lines are first turned into
 * bytes, so every index built here comes from findStarts.
 */
#include "textlines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "textfile.h"

TextLines::TextLines(const QByteArray& vUtf8) : whole(vUtf8)
{
    const char* data = whole.constData();
    const char* end = data + whole.size();
    // Counted first, so that the index is allocated once at its size.
    starts.reserve(int(std::count(data, end, '\n')) + 1);
    // findStarts only adds the lines that follow a '\n', so the first one is set here. "a\nb\n"
    // gives 0, 2 and 4, the last line being empty.
    starts.append(0);
    findStarts(data, 0, whole.size(), starts);
}

// The offsets count from vData, not from vFrom, so a text can be searched piece by piece into one
// index.
void TextLines::findStarts(const char* vData, qsizetype vFrom, qsizetype vTo, QVector<int>& vStarts)
{
    const char* end = vData + vTo;
    for (const char* at = vData + vFrom; at < end;) {
        const void* found = std::memchr(at, '\n', size_t(end - at));
        if (!found)
            break;
        at = static_cast<const char*>(found) + 1;
        vStarts.append(int(at - vData));
    }
}

TextLines::TextLines(const QString& vText) : TextLines(vText.toUtf8())
{
}

TextLines::TextLines(const QStringList& vLines) : TextLines(vLines.join(QLatin1Char('\n')))
{
    // An empty list joins to an empty text, which would count as one empty line.
    if (vLines.isEmpty())
        *this = TextLines();
}

QString TextLines::textFrom(int vLine) const
{
    if (vLine >= starts.size())
        return QString();
    const int start = starts.at(vLine);
    return decode(whole.constData() + start, whole.size() - start);
}

qsizetype TextLines::bytesIn(int vFrom, int vTo) const
{
    if (vFrom >= vTo)
        return 0;
    const qsizetype end = vTo < starts.size() ? starts.at(vTo) - 1 : whole.size();
    return end - starts.at(vFrom) - (vTo - vFrom - 1);
}

int TextLines::longestLine(int* vBytes) const
{
    int longest = -1;
    int bytes = -1;
    for (int i = 0; i < count(); ++i) {
        const int size = lineSize(i);
        // Only a longer line replaces the one found, so the first of equals stays; starting from
        // -1 lets an empty line count.
        if (size > bytes) {
            bytes = size;
            longest = i;
        }
    }
    if (vBytes)
        *vBytes = bytes;
    return longest;
}

qsizetype TextLines::textSize() const
{
    // A byte that continues a character adds nothing; a four-byte character is two units.
    qsizetype size = 0;
    for (const char c : whole) {
        const auto byte = static_cast<unsigned char>(c);
        size += (byte & 0xC0) != 0x80;
        size += byte >= 0xF0;
    }
    return size;
}

QStringList TextLines::toList() const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(line(i));
    return list;
}

QString TextLines::decode(const char* vUtf8, int vSize)
{
    QString text = QString::fromUtf8(vUtf8, vSize);
    if (vSize >= 3 && std::memcmp(vUtf8, "\xEF\xBB\xBF", 3) == 0)
        text.prepend(QChar(QChar::ByteOrderMark));
    return text;
}

QByteArray TextLines::fileText(QByteArray vBytes)
{
    return TextFile::textOf(std::move(vBytes));
}
