/*
 * Counts matching cells per column in one pass.
 */
#include "statstable.h"

QVector<qint64> StatsTable::countEqual(double vCode) const
{
    QVector<qint64> counts(columns(), 0);
    const int width = columns();
    // Missing cells, being NaN, equal no code.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == vCode)
            ++counts[int(i % size_t(width))];
    return counts;
}
