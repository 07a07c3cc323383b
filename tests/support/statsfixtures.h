#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// Writes statistics files with ReadStat's own writer, so the tests need no sample files.
namespace StatsFixture {

enum Format { Sav, SavRowCompressed, Zsav, Por, Dta, Sas7bdat, Xpt };

struct Variable
{
    Variable(const QString& vName = QString(), bool vText = false) : name(vName), text(vText) { }
    QString name;
    bool text = false;
    bool asFloat = false; // stored as 4-byte floats rather than doubles
    QString label;
    QVector<double> missingValues; // SPSS user-missing values
    double rangeLow = 0, rangeHigh = -1; // an SPSS user-missing range when low <= high
    QVector<QPair<double, QString>> valueLabels;
};

// A cell: a double, a QString for a text variable, an invalid QVariant for system-missing, or
// a QChar for a tagged missing value (.a in Stata, .A in SAS).
using Row = QVector<QVariant>;

// Answers ReadStat's error text, or an empty text when the file was written.
// vVersion: the file format version for Stata (104-119) and SAS transport (5 or 8); 0 for the
// writer's default (Stata: 118).
QString write(Format vFormat, const QString& vPath, const QVector<Variable>& vVariables,
    const QVector<Row>& vRows, int vVersion = 0);

} // namespace StatsFixture
