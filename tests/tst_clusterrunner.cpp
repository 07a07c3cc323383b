#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

#include "clusterjob.h"
#include "clusterrunner.h"
#include "csettings.h"
#include "fixtures.h"
#include "mclusterstore.h"
#include "msettings.h"
#include "runnerrecord.h"
#include "settingsobjects.h"

// Runs the stand-in tool as real batch jobs through the single-node Slurm that the cluster_up
// test brought up, here and through the sshd beside it.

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
    void projectResourcesReachTheJob();
    void refusedTrialSubmitsNothing();
    void arrayRunsEveryTask_data();
    void arrayRunsEveryTask();
    void sharedFolderRunsInPlace();
    void forgottenJobEndsWithItsKeptStatus_data();
    void forgottenJobEndsWithItsKeptStatus();
    void stopBeforeSubmissionSubmitsNothing();
    void stopWhileSubmittingCancelsTheJob();

private:
    void configure(ClusterRunner& vRunner, bool vSsh, const QStringList& vToolArguments);
    QString commandFile(const QString& vName, const QString& vDataName);
    // A job told to wait for this file goes on once the test has seen what it waited for.
    QString goFile() const;
    // The job folders in the work folder, without the kept data copies.
    QStringList jobFolders() const;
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
    RunnerRecord record(runner);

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
    // Only the user may look into a job folder.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(int(QFileInfo(jobFolder.path()).permissions() & others), 0);
    QCOMPARE(readBytes(jobFolder.filePath("survey data 'b' $(touch PWNED).dat")),
        QByteArray("1 2 -99\n3 4 5\n"));
    QVERIFY(!jobFolder.exists("PWNED"));
}

void TestClusterRunner::stopCancelsTheJob()
{
    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS", "--out", "begun", "--sleep", "120000"});
    RunnerRecord record(runner);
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
        RunnerRecord record(first);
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
    RunnerRecord record(again);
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
    RunnerRecord record(runner);
    QVERIFY(runner.run(commandFile("slow.imp", "slow.dat")));
    QVERIFY(record.ended.wait(240000));
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::TimedOut));
    QVERIFY(record.outcome().elapsedMs >= 60000);
}

void TestClusterRunner::failuresReachTheLog_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ssh");
    QTest::newRow("unknown partition") << "partition"
                                       << "sbatch failed with exit code 1: " << false;
    QTest::newRow("unknown partition through ssh") << "partition"
                                                   << "sbatch failed with exit code 1: " << true;
    // sbatch ends with 255 here, as ssh does for its own failures.
    QTest::newRow("bad time limit through ssh") << "time"
                                                << "sbatch failed with exit code 255: " << true;
    QTest::newRow("unknown host key")
        << "host key"
        << "ssh to quarn-test-cluster failed with exit code 255: " << true;
    QTest::newRow("unreadable extra options") << "options"
                                              << "" << false;
}

void TestClusterRunner::failuresReachTheLog()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    QFETCH(bool, ssh);
    ClusterRunner runner;
    if (what == "partition")
        settings.partition = "nosuch";
    if (what == "time")
        settings.timeLimit = "soon";
    if (what == "options")
        settings.extraOptions = "--comment \"open";
    configure(runner, ssh, {"$COMMANDS"});
    if (what == "host key")
        runner.setSshOptions({"-F", state + "/ssh/config", "-o", "UserKnownHostsFile=/dev/null"});
    RunnerRecord record(runner);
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
    const QString words = what == "partition" ? "partition"
        : what == "time"                      ? "Invalid --time"
                                              : "Host key verification failed";
    QVERIFY2(reason.contains(words), qPrintable(reason));
    // Said once: the window adds it to the Log pane with the outcome.
    QVERIFY2(!record.err.contains(words), qPrintable(record.err));
    // A folder made for a job that never came is taken away again (the kept data copies stay).
    QTRY_COMPARE_WITH_TIMEOUT(jobFolders(), QStringList(), 30000);
}

void TestClusterRunner::fetchAsksBeforeReplacing()
{
    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS", "--quiet", "--out", "result", "--err", "note"});
    RunnerRecord record(runner);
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

// The file's own resources win over the Cluster settings; its lines run before the tool.
void TestClusterRunner::projectResourcesReachTheJob()
{
    settings.partition = "nosuch";
    settings.timeLimit = "3";
    ClusterRunner runner;
    configure(runner, true, {"--quiet", "--out", "tool", "$COMMANDS"});
    const QString file = commandFile("own.imp", "own.dat");
    ClusterResources own;
    own.partition = "debug";
    own.timeLimit = "0:07:00";
    own.account = "lab";
    own.cpusPerTask = 2;
    own.setupLines = "echo \"set up in $(basename \"$PWD\")\"\nexport X=1";
    MClusterStore().setResources(file, own);
    RunnerRecord record(runner);
    QString id;
    connect(&runner, &Runner::did_start, this, [&] { id = runner.job().id; });
    QVERIFY(runner.run(file));
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::Finished));
    QVERIFY2(QRegularExpression("^set up in own-[0-9-]+\ntool\n$").match(record.out).hasMatch(),
        qPrintable(record.out));

    QProcess control;
    control.start("scontrol", {"show", "job", "-o", id});
    QVERIFY(control.waitForFinished(30000));
    const QString job = QString::fromUtf8(control.readAllStandardOutput());
    for (const char* field :
        {"Partition=debug ", "TimeLimit=00:07:00 ", "Account=lab ", "CPUs/Task=2 "})
        QVERIFY2(job.contains(field), qPrintable(field + (" not in " + job)));
}

// A job the scheduler would take but never run (more CPUs than the node has) stays unsubmitted.
void TestClusterRunner::refusedTrialSubmitsNothing()
{
    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS"});
    const QString file = commandFile("greedy.imp", "greedy.dat");
    ClusterResources greedy;
    greedy.cpusPerTask = 64;
    MClusterStore().setResources(file, greedy);
    RunnerRecord record(runner);
    QVERIFY(runner.run(file));
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::FailedToStart));
    const QString reason = record.outcome().reason;
    QVERIFY2(reason.startsWith("sbatch failed with exit code 1: "), qPrintable(reason));
    QVERIFY2(reason.contains("Requested node configuration is not available"), qPrintable(reason));
    // Said once: the window puts the reason in the Log pane with the outcome.
    QVERIFY(!record.err.contains(reason));

    QProcess queue;
    queue.start("squeue", {"-h", "-o", "%Z"});
    QVERIFY(queue.waitForFinished(30000));
    QCOMPARE(queue.exitCode(), 0);
    QVERIFY(!QString::fromUtf8(queue.readAllStandardOutput()).contains(settings.workFolder));
}

void TestClusterRunner::arrayRunsEveryTask_data()
{
    QTest::addColumn<QString>("setupLines");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("all done") << "" << int(RunOutcome::Finished) << "";
    QTest::newRow("the second fails") << "[ \"$SLURM_ARRAY_TASK_ID\" = 2 ] && exit 4"
                                      << int(RunOutcome::Failed) << "1 of 3 runs failed";
}

// Three runs of one file through ssh: each task's output names its own index.
void TestClusterRunner::arrayRunsEveryTask()
{
    QFETCH(QString, setupLines);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    ClusterRunner runner;
    writeFixture(dir, "array.dat", "1 2\n");
    const QString file = writeFixture(
        dir, "array.imp", "DATA: array.dat;\nSEED: 1000${TASK};\nSAVE: imp${TASK}.dat;\n");
    settings.workFolder = QDir(remoteHome).relativeFilePath(settings.workFolder);
    configure(runner, true, {"$COMMANDS"});
    ClusterResources three;
    three.runs = 3;
    three.setupLines = setupLines;
    MClusterStore().setResources(file, three);
    RunnerRecord record(runner);
    ClusterRunner::Job job;
    connect(&runner, &Runner::did_start, this, [&] { job = runner.job(); });
    QVERIFY(runner.run(file));
    QVERIFY(record.ended.wait(120000));
    QCOMPARE(int(record.outcome().kind), kind);
    QCOMPARE(record.outcome().reason, reason);
    QVERIFY2(record.statuses.contains("3 of 3 done"), qPrintable(record.statuses.join(", ")));
    QCOMPARE(job.tasks, 3);
    // The panes follow the first task.
    QVERIFY2(record.out.contains("SEED: 10001;\nSAVE: imp1.dat;\n"), qPrintable(record.out));

    const QDir folder(job.folder);
    for (int task = 1; task <= 3; ++task) {
        const QString out = QString::fromUtf8(
            readBytes(folder.filePath(QString("quarn-%1_%2.out").arg(job.id).arg(task))));
        if (task == 2 && kind == int(RunOutcome::Failed)) {
            QCOMPARE(out, QString());
            continue;
        }
        QVERIFY2(
            out.contains(QString("SEED: 1000%1;\nSAVE: imp%1.dat;\n").arg(task)), qPrintable(out));
        QVERIFY(
            out.contains(QString("command file: %1/array-task%2.imp").arg(job.folder).arg(task)));
    }
    QVERIFY(job.inputs.contains("array-task3.imp"));
}

// The cluster sees the project folder at the same path: the job folder goes inside it, and the
// tool reads the data file where it is.
void TestClusterRunner::sharedFolderRunsInPlace()
{
    settings.sharedFolder = true;
    ClusterRunner runner;
    configure(runner, true, {"--quiet", "--read-data", "$COMMANDS"});
    QTemporaryDir project;
    writeFixture(project, "my data.dat", "1 2 -99\n3 4 5\n");
    const QString file = writeFixture(project, "shared.imp", "DATA: my data.dat;\nNIMPS: 5;\n");
    RunnerRecord record(runner);
    ClusterRunner::Job job;
    connect(&runner, &Runner::did_start, this, [&] { job = runner.job(); });
    QVERIFY(runner.run(file));
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::Finished));
    QCOMPARE(record.out, QString("data: 2 rows of 3 values, 0 missing\n"));
    QCOMPARE(QFileInfo(job.folder).absolutePath(), project.filePath("quarn-jobs"));
    const QDir folder(job.folder);
    QVERIFY(!folder.exists("my data.dat"));
    QCOMPARE(job.inputs, QStringList({"shared.imp", "quarn-job.sh"}));
    QCOMPARE(readBytes(folder.filePath("shared.imp")),
        "DATA: " + project.filePath("my data.dat").toUtf8() + ";\nNIMPS: 5;\n");
    QVERIFY(!QDir(settings.workFolder).exists());
}

void TestClusterRunner::forgottenJobEndsWithItsKeptStatus_data()
{
    QTest::addColumn<bool>("ssh");
    QTest::addColumn<QByteArray>("status"); // empty: no status file
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << false << QByteArray("0\n") << int(RunOutcome::Finished) << 0;
    QTest::newRow("success through ssh")
        << true << QByteArray("0\n") << int(RunOutcome::Finished) << 0;
    QTest::newRow("exit code 5 through ssh")
        << true << QByteArray("5\n") << int(RunOutcome::Finished) << 5;
    QTest::newRow("no status kept") << false << QByteArray() << int(RunOutcome::Failed) << 0;
}

// A job the scheduler never had, or has forgotten: its folder says how the tool ended.
void TestClusterRunner::forgottenJobEndsWithItsKeptStatus()
{
    QFETCH(bool, ssh);
    QFETCH(QByteArray, status);
    QFETCH(int, kind);
    QFETCH(int, exitCode);
    const QString id = "3999999";
    QVERIFY(QDir().mkpath(settings.workFolder));
    const QString folder = settings.workFolder;
    writeFixture(
        dir, QDir(dir.path()).relativeFilePath(folder + "/quarn-" + id + ".out"), "done, exit 0\n");
    if (!status.isEmpty())
        writeFixture(dir, QDir(dir.path()).relativeFilePath(folder + "/quarn-exit-status"), status);

    ClusterRunner runner;
    configure(runner, ssh, {});
    RunnerRecord record(runner);
    runner.follow({id, folder, ssh ? "quarn-test-cluster" : "", {}});
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(record.out, QString("done, exit 0\n"));
    QCOMPARE(int(record.outcome().kind), kind);
    QCOMPARE(record.outcome().exitCode, exitCode);
    if (status.isEmpty())
        QVERIFY2(record.outcome().reason.contains("no longer knows job " + id),
            qPrintable(record.outcome().reason));
}

// Stop pressed while the job folder is still being made: no job comes, and no folder stays.
void TestClusterRunner::stopBeforeSubmissionSubmitsNothing()
{
    ClusterRunner runner;
    configure(runner, true, {"$COMMANDS", "--sleep", "120000"});
    RunnerRecord record(runner);
    QVERIFY(runner.run(commandFile("early.imp", "early.dat")));
    runner.stop();
    QVERIFY(runner.isRunning()); // until the steps under way have come back
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::Stopped));
    QTRY_COMPARE_WITH_TIMEOUT(jobFolders(), QStringList(), 30000);
}

// Stop pressed while sbatch is at work: the job it makes is cancelled as soon as it has a number.
void TestClusterRunner::stopWhileSubmittingCancelsTheJob()
{
    // An sbatch that says it was called, then waits for the test before it submits; the trial
    // submission before it passes straight through.
    QVERIFY(QDir(dir.path()).mkpath("slow sbatch"));
    const QString called = dir.filePath("sbatch called");
    const QString wrapper = writeFixture(dir, "slow sbatch/sbatch",
        ("#!/bin/sh\ncase \" $* \" in *\" --test-only \"*) exec "
            + ClusterJob::shellQuote(QStandardPaths::findExecutable("sbatch"))
            + " \"$@\";; esac\ntouch " + ClusterJob::shellQuote(called) + "\nwhile [ ! -e "
            + ClusterJob::shellQuote(goFile()) + " ]; do sleep 0.1; done\nexec "
            + ClusterJob::shellQuote(QStandardPaths::findExecutable("sbatch")) + " \"$@\"\n")
            .toUtf8());
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(QFileInfo(wrapper).absolutePath()) + ":" + path);

    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS", "--sleep", "120000"});
    RunnerRecord record(runner);
    QVERIFY(runner.run(commandFile("midway.imp", "midway.dat")));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(called), 60000);
    qputenv("PATH", path);
    runner.stop();
    go();
    QVERIFY(record.ended.wait(60000));
    QCOMPARE(record.started.count(), 1);
    // The scheduler's word: the job ran and was cancelled, rather than never submitted.
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::Stopped));
    QVERIFY2(record.outcome().reason.startsWith("CANCELLED"), qPrintable(record.outcome().reason));
}

QStringList TestClusterRunner::jobFolders() const
{
    QStringList folders = QDir(settings.workFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.removeAll("quarn-data");
    return folders;
}

QTEST_MAIN(TestClusterRunner)
#include "tst_clusterrunner.moc"
