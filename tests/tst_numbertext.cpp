#include <QColor>
#include <QTest>

#include "cellrules.h"
#include "cimport.h"
#include "filehandling.h"
#include "importobjects.h"
#include "mimport.h"
#include "missingsummary.h"
#include "numbertext.h"

// What a number is, and that every place telling numbers from text agrees on it: the header
// line, the separator check, the table's marking and the missing-value counts.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void read_data() { addTokens(true); }
    void read();
    void placesAgree_data() { addTokens(false); }
    void placesAgree();

private:
    // vUntrimmed adds the texts no field ever is once the row parser has trimmed it.
    static void addTokens(bool vUntrimmed);
};

void TestNumberText::addTokens(bool vUntrimmed)
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");

    QTest::newRow("whole") << "42" << true << 42.0;
    QTest::newRow("negative") << "-7" << true << -7.0;
    QTest::newRow("plus sign") << "+2" << true << 2.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("negative leading point") << "-.5" << true << -0.5;
    QTest::newRow("leading zeros") << "007" << true << 7.0;
    QTest::newRow("lower-case exponent") << "1e-05" << true << 1e-05;
    QTest::newRow("upper-case exponent") << "1.5E3" << true << 1500.0;
    QTest::newRow("signed upper-case exponent") << "+2E+1" << true << 20.0;
    QTest::newRow("longer than a stack copy")
        << "1" + QString(100, QLatin1Char('0')) << true << 1e100;
    QTest::newRow("plus only") << "+" << false << 0.0;
    QTest::newRow("minus only") << "-" << false << 0.0;
    QTest::newRow("point only") << "." << false << 0.0;
    QTest::newRow("exponent only") << "e5" << false << 0.0;
    QTest::newRow("no exponent digits") << "1e" << false << 0.0;
    QTest::newRow("exponent sign only") << "2E-" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("plus then minus") << "+-2" << false << 0.0;
    QTest::newRow("two plus signs") << "++2" << false << 0.0;
    QTest::newRow("minus then plus") << "-+2" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("infinity in full") << "-Infinity" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("too large for a double") << "1e400" << false << 0.0;
    QTest::newRow("too small for a double") << "1e-400" << false << 0.0;
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    QTest::newRow("text code") << "NA" << false << 0.0;
    QTest::newRow("trailing letter") << "5x" << false << 0.0;
    QTest::newRow("inner blank") << "1 2" << false << 0.0;
    QTest::newRow("digit beyond ASCII") << QString::fromUtf8("\u0661") << false << 0.0;
    if (!vUntrimmed)
        return;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("leading blank") << " 1" << false << 0.0;
    QTest::newRow("trailing blank") << "1 " << false << 0.0;
}

void TestNumberText::read()
{
    QFETCH(QString, token);
    QFETCH(bool, number);
    QFETCH(double, value);

    double read = -1;
    QCOMPARE(NumberText::read(token, &read), number);
    const QByteArray bytes = token.toUtf8();
    double readBytes = -1;
    QCOMPARE(
        NumberText::read(bytes.constData(), bytes.constData() + bytes.size(), &readBytes), number);
    if (number) {
        QCOMPARE(read, value);
        QCOMPARE(readBytes, value);
    } else {
        QCOMPARE(read, -1.0); // left alone
    }
}

void TestNumberText::placesAgree()
{
    QFETCH(QString, token);
    QFETCH(bool, number);
    QFETCH(double, value);

    // The first line is names exactly when one of its fields is no number.
    FileHandling file;
    file.setContent(token + ";7\n1;2\n3;4");
    QVERIFY(file.checkSeparator());
    QCOMPARE(file.separator, QChar(';'));
    bool header = number;
    file.headerLine(&header);
    QCOMPARE(header, !number);

    // A number in a data line is never taken for a separator.
    file.setContent("a;b\n1;" + token + "\n2;3");
    if (number) {
        QVERIFY(file.checkSeparator());
        QCOMPARE(file.separator, QChar(';'));
    }

    // The table marks what is no number, and it and the counts find the same missing cells,
    // text reading as 0.
    MImport model;
    model.setRows({{token}}, 1);
    model.resetHeader();
    const QModelIndex cell = model.index(0, 0);
    cImport.importMissingValue(QString());
    QCOMPARE(model.data(cell, Qt::BackgroundRole).isValid(), !number);
    QCOMPARE(model.data(cell).toString(), token); // a number as written, not reformatted
    for (const int code : {0, 2, 7, -7, 20, 42, 1500}) {
        cImport.importMissingValue(QString::number(code));
        const bool missing = number && value == code;
        const bool black = model.data(cell, Qt::BackgroundRole).value<QColor>() == Qt::black;
        QCOMPARE(black, missing);
        MissingMask mask;
        QVERIFY(MissingMask::fromRows(
            model.dataRows(), 1, CellRules(QString::number(code), {}, false), mask, {}));
        QCOMPARE(mask.test(0, 0), missing);
    }
}

QTEST_MAIN(TestNumberText)
#include "tst_numbertext.moc"
