/*
 * Feeds small columns of numbers to MissingCodeGuess and checks which value, if any, it offers as
 * a missing-value code and how the offer is worded. The tables hold whole columns; guess() adds
 * their cells one at a time and returns what find() reports. describe() turns the reported columns
 * into short text, so one string comparison covers the columns, their cell counts and their order.
 */
#include <QTest>

#include "missingcodeguess.h"

using Columns = QVector<QVector<double>>;

class TestMissingCodeGuess : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void question_data();
    void question();
};

namespace {

// "column:cells column:cells", as found.
QString describe(const MissingCodeGuess::Found& vFound)
{
    QStringList parts;
    for (const auto& column : vFound.columns)
        parts << QStringLiteral("%1:%2").arg(column.first).arg(column.second);
    return parts.join(' ');
}

// Rows run to the end of the longest column, and a shorter column adds nothing once it has ended:
// columns of 4, 2 and 2 cells give eight calls of add().
MissingCodeGuess::Found guess(const Columns& vColumns)
{
    MissingCodeGuess guess(vColumns.size());
    // Row by row, as the readers add them.
    int rows = 0;
    for (const auto& column : vColumns)
        rows = qMax(rows, column.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < vColumns.size(); ++c)
            if (r < vColumns.at(c).size())
                guess.add(c, vColumns.at(c).at(r));
    return guess.find();
}

} // namespace

void TestMissingCodeGuess::find_data()
{
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<int>("code"); // 0: nothing offered
    QTest::addColumn<QString>("found");

    QTest::newRow("-99 at the bottom") << Columns {{-99, 20, 30, 40, -99}} << -99 << "0:2";
    // 99 is the highest value, yet 98 lies just 1 below it, so it could be an ordinary age and
    // nothing is offered.
    QTest::newRow("99 at the top of ages 20 to 98") << Columns {{20, 45, 98, 99}} << 0 << "";
    QTest::newRow("999 well above the rest") << Columns {{1, 999, 2}} << 999 << "0:1";
    QTest::newRow("two columns counted")
        << Columns {{-99, 1, 2}, {5, -99, -99, 7}} << -99 << "0:1 1:2";
    // -9 fills three cells but in one column only; -99 has a single cell in each of two columns
    // and is still the one expected.
    QTest::newRow("most columns win over one column's many cells")
        << Columns {{-9, -9, -9, 1}, {-99, 1}, {-99, 3}} << -99 << "1:1 2:1";
    QTest::newRow("not at the end of the range") << Columns {{-200, -99, 5}} << 0 << "";
    QTest::newRow("a lower value below the code") << Columns {{1, 2, -99, -9998}} << 0 << "";
    QTest::newRow("too close to the next value") << Columns {{-9, -8.5, 3}} << 0 << "";
    QTest::newRow("not a whole number") << Columns {{-99.5, 3}} << 0 << "";
    QTest::newRow("a column of the code alone") << Columns {{-9, -9}} << 0 << "";
    QTest::newRow("no values") << Columns {{}, {}} << 0 << "";
}

void TestMissingCodeGuess::find()
{
    QFETCH(Columns, columns);
    QFETCH(int, code);
    QFETCH(QString, found);

    const MissingCodeGuess::Found result = guess(columns);
    QCOMPARE(result.isValid(), code != 0);
    // The table's 0 only stands for "no offer", so result.code is not compared in that case.
    if (code != 0)
        QCOMPARE(result.code, code);
    QCOMPARE(describe(result), found);
}

void TestMissingCodeGuess::question_data()
{
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<QString>("text");

    QTest::newRow("two columns") << Columns {{-99, 1, 2}, {-99, -99, 7}}
                                 << "-99 looks like a missing-value code: it is the lowest value "
                                    "of age (1 cell) and income (2 cells). Use -99 as the missing "
                                    "value?";
    // The third column holds no 999, so its name, score, is left out. Names are picked by column
    // index, not by position among the columns found, which is why the last one is Var3.
    QTest::newRow("three columns, the highest")
        << Columns {{999, 1}, {2, 999}, {0, 1}, {999, 0}}
        << "999 looks like a missing-value code: it is the highest value of age (1 cell), "
           "income (1 cell) and Var3 (1 cell). Use 999 as the missing value?";
}

void TestMissingCodeGuess::question()
{
    QFETCH(Columns, columns);
    QFETCH(QString, text);
    QCOMPARE(MissingCodeGuess::question(guess(columns), {"age", "income", "score", "Var3"}), text);
}

QTEST_GUILESS_MAIN(TestMissingCodeGuess)
#include "tst_missingcodeguess.moc"
