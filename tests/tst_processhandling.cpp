#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include "fixtures.h"
#include "msettings.h"
#include "processhandling.h"

// Collects what one run of the tool sent through the signals.
struct RunRecord
{
    // Has to be built before run(), which reports failed checks before it returns. The lambdas
    // keep this, so the record must stay where it was made.
    explicit RunRecord(ProcessHandling& vProcess)
        : started(&vProcess, &ProcessHandling::did_start),
          finished(&vProcess, &ProcessHandling::did_finish),
          errors(&vProcess, &ProcessHandling::did_errorOccur),
          ended(&vProcess, &ProcessHandling::did_end)
    {
        QObject::connect(&vProcess, &ProcessHandling::did_sendOut, &vProcess,
            [this](const QString& vData) { out += vData; });
        QObject::connect(&vProcess, &ProcessHandling::did_sendErr, &vProcess,
            [this](const QString& vData) { err << vData; });
    }
    RunOutcome outcome() const { return ended.at(0).at(0).value<RunOutcome>(); }
    // The process id the stand-in reported on a line "<label>: <id>".
    qint64 reported(const QString& vLabel) const
    {
        // The multiline option lets ^ and $ match at the lines inside the collected output.
        // Without a match the capture is empty and converts to 0, so callers wait for a value
        // above 0.
        const QRegularExpression line(
            "^" + vLabel + ": (\\d+)$", QRegularExpression::MultilineOption);
        return line.match(out).captured(1).toLongLong();
    }
    QStringList arguments() const
    {
        QStringList result;
        // Takes what follows the first ": ", so a line "argument 2: a: b" gives "a: b" with its
        // own colon kept.
        for (const QString& line : out.split('\n'))
            if (line.startsWith("argument "))
                result << line.section(": ", 1);
        return result;
    }
    QSignalSpy started;
    QSignalSpy finished;
    QSignalSpy errors;
    QSignalSpy ended;
    QString out;
    QStringList err;
};

class TestProcessHandling : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failedChecks_data();
    void failedChecks();
    void argumentList_data();
    void argumentList();
    void streamsAndExitCode();
    void characterSplitBetweenChunks();
    void killEndsTheRun();
    void programThatCannotStart();
    void toolEndsWithItsOwner();
    void stopEndsEverythingTheToolStarted_data();
    void stopEndsEverythingTheToolStarted();
    void toolDiesWithAKilledOwner();

private:
    QTemporaryDir dir;
    QString commandFile;
};

// Qt Test calls this before each test and data row. Clearing the settings removes parameters an
// earlier row stored, which the default-list case depends on. The space in the file name would
// show up as two arguments if the path were ever split.
void TestProcessHandling::init()
{
    QSettings().clear();
    MSettings().setCommandLineToolName(standInToolPath());
    commandFile = writeFixture(dir, "model one.imp", "DATA: a.dat;\r\nNIMPS: 5;\r\n");
    QVERIFY(!commandFile.isEmpty());
}

void TestProcessHandling::failedChecks_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("file"); // "saved", "blank" or "gone"
    QTest::addColumn<QString>("message"); // "@" stands for the gone file's path

    const QString noTool = "No command-line tool is set. Choose it under Quarn Location in "
                           "Settings › Quarn, then start the run again.";
    QTest::newRow("empty tool") << ""
                                << "saved" << noTool;
    QTest::newRow("blank tool") << "   "
                                << "saved" << noTool;
    // Both are missing here and the tool's message is expected: the tool is checked before the
    // file.
    QTest::newRow("blank tool before no file") << " "
                                               << "blank" << noTool;
    QTest::newRow("no file name")
        << "tool"
        << "blank"
        << "This project is not saved as a command file yet. Save it (File › Save), then start "
           "the run again.";
    QTest::newRow("file gone") << "tool"
                               << "gone"
                               << "The command file @ is not there any more. Save the project "
                                  "again (File › Save As ...), then start the run again.";
}

void TestProcessHandling::failedChecks()
{
    QFETCH(QString, tool);
    QFETCH(QString, file);
    QFETCH(QString, message);

    MSettings().setCommandLineToolName(tool == "tool" ? standInToolPath() : tool);
    const QString path = file == "saved" ? commandFile
        : file == "gone"                 ? dir.filePath("removed.imp")
                                         : QString("  ");
    message.replace("@", path);
    ProcessHandling process;
    RunRecord record(process);
    QVERIFY(!process.run(path));
    QCOMPARE(record.err, QStringList {message});
    QVERIFY(!process.isRunning()); // nothing was started, so nothing can report later
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(record.errors.count(), 0);
}

void TestProcessHandling::argumentList_data()
{
    QTest::addColumn<QVariant>("params"); // invalid: nothing stored
    QTest::addColumn<QStringList>("expected"); // "@" stands for the command file

    // An entry equal to $COMMANDS is replaced by the command file, but just the first one. Without
    // such an entry the file goes in front of the list; a longer word that contains the keyword,
    // such as -f$COMMANDS, does not count as one.
    QTest::newRow("default list") << QVariant() << QStringList {"@"};
    QTest::newRow("keyword second of four")
        << QVariant(QStringList {"--quiet-not", "$COMMANDS", "-b", "c d"})
        << QStringList {"--quiet-not", "@", "-b", "c d"};
    QTest::newRow("keyword twice")
        << QVariant(QStringList {"$COMMANDS", "$COMMANDS"}) << QStringList {"@", "$COMMANDS"};
    QTest::newRow("keyword inside a word")
        << QVariant(QStringList {"-f$COMMANDS"}) << QStringList {"@", "-f$COMMANDS"};
    // The entries reach the tool as they are: a shell would split this one at the semicolon, run
    // id and expand $HOME.
    QTest::newRow("no shell") << QVariant(QStringList {"$COMMANDS", "a; echo `id` > x", "$HOME"})
                              << QStringList {"@", "a; echo `id` > x", "$HOME"};
}

void TestProcessHandling::argumentList()
{
    QFETCH(QVariant, params);
    QFETCH(QStringList, expected);

    if (params.isValid())
        MSettings().setCommandLineToolParams(params.toStringList());
    ProcessHandling process;
    RunRecord record(process);
    QVERIFY(process.run(commandFile));
    QTRY_COMPARE(record.finished.count(), 1);
    // The anchors limit the swap to entries that are exactly "@". It happens here because the data
    // function runs before init() has written the file and set its path.
    expected.replaceInStrings(QRegularExpression("^@$"), commandFile);
    QCOMPARE(record.arguments(), expected);
    QVERIFY(
        record.out.contains("command file: " + commandFile + "\nDATA: a.dat;\r\nNIMPS: 5;\r\n"));
    QVERIFY(record.err.isEmpty());
}

void TestProcessHandling::streamsAndExitCode()
{
    MSettings().setCommandLineToolParams(
        {"--quiet", "--out", "to output", "--err", "to log", "--exit", "3", "$COMMANDS"});
    ProcessHandling process;
    RunRecord record(process);
    QVERIFY(process.run(commandFile));
    QTRY_COMPARE(record.finished.count(), 1);
    QCOMPARE(record.started.count(), 1);
    QCOMPARE(record.finished.at(0).at(0).toInt(), 3);
    QCOMPARE(record.out, QString("to output\n"));
    QCOMPARE(record.err.join(QString()), QString("to log\n"));
}

void TestProcessHandling::characterSplitBetweenChunks()
{
    // "é" is C3 A9 in UTF-8; the tool goes on only once the first byte has been received, so
    // the two bytes arrive as two chunks.
    const QString go = dir.filePath("go-split");
    MSettings().setCommandLineToolParams({"--quiet", "--out-hex", "41c3", "--wait-for", go,
        "--out-hex", "a942", "--out-hex", "00430a", "$COMMANDS"});
    ProcessHandling process;
    QStringList chunks;
    connect(&process, &ProcessHandling::did_sendOut, this,
        [&chunks](const QString& vData) { chunks << vData; });
    RunRecord record(process);
    QVERIFY(process.run(commandFile));
    QTRY_COMPARE(chunks.size(), 1);
    // The bytes 41 C3 give "A" alone: the first byte of é is held back until A9 comes, instead of
    // turning into a replacement character.
    QCOMPARE(chunks.first(), QString("A"));
    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    QTRY_COMPARE(record.finished.count(), 1);
    QCOMPARE(chunks.join(QString()),
        QString::fromUtf8("A\xc3\xa9"
                          "B")
            + QChar(0) + "C\n"); // a NUL is passed on, and so is what follows it
}

void TestProcessHandling::killEndsTheRun()
{
    MSettings().setCommandLineToolParams({"--sleep", "20000", "$COMMANDS"});
    ProcessHandling process;
    RunRecord record(process);
    QVERIFY(process.run(commandFile));
    QTRY_COMPARE(record.started.count(), 1);
    QElapsedTimer timer;
    timer.start();
    process.kill();
    QTRY_COMPARE(record.finished.count(), 1);
    // The tool would sleep for 20 seconds, so an end in under 10 has to come from kill().
    QVERIFY(timer.elapsed() < 10000);
}

void TestProcessHandling::programThatCannotStart()
{
    MSettings().setCommandLineToolName(dir.filePath("no-such-tool"));
    ProcessHandling process;
    RunRecord record(process);
    QVERIFY(process.run(commandFile)); // the checks pass; the start fails later
    QTRY_COMPARE(record.errors.count(), 1);
    QCOMPARE(record.errors.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
    // A failed start still ends the run: one did_end that carries the reason, with neither
    // did_start nor did_finish.
    QCOMPARE(record.ended.count(), 1);
    QCOMPARE(record.outcome().kind, RunOutcome::FailedToStart);
    QVERIFY(!record.outcome().reason.isEmpty());
    QVERIFY(!process.isRunning());
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(record.finished.count(), 0);
}

void TestProcessHandling::toolEndsWithItsOwner()
{
    MSettings().setCommandLineToolParams({"--sleep", "30000", "$COMMANDS"});
    // On the heap, so the test decides when the process object goes while its tool is still
    // sleeping.
    auto* process = new ProcessHandling;
    RunRecord* record = new RunRecord(*process);
    QVERIFY(process->run(commandFile));
    QTRY_VERIFY(record->out.startsWith("process: "));
    const pid_t pid = record->out.section('\n', 0, 0).section(": ", 1).toInt();
    QVERIFY(pid > 0);
    // Signal 0 is not delivered; the call just asks whether the id exists. A dead child that
    // nobody has waited for would still answer 0, so the destructor has to collect the tool as
    // well as end it.
    QCOMPARE(::kill(pid, 0), 0);
    delete record;
    delete process;
    // Reaped by the process object, so the id no longer names a process.
    QCOMPARE(::kill(pid, 0), -1);
}

void TestProcessHandling::stopEndsEverythingTheToolStarted_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("kind");

    QTest::newRow("stop") << QStringList {"--spawn", "30000", "--sleep", "30000"} << true
                          << int(RunOutcome::Stopped);
    QTest::newRow("stop, child ignores SIGTERM") << QStringList {"--spawn-deaf", "30000", "--sleep",
        "30000"} << true << int(RunOutcome::Stopped);
    // Here the tool ends by itself when the go file appears, so the run counts as Finished, yet
    // the child it leaves behind has to go too.
    QTest::newRow("tool ends, child left behind") << QStringList {"--spawn", "30000", "--wait-for",
        "@"} << false << int(RunOutcome::Finished);
}

void TestProcessHandling::stopEndsEverythingTheToolStarted()
{
    QFETCH(QStringList, params);
    QFETCH(bool, stop);
    QFETCH(int, kind);

    // Named after the row because the rows share dir: a go file left by one row would let another
    // row's tool end at once.
    const QString go = dir.filePath(QString("go-") + QTest::currentDataTag());
    params.replaceInStrings(QRegularExpression("^@$"), go);
    MSettings().setCommandLineToolParams(params << "$COMMANDS");
    ProcessHandling process;
    RunRecord record(process);
    QVERIFY(process.run(commandFile));
    QTRY_VERIFY(record.reported("child") > 0);
    const qint64 tool = record.reported("process");
    const qint64 child = record.reported("child");
    QVERIFY(!processGone(child));
    if (stop)
        process.stop();
    else
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    QTRY_COMPARE(record.ended.count(), 1);
    QCOMPARE(int(record.outcome().kind), kind);
    // No wait here: by the time did_end arrives the tool itself has to be gone, while its child
    // may take longer.
    QVERIFY(processGone(tool));
    // A child deaf to SIGTERM goes with the SIGKILL that follows after a few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 3 * ProcessHandling::killDelayMs);
}

void TestProcessHandling::toolDiesWithAKilledOwner()
{
    // This program started again as an owner that runs the tool, then killed without warning.
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUARN_TEST_OWNER", commandFile);
    // The owner stores a tool name and parameters of its own; a separate settings folder keeps
    // them from overwriting this program's.
    environment.insert("XDG_CONFIG_HOME", dir.filePath("owner-config"));
    owner.setProcessEnvironment(environment);
    owner.start(QCoreApplication::applicationFilePath(), QStringList());
    QString said;
    const QRegularExpression toolLine("^process: (\\d+)$", QRegularExpression::MultilineOption);
    // The text is gathered across calls because the line may come in pieces; while no line
    // matches, the result is 0 and the wait goes on.
    auto toolPid = [&] {
        said += owner.readAllStandardOutput();
        return toolLine.match(said).captured(1).toLongLong();
    };
    qint64 tool = 0;
    QTRY_VERIFY_WITH_TIMEOUT((tool = toolPid()) > 0, 10000);
    QVERIFY(tool > 0);
    QVERIFY(!processGone(tool));
    ::kill(pid_t(owner.processId()), SIGKILL);
    // SIGKILL cannot be caught, so no destructor ran in the owner: the tool has to die without the
    // owner's help.
    QVERIFY(owner.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(tool), 10000);
}

namespace {

// The owner of toolDiesWithAKilledOwner: runs the tool on the command file and passes on what
// the tool writes.
int runAsOwner(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    MSettings().setCommandLineToolName(standInToolPath());
    MSettings().setCommandLineToolParams({"--sleep", "60000", "$COMMANDS"});
    ProcessHandling process;
    QObject::connect(&process, &ProcessHandling::did_sendOut, &process, [](const QString& vData) {
        std::fputs(vData.toUtf8().constData(), stdout);
        // Standard output is a pipe here and so fully buffered; without the flush the process line
        // would stay in the buffer and the waiting test would time out.
        std::fflush(stdout);
    });
    if (!process.run(qEnvironmentVariable("QUARN_TEST_OWNER")))
        return 1;
    // Nothing quits this loop, so the owner stays until it is killed.
    return app.exec();
}

} // namespace

// The variable is set just in the environment handed to the owner, so a normal start takes the
// second path. It is looked at before an application object exists, because a process may have one
// QCoreApplication at a time and both paths make their own.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("QUARN_TEST_OWNER"))
        return runAsOwner(argc, argv);
    QCoreApplication app(argc, argv);
    TestProcessHandling test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_processhandling.moc"
