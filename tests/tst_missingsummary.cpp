/*
 * Checks how missing cells are marked in a MissingMask and how MissingSummary counts them and
 * groups equal rows into patterns. Small masks are drawn as text by maskOf(), and maskText() and
 * patternsOf() turn results back into text for comparison. Other tests fill DataRows and let
 * MissingMask::fromRows() decide each cell by the CellRules; TextCellScan has to mark the same
 * cells. The two large tests generate their data by formula or from a fixed seed and compare the
 * results with a cell-by-cell expectation.
 */
#include <QSignalSpy>
#include <QTest>

#include "cellrules.h"
#include "mimport.h"
#include "missingsummary.h"
#include "textcellscan.h"

namespace {

// A mask from rows such as "M.." where M marks a missing cell.
MissingMask maskOf(const QStringList& vRows)
{
    // The first row sets the width. Later rows must be at least as long, because at(c) needs a
    // valid index.
    const int columns = vRows.isEmpty() ? 0 : vRows.first().size();
    MissingMask mask(vRows.size(), columns);
    for (int r = 0; r < vRows.size(); ++r)
        for (int c = 0; c < columns; ++c)
            if (vRows.at(r).at(c) == QLatin1Char('M'))
                mask.set(r, c);
    return mask;
}

// The reverse of maskOf(), so a mask can be compared with the rows as a test writes them.
QStringList maskText(const MissingMask& vMask)
{
    QStringList lines;
    for (int r = 0; r < vMask.rows(); ++r) {
        QString line;
        for (int c = 0; c < vMask.columns(); ++c)
            line += vMask.test(r, c) ? QLatin1Char('M') : QLatin1Char('.');
        lines.append(line);
    }
    return lines;
}

// Gives for example "MM. x2 (2)": the columns drawn out, the number of rows with this pattern,
// then its count of missing columns. That count comes from the field and is not recounted from the
// drawing, so a wrong one shows up in the comparison.
QString patternText(const MissingSummary::Pattern& vPattern, int vColumns)
{
    QString text;
    for (int c = 0; c < vColumns; ++c)
        text += vPattern.missing(c) ? QLatin1Char('M') : QLatin1Char('.');
    return QStringLiteral("%1 x%2 (%3)").arg(text).arg(vPattern.rows).arg(vPattern.missingColumns);
}

// Keeps the order of the summary's list, so comparing the result also checks how the patterns are
// sorted.
QStringList patternsOf(const MissingSummary& vSummary)
{
    QStringList patterns;
    for (const auto& pattern : vSummary.patterns)
        patterns.append(patternText(pattern, vSummary.columns));
    return patterns;
}

} // namespace

class TestMissingSummary : public QObject
{
    Q_OBJECT

private slots:
    void handChecked();
    void wideRows();
    void nothingMissing();
    void oneTakesTheSingular();
    void textCells_data();
    void textCells();
    void codeComparedAsANumber_data();
    void codeComparedAsANumber();
    void largeTableOnTwoCores();
    void countsAgreeWithAPlainCount();
};

void TestMissingSummary::handChecked()
{
    // Counting rows from 0, column 0 is missing in rows 1, 3, 4 and 6, column 1 in rows 3 and 6,
    // and column 2 in row 2. That makes 4 + 2 + 1 = 7 of 21 cells, or 33.3 %.
    const MissingSummary summary(maskOf({"...", "M..", "..M", "MM.", "M..", "...", "MM."}));
    QCOMPARE(summary.perColumn, (QVector<qint64> {4, 2, 1}));
    QCOMPARE(summary.missingValues, qint64(7));
    QCOMPARE(summary.columnsWithMissing, 3);
    QCOMPARE(summary.incompleteRows, qint64(5));
    // By frequency; equal counts in the order they first appeared.
    QCOMPARE(patternsOf(summary),
        (QStringList {"... x2 (0)", "M.. x2 (1)", "MM. x2 (2)", "..M x1 (1)"}));
    QCOMPARE(summary.text(),
        QString("7 rows × 3 columns; 7 values missing (33.3 %) in 3 columns; 5 rows incomplete"));
}

// Patterns that differ only beyond the first 64 columns are still told apart.
void TestMissingSummary::wideRows()
{
    // The marks sit around the 64-column boundary and at the far end: 63 is the last of the first
    // 64 columns, 64 the first beyond them and 129 the last of all. Rows 0 and 2 share a pattern,
    // so four rows give three patterns.
    MissingMask mask(4, 130);
    mask.set(0, 129);
    mask.set(1, 64);
    mask.set(2, 129);
    mask.set(3, 0);
    mask.set(3, 63);
    const MissingSummary summary(mask);
    QCOMPARE(int(summary.patterns.size()), 3);
    QCOMPARE(summary.patterns[0].rows, qint64(2));
    QVERIFY(summary.patterns[0].missing(129));
    QVERIFY(!summary.patterns[0].missing(64));
    QVERIFY(summary.patterns[1].missing(64));
    QCOMPARE(summary.patterns[2].missingColumns, 2);
    QCOMPARE(summary.perColumn.at(129), qint64(2));
    QCOMPARE(summary.perColumn.at(63), qint64(1));
    QCOMPARE(summary.columnsWithMissing, 4);
}

void TestMissingSummary::nothingMissing()
{
    const MissingSummary summary(maskOf({"..", ".."}));
    QCOMPARE(patternsOf(summary), QStringList {".. x2 (0)"});
    QCOMPARE(summary.text(),
        QString("2 rows × 2 columns; 0 values missing (0.0 %) in 0 columns; 0 rows incomplete"));
    // A mask without cells must give 0.0 %, although the share would be 0 divided by 0.
    QCOMPARE(MissingSummary(MissingMask()).text(),
        QString("0 rows × 0 columns; 0 values missing (0.0 %) in 0 columns; 0 rows incomplete"));
}

void TestMissingSummary::oneTakesTheSingular()
{
    QCOMPARE(MissingSummary(maskOf({"M"})).text(),
        QString("1 row × 1 column; 1 value missing (100.0 %) in 1 column; 1 row incomplete"));
    QCOMPARE(MissingSummary(maskOf({"M.", ".."})).text(),
        QString("2 rows × 2 columns; 1 value missing (25.0 %) in 1 column; 1 row incomplete"));
}

void TestMissingSummary::textCells_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("missing");
    // Empty and absent cells are missing whatever the code; the code is read as the table reads it,
    // and a word is never the code.
    QTest::newRow("-99") << "-99" << QStringList {".M.", "M.M", ".M."};
    QTest::newRow("0: a word is no code") << "0" << QStringList {"...", "M.M", "..."};
    // The code itself has to be written as a whole number: with "-99.0" even the cell reading
    // "-99.0" is not marked.
    QTest::newRow("not a whole number") << "-99.0" << QStringList {"...", "M.M", "..."};
    QTest::newRow("empty") << "" << QStringList {"...", "M.M", "..."};
}

void TestMissingSummary::textCells()
{
    QFETCH(QString, code);
    QFETCH(QStringList, missing);
    DataRows rows;
    // The second row has two fields for three columns, so its third cell is absent and is expected
    // as M whatever the code.
    for (const QStringList& row : {QStringList {"1", "-99", "3"}, QStringList {"", "+5"},
             QStringList {"abc", "-99.0", "1e3"}}) {
        for (const QString& field : row)
            rows.addField(field);
        rows.endRow();
    }
    MissingMask mask;
    QVERIFY(MissingMask::fromRows(rows, 3, CellRules(code, {}, false), mask, {}));
    QCOMPARE(maskText(mask), missing);
    // The pass over the cells marks the same mask, which the summary then takes.
    TextCellScan scan;
    QVERIFY(scan.scan(rows, 3, CellRules(code, {}, false), -99, {}));
    QCOMPARE(maskText(scan.mask), missing);
    // A callback returning false cancels the pass, which fromRows() reports by returning false
    // itself. The earlier call passes no callback and must run to the end.
    QVERIFY(!MissingMask::fromRows(
        rows, 3, CellRules(code, {}, false), mask, [](int) { return false; }));
}

// Plain decimals are decided from their digits; every other way to write the code must still
// count, and a near miss must not.
void TestMissingSummary::codeComparedAsANumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("missing");
    QTest::newRow("plain") << "-99"
                           << "-99" << true;
    QTest::newRow("zero decimals") << "-99.000"
                                   << "-99" << true;
    QTest::newRow("point only") << "-99."
                                << "-99" << true;
    QTest::newRow("leading zeros") << "-0099"
                                   << "-99" << true;
    QTest::newRow("plus then minus") << "+-99"
                                     << "-99" << false;
    QTest::newRow("plus sign") << "+99"
                               << "99" << true;
    QTest::newRow("upper-case exponent") << "-9.9E1"
                                         << "-99" << true;
    QTest::newRow("exponent") << "-9.9e1"
                              << "-99" << true;
    // The comparison is between doubles: the extra 1e-18 is far below the spacing of doubles near
    // 99, so the text reads as exactly -99.
    QTest::newRow("rounds to the code") << "-99.000000000000000001"
                                        << "-99" << true;
    QTest::newRow("rounds up to it") << "4.99999999999999999"
                                     << "5" << true;
    QTest::newRow("sixteen digits") << "0000000000000005"
                                    << "5" << true;
    QTest::newRow("no whole part") << ".5e1"
                                   << "5" << true;
    QTest::newRow("half off") << "-99.5"
                              << "-99" << false;
    // 1e-14 above 5 is still several steps of a double away, so unlike the rounding cases this
    // stays a different number.
    QTest::newRow("fifteen digits off") << "5.00000000000001"
                                        << "5" << false;
    QTest::newRow("other sign") << "99"
                                << "-99" << false;
    QTest::newRow("two signs") << "++5"
                               << "5" << false;
    QTest::newRow("trailing text") << "5x"
                                   << "5" << false;
    QTest::newRow("negative zero") << "-0"
                                   << "0" << true;
    QTest::newRow("a word is no 0") << "abc"
                                    << "0" << false;
    // 1e-400 is below the smallest double. It must be refused as a number, not turned into 0, or
    // it would match the code.
    QTest::newRow("underflow is no number") << "1e-400"
                                            << "0" << false;
    QTest::newRow("tiny is no 0") << "0.0000000000000000001"
                                  << "0" << false;
}

void TestMissingSummary::codeComparedAsANumber()
{
    QFETCH(QString, field);
    QFETCH(QString, code);
    QFETCH(bool, missing);
    DataRows rows;
    rows.addField(field);
    rows.endRow();
    MissingMask mask;
    QVERIFY(MissingMask::fromRows(rows, 1, CellRules(code, {}, false), mask, {}));
    QCOMPARE(mask.test(0, 0), missing);
}

// Past a size the rows are split between two threads; every row must come out as one pass
// gives it, and a cancel must still stop the work.
void TestMissingSummary::largeTableOnTwoCores()
{
    const int columns = 70;
    // Gives more than twice cellsPerThread cells: rounding down loses fewer than 140 of them and
    // the 7 extra rows add 490. The row count is odd, so the rows cannot be halved evenly.
    const int count = int(MissingMask::cellsPerThread / columns) * 2 + 7;
    DataRows rows;
    for (int r = 0; r < count; ++r) {
        // Rows have 70, 69 or 68 fields in turn, so absent cells at the end of a row are spread
        // over the whole table.
        for (int c = 0; c < columns - r % 3; ++c) {
            // Of every 13 neighbouring cells one holds the code and one is a null string. In row 1
            // these are columns 6 (13 % 13 = 0) and 7 (14 % 13 = 1).
            const int kind = (r * 7 + c) % 13;
            rows.addField(kind == 0 ? QString("-99") : kind == 1 ? QString() : QString("1.5"));
        }
        rows.endRow();
    }
    QList<int> told;
    MissingMask mask;
    // The callback appends without a lock, so it must not be called from two threads at once.
    QVERIFY(MissingMask::fromRows(rows, columns, CellRules("-99", {}, false), mask, [&](int vRow) {
        told.append(vRow);
        return true;
    }));
    QVERIFY(!told.isEmpty());
    int wrong = 0;
    // Works out each cell again from the formulas that filled the rows. Mismatches are added up
    // and compared once, which avoids a QCOMPARE for every cell.
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < columns; ++c)
            wrong += mask.test(r, c) != (c >= columns - r % 3 || (r * 7 + c) % 13 <= 1);
    QCOMPARE(wrong, 0);
    QVERIFY(!MissingMask::fromRows(
        rows, columns, CellRules("-99", {}, false), mask, [](int) { return false; }));
}

// Rows of a pattern of their own and rows that share one are counted by different steps, and the
// single ones in lanes that must be emptied before they overflow: both must agree with counting
// every cell.
void TestMissingSummary::countsAgreeWithAPlainCount()
{
    const int rows = 3000;
    const int columns = 130;
    MissingMask mask(rows, columns);
    quint32 seed = 12345;
    // The fixed seed makes the same rows in every run, and unsigned arithmetic wraps around by
    // definition.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    QVector<qint64> perColumn(columns, 0);
    for (int r = 0; r < rows; ++r) {
        // Every third row one of five shared patterns, the others random.
        const bool shared = r % 3 == 0;
        for (int c = 0; c < columns; ++c) {
            // next() is called only for rows that are not shared. For shared ones r % 5 shifts
            // which columns are missing, about one in eleven, giving five different patterns.
            const bool missing = shared ? (c * 7 + r % 5) % 11 == 0 : next() % 9 == 0;
            if (missing) {
                mask.set(r, c);
                ++perColumn[c];
            }
        }
    }
    const MissingSummary summary(mask);
    QCOMPARE(summary.perColumn, perColumn);
    // Every row belongs to exactly one pattern, so the rows of all patterns must add up to the
    // rows of the mask.
    qint64 patternRows = 0;
    for (const MissingSummary::Pattern& pattern : summary.patterns) {
        patternRows += pattern.rows;
        int missing = 0;
        for (int c = 0; c < columns; ++c)
            missing += pattern.missing(c);
        QCOMPARE(pattern.missingColumns, missing);
    }
    QCOMPARE(patternRows, qint64(rows));
    // 1000 of the 3000 rows are shared and fall evenly on five patterns, so the most frequent
    // pattern has 200 rows.
    QCOMPARE(summary.patterns.front().rows, qint64(rows / 3 / 5));
}

QTEST_GUILESS_MAIN(TestMissingSummary)
#include "tst_missingsummary.moc"
