#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

// A text cut into lines at '\n' without copying it. The text is held once, as the UTF-8 bytes
// it was read as: a decoded copy of a large data file would take twice its size again, so a
// line is decoded only when it is asked for.
class TextLines
{
public:
    // No lines at all (an empty text is one empty line).
    TextLines() = default;
    explicit TextLines(const QByteArray& vUtf8);
    explicit TextLines(const QString& vText);
    explicit TextLines(const QStringList& vLines);
    // Lines whose starts are known already, as when they were found while the file was read.
    TextLines(const QByteArray& vUtf8, QVector<int> vStarts)
        : whole(vUtf8), starts(std::move(vStarts))
    {
    }

    int count() const { return starts.size(); }
    bool isEmpty() const { return starts.isEmpty(); }
    // A line's bytes without its line end; valid while this object lives.
    const char* lineData(int vIndex) const { return whole.constData() + starts.at(vIndex); }
    int lineSize(int vIndex) const
    {
        const int end = vIndex + 1 < starts.size() ? starts.at(vIndex + 1) - 1 : whole.size();
        return end - starts.at(vIndex);
    }
    QString line(int vIndex) const { return decode(lineData(vIndex), lineSize(vIndex)); }
    // The lines joined with '\n', as bytes and as text.
    const QByteArray& bytes() const { return whole; }
    QString text() const { return decode(whole.constData(), whole.size()); }
    // The lines from this one on, joined; empty when there are none.
    QString textFrom(int vLine) const;
    // Bytes from the start of one line to the end of another, without the line ends.
    qsizetype bytesIn(int vFrom, int vTo) const;
    // The first of the longest lines, and its length in bytes; -1 when there are no lines.
    int longestLine(int* vBytes = nullptr) const;
    // How long the text is once decoded, in UTF-16 units, the unit of a text view's limits.
    qsizetype textSize() const;
    QStringList toList() const;

    // Appends where each line after a '\n' in [vFrom, vTo) of vData starts.
    static void findStarts(
        const char* vData, qsizetype vFrom, qsizetype vTo, QVector<int>& vStarts);

    // UTF-8 as text, every character kept: Qt's own decoder drops a byte order mark at the start,
    // and a line or a field is no start of a text.
    static QString decode(const char* vUtf8, int vSize);
    // The bytes of a file as its text: cut at the first NUL, CR LF as LF (a lone CR is part of
    // its line), and without the byte order mark it may start with.
    static QByteArray fileText(QByteArray vBytes);

private:
    QByteArray whole;
    QVector<int> starts;
};
