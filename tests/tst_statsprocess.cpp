/*
 * Checks the stream that carries a table from the reader program to its caller, and StatsProcess,
 * which runs that program. The stream is first encoded and decoded in memory, whole and damaged.
 * Then the real reader is compared with a read in this process, and shell scripts take its place
 * to crash, hang or print nonsense. The program and the limits are static settings of
 * StatsProcess, so the tests put them back, the program before the checks, since a failed check
 * returns at once.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

#include "fixtures.h"
#include "statsfixtures.h"
#include "statspipe.h"
#include "statsprocess.h"
#include "statsreader.h"

using namespace StatsFixture;

// Lets the enum be a column of test data. The macro has to stand outside any namespace and before
// the first use of the type in a column.
Q_DECLARE_METATYPE(StatsFixture::Format)

namespace {

// An invalid QVariant marks a missing cell in the rows given to write().
const QVariant sysmis;

// One column has a date flag and the other has categories and value labels, so a mix-up of columns
// on the way shows in compareTables().
StatsTable smallTable()
{
    StatsTable table;
    table.names = QStringList {"age", "wt"};
    table.labels = QStringList {"Age in years", ""};
    table.valueLabels = {{{1.0, "young"}, {2.0, "old"}}, {}};
    table.droppedStrings = QStringList {"town"};
    table.floatColumns = {false, true};
    table.rows = 3;
    // Row by row: age is 34, missing, -7 and wt is 0.5, 1.25, missing.
    table.values = {34, 0.5, std::nan(""), 1.25, -7, std::nan("")};
    table.sheetNames = QStringList {"wave 1", "wave 2"};
    table.dateColumns = {false, true};
    table.categories = {{"old", "young"}, {}};
    table.strayWords = {{4, 1, "n/a?"}};
    // Larger than the list of one word on purpose: the count has to travel by itself and not be
    // taken from the list.
    table.strayCount = 3;
    return table;
}

// Equal down to the bits of every cell, missing cells included.
void compareTables(const StatsTable& vActual, const StatsTable& vExpected)
{
    // A failed check returns from this helper alone, and the calling test goes on with its next
    // line.
    QCOMPARE(vActual.names, vExpected.names);
    QCOMPARE(vActual.labels, vExpected.labels);
    QCOMPARE(vActual.valueLabels, vExpected.valueLabels);
    QCOMPARE(vActual.droppedStrings, vExpected.droppedStrings);
    QCOMPARE(vActual.floatColumns, vExpected.floatColumns);
    QCOMPARE(vActual.sheetNames, vExpected.sheetNames);
    for (int c = 0; c < vExpected.columns(); ++c) {
        QCOMPARE(vActual.isDate(c), vExpected.isDate(c));
        // value() makes a list that ends early equal to one with empty entries for the remaining
        // columns.
        QCOMPARE(vActual.categories.value(c), vExpected.categories.value(c));
    }
    QCOMPARE(vActual.strayCount, vExpected.strayCount);
    // The sizes are compared first because the loop uses at() on both lists with one index.
    QCOMPARE(vActual.strayWords.size(), vExpected.strayWords.size());
    for (int i = 0; i < vActual.strayWords.size(); ++i) {
        QCOMPARE(vActual.strayWords.at(i).row, vExpected.strayWords.at(i).row);
        QCOMPARE(vActual.strayWords.at(i).column, vExpected.strayWords.at(i).column);
        QCOMPARE(vActual.strayWords.at(i).text, vExpected.strayWords.at(i).text);
    }
    QCOMPARE(vActual.rows, vExpected.rows);
    QCOMPARE(vActual.values.size(), vExpected.values.size());
    // The bytes are compared because NaN is not equal to itself. The check of the sizes above
    // keeps memcmp() within both arrays.
    QVERIFY(std::memcmp(vActual.values.data(), vExpected.values.data(),
                vActual.values.size() * sizeof(double))
        == 0);
}

} // namespace

class TestStatsProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    // Runs after a failed check as well, so a low limit cannot spill over into the next test.
    void cleanup() { StatsProcess::setLimits(0, 0); }

    void pipeCarriesTable();
    void pipeRefusesDamage();
    void sameTableAsInProcess_data();
    void sameTableAsInProcess();
    void readerGoesWrong_data();
    void readerGoesWrong();
    void timeLimit();
    void cancelStopsReader();
    void memoryLimit();

private:
    // One folder serves all the tests of this class, so a file name used twice means the same
    // file.
    QString path(const QString& vName) const { return dir.filePath(vName); }
    // A stand-in for the reader program: a shell script.
    QString script(const QString& vName, const QByteArray& vBody) const
    {
        const QString file = writeFixture(dir, vName, "#!/bin/sh\n" + vBody + "\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

    QTemporaryDir dir;
};

void TestStatsProcess::pipeCarriesTable()
{
    const StatsTable table = smallTable();
    const QByteArray stream = StatsPipe::greeting() + StatsPipe::progress(40)
        + StatsPipe::progress(100) + StatsPipe::table(table);

    // Any split of the stream: nothing counts until the whole record is there.
    StatsPipe::Decoder byByte(1 << 20);
    // All bytes but the last are fed singly, and the state must stay at Reading throughout, even
    // after both progress records. The last byte alone completes the table.
    for (int i = 0; i < stream.size() - 1; ++i)
        QCOMPARE(byByte.feed(stream.mid(i, 1)), StatsPipe::Decoder::Reading);
    QCOMPARE(byByte.percent(), 100);
    QCOMPARE(byByte.feed(stream.right(1)), StatsPipe::Decoder::Table);
    compareTables(byByte.takeTable(), table);

    // The reason contains letters outside ASCII, so its encoding has to survive the stream too.
    StatsPipe::Decoder failing(1 << 20);
    QCOMPARE(failing.feed(StatsPipe::greeting() + StatsPipe::failure("no rows, Größe")),
        StatsPipe::Decoder::Failure);
    QCOMPARE(failing.reason(), QString("no rows, Größe"));
}

// Every byte of the counts and lengths at the front, set to the largest value or to zero, and
// every cut: the decoder refuses or waits, never reads beyond what it was given.
void TestStatsProcess::pipeRefusesDamage()
{
    const QByteArray whole = StatsPipe::greeting() + StatsPipe::table(smallTable());
    // Each of the first 80 bytes is set to 0xff and to 0 in turn, with a new decoder each time. A
    // byte that already has the value is skipped, as the stream would be undamaged.
    for (int at = 0; at < 80; ++at)
        for (char value : {char(0xff), char(0)}) {
            if (whole.at(at) == value)
                continue;
            QByteArray damaged = whole;
            damaged[at] = value;
            StatsPipe::Decoder decoder(1 << 20);
            const StatsPipe::Decoder::State state = decoder.feed(damaged);
            // Damage must not pass for a message from the reader. Reading is accepted, since a
            // length made larger just leaves the decoder waiting for more.
            QVERIFY2(state != StatsPipe::Decoder::Failure, qPrintable(QString::number(at)));
            if (state == StatsPipe::Decoder::Table)
                QCOMPARE(decoder.takeTable().columns(), 2); // a name or label changed
        }
    // A single byte after the finished record spoils the whole answer, a limit of 64 refuses the
    // table, and text without the greeting is refused as well.
    StatsPipe::Decoder trailing(1 << 20);
    QCOMPARE(trailing.feed(whole + "x"), StatsPipe::Decoder::Garbage);
    StatsPipe::Decoder small(64);
    QCOMPARE(small.feed(whole), StatsPipe::Decoder::Garbage);
    StatsPipe::Decoder stranger(1 << 20);
    QCOMPARE(stranger.feed("Segmentation fault\n"), StatsPipe::Decoder::Garbage);
}

void TestStatsProcess::sameTableAsInProcess_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("file");
    QTest::newRow("SPSS") << Sav << "survey.sav";
    QTest::newRow("Stata") << Dta << "survey.dta";
}

void TestStatsProcess::sameTableAsInProcess()
{
    QFETCH(Format, format);
    QFETCH(QString, file);
    // The file holds both kinds of missing value: 99 is declared missing for age, and the second
    // row has no value for sex. The text variable town is there to be left out of the table.
    Variable age("age");
    age.label = "Age in years";
    age.missingValues = {99};
    Variable sex("sex");
    sex.valueLabels = {{1, "male"}, {2, "female"}};
    // write() gives back an error text, so an empty string means that the file was written.
    QCOMPARE(write(format, path(file), {age, sex, Variable("town", true)},
                 {{34.0, 1.0, "Bern"}, {99.0, sysmis, "Chur"}, {-0.125, 2.0, ""}}),
        QString());

    StatsTable inProcess;
    QCOMPARE(StatsReader::read(path(file), inProcess, nullptr), StatsReader::Ok);
    StatsTable table;
    QString reason;
    QCOMPARE(StatsProcess::read(path(file), table, &reason), StatsReader::Ok);
    QCOMPARE(reason, QString());
    QCOMPARE(table.names, (QStringList {"age", "sex"}));
    compareTables(table, inProcess);
}

void TestStatsProcess::readerGoesWrong_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    const QByteArray table = StatsPipe::greeting() + StatsPipe::table(smallTable());
    writeFixture(dir, "table", table);
    writeFixture(dir, "cut-table", table.left(table.size() - 3));
    // A table record that claims 2 to the power of 40 bytes and then ends. The length is appended
    // as the 8 bytes this machine holds in memory.
    QByteArray huge = StatsPipe::greeting() + 'T';
    const quint64 terabyte = quint64(1) << 40;
    huge.append(reinterpret_cast<const char*>(&terabyte), 8);
    writeFixture(dir, "huge", huge);
    // The single quote opened here is closed by each row after its file name, which keeps a folder
    // with spaces in its path in one piece.
    const QByteArray cat = "cat '" + QFile::encodeName(dir.path()) + "/";

    // An empty body makes the test use the path of a program that does not exist.
    QTest::newRow("not there") << QByteArray() << "could not be started";
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << "it crashed";
    QTest::newRow("exits with no answer") << QByteArray("exit 0") << "exit code 0";
    QTest::newRow("table cut short") << cat + "cut-table'; exit 0"
                                     << "exit code 0";
    // The table arrives complete, yet the exit code decides: a reader that fails afterwards gives
    // no result.
    QTest::newRow("table, then fails") << cat + "table'; exit 3"
                                       << "exit code 3";
    QTest::newRow("table, then crashes") << cat + "table'; kill -SEGV $$"
                                         << "it crashed";
    QTest::newRow("prints words") << QByteArray("echo 'Segmentation fault'")
                                  << "answered with something that is not a table";
    // The sleep keeps the output open, so the refusal has to come from the claimed length and not
    // from the end of the stream.
    QTest::newRow("claims a terabyte") << cat + "huge'; exec sleep 30"
                                       << "answered with something that is not a table";
    QTest::newRow("more after the table") << cat + "table'; echo more"
                                          << "answered with something that is not a table";
}

void TestStatsProcess::readerGoesWrong()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    // The scripts do not look at the file they are asked to read, so any.sav need not exist.
    StatsProcess::setProgram(body.isEmpty() ? path("no-such-reader") : script("reader", body));
    StatsTable table;
    QString said;
    const StatsReader::Result result = StatsProcess::read(path("any.sav"), table, &said);
    StatsProcess::setProgram(QString());
    QCOMPARE(result, StatsReader::Failed);
    QVERIFY2(said.contains(reason), qPrintable(said));
    // Also holds for the rows that send a complete table first: nothing of it may reach the
    // caller.
    QCOMPARE(table.rows, 0);
    QCOMPARE(table.columns(), 0);
}

void TestStatsProcess::timeLimit()
{
    StatsProcess::setProgram(script("slow", "exec sleep 60"));
    // The second limit is in seconds, and 0 leaves the memory limit at its default.
    StatsProcess::setLimits(0, 1);
    StatsTable table;
    QString said;
    const StatsReader::Result result = StatsProcess::read(path("any.dta"), table, &said);
    StatsProcess::setProgram(QString());
    QCOMPARE(result, StatsReader::Failed);
    QVERIFY2(said.contains("longer than 1 second"), qPrintable(said));
}

void TestStatsProcess::cancelStopsReader()
{
    const QString pidFile = path("cancelled.pid");
    // The shell writes its process id and then becomes sleep through exec, so the id in the file
    // stays valid for the process that has to be stopped. Waiting for the line break in the
    // callback avoids reading half an id.
    StatsProcess::setProgram(
        script("cancelled", "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 60"));
    StatsTable table;
    // Cancel as soon as the reader is seen running.
    const StatsReader::Result result = StatsProcess::read(path("any.sav"), table, nullptr,
        [&pidFile](int) { return !readBytes(pidFile).endsWith('\n'); });
    StatsProcess::setProgram(QString());
    QCOMPARE(result, StatsReader::Cancelled);
    // The script became the sleeping process: its id is the reader's.
    const qint64 pid = readBytes(pidFile).trimmed().toLongLong();
    // An empty or unreadable file would give 0, which is no process to look for.
    QVERIFY(pid > 0);
    QVERIFY(processGone(pid));
    QCOMPARE(table.rows, 0);
}

// The table's budget is a quarter of the reader's memory: 32 MB, four million cells here.
void TestStatsProcess::memoryLimit()
{
    QVector<Variable> variables;
    for (int c = 0; c < 1000; ++c)
        variables.append(Variable(QStringLiteral("v%1").arg(c)));
    // 4200 rows of 1000 cells at 8 bytes are 33,600,000 bytes, just above 32 MB, which is
    // 33,554,432. Fewer than 4195 rows would fit.
    const Row row(1000, 1.5);
    const QString file = path("large.sav");
    QCOMPARE(write(Sav, file, variables, QVector<Row>(4200, row)), QString());

    StatsProcess::setLimits(128, 0);
    StatsTable table;
    QString said;
    QCOMPARE(StatsProcess::read(file, table, &said), StatsReader::Failed);
    QVERIFY2(said.contains("larger than the 32 MB"), qPrintable(said));
    // The same file must load once the limit is lifted, which shows that the limit and not the
    // file caused the refusal.
    StatsProcess::setLimits(0, 0);
    QCOMPARE(StatsProcess::read(file, table, &said), StatsReader::Ok);
    QCOMPARE(table.rows, 4200);
}

// Running a process needs an application object but no windows, so this macro creates a
// QCoreApplication and the test runs without a display.
QTEST_GUILESS_MAIN(TestStatsProcess)
#include "tst_statsprocess.moc"
