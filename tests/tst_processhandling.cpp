#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include "fixtures.h"
#include "msettings.h"
#include "processhandling.h"
#include "processobjects.h"

// Collects what one run of the tool sent through the signals.
struct RunRecord
{
    explicit RunRecord(ProcessHandling& vProcess)
        : started(&vProcess, &ProcessHandling::did_start),
          finished(&vProcess, &ProcessHandling::did_finish),
          errors(&vProcess, &ProcessHandling::did_errorOccur)
    {
        QObject::connect(&vProcess, &ProcessHandling::did_sendOut, &vProcess,
            [this](const QString& vData) { out += vData; });
        QObject::connect(&vProcess, &ProcessHandling::did_sendErr, &vProcess,
            [this](const QString& vData) { err << vData; });
    }
    QStringList arguments() const
    {
        QStringList result;
        for (const QString& line : out.split('\n'))
            if (line.startsWith("argument "))
                result << line.section(": ", 1);
        return result;
    }
    QSignalSpy started;
    QSignalSpy finished;
    QSignalSpy errors;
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

private:
    QTemporaryDir dir;
    QString commandFile;
};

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
    QTest::addColumn<QString>("message");

    QTest::newRow("empty tool") << ""
                                << "saved"
                                << "ToolCommand Name is Empty";
    QTest::newRow("blank tool") << "   "
                                << "saved"
                                << "ToolCommand Name is Empty";
    QTest::newRow("blank tool before no file") << " "
                                               << "blank"
                                               << "ToolCommand Name is Empty";
    QTest::newRow("no file name") << "tool"
                                  << "blank"
                                  << "Syntax File Name is Empty";
    QTest::newRow("file gone") << "tool"
                               << "gone"
                               << "Syntax File Name doesn't exist";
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
    ProcessHandling process;
    RunRecord record(process);
    QVERIFY(!process.run(path));
    QCOMPARE(record.err, QStringList {message});
    QTest::qWait(50);
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(record.errors.count(), 0);
}

void TestProcessHandling::argumentList_data()
{
    QTest::addColumn<QVariant>("params"); // invalid: nothing stored
    QTest::addColumn<QStringList>("expected"); // "@" stands for the command file

    QTest::newRow("default list") << QVariant() << QStringList {"@"};
    QTest::newRow("keyword second of four")
        << QVariant(QStringList {"--quiet-not", "$COMMANDS", "-b", "c d"})
        << QStringList {"--quiet-not", "@", "-b", "c d"};
    QTest::newRow("keyword twice")
        << QVariant(QStringList {"$COMMANDS", "$COMMANDS"}) << QStringList {"@", "$COMMANDS"};
    QTest::newRow("keyword inside a word")
        << QVariant(QStringList {"-f$COMMANDS"}) << QStringList {"@", "-f$COMMANDS"};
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
    // "é" is C3 A9 in UTF-8; the pause makes the two bytes arrive as two chunks.
    MSettings().setCommandLineToolParams(
        {"--quiet", "--out-hex", "41c3", "--sleep", "300", "--out-hex", "a942", "$COMMANDS"});
    ProcessHandling process;
    QStringList chunks;
    connect(&process, &ProcessHandling::did_sendOut, this,
        [&chunks](const QString& vData) { chunks << vData; });
    RunRecord record(process);
    QVERIFY(process.run(commandFile));
    QTRY_COMPARE(record.finished.count(), 1);
    QVERIFY2(chunks.size() >= 2, qPrintable(chunks.join('|')));
    QCOMPARE(chunks.join(QString()),
        QString::fromUtf8("A\xc3\xa9"
                          "B"));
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
    QTest::qWait(50);
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(record.finished.count(), 0);
}

void TestProcessHandling::toolEndsWithItsOwner()
{
    MSettings().setCommandLineToolParams({"--sleep", "30000", "$COMMANDS"});
    auto* process = new ProcessHandling;
    RunRecord* record = new RunRecord(*process);
    QVERIFY(process->run(commandFile));
    QTRY_VERIFY(record->out.startsWith("process: "));
    const pid_t pid = record->out.section('\n', 0, 0).section(": ", 1).toInt();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, 0), 0);
    delete record;
    delete process;
    // Reaped by the process object, so the id no longer names a process.
    QCOMPARE(::kill(pid, 0), -1);
}

QTEST_GUILESS_MAIN(TestProcessHandling)
#include "tst_processhandling.moc"
