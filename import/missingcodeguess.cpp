/*
 * Keeps a running record of each column's extreme values, then looks there for a number typed in
 * place of an answer. Values must all be added before find(), which judges each column by itself
 * and lets the columns vote on one code. Its result, if valid, goes to question() to be put into
 * words.
 */
#include "missingcodeguess.h"

#include <QHash>

#include <cmath>

namespace {

// Codes people type for "no answer": runs of nines.
bool looksLikeCode(double vValue)
{
    const double size = std::fabs(vValue);
    return size == 9 || size == 99 || size == 999 || size == 9999;
}

} // namespace

// Each value is tried at both ends. After 5, -9, 5 the lowest is -9 once with 5 next, and the
// highest is 5 twice with -9 next.
void MissingCodeGuess::Ends::addEnd(double vValue)
{
    if (!any) {
        any = true;
        min = max = vValue;
        minCount = maxCount = 1;
        return;
    }
    if (vValue == min) {
        ++minCount;
    } else if (vValue < min) {
        // The old lowest moves up to second place before it is overwritten, and the count restarts
        // for the new one.
        nextMin = min;
        hasNextMin = true;
        min = vValue;
        minCount = 1;
    } else if (!hasNextMin || vValue < nextMin) {
        nextMin = vValue;
        hasNextMin = true;
    }
    if (vValue == max) {
        ++maxCount;
    } else if (vValue > max) {
        nextMax = max;
        hasNextMax = true;
        max = vValue;
        maxCount = 1;
    } else if (!hasNextMax || vValue > nextMax) {
        nextMax = vValue;
        hasNextMax = true;
    }
}

// A code stands apart when the nearest other value is at least a tenth of its size away:
// 99 at the top of ages 20 to 98 is an age. A column of one value has no range to be apart from.
int MissingCodeGuess::codeAt(const Ends& vEnds, qint64* vCount)
{
    // The second distinct value fills in both neighbours, so this one flag also covers nextMax.
    if (!vEnds.hasNextMin)
        return 0;
    // The low end wins if both qualify. -99 with -95 next is only 4 away, short of 9.9, and stays
    // a value; with 0 next it is a code.
    if (vEnds.min < 0 && looksLikeCode(vEnds.min) && vEnds.nextMin - vEnds.min >= -vEnds.min / 10) {
        *vCount = vEnds.minCount;
        return int(vEnds.min);
    }
    if (vEnds.max > 0 && looksLikeCode(vEnds.max) && vEnds.max - vEnds.nextMax >= vEnds.max / 10) {
        *vCount = vEnds.maxCount;
        return int(vEnds.max);
    }
    return 0;
}

MissingCodeGuess::Found MissingCodeGuess::find() const
{
    // QHash has no dependable order, hence the separate list of codes.
    QHash<int, Found> found;
    QVector<int> order; // first seen first, so a tie is decided the same way every time
    for (int c = 0; c < ends.size(); ++c) {
        qint64 count = 0;
        const int code = codeAt(ends.at(c), &count);
        if (code == 0)
            continue;
        // Must come before found[code], which inserts the entry.
        if (!found.contains(code))
            order.append(code);
        Found& entry = found[code];
        entry.code = code;
        entry.columns.append({c, count});
    }
    Found best;
    qint64 bestCells = 0;
    for (const int code : order) {
        const Found& entry = found.value(code);
        qint64 cells = 0;
        for (const auto& column : entry.columns)
            cells += column.second;
        // Strictly more is needed to win, so a full tie stays with the code seen first. With no
        // code at all, best stays invalid.
        if (entry.columns.size() > best.columns.size()
            || (entry.columns.size() == best.columns.size() && cells > bestCells)) {
            best = entry;
            bestCells = cells;
        }
    }
    return best;
}

QString MissingCodeGuess::question(const Found& vFound, const QStringList& vNames)
{
    constexpr int named = 8;
    QStringList parts;
    for (int i = 0; i < vFound.columns.size() && i < named; ++i) {
        const auto& column = vFound.columns.at(i);
        const QString name = vNames.value(column.first, tr("column %1").arg(column.first + 1));
        parts.append(column.second == 1 ? tr("%1 (1 cell)").arg(name)
                                        : tr("%1 (%2 cells)").arg(name).arg(column.second));
    }
    // Ten columns give eight names and "2 more columns".
    if (vFound.columns.size() > named)
        parts.append(tr("%1 more columns").arg(vFound.columns.size() - named));
    // Needs at least one part, so the guess must be valid.
    QString list = parts.takeLast();
    if (!parts.isEmpty())
        list = tr("%1 and %2").arg(parts.join(QStringLiteral(", ")), list);
    // The sign is enough: codeAt takes negative codes only from the low end and positive ones only
    // from the high end.
    const QString end = vFound.code < 0 ? tr("lowest") : tr("highest");
    // The end and the list are filled in together, so a percent mark in a column name is not taken
    // for a placeholder here.
    return tr("%1 looks like a missing-value code: it is the %2 value of %3. Use %1 as the "
              "missing value?")
        .arg(vFound.code)
        .arg(end, list);
}
