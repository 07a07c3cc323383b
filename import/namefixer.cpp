/*
 * Turns raw names into usable ones in two passes: each is cleaned on its own, then repeats are
 * numbered against the set of cleaned names, so the result has one name per input, in the same
 * order.
 */
#include "namefixer.h"

#include <QSet>

namespace {

QString cleaned(const QString& vName, int vColumn)
{
    QString name = vName.trimmed();
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    // Blanks alone trim to nothing; the column counts from 0, so the first one becomes Var0.
    if (name.isEmpty())
        return QStringLiteral("Var%1").arg(vColumn);
    if (name.at(0).isDigit())
        name.prepend(QLatin1Char('v'));
    return name;
}

} // namespace

NameFixer::Result NameFixer::fix(const QStringList& vNames, Qt::CaseSensitivity vCase)
{
    auto key = [vCase](const QString& vName) {
        return vCase == Qt::CaseSensitive ? vName : vName.toCaseFolded();
    };
    QStringList names;
    names.reserve(vNames.size());
    for (int i = 0; i < vNames.size(); ++i)
        names.append(cleaned(vNames.at(i), i));
    // A name that needed no change keeps it; a later copy gets the number.
    QSet<QString> taken;
    for (const QString& name : qAsConst(names))
        taken.insert(key(name));
    QSet<QString> seen;
    Result result;
    for (int i = 0; i < names.size(); ++i) {
        QString name = names.at(i);
        if (seen.contains(key(name))) {
            // With "a", "a", "a_2" the second is tried as "a_2", which the third holds, and
            // becomes "a_3".
            int number = 2;
            while (taken.contains(key(QStringLiteral("%1_%2").arg(name).arg(number))))
                ++number;
            name = QStringLiteral("%1_%2").arg(name).arg(number);
            taken.insert(key(name));
        }
        seen.insert(key(name));
        result.names.append(name);
        if (name != vNames.at(i))
            result.changes.append(QStringLiteral("%1 → %2").arg(vNames.at(i), name));
    }
    return result;
}
