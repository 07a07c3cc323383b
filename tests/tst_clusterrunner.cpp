#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include "clusterrunner.h"
#include "csettings.h"
#include "fixtures.h"
#include "msettings.h"
#include "settingsobjects.h"

// Runs the stand-in tool as real batch jobs through the single-node Slurm that the cluster_up
// test brought up, here and through the sshd beside it.

// What one runner sent through its signals.
struct JobRecord
{
    explicit JobRecord(ClusterRunner& vRunner)
        : started(&vRunner, &Runner::did_start), ended(&vRunner, &Runner::did_end)
    {
        QObject::connect(&vRunner, &Runner::did_sendOut, &vRunner,
            [this](const QString& vData) { out += vData; });
        QObject::connect(&vRunner, &Runner::did_sendErr, &vRunner,
            [this](const QString& vData) { err += vData; });
        QObject::connect(&vRunner, &Runner::did_status, &vRunner,
            [this](const QString& vText) { statuses << vText; });
    }
    RunOutcome outcome() const { return ended.value(0).value(0).value<RunOutcome>(); }
    bool hasStatus(const QString& vStart) const
    {
        for (const QString& status : statuses)
            if (status.startsWith(vStart))
                return true;
        return false;
    }
    // Seen running for at least a second by the scheduler's own clock.
    bool seenRunningASecond() const
    {
        for (const QString& status : statuses)
            if (status.startsWith("Running on ") && !status.endsWith(" 0:00"))
                return true;
        return false;
    }
    QSignalSpy started;
    QSignalSpy ended;
    QString out;
    QString err;
    QStringList statuses;
};

class TestClusterRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runToTheEnd_data();
    void runToTheEnd();
    void stopCancelsTheJob();
    void jobLeftRunningIsFollowedAgain();
    void exceededTimeLimit();
    void failuresReachTheLog_data();
    void failuresReachTheLog();
    void fetchAsksBeforeReplacing();

private:
    void configure(ClusterRunner& vRunner, bool vSsh, const QStringList& vToolArguments);
    QString commandFile(const QString& vName, const QString& vDataName);
    // A job told to wait for this file goes on once the test has seen what it waited for.
    QString goFile() const;
    void go() const;

    QString state;
    QString remoteHome;
    QTemporaryDir dir;
    ClusterSettings settings;
};

void TestClusterRunner::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("The cluster tests need root to run Slurm and an sshd.");
    qRegisterMetaType<RunOutcome>();
    state = qEnvironmentVariable("QUARN_CLUSTER_STATE");
    QVERIFY2(QFileInfo::exists(state + "/slurm.conf"), "the cluster_up test has not run");
    qputenv("SLURM_CONF", QFile::encodeName(state + "/slurm.conf"));
    // Relative folders through ssh start in the login's home there, whatever HOME says here.
    QProcess login;
    login.start("ssh", {"-F", state + "/ssh/config", "quarn-test-cluster", "pwd"});
    QVERIFY(login.waitForFinished(60000));
    remoteHome = QString::fromUtf8(login.readAllStandardOutput()).trimmed();
    QVERIFY2(QFileInfo(remoteHome).isAbsolute(), qPrintable(login.readAllStandardError()));
}

void TestClusterRunner::init()
{
    QSettings().clear();
    emit cSettings.do_apply(); // the data command's name, as at start-up
    settings = ClusterSettings();
    settings.workFolder = dir.filePath(
        QString("jobs %1 %2").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
}

void TestClusterRunner::cleanup()
{
    go(); // a job of a failed test must not wait for ever
}

QString TestClusterRunner::goFile() const
{
    return dir.filePath(
        QString("go %1 %2").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
}

void TestClusterRunner::go() const
{
    QFile file(goFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestClusterRunner::configure(
    ClusterRunner& vRunner, bool vSsh, const QStringList& vToolArguments)
{
    MSettings store;
    store.setCommandLineToolName(standInToolPath());
    store.setCommandLineToolParams(vToolArguments);
    ClusterSettings chosen = settings;
    if (vSsh) {
        chosen.loginHost = "quarn-test-cluster";
        vRunner.setSshOptions({"-F", state + "/ssh/config"});
    }
    vRunner.setSettings(chosen);
    vRunner.setPollInterval(200);
}

QString TestClusterRunner::commandFile(const QString& vName, const QString& vDataName)
{
    writeFixture(dir, vDataName, "1 2 -99\n3 4 5\n");
    return writeFixture(dir, vName, ("# a model\nDATA: " + vDataName + ";\nNIMPS: 5;\n").toUtf8());
}

void TestClusterRunner::runToTheEnd_data()
{
    QTest::addColumn<bool>("ssh");
    QTest::newRow("on this machine") << false;
    QTest::newRow("through ssh") << true;
}

// Names that would run a command if any quoting failed, on the way to the script and through ssh.
void TestClusterRunner::runToTheEnd()
{
    QFETCH(bool, ssh);
    const QString tricky = "it's \"a\" $(touch PWNED); `touch PWNED`\nsecond line";
    const QString file
        = commandFile("model 'one' $(touch PWNED); x.imp", "survey data 'b' $(touch PWNED).dat");
    const QString workFolder = settings.workFolder;
    // Through ssh a relative folder is taken from the home folder there; the tool still gets a
    // full path to the command file, since it runs inside the job folder.
    if (ssh) {
        settings.workFolder = QDir(remoteHome).relativeFilePath(workFolder);
        QCOMPARE(QDir::cleanPath(remoteHome + "/" + settings.workFolder), workFolder);
    }
    ClusterRunner runner;
    configure(runner, ssh,
        {"--out", tricky, "--wait-for", goFile(), "--out-hex", "c3", "--sleep", "300", "--out-hex",
            "a90a", "--err", "to the log", "$COMMANDS", "--exit", "3"});
    JobRecord record(runner);

    QVERIFY(runner.run(file));
    QVERIFY(runner.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(record.started.count(), 1, 60000);
    const QString id = runner.job().id;
    QVERIFY(record.hasStatus("Queued as job " + id));
    QTRY_VERIFY_WITH_TIMEOUT(record.seenRunningASecond(), 60000);
    go();
    QVERIFY(record.ended.wait(60000));
    QVERIFY(!runner.isRunning());

    const RunOutcome outcome = record.outcome();
    QCOMPARE(int(outcome.kind), int(RunOutcome::Finished));
    QCOMPARE(outcome.exitCode, 3);
    QVERIFY(outcome.elapsedMs >= 1000);

    // The stream exactly as written, a character split between writes included.
    const QString job = workFolder + "/" + QFileInfo(file).completeBaseName();
    QVERIFY(record.out.startsWith("process: "));
    QVERIFY(record.out.contains("argument 2: " + tricky + "\n"));
    QVERIFY(record.out.contains("command file: " + job));
    QVERIFY(record.out.contains("DATA: survey data 'b' $(touch PWNED).dat;\n"));
    QVERIFY(record.out.endsWith(tricky + "\n\u00e9\n"));
    QCOMPARE(record.err, QString("to the log\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath("PWNED")));
    const QStringList folders = QDir(workFolder).entryList({"model*"}, QDir::Dirs);
    QCOMPARE(folders.size(), 1);
    const QDir jobFolder(workFolder + "/" + folders[0]);
    QCOMPARE(readBytes(jobFolder.filePath("survey data 'b' $(touch PWNED).dat")),
        QByteArray("1 2 -99\n3 4 5\n"));
    QVERIFY(!jobFolder.exists("PWNED"));
}

void TestClusterRunner::stopCancelsTheJob()
{
    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS", "--out", "begun", "--sleep", "120000"});
    JobRecord record(runner);
    QVERIFY(runner.run(commandFile("stop.imp", "stop.dat")));
    QTRY_VERIFY_WITH_TIMEOUT(record.out.contains("begun\n"), 60000);
    runner.stop();
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::Stopped));
    QVERIFY(record.outcome().reason.startsWith("CANCELLED"));
}

void TestClusterRunner::jobLeftRunningIsFollowedAgain()
{
    ClusterRunner::Job job;
    {
        ClusterRunner first;
        configure(first, true,
            {"--quiet", "--out", "before", "--wait-for", goFile(), "--out", "after", "$COMMANDS"});
        JobRecord record(first);
        QVERIFY(first.run(commandFile("left.imp", "left.dat")));
        QTRY_VERIFY_WITH_TIMEOUT(record.out.contains("before\n"), 60000);
        job = first.job();
        first.leave();
        QVERIFY(!first.isRunning());
        QCOMPARE(record.ended.count(), 0);
    }
    QVERIFY(!job.id.isEmpty());
    QCOMPARE(job.loginHost, QString("quarn-test-cluster"));
    go();

    ClusterRunner again;
    configure(again, true, {});
    JobRecord record(again);
    again.follow(job);
    QVERIFY(again.isRunning());
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(record.out, QString("before\nafter\n"));
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::Finished));
    QCOMPARE(record.outcome().exitCode, 0);
}

void TestClusterRunner::exceededTimeLimit()
{
    settings.timeLimit = "1"; // the scheduler's smallest: one minute
    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS", "--sleep", "600000"});
    JobRecord record(runner);
    QVERIFY(runner.run(commandFile("slow.imp", "slow.dat")));
    QVERIFY(record.ended.wait(240000));
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::TimedOut));
    QVERIFY(record.outcome().elapsedMs >= 60000);
}

void TestClusterRunner::failuresReachTheLog_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown partition") << "partition"
                                       << "sbatch failed with exit code 1: ";
    QTest::newRow("unknown host key") << "host key"
                                      << "ssh failed with exit code 255: ";
    QTest::newRow("unreadable extra options") << "options"
                                              << "";
}

void TestClusterRunner::failuresReachTheLog()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    ClusterRunner runner;
    if (what == "partition")
        settings.partition = "nosuch";
    if (what == "options")
        settings.extraOptions = "--comment \"open";
    configure(runner, what == "host key", {"$COMMANDS"});
    if (what == "host key")
        runner.setSshOptions({"-F", state + "/ssh/config", "-o", "UserKnownHostsFile=/dev/null"});
    JobRecord record(runner);
    const bool accepted = runner.run(commandFile("fails.imp", "fails.dat"));
    if (what == "options") {
        QVERIFY(!accepted);
        QVERIFY(record.err.contains("--comment \"open"));
        return;
    }
    QVERIFY(accepted);
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::FailedToStart));
    // The window puts the reason in the Log pane: the command's own words follow its name.
    const QString reason = record.outcome().reason;
    QVERIFY2(reason.startsWith(message), qPrintable(reason));
    QVERIFY2(reason.contains(what == "partition" ? "partition" : "Host key verification failed"),
        qPrintable(reason));
}

void TestClusterRunner::fetchAsksBeforeReplacing()
{
    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS", "--quiet", "--out", "result", "--err", "note"});
    JobRecord record(runner);
    QVERIFY(runner.run(commandFile("fetch.imp", "fetch.dat")));
    QTRY_COMPARE_WITH_TIMEOUT(record.started.count(), 1, 60000);
    const ClusterRunner::Job job = runner.job();
    QVERIFY(record.ended.wait(60000));

    QTemporaryDir target;
    const QString out = target.filePath("quarn-" + job.id + ".out");
    const QString err = target.filePath("quarn-" + job.id + ".err");
    writeFixture(target, "quarn-" + job.id + ".out", "mine");
    QStringList asked;
    QSignalSpy fetched(&runner, &ClusterRunner::did_fetch);
    runner.fetchResults(job, target.path(), [&asked](const QString& vPath) {
        asked << vPath;
        return false;
    });
    QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 30000);
    QCOMPARE(asked, QStringList {out});
    QCOMPARE(fetched.at(0).at(0).toStringList(), QStringList {err});
    QCOMPARE(readBytes(out), QByteArray("mine"));
    QCOMPARE(readBytes(err), QByteArray("note\n"));
    // The inputs stay in the job folder.
    QVERIFY(!QFileInfo::exists(target.filePath("fetch.imp")));
    QVERIFY(!QFileInfo::exists(target.filePath("quarn-job.sh")));
}

QTEST_MAIN(TestClusterRunner)
#include "tst_clusterrunner.moc"
