#include "datafilesniffer.h"

#include <QStringList>

#include "numbertext.h"

DataFileSniffer::Separator DataFileSniffer::findSeparator(const TextLines& vLines)
{
    // The first line may be a header, and twenty lines are enough to see the pattern.
    Separator found;
    bool any = false;
    for (int line = 1; line < qMin(21, vLines.count()); ++line) {
        for (const QChar c : vLines.line(line)) {
            if (NumberText::isNumberChar(c) || c == QLatin1Char(' '))
                continue;
            if (!any) {
                found.character = c;
                any = true;
            } else if (c != found.character) {
                found.consistent = false;
            }
        }
    }
    return found;
}

// An empty field is a missing value, not a name; the fields are cut as the table cuts them.
QString DataFileSniffer::headerLine(const TextLines& vLines, QChar vSeparator, bool* vFound)
{
    if (vFound)
        *vFound = false;
    if (vLines.isEmpty())
        return QString();
    const QString first = vLines.line(0);
    const QStringList fields = vSeparator == QLatin1Char(' ')
        ? first.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)
        : first.split(vSeparator);
    for (const QString& field : fields) {
        const QString value = field.simplified();
        if (!value.isEmpty() && !NumberText::read(value)) {
            if (vFound)
                *vFound = true;
            return first.simplified();
        }
    }
    return QString();
}
