#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// A text cut into lines at '\n' without copying it: the lines are views into the one text, so
// a large data file is held once, and handing the text back needs no joining.
class TextLines
{
public:
    // No lines at all (an empty text is one empty line).
    TextLines() = default;
    explicit TextLines(const QString& vText);
    explicit TextLines(const QStringList& vLines);

    int count() const { return starts.size(); }
    bool isEmpty() const { return starts.isEmpty(); }
    // Valid while this object and its text live.
    QStringView line(int vIndex) const
    {
        const int start = starts.at(vIndex);
        const int end = vIndex + 1 < starts.size() ? starts.at(vIndex + 1) - 1 : whole.size();
        return QStringView(whole.constData() + start, end - start);
    }
    // The lines joined with '\n'.
    const QString& text() const { return whole; }
    // The lines from this one on, joined; empty when there are none.
    QString textFrom(int vLine) const
    {
        return vLine < starts.size() ? whole.mid(starts.at(vLine)) : QString();
    }
    // Characters from the start of one line to the end of another, without the line ends.
    qsizetype characters(int vFrom, int vTo) const;
    QStringList toList() const;

private:
    QString whole;
    QVector<int> starts;
};
