/*
 * Checks how the text of a cell is sorted into missing, number or word under a given missing-value
 * code and decimal mark. Each row of kinds_data() is one cell with its settings, and kinds() puts
 * it through both ways of asking: kind(), which also gives the number read, and isMissing(), which
 * works on raw bytes. The two must agree, so a change to one needs the same change in the other.
 */
#include <QTest>

#include "cellrules.h"

// How one cell reads: missing (empty, the code, a word the settings list), a number in the
// file's decimal mark, or a word.
class TestCellRules : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
};

void TestCellRules::kinds_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("comma");
    // The enum travels as an int, which QFETCH can handle without a metatype declaration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");

    const QStringList none;
    QTest::newRow("empty") << "" << "" << false << int(CellRules::Missing) << 0.0;
    QTest::newRow("listed word") << "NA" << "" << false << int(CellRules::Missing) << 0.0;
    QTest::newRow("listed dot") << "." << "-99" << false << int(CellRules::Missing) << 0.0;
    // Differs from the listed "NaN" in case alone, so listed words are matched case-sensitively.
    QTest::newRow("listed words match whole") << "NAN" << "" << false << int(CellRules::Word)
                                              << 0.0;
    QTest::newRow("code") << "-99" << "-99" << false << int(CellRules::Missing) << 0.0;
    QTest::newRow("code with decimals") << "-99.000" << "-99" << false
                                        << int(CellRules::Missing) << 0.0;
    // The code is compared by value without tolerance: -99.0001 is close to -99 but remains a
    // number.
    QTest::newRow("code near miss") << "-99.0001" << "-99" << false << int(CellRules::Number)
                                    << -99.0001;
    // A failed conversion commonly yields 0. Unless the failure is checked, each word would equal
    // the code 0 and vanish as missing.
    QTest::newRow("code 0 leaves words") << "male" << "0" << false << int(CellRules::Word)
                                         << 0.0;
    QTest::newRow("point") << "1.5" << "" << false << int(CellRules::Number) << 1.5;
    QTest::newRow("comma as a word") << "1,5" << "" << false << int(CellRules::Word) << 0.0;
    QTest::newRow("decimal comma") << "-1,25" << "" << true << int(CellRules::Number) << -1.25;
    QTest::newRow("decimal comma, exponent") << "2,5E3" << "" << true << int(CellRules::Number)
                                             << 2500.0;
    QTest::newRow("point under a decimal comma") << "1.5" << "" << true
                                                 << int(CellRules::Word) << 0.0;
    QTest::newRow("code with a decimal comma") << "-99,0" << "-99" << true
                                               << int(CellRules::Missing) << 0.0;
    // The code is found among numbers however it is written; a listed word is found among
    // numbers too, and a word that reads as no finite number is still looked up.
    QTest::newRow("code with a leading zero") << "-099" << "-99" << false
                                              << int(CellRules::Missing) << 0.0;
    // The comparison has to work on the value, since the text has more digits than the code and
    // than a double can hold.
    QTest::newRow("code in more digits than a double holds")
        << "-99.00000000000000000000" << "-99" << false << int(CellRules::Missing) << 0.0;
    QTest::newRow("code with an exponent") << "1e2" << "100" << false << int(CellRules::Missing)
                                           << 0.0;
    // Negative zero equals zero as a number although the texts differ.
    QTest::newRow("negative zero as the code 0") << "-0" << "0" << false
                                                 << int(CellRules::Missing) << 0.0;
    // One sign at most is accepted: skipping the plus and reading on would turn this into the code
    // -99.
    QTest::newRow("two signs") << "+-99" << "-99" << false << int(CellRules::Word) << 0.0;
    QTest::newRow("listed word read as no number") << "NaN" << "" << false
                                                   << int(CellRules::Missing) << 0.0;
    // This and the next row guard against matching a listed word by its first letter or its length
    // alone: "N" and "NB" both resemble "NA".
    QTest::newRow("listed word's first letter") << "N" << "" << false << int(CellRules::Word)
                                                << 0.0;
    QTest::newRow("listed word's length") << "NB" << "" << false << int(CellRules::Word) << 0.0;
    QTest::newRow("listed number") << "999" << "" << false << int(CellRules::Missing) << 0.0;
    QTest::newRow("whole number under a decimal comma") << "12" << "" << true
                                                        << int(CellRules::Number) << 12.0;
}

void TestCellRules::kinds()
{
    QFETCH(QString, cell);
    QFETCH(QString, code);
    QFETCH(bool, comma);
    QFETCH(int, kind);
    QFETCH(double, value);
    // The same listed words apply to all rows; only the code and the decimal mark vary.
    const CellRules rules(code, {"NA", ".", "NaN", "N/A", " ", "999"}, comma);
    double read = 0;
    QCOMPARE(int(rules.kind(cell, &read)), kind);
    // The value is compared for numbers only; for the other kinds the column is a filler.
    if (kind == CellRules::Number)
        QCOMPARE(read, value);
    // isMissing() takes a begin and an end pointer, so the array must stay alive during the call.
    // For the empty cell both pointers are equal.
    const QByteArray bytes = cell.toUtf8();
    QCOMPARE(rules.isMissing(bytes.constData(), bytes.constData() + bytes.size()),
        kind == CellRules::Missing);
}

// No widgets or fonts are involved, so a core application is enough.
QTEST_GUILESS_MAIN(TestCellRules)
#include "tst_cellrules.moc"
