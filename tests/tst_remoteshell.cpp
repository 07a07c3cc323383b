/*
 * Checks how RemoteShell runs commands and writes files, here or through ssh, whom its errors
 * name, and that ClusterRunner ends a run at the first failing step. The fake ssh is steered by
 * environment variables that say where to log, which call fails and how, or that the command is
 * really to be run. init() gives each test and row a fresh log folder and no planned failure, the
 * test sets its own values before the first call, and calls() reads the log back afterwards.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "clusterrunner.h"
#include "csettings.h"
#include "fixtures.h"
#include "msettings.h"
#include "remoteshell.h"
#include "settingsobjects.h"
#include "sshconnections.h"

// Commands here and through ssh, with an ssh on PATH that only writes down what it was asked and
// fails where it is told to, so no sshd or scheduler is needed.
class TestRemoteShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void failuresNameWhoFailed_data();
    void failuresNameWhoFailed();
    void uploadThroughSshKeepsEveryWord();
    void localWrite();
    void runStopsAtTheFailingStep_data();
    void runStopsAtTheFailingStep();

private:
    RemoteShell::Result execute(RemoteShell& vShell, const QString& vHost,
        const QStringList& vCommand, const QByteArray& vInput = {});
    QList<QByteArray> calls() const;

    QTemporaryDir dir;
};

void TestRemoteShell::initTestCase()
{
    qRegisterMetaType<RunOutcome>();
    QVERIFY(QDir(dir.path()).mkpath("bin"));
    // Each call: its arguments one a line, then a blank line, then what came on standard input.
    writeFixture(dir, "bin/ssh",
        "#!/bin/sh\n"
        "n=$(( $(ls \"$FAKE_SSH_DIR\" | wc -l) + 1 ))\n"
        "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo; } > \"$FAKE_SSH_DIR/$n\"\n"
        "for last; do :; done\n"
        "if [ -n \"$FAKE_SSH_RUN\" ]; then exec sh -c \"$last\"; fi\n"
        "cat >> \"$FAKE_SSH_DIR/$n\"\n"
        "if [ \"$n\" = \"$FAKE_SSH_FAIL_AT\" ]; then echo \"$FAKE_SSH_ERROR\" >&2; "
        "exit \"$FAKE_SSH_CODE\"; fi\n"
        "for last; do :; done\n"
        "case \"$last\" in\n"
        "  *'echo placed'*) if [ -f \"$FAKE_SSH_DIR.uploaded\" ]; then echo placed; else echo "
        "missing; "
        "fi;;\n"
        "  *.part.*) touch \"$FAKE_SSH_DIR.uploaded\";;\n"
        "  *mkdir*) echo /remote/job;;\n"
        "esac\n");
    QVERIFY(QFile::setPermissions(dir.filePath("bin/ssh"), QFile::ReadOwner | QFile::ExeOwner));
    // The fake's folder goes in front, so it is found as ssh, while sh, ls and cat are still found
    // further on.
    qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ":" + qgetenv("PATH"));
}

void TestRemoteShell::init()
{
    const QString calls = dir.filePath(
        QString("calls %1 %2").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(calls));
    qputenv("FAKE_SSH_DIR", QFile::encodeName(calls));
    // The environment lasts from one row to the next, so what an earlier row set is undone here.
    // Failing at call 0 means no failure, since the numbers start at 1.
    qputenv("FAKE_SSH_FAIL_AT", "0");
    qunsetenv("FAKE_SSH_RUN");
}

RemoteShell::Result TestRemoteShell::execute(RemoteShell& vShell, const QString& vHost,
    const QStringList& vCommand, const QByteArray& vInput)
{
    RemoteShell::Result result;
    bool done = false;
    vShell.exec(vHost, vCommand, vInput, [&](const RemoteShell::Result& vResult) {
        result = vResult;
        done = true;
    });
    // On failure the macro returns without a value, which this function may not do, so the lambda
    // takes that return. After a timeout the caller gets a default Result, with the failure
    // already recorded.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 30000); }();
    return result;
}

// The arguments and input of each ssh call, in order.
QList<QByteArray> TestRemoteShell::calls() const
{
    const QDir folder(qEnvironmentVariable("FAKE_SSH_DIR"));
    QList<QByteArray> found;
    for (int n = 1; folder.exists(QString::number(n)); ++n)
        found << readBytes(folder.filePath(QString::number(n)));
    return found;
}

void TestRemoteShell::failuresNameWhoFailed_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("sshCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("runs"); // the fake ssh runs the command, as a login host would
    QTest::newRow("here, the command's code and words")
        << "" << QStringList {"sh", "-c", "echo ' no room ' >&2; exit 3"} << 0
        << "sh failed with exit code 3: no room" << false;
    QTest::newRow("here, no such program") << "" << QStringList {"quarn-no-such-program"} << 0
                                           << "Could not run quarn-no-such-program: " << false;
    // The exit code decides who is named: 1 belongs to the command, so sbatch is blamed here, and
    // 255 without a sign from the command belongs to ssh, as in the next row.
    QTest::newRow("through ssh, the command's code")
        << "login" << QStringList {"sbatch", "job.sh"} << 1
        << "sbatch failed with exit code 1: no room" << false;
    QTest::newRow("through ssh, ssh's own failure")
        << "login" << QStringList {"sbatch", "job.sh"} << 255
        << "ssh to login failed with exit code 255: no room" << false;
    // sbatch ends with 255 on a bad option, as ssh does when it fails.
    QTest::newRow("through ssh, the command's 255")
        << "login"
        << QStringList {"sh", "-c", "echo 'sbatch: error: Invalid --time value' >&2; exit 255"} << 0
        << "sh failed with exit code 255: sbatch: error: Invalid --time value" << true;
    QTest::newRow("through ssh, the command's words only")
        << "login" << QStringList {"sh", "-c", "echo 'no room' >&2; exit 4"} << 0
        << "sh failed with exit code 4: no room" << true;
}

void TestRemoteShell::failuresNameWhoFailed()
{
    QFETCH(QString, host);
    QFETCH(QStringList, command);
    QFETCH(int, sshCode);
    QFETCH(QString, message);
    QFETCH(bool, runs);
    if (runs)
        qputenv("FAKE_SSH_RUN", "1");
    qputenv("FAKE_SSH_FAIL_AT", runs ? "0" : "1");
    qputenv("FAKE_SSH_CODE", QByteArray::number(sshCode));
    qputenv("FAKE_SSH_ERROR", "no room");
    RemoteShell shell;
    const RemoteShell::Result result = execute(shell, host, command);
    QVERIFY2(result.error.startsWith(message), qPrintable(result.error));
    QVERIFY(result.exitCode != 0);
    if (runs) // the exit status came back as the command's, and its mark went
        QCOMPARE(result.error, message);
}

// A path that a shell would split or expand arrives as one word, the content byte for byte.
void TestRemoteShell::uploadThroughSshKeepsEveryWord()
{
    RemoteShell shell;
    shell.setSshOptions({"-F", "my config"});
    const QString path = "/jobs/it's $(touch PWNED) `x`\n.imp";
    // The length is given because the NUL would otherwise end the array: 13 bytes of text, the NUL
    // and FF make 15. FF is not valid UTF-8, so a detour through QString would change the content.
    const QByteArray content("DATA: a.dat;\n\x00\xff", 15);
    bool done = false;
    RemoteShell::Result result;
    shell.writeFile("user@login", path, content, [&](const RemoteShell::Result& vResult) {
        result = vResult;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> made = calls();
    QCOMPARE(made.size(), 1);
    // The log has one argument a line and then a blank line: the first of the two closing breaks
    // ends the last argument, the second is the blank line. The path is handed over as $1 instead
    // of being written into the script, and the "sh" after the script fills $0. The "--" ends
    // ssh's options before the host.
    const QString expected
        = (QStringList {"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes", "-F", "my config"}
              + SshConnections::instance().options(shell.connectionKey("user@login"), 15)
              + QStringList {"--", "user@login",
                  RemoteShell::remoteCommand({"sh", "-c", "cat > \"$1\"", "sh", path})})
              .join('\n')
        + "\n\n";
    QCOMPARE(made[0], expected.toUtf8() + content);

    // Run by a shell as a login host would: the same path, the same bytes.
    qputenv("FAKE_SSH_RUN", "1");
    const QString local = dir.filePath("it's $(touch PWNED) `x`\n.imp");
    done = false;
    shell.writeFile("user@login", local, content, [&](const RemoteShell::Result& vResult) {
        result = vResult;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(result.error, QString());
    QCOMPARE(readBytes(local), content);
    // Had a shell expanded the name, touch would have left PWNED in the folder it ran in.
    QVERIFY(!QFileInfo::exists("PWNED") && !QFileInfo::exists(dir.filePath("PWNED")));
}

void TestRemoteShell::localWrite()
{
    RemoteShell shell;
    QList<RemoteShell::Result> results;
    auto keep = [&results](const RemoteShell::Result& vResult) { results << vResult; };
    const QString path = dir.filePath("written.imp");
    shell.writeFile({}, path, "NIMPS: 5;\n", keep);
    shell.writeFile({}, dir.filePath("no such folder/x.imp"), "x", keep);
    // Without a host both callbacks have to come before writeFile() returns, so there is no wait.
    // The empty list of calls at the end shows that ssh was not used.
    QCOMPARE(results.size(), 2);
    QCOMPARE(results[0].error, QString());
    QCOMPARE(readBytes(path), QByteArray("NIMPS: 5;\n"));
    QVERIFY2(results[1].error.startsWith("Could not write " + dir.filePath("no such folder/x.imp")),
        qPrintable(results[1].error));
    QVERIFY(calls().isEmpty());
}

void TestRemoteShell::runStopsAtTheFailingStep_data()
{
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // failAt is the number of the ssh call that fails: 1 makes the job folder, 2 sends the command
    // file, 3 looks for a kept copy of the data, 4 sends the data, 5 links it, 6 sends the script
    // and 7 submits. Code 255 on call 1 is blamed on ssh, code 1 on the command. Call 5 has no row
    // of its own, but the last two rows pass through it.
    QTest::newRow("unreachable host") << 1 << 255 << "ssh to login failed with exit code 255: oops";
    QTest::newRow("command file upload") << 2 << 1 << "sh failed with exit code 1: oops";
    QTest::newRow("data file kept copy") << 3 << 1 << "sh failed with exit code 1: oops";
    QTest::newRow("data file upload") << 4 << 1 << "sh failed with exit code 1: oops";
    QTest::newRow("batch script") << 6 << 1 << "sh failed with exit code 1: oops";
    QTest::newRow("submit") << 7 << 1 << "sbatch failed with exit code 1: oops";
}

// The job folder, the command file, the data file (no copy kept yet: sent, then linked), the
// script, then the submit; the first step that fails ends the run there with the failing
// command's words.
void TestRemoteShell::runStopsAtTheFailingStep()
{
    QFETCH(int, failAt);
    QFETCH(int, code);
    QFETCH(QString, message);
    qputenv("FAKE_SSH_FAIL_AT", QByteArray::number(failAt));
    qputenv("FAKE_SSH_CODE", QByteArray::number(code));
    qputenv("FAKE_SSH_ERROR", "oops");
    QSettings().clear();
    emit cSettings.do_apply();
    MSettings store;
    store.setCommandLineToolName(standInToolPath());
    store.setCommandLineToolParams({"$COMMANDS"});
    writeFixture(dir, "steps.dat", "1 2\n");
    const QString file = writeFixture(dir, "steps.imp", "DATA: steps.dat;\n");
    ClusterSettings settings;
    settings.loginHost = "login";
    // The fake answers mkdir with /remote/job, and the paths expected below start there and not at
    // this name: later steps have to use the folder the host reported.
    settings.workFolder = "jobs";
    ClusterRunner runner;
    runner.setSettings(settings);
    QSignalSpy started(&runner, &Runner::did_start);
    QSignalSpy ended(&runner, &Runner::did_end);

    QVERIFY(runner.run(file));
    QVERIFY(ended.wait(30000));
    QCOMPARE(started.count(), 0);
    const RunOutcome outcome = ended.at(0).at(0).value<RunOutcome>();
    QCOMPARE(int(outcome.kind), int(RunOutcome::FailedToStart));
    QCOMPARE(outcome.reason, message);
    const QList<QByteArray> made = calls();
    // Nothing may be called after the failing step. The check also keeps made[step] in range
    // below; steps has 7 entries, so failAt may not go above 7.
    QCOMPARE(made.size(), failAt);
    const QStringList steps {"mkdir -p", "'/remote/job/steps.imp'", "'/remote/job/steps.dat'",
        "'/remote/quarn-data/", "'/remote/job/steps.dat'", "'/remote/job/quarn-job.sh'",
        "'sbatch'"};
    for (int step = 0; step < failAt; ++step)
        QVERIFY2(made[step].contains(steps[step].toUtf8()), made[step].constData());
}

QTEST_MAIN(TestRemoteShell)
#include "tst_remoteshell.moc"
