#include "textlines.h"

TextLines::TextLines(const QString& vText) : whole(vText)
{
    const char16_t* chars = reinterpret_cast<const char16_t*>(whole.utf16());
    const int size = whole.size();
    // One pass to count keeps the index from growing in steps on a file of many lines.
    int lines = 1;
    for (int i = 0; i < size; ++i)
        lines += chars[i] == u'\n';
    starts.reserve(lines);
    starts.append(0);
    for (int i = 0; i < size; ++i)
        if (chars[i] == u'\n')
            starts.append(i + 1);
}

TextLines::TextLines(const QStringList& vLines) : TextLines(vLines.join(QLatin1Char('\n')))
{
    if (vLines.isEmpty())
        *this = TextLines();
}

qsizetype TextLines::characters(int vFrom, int vTo) const
{
    if (vFrom >= vTo)
        return 0;
    const qsizetype end = vTo < starts.size() ? starts.at(vTo) - 1 : whole.size();
    return end - starts.at(vFrom) - (vTo - vFrom - 1);
}

QStringList TextLines::toList() const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(line(i).toString());
    return list;
}
