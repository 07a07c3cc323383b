/*
 * Writes small SPSS, Stata and SAS files with the StatsFixture helpers, reads them back through
 * StatsReader::read and checks the StatsTable that comes out. A test builds variables and rows,
 * has write() put them in a shared temporary folder, then compares names, values, missing cells
 * and labels. Failed and cancelled reads must say so in the result code and leave the table
 * without rows. The last tests need no statistics file: they turn hand-made tables into text with
 * ToolData and clean variable names with NameFixer. Data functions that write fixtures rely on the
 * folder having been checked in initTestCase.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "csettings.h"
#include "dtitleeditor.h"
#include "fixtures.h"
#include "namefixer.h"
#include "settingsobjects.h"
#include "statsfixtures.h"
#include "statsreader.h"
#include "tooldata.h"

using namespace StatsFixture;

// Lets QTest::addColumn and QFETCH carry a Format inside a QVariant. The macro has to stand at
// global scope, outside any namespace, and before the first use of the type in a test table.
Q_DECLARE_METATYPE(StatsFixture::Format)

namespace {

// An invalid QVariant, which in a Row stands for a system-missing cell. A cell holding 0.0 is a
// valid number and is something else.
const QVariant sysmis;

// Every format's common ground: numbers, system-missing, a label, a text variable.
QVector<Variable> plainVariables()
{
    // Capitals: portable files allow no others.
    Variable id {"ID"};
    Variable score {"SCORE"};
    score.label = "Test score";
    Variable name {"NAME"};
    name.text = true;
    return {id, score, name};
}

// Exactly one numeric cell is missing, the score of the second row, so everyFormat expects the
// single entry "1,1" from missingCells.
QVector<Row> plainRows()
{
    return {{1.0, 2.5, "ann"}, {2.0, sysmis, "bob"}, {3.0, -7.25, "cy"}};
}

// Goes through the table row by row and gives zero-based "row,column" pairs joined by blanks, so
// that one comparison covers both the cells that must be missing and those that must not. A table
// with gaps at row 0, column 1 and row 1, column 0 gives "0,1 1,0"; one without gaps gives an
// empty string.
QString missingCells(const StatsTable& vTable)
{
    QStringList cells;
    for (int r = 0; r < vTable.rows; ++r)
        for (int c = 0; c < vTable.columns(); ++c)
            if (vTable.isMissing(r, c))
                cells.append(QStringLiteral("%1,%2").arg(r).arg(c));
    return cells.join(' ');
}

} // namespace

class TestStatsReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here keeps Qt Test from running the test functions, which would otherwise have
        // no folder to write to.
        QVERIFY(dir.isValid());
        emit cSettings.do_apply();
    }
    void everyFormat_data();
    void everyFormat();
    void spssUserMissingAndValueLabels();
    void stataTaggedMissing();
    void sasSpecialMissing();
    void realValueEqualToCode();
    void tenThousandColumns();
    void badFiles_data();
    void badFiles();
    void damagedFiles_data();
    void damagedFiles();
    void cancel();
    void toolDataText();
    void toolDataWrite();
    void names_data();
    void names();

private:
    QString path(const QString& vName) const { return dir.filePath(vName); }
    // Shared by all tests of the run and removed with its contents when the test object is
    // destroyed. Tests therefore use different file names, so that none reads what another left.
    QTemporaryDir dir;
};

// The version goes straight to write(); the rows with 0 are formats for which the test asks for no
// particular version. The variables and rows are the same for each format, so one set of
// expectations serves them all.
void TestStatsReader::everyFormat_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("file");
    QTest::newRow("SPSS sav") << Sav << 0 << "plain.sav";
    QTest::newRow("SPSS sav, rows compressed") << SavRowCompressed << 0 << "rows.sav";
    QTest::newRow("SPSS zsav") << Zsav << 0 << "plain.zsav";
    QTest::newRow("SPSS portable") << Por << 0 << "plain.por";
    QTest::newRow("Stata 8") << Dta << 113 << "stata8.dta";
    QTest::newRow("Stata 10") << Dta << 114 << "stata10.dta";
    QTest::newRow("Stata 12") << Dta << 115 << "stata12.dta";
    QTest::newRow("Stata 13") << Dta << 117 << "stata13.dta";
    QTest::newRow("Stata 14") << Dta << 118 << "stata14.dta";
    QTest::newRow("Stata 15+") << Dta << 119 << "stata15.dta";
    QTest::newRow("SAS data set") << Sas7bdat << 0 << "plain.sas7bdat";
    QTest::newRow("SAS transport 5") << Xpt << 5 << "plain5.xpt";
    QTest::newRow("SAS transport 8") << Xpt << 8 << "plain8.xpt";
}

void TestStatsReader::everyFormat()
{
    QFETCH(Format, format);
    QFETCH(int, version);
    QFETCH(QString, file);
    // write() hands back an error text, so an empty string means that the fixture was written.
    // Checking it first keeps a broken fixture from looking like a reader failure.
    QCOMPARE(write(format, path(file), plainVariables(), plainRows(), version), QString());

    StatsTable table;
    QString reason;
    QCOMPARE(StatsReader::read(path(file), table, &reason), StatsReader::Ok);
    QCOMPARE(reason, QString());
    QCOMPARE(table.names, (QStringList {"ID", "SCORE"}));
    // The text variable leaves the table and only its name is kept. The columns are then 0 for ID
    // and 1 for SCORE, which the indexes below depend on.
    QCOMPARE(table.droppedStrings, QStringList {"NAME"});
    QCOMPARE(table.labels.at(1), QString("Test score"));
    QCOMPARE(table.rows, 3);
    QCOMPARE(table.value(0, 1), 2.5);
    QCOMPARE(table.value(2, 0), 3.0);
    QCOMPARE(table.value(2, 1), -7.25);
    QCOMPARE(missingCells(table), QString("1,1"));
}

void TestStatsReader::spssUserMissingAndValueLabels()
{
    Variable age {"age"};
    // Two kinds of user-missing definition on one variable: the single value 99 and the range 900
    // to 999. Of the ages written below, 99 falls under the first and 950 under the second, while
    // 30 and 98 remain data.
    age.missingValues = {99};
    age.rangeLow = 900;
    age.rangeHigh = 999;
    Variable sex {"sex"};
    sex.valueLabels = {{1, "male"}, {2, "female"}};
    const QString file = path("missing.sav");
    QCOMPARE(write(Sav, file, {age, sex}, {{30.0, 1.0}, {99.0, 2.0}, {950.0, sysmis}, {98.0, 1.0}}),
        QString());

    StatsTable table;
    QCOMPARE(StatsReader::read(file, table, nullptr), StatsReader::Ok);
    // Cells 1,0 and 2,0 are the user-missing ages 99 and 950; 2,1 is the system-missing sex. The
    // reader makes no difference between the two kinds in the table.
    QCOMPARE(missingCells(table), QString("1,0 2,0 2,1"));
    QCOMPARE(table.value(3, 0), 98.0); // beside the missing value, not in it
    // There is one entry per column, also for a column without labels, so the list can be indexed
    // like names.
    QCOMPARE(table.valueLabels.size(), 2);
    QVERIFY(table.valueLabels.at(0).isEmpty());
    QCOMPARE(table.valueLabels.at(1).value(1), QString("male"));
    QCOMPARE(table.valueLabels.at(1).value(2), QString("female"));
}

void TestStatsReader::stataTaggedMissing()
{
    const QString file = path("tagged.dta");
    // A QChar cell asks the fixture for a missing value tagged with that letter. Two tagged cells
    // and one plain system-missing cell must all come out simply as missing.
    QCOMPARE(write(Dta, file, {{"x"}, {"y"}},
                 {{1.0, QChar('a')}, {QChar('b'), 2.0}, {sysmis, 3.0}, {4.0, 5.0}}),
        QString());
    StatsTable table;
    QCOMPARE(StatsReader::read(file, table, nullptr), StatsReader::Ok);
    QCOMPARE(missingCells(table), QString("0,1 1,0 2,0"));
    QCOMPARE(table.value(3, 1), 5.0);
}

void TestStatsReader::sasSpecialMissing()
{
    const QString file = path("special.xpt");
    QCOMPARE(write(Xpt, file, {{"X"}, {"Y"}}, {{1.0, QChar('A')}, {QChar('Z'), 2.0}, {3.0, 4.0}}),
        QString());
    StatsTable table;
    QCOMPARE(StatsReader::read(file, table, nullptr), StatsReader::Ok);
    QCOMPARE(missingCells(table), QString("0,1 1,0"));
}

void TestStatsReader::realValueEqualToCode()
{
    const QString file = path("code.sav");
    // The number -99 appears as real data next to a true missing cell. Column a holds it in rows 0
    // and 2 and column b in row 1, so countEqual(-99) gives {2, 1}; the missing cell in column a
    // adds nothing. A caller can use such counts to see whether a missing code clashes with data.
    QCOMPARE(
        write(Sav, file, {{"a"}, {"b"}}, {{-99.0, 1.0}, {sysmis, -99.0}, {-99.0, 2.0}}), QString());
    StatsTable table;
    QCOMPARE(StatsReader::read(file, table, nullptr), StatsReader::Ok);
    QCOMPARE(table.countEqual(-99), (QVector<qint64> {2, 1}));
    QCOMPARE(table.countEqual(-9), (QVector<qint64> {0, 0}));
}

void TestStatsReader::tenThousandColumns()
{
    QVector<Variable> variables;
    Row first, second;
    for (int c = 0; c < 10000; ++c) {
        variables.append(Variable(QStringLiteral("v%1").arg(c)));
        first.append(double(c));
        // Every thousandth column, 999, 1999 and so on up to 9999, is missing in the second row
        // only. The last column is thus missing in row 1 and present in row 0, which would expose
        // a shift by one row or column.
        second.append(c % 1000 == 999 ? sysmis : QVariant(-double(c)));
    }
    const QString file = path("wide.sav");
    QCOMPARE(write(Sav, file, variables, {first, second}), QString());
    StatsTable table;
    QCOMPARE(StatsReader::read(file, table, nullptr), StatsReader::Ok);
    QCOMPARE(table.columns(), 10000);
    QCOMPARE(table.names.last(), QString("v9999"));
    QCOMPARE(table.value(0, 9998), 9998.0);
    QCOMPARE(table.value(1, 5000), -5000.0);
    QVERIFY(table.isMissing(1, 9999));
    QVERIFY(!table.isMissing(0, 9999));
}

// An empty reason accepts whatever message the reader gives, as long as there is one. The other
// rows name a part of the message that must appear. The fixtures are written while the table is
// being built, so they exist before badFiles runs its first row.
void TestStatsReader::badFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    QCOMPARE(write(Sav, path("whole.sav"), plainVariables(), plainRows()), QString());
    const QByteArray whole = readBytes(path("whole.sav"));
    // Cutting a good file in half keeps its start intact, so the reader recognises the type and
    // has to notice the loss later on.
    writeFixture(dir, "truncated.sav", whole.left(whole.size() / 2));
    QTest::newRow("truncated") << "truncated.sav"
                               << "";
    writeFixture(dir, "text.dta", "1 2 3\n4 5 6\n");
    QTest::newRow("text with a Stata name") << "text.dta"
                                            << "";
    writeFixture(dir, "empty.xpt", "");
    QTest::newRow("empty file") << "empty.xpt"
                                << "";
    QTest::newRow("no such file") << "absent.sav"
                                  << "Unable to open file";
    QCOMPARE(write(Sav, path("norows.sav"), plainVariables(), {}), QString());
    QTest::newRow("no rows") << "norows.sav"
                             << "the file holds no rows";
    QCOMPARE(write(Sav, path("strings.sav"), {Variable("city", true)}, {{"Bern"}}), QString());
    QTest::newRow("only text") << "strings.sav"
                               << "the file holds no numeric variables, only text: city";
    QTest::newRow("other type") << "data.csv"
                                << "not a statistics file type this program reads";
}

void TestStatsReader::badFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    StatsTable table;
    table.rows = 5; // what a failed read leaves must not look like data
    QString said;
    QCOMPARE(StatsReader::read(path(file), table, &said), StatsReader::Failed);
    QVERIFY2(!said.isEmpty(), "a failure says why");
    if (!reason.isEmpty())
        QVERIFY2(said.contains(reason), qPrintable(said));
    QCOMPARE(table.rows, 0);
    QCOMPARE(table.columns(), 0);
}

// Inputs that once overran a buffer, claimed gigabytes or ran for minutes: the sanitizer build
// checks that reading them touches no memory it should not.
void TestStatsReader::damagedFiles_data()
{
    QTest::addColumn<QString>("file");
    const QDir fixtures(QStringLiteral(QUARN_TEST_DATA_DIR "/bad-statistics-files"));
    const QStringList files = fixtures.entryList(StatsReader::patterns(), QDir::Files);
    // A wrong or empty folder would yield no file names, and the test would then check nothing.
    // The minimum count turns that into a failure.
    QVERIFY(files.size() >= 17);
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << fixtures.filePath(file);
}

void TestStatsReader::damagedFiles()
{
    QFETCH(QString, file);
    StatsTable table;
    QString reason;
    QCOMPARE(StatsReader::read(file, table, &reason), StatsReader::Failed);
    QVERIFY2(!reason.isEmpty(), "a failure says why");
    QCOMPARE(table.rows, 0);
    // Stricter than an empty vector: capacity 0 shows that no storage is still held for a file
    // that was refused.
    QVERIFY(table.values.capacity() == 0);
}

void TestStatsReader::cancel()
{
    QVector<Row> rows;
    for (int r = 0; r < 20000; ++r)
        rows.append({double(r), double(r % 7)});
    const QString file = path("large.sav");
    QCOMPARE(write(Sav, file, {{"a"}, {"b"}}, rows), QString());

    StatsTable table;
    int calls = 0;
    // Returning false from the callback asks the reader to stop. The first call gives 1 < 2 and
    // goes on, the second gives 2 < 2 and stops. That calls ends at exactly 2 shows that the
    // reader does not call back after being told to stop.
    QCOMPARE(StatsReader::read(file, table, nullptr, [&calls](int) { return ++calls < 2; }),
        StatsReader::Cancelled);
    QCOMPARE(calls, 2);
    QCOMPARE(table.rows, 0);

    // The start value lies outside the percent range, so the check below also fails if the
    // callback was never called.
    int last = -1;
    QCOMPARE(StatsReader::read(file, table, nullptr,
                 [&last](int vPercent) {
                     last = vPercent;
                     return true;
                 }),
        StatsReader::Ok);
    QCOMPARE(table.rows, 20000);
    QVERIFY(last >= 0 && last <= 100);
}

void TestStatsReader::toolDataText()
{
    StatsTable table;
    table.names = QStringList {"a", "b", "c"};
    table.rows = 3;
    const double nan = std::nan("");
    // The values lie row after row: with three columns, the cell at row r and column c is at index
    // r * 3 + c. The NaN at index 4 is therefore row 1, column 1, and NaN is how the table marks a
    // missing cell.
    table.values = {1, 0.1, -2.5, 1e20, nan, 3, nan, nan, 123456.789};
    // The missing code comes with blanks around it, which must not reach the output, since blanks
    // separate the cells. Large numbers may use an exponent: 1e20 becomes 1e+20.
    QCOMPARE(ToolData::text(table, " -99 "),
        QByteArray("1 0.1 -2.5\n1e+20 -99 3\n-99 -99 123456.789\n"));
    // The third argument limits the number of rows written. A limit of 0 gives no bytes at all,
    // not even a line end.
    QCOMPARE(ToolData::text(table, "-99", 1), QByteArray("1 0.1 -2.5\n"));
    QCOMPARE(ToolData::text(table, "-99", 0), QByteArray());
}

void TestStatsReader::toolDataWrite()
{
    StatsTable table;
    table.names = QStringList {"a", "b"};
    table.rows = 2;
    table.values = {1, std::nan(""), 2, 3};
    // The old content has 12 bytes and the new one 9, so a write that failed to shorten the file
    // would leave a visible tail.
    const QString file = writeFixture(dir, "out.dat", "old content\n");
    QString reason;
    QVERIFY(ToolData::write(file, table, "-9", &reason));
    QCOMPARE(readBytes(file), QByteArray("1 -9\n2 3\n"));

    QVERIFY(!ToolData::write(path("no/such/folder/out.dat"), table, "-9", &reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(!QFile::exists(path("no/such/folder/out.dat")));
}

void TestStatsReader::names_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("fixed");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("valid names stay") << QStringList {"age", "x_1", "Größe"} << false
                                      << QStringList {"age", "x_1", "Größe"} << QStringList();
    QTest::newRow("invalid characters")
        << QStringList {"a b", "x1-x3", "q.r", "$w"} << false
        << QStringList {"a_b", "x1_x3", "q_r", "_w"}
        << QStringList {"a b → a_b", "x1-x3 → x1_x3", "q.r → q_r", "$w → _w"};
    QTest::newRow("leading digit") << QStringList {"2nd", "x"} << false << QStringList {"v2nd", "x"}
                                   << QStringList {"2nd → v2nd"};
    // The suffix has to be free without regard to letter case. The second name becomes age_2;
    // AGE_2 would clash with that, so the third becomes AGE_3.
    QTest::newRow("duplicates by letter case")
        << QStringList {"Age", "age", "AGE"} << false << QStringList {"Age", "age_2", "AGE_3"}
        << QStringList {"age → age_2", "AGE → AGE_3"};
    QTest::newRow("letter case counts when set")
        << QStringList {"Age", "age"} << true << QStringList {"Age", "age"} << QStringList();
    // Cleaning turns "a b" into a_b, which then collides with the second name. That one cannot
    // take a_b_2, because the third name already has it, and so moves on to a_b_3. Names that were
    // valid and unique keep their spelling.
    QTest::newRow("duplicate made by cleaning")
        << QStringList {"a b", "a_b", "a_b_2"} << false << QStringList {"a_b", "a_b_3", "a_b_2"}
        << QStringList {"a b → a_b", "a_b → a_b_3"};
    // The old name in the change text is empty, so the text starts with the blank before the
    // arrow.
    QTest::newRow("empty name") << QStringList {"", "x"} << false << QStringList {"Var0", "x"}
                                << QStringList {" → Var0"};
}

void TestStatsReader::names()
{
    QFETCH(QStringList, names);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, fixed);
    QFETCH(QStringList, changes);
    const NameFixer::Result result
        = NameFixer::fix(names, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QCOMPARE(result.names, fixed);
    QCOMPARE(result.changes, changes);
    if (!caseSensitive) // the name dialog's own check accepts them
        QCOMPARE(
            DTitleEditor::namesTextValidator()(result.names.join(cSettings.variablesSeparator())),
            QString());
}

// Runs with a QCoreApplication only, so no test here may create a widget. names() calls a static
// function of DTitleEditor and does not build the dialog.
QTEST_GUILESS_MAIN(TestStatsReader)
#include "tst_statsreader.moc"
