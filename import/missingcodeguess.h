#pragma once

#include <QCoreApplication>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Finds a value that looks like a missing-value code (-9, -99, 999, ...) at an end of the
// columns' ranges, so the Import Data screen can offer it when no code was typed.
class MissingCodeGuess
{
    Q_DECLARE_TR_FUNCTIONS(MissingCodeGuess)

public:
    struct Found
    {
        int code = 0;
        QVector<QPair<int, qint64>> columns; // column, cells holding the code
        bool isValid() const { return !columns.isEmpty(); }
    };

    explicit MissingCodeGuess(int vColumns = 0) : ends(vColumns) { }

    // A value that is really there (not missing) in a column.
    void add(int vColumn, double vValue) { ends[vColumn].add(vValue); }
    // The code that sits apart at the end of the most columns (most cells on a tie).
    Found find() const;
    // "-99 looks like a missing-value code: it is the lowest value of age (12 cells) ..."
    static QString question(const Found& vFound, const QStringList& vNames);

private:
    // The two lowest and two highest distinct values, and how often the extremes occur.
    struct Ends
    {
        double min = 0, nextMin = 0, max = 0, nextMax = 0;
        qint64 minCount = 0, maxCount = 0;
        bool any = false, hasNextMin = false, hasNextMax = false;
        // Most values lie between the second smallest and the second largest, and change
        // nothing.
        void add(double vValue)
        {
            if (!(hasNextMin && hasNextMax && vValue > nextMin && vValue < nextMax))
                addEnd(vValue);
        }
        void addEnd(double vValue);
    };
    // The code a column's end holds, apart from the rest; 0 when there is none.
    static int codeAt(const Ends& vEnds, qint64* vCount);

    QVector<Ends> ends;
};
