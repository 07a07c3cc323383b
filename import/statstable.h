#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <vector>

// A statistics file's or a spreadsheet's numeric variables as read, before any missing-value
// code is chosen: missing cells are NaN, whatever the file called them.
struct StatsTable
{
    // A word in a column of numbers: missing in the table, but only once the user agrees.
    struct StrayWord
    {
        int row = 0; // the sheet's own row number, from 1
        int column = 0;
        QString text;
    };

    QStringList names; // as the file spells them
    QStringList labels; // variable labels, empty where there is none
    QVector<QHash<double, QString>> valueLabels; // per column: value to its label
    QStringList droppedStrings; // string variables left out
    QVector<bool> floatColumns; // per column: stored as 4-byte floats, not as doubles
    int rows = 0;
    std::vector<double> values; // row after row

    // Spreadsheets only.
    QStringList sheetNames; // every sheet of the workbook, in its order
    QVector<bool> dateColumns; // per column: held dates, now day numbers
    QVector<QStringList> categories; // per column: the words its codes 1..k stand for
    QVector<StrayWord> strayWords; // the first few
    qint64 strayCount = 0; // all of them

    int columns() const { return names.size(); }
    double value(int vRow, int vColumn) const
    {
        return values[size_t(vRow) * size_t(columns()) + size_t(vColumn)];
    }
    bool isMissing(int vRow, int vColumn) const { return std::isnan(value(vRow, vColumn)); }
    bool isFloat(int vColumn) const { return floatColumns.value(vColumn, false); }
    bool isDate(int vColumn) const { return dateColumns.value(vColumn, false); }
    // How many real observations of each column equal the code: written as the code, they
    // would turn into missing values.
    QVector<qint64> countEqual(double vCode) const;
};
