#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>

#include "clustercheck.h"
#include "clusterpoller.h"
#include "clusterrunner.h"
#include "csettings.h"
#include "datacopy.h"
#include "fixtures.h"
#include "mclusterstore.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "remoteshell.h"
#include "runnerrecord.h"
#include "settingsobjects.h"
#include "sshconnections.h"
#include "workspace.h"

// The way the program reaches a login host, on the single-node Slurm and the sshd that the
// cluster_up test brought up: one shared login, timeouts, "~", data copies, one queue look for
// every runner, and the connection test. This program logs in with a key of its own, so the
// sshd's log tells its logins from those of the other test programs.

namespace {

ino_t inode(const QString& vPath)
{
    struct stat info;
    return ::stat(QFile::encodeName(vPath).constData(), &info) == 0 ? info.st_ino : 0;
}

// A file of zeros that takes no room on disk, large enough that sending it takes a while.
bool makeSparse(const QString& vPath, qint64 vMegabytes)
{
    QFile file(vPath);
    return file.open(QIODevice::WriteOnly) && file.resize(vMegabytes << 20);
}
} // namespace

class TestClusterConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void callsShareOneLogin();
    void silentHostEndsTheRunInTime();
    void closeWhileSubmittingHasNoEmptyNumber();
    void workFolderInHome_data();
    void workFolderInHome();
    void dataIsUploadedOnce();
    void stopEndsAnUpload();
    void stoppedUploadIsSentByTheOneWaiting();
    void oneQueueLookServesEveryRunner();
    void pollsBackOffWhileNothingChanges();
    void connectionTest_data();
    void connectionTest();

private:
    // Logins with this program's key since the test began.
    int logins() const;
    void configure(ClusterRunner& vRunner, bool vSsh, const QStringList& vToolArguments);
    QString commandFile(const QString& vName, const QString& vDataName);
    QString goFile() const { return dir.filePath(QString("go ") + QTest::currentTestFunction()); }
    void go() const;

    QString state;
    QString config; // this program's ssh config: the test host with its own key
    QString fingerprint;
    // Short and without blanks: ssh's sockets live in it.
    QTemporaryDir dir {QDir::tempPath() + "/quarn-conn-XXXXXX"};
    ClusterSettings settings;
    QString remoteHome;
};

void TestClusterConnection::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("The cluster tests need root to run Slurm and an sshd.");
    qRegisterMetaType<RunOutcome>();
    state = qEnvironmentVariable("QUARN_CLUSTER_STATE");
    QVERIFY2(QFileInfo::exists(state + "/slurm.conf"), "the cluster_up test has not run");
    qputenv("SLURM_CONF", QFile::encodeName(state + "/slurm.conf"));
    SshConnections::instance().setControlFolder(dir.filePath("ctl"));

    QProcess keygen;
    keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir.filePath("key")});
    QVERIFY(keygen.waitForFinished(30000) && keygen.exitCode() == 0);
    keygen.start("ssh-keygen", {"-l", "-f", dir.filePath("key.pub")});
    QVERIFY(keygen.waitForFinished(30000) && keygen.exitCode() == 0);
    fingerprint = QString::fromUtf8(keygen.readAllStandardOutput()).section(' ', 1, 1);
    QVERIFY(fingerprint.startsWith("SHA256:"));
    QFile keys(state + "/ssh/authorized_keys");
    QVERIFY(keys.open(QIODevice::Append));
    keys.write(readBytes(dir.filePath("key.pub")));
    keys.close();
    QString text = QString::fromUtf8(readBytes(state + "/ssh/config"));
    text.replace(state + "/ssh/user_key", dir.filePath("key"));
    config = writeFixture(dir, "ssh_config", text.toUtf8());

    QProcess login;
    login.start("ssh", {"-F", config, "quarn-test-cluster", "pwd"});
    QVERIFY(login.waitForFinished(60000));
    remoteHome = QString::fromUtf8(login.readAllStandardOutput()).trimmed();
    QVERIFY2(QFileInfo(remoteHome).isAbsolute(), qPrintable(login.readAllStandardError()));
}

void TestClusterConnection::init()
{
    QSettings().clear();
    emit cSettings.do_apply();
    settings = ClusterSettings();
    settings.workFolder = dir.filePath(QString("jobs ") + QTest::currentTestFunction());
    ClusterPoller::instance().setFastest(200);
}

void TestClusterConnection::cleanup()
{
    go();
}

void TestClusterConnection::go() const
{
    QFile file(goFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
}

int TestClusterConnection::logins() const
{
    int count = 0;
    for (const QByteArray& line : readBytes(state + "/sshd.log").split('\n'))
        if (line.contains("Accepted") && line.contains(fingerprint.toUtf8()))
            ++count;
    return count;
}

void TestClusterConnection::configure(
    ClusterRunner& vRunner, bool vSsh, const QStringList& vToolArguments)
{
    MSettings store;
    store.setCommandLineToolName(standInToolPath());
    store.setCommandLineToolParams(vToolArguments);
    ClusterSettings chosen = settings;
    if (vSsh) {
        chosen.loginHost = "quarn-test-cluster";
        vRunner.setSshOptions({"-F", config});
    }
    vRunner.setSettings(chosen);
}

QString TestClusterConnection::commandFile(const QString& vName, const QString& vDataName)
{
    writeFixture(dir, vDataName, "1 2 -99\n3 4 5\n");
    return writeFixture(dir, vName, ("DATA: " + vDataName + ";\nNIMPS: 5;\n").toUtf8());
}

// More calls at once than the server allows sessions on one connection, and one login for all.
void TestClusterConnection::callsShareOneLogin()
{
    const int before = logins();
    RemoteShell shell;
    shell.setSshOptions({"-F", config, "-o", "ControlPersist=10"});
    QList<RemoteShell::Result> results;
    QStringList said;
    const int calls = 30;
    for (int n = 0; n < calls; ++n)
        shell.exec("quarn-test-cluster",
            {"sh", "-c", "sleep 0.2; echo \"$1\"", "sh", QString::number(n)}, {},
            [&](const RemoteShell::Result& vResult) {
                results << vResult;
                said << QString::fromUtf8(vResult.out).trimmed();
            });
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), calls, 120000);
    for (const RemoteShell::Result& result : results)
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    said.sort();
    QStringList expected;
    for (int n = 0; n < calls; ++n)
        expected << QString::number(n);
    expected.sort();
    QCOMPARE(said, expected);
    QCOMPARE(logins() - before, 1);
}

// A port that takes the connection and never says a word: the run ends with a message that says
// so, within the timeout, and showed what it was waiting for.
void TestClusterConnection::silentHostEndsTheRunInTime()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    settings.connectTimeout = 2;
    ClusterRunner runner;
    configure(runner, false, {"$COMMANDS"});
    settings.loginHost = "root@127.0.0.1";
    runner.setSettings(settings);
    runner.setSshOptions(
        {"-p", QString::number(silent.serverPort()), "-o", "UserKnownHostsFile=/dev/null"});
    RunnerRecord record(runner);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(runner.run(commandFile("silent.imp", "silent.dat")));
    QCOMPARE(record.statuses.value(0), QString("Connecting to root@127.0.0.1 …"));
    QVERIFY(record.ended.wait(30000));
    QVERIFY2(clock.elapsed() < 2000 + 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(record.started.count(), 0);
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::FailedToStart));
    QVERIFY2(record.outcome().reason.startsWith("No answer from root@127.0.0.1 within 2 seconds"),
        qPrintable(record.outcome().reason));
}

// Before the scheduler has answered, the close question says the job is being submitted.
void TestClusterConnection::closeWhileSubmittingHasNoEmptyNumber()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    MSettings().setCommandLineToolName(standInToolPath());
    settings.loginHost = QString("ssh://root@127.0.0.1:%1").arg(silent.serverPort());
    settings.connectTimeout = 30;
    MClusterStore().setCluster(settings);
    emit cSettings.do_apply();
    auto* window = new Workspace;
    QVERIFY(window->on_open(commandFile("closing.imp", "closing.dat")));
    window->findChild<QAction*>("actionTargetCluster")->trigger();
    window->findChild<QAction*>("actionRun")->trigger();
    QTRY_VERIFY(window->findChild<QLabel*>("lblRunStatus")->text().startsWith("Connecting to "));
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Cancel);
    QVERIFY(!window->close());
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY2(watcher.seen().first().text.startsWith(
                 "This command file is still being submitted to the cluster."),
        qPrintable(watcher.seen().first().text));
    QVERIFY(!watcher.seen().first().text.contains("Job  "));
    window->closeWithoutPrompt();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestClusterConnection::workFolderInHome_data()
{
    QTest::addColumn<bool>("ssh");
    QTest::addColumn<QString>("folder");
    QTest::newRow("through ssh, ~/") << true << "~/quarn-jobs";
    QTest::newRow("on this machine, ~/") << false << "~/quarn-jobs";
    QTest::newRow("through ssh, another user's ~") << true << "~nobody/quarn-jobs";
}

// "~" is the home folder there, never a folder named "~".
void TestClusterConnection::workFolderInHome()
{
    QFETCH(bool, ssh);
    QFETCH(QString, folder);
    settings.workFolder = folder;
    ClusterRunner runner;
    configure(runner, ssh, {"$COMMANDS", "--out", "here"});
    RunnerRecord record(runner);
    const QString file = commandFile("home.imp", "home.dat");
    if (folder.startsWith("~nobody")) {
        QVERIFY(!runner.run(file));
        QVERIFY2(record.err.contains("another user's home folder"), qPrintable(record.err));
        return;
    }
    QVERIFY(runner.run(file));
    QTRY_VERIFY2_WITH_TIMEOUT(
        record.started.count() == 1, qPrintable(record.err + record.statuses.join('|')), 60000);
    const QString job = runner.job().folder;
    QVERIFY(record.ended.wait(60000));
    const QString home = ssh ? remoteHome : QDir::homePath();
    QCOMPARE(QFileInfo(job).path(), home + "/quarn-jobs");
    QCOMPARE(readBytes(job + "/home.dat"), QByteArray("1 2 -99\n3 4 5\n"));
    QVERIFY(record.out.contains("here\n"));
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/~"));
    QVERIFY(!QFileInfo::exists(remoteHome + "/~"));
    // Only what this test made goes; the folders stay if anything else is in them.
    QVERIFY(QDir(job).removeRecursively());
    const QString store = QFileInfo(job).path() + "/quarn-data";
    QFile::remove(store + "/"
        + QCryptographicHash::hash("1 2 -99\n3 4 5\n", QCryptographicHash::Sha256).toHex());
    QDir().rmdir(store);
    QDir().rmdir(QFileInfo(job).path());
}

// Two windows submitting at once with the same data: the file goes over once, both jobs read the
// one copy kept under its checksum.
void TestClusterConnection::dataIsUploadedOnce()
{
    writeFixture(dir, "shared.dat", QByteArray(300000, 'x') + "\n");
    const QString first = writeFixture(dir, "first.imp", "DATA: shared.dat;\n");
    const QString second = writeFixture(dir, "second.imp", "DATA: shared.dat;\n");
    ClusterRunner one;
    ClusterRunner two;
    configure(one, true, {"$COMMANDS", "--quiet", "--out", "read"});
    configure(two, true, {"$COMMANDS", "--quiet", "--out", "read"});
    RunnerRecord recordOne(one);
    RunnerRecord recordTwo(two);
    QVERIFY(one.run(first));
    QVERIFY(two.run(second));
    QVERIFY(recordOne.ended.wait(60000));
    QTRY_COMPARE_WITH_TIMEOUT(recordTwo.ended.count(), 1, 60000);
    QCOMPARE(int(recordOne.outcome().kind), int(RunOutcome::Finished));
    QCOMPARE(int(recordTwo.outcome().kind), int(RunOutcome::Finished));
    QCOMPARE(recordOne.out + recordTwo.out, QString("read\nread\n"));

    const QStringList copying = (recordOne.statuses + recordTwo.statuses).filter("Copying ");
    QCOMPARE(copying.filter("Copying shared.dat (301 kB) …").size(), copying.size());
    QVERIFY(!copying.isEmpty());
    QCOMPARE(recordOne.statuses.filter("Copying ").isEmpty()
            + recordTwo.statuses.filter("Copying ").isEmpty(),
        1);
    const QDir store(settings.workFolder + "/quarn-data");
    const QStringList kept = store.entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().size(), 64);
    QCOMPARE(QFileInfo(store.path()).permissions() & 0x0077, QFile::Permissions());
    const QStringList jobs
        = QDir(settings.workFolder).entryList({"first-*", "second-*"}, QDir::Dirs);
    QCOMPARE(jobs.size(), 2);
    for (const QString& job : jobs)
        QCOMPARE(inode(settings.workFolder + "/" + job + "/shared.dat"),
            inode(store.filePath(kept.first())));

    // A later submission finds the copy and sends nothing.
    ClusterRunner three;
    configure(three, true, {"$COMMANDS", "--quiet"});
    RunnerRecord recordThree(three);
    QVERIFY(three.run(first));
    QVERIFY(recordThree.ended.wait(60000));
    QCOMPARE(recordThree.statuses.filter("Copying "), QStringList());
    QCOMPARE(recordThree.statuses.filter("Submitting").size(), 1);
}

// Stop while the data file is on its way: the copy ends at once, the run with it, and nothing is
// left that a later run could take for a whole copy.
void TestClusterConnection::stopEndsAnUpload()
{
    QVERIFY(makeSparse(dir.filePath("large.dat"), 512));
    const QString file = writeFixture(dir, "large.imp", "DATA: large.dat;\n");
    ClusterRunner runner;
    configure(runner, true, {"$COMMANDS"});
    RunnerRecord record(runner);
    // As a click on Stop would come: once the status has been shown.
    connect(
        &runner, &Runner::did_status, &runner,
        [&runner](const QString& vStatus) {
            if (vStatus.startsWith("Copying large.dat"))
                runner.stop();
        },
        Qt::QueuedConnection);
    QVERIFY(runner.run(file));
    QTRY_COMPARE_WITH_TIMEOUT(record.ended.count(), 1, 120000);
    QVERIFY2(
        record.hasStatus("Copying large.dat (537 MB) …"), qPrintable(record.statuses.join('|')));
    QCOMPARE(int(record.outcome().kind), int(RunOutcome::Stopped));
    QCOMPARE(record.started.count(), 0);
    QVERIFY(!runner.isRunning());
    // The part on its way goes with the ssh that sent it, the job folder with the run.
    const QDir work(settings.workFolder);
    QTRY_COMPARE_WITH_TIMEOUT(
        QDir(work.filePath("quarn-data")).entryList(QDir::Files | QDir::Hidden), QStringList(),
        30000);
    QTRY_COMPARE_WITH_TIMEOUT(
        work.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList {"quarn-data"}, 30000);
}

// One window waits for another's copy of the same file; when that copy is stopped, the one
// waiting sends the file itself instead of waiting for ever.
void TestClusterConnection::stoppedUploadIsSentByTheOneWaiting()
{
    const QString data = dir.filePath("waited.dat");
    QVERIFY(makeSparse(data, 512));
    const QString store = settings.workFolder + "/quarn-data";
    const QString jobOne = settings.workFolder + "/one";
    const QString jobTwo = settings.workFolder + "/two";
    QVERIFY(QDir().mkpath(jobOne) && QDir().mkpath(jobTwo));
    RemoteShell shellOne;
    RemoteShell shellTwo;
    shellOne.setSshOptions({"-F", config});
    shellTwo.setSshOptions({"-F", config});
    DataCopy one(shellOne);
    DataCopy two(shellTwo);
    one.prepare(data);
    two.prepare(data);
    QStringList saidTwo;
    QStringList endedOne;
    QStringList endedTwo;
    const auto placeTwo = [&] {
        two.place(
            "quarn-test-cluster", store, jobTwo, "waited.dat",
            [&](const QString& vStatus) {
                saidTwo << vStatus;
                if (vStatus.startsWith("Waiting for the copy"))
                    one.cancel(); // as Stop in the window sending it would
            },
            [&](const QString& vError) { endedTwo << vError; });
    };
    one.place(
        "quarn-test-cluster", store, jobOne, "waited.dat",
        [&](const QString& vStatus) {
            if (vStatus == "Copying waited.dat (537 MB) …")
                placeTwo();
        },
        [&](const QString& vError) { endedOne << vError; });
    QTRY_COMPARE_WITH_TIMEOUT(endedTwo.size(), 1, 120000);
    QCOMPARE(endedTwo.first(), QString());
    QCOMPARE(endedOne, QStringList()); // stopped: it says nothing more
    QCOMPARE(saidTwo.filter("Waiting for the copy of waited.dat").size(), 1);
    QVERIFY2(!saidTwo.filter("Copying waited.dat").isEmpty(), qPrintable(saidTwo.join('|')));
    QCOMPARE(QFileInfo(jobTwo + "/waited.dat").size(), qint64(512) << 20);
    QVERIFY(!QFileInfo::exists(jobOne + "/waited.dat"));
    // The stopped copy's part is gone; the whole one is kept under its checksum.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(store).entryList(QDir::Files | QDir::Hidden).size(), 1, 30000);
    QCOMPARE(QDir(store).entryList(QDir::Files | QDir::Hidden).first().size(), 64);
}

// Three runners following jobs here: every look at the queue is one squeue call for all three,
// counted by a squeue first on PATH.
void TestClusterConnection::oneQueueLookServesEveryRunner()
{
    QVERIFY(QDir().mkpath(dir.filePath("bin")));
    const QString calls = dir.filePath("squeue calls");
    writeFixture(dir, "bin/squeue",
        ("#!/bin/sh\necho x >> '" + calls + "'\nexec /usr/bin/squeue \"$@\"\n").toUtf8());
    QVERIFY(QFile::setPermissions(dir.filePath("bin/squeue"), QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ":" + path);

    std::vector<std::unique_ptr<ClusterRunner>> runners;
    std::vector<std::unique_ptr<RunnerRecord>> records;
    for (int n = 0; n < 3; ++n) {
        runners.push_back(std::make_unique<ClusterRunner>());
        configure(*runners.back(), false,
            {"$COMMANDS", "--quiet", "--out", "begun", "--wait-for", goFile(), "--out", "done"});
        records.push_back(std::make_unique<RunnerRecord>(*runners.back()));
        QVERIFY(runners.back()->run(commandFile(QString("poll%1.imp").arg(n), "poll.dat")));
    }
    for (auto& record : records)
        QTRY_VERIFY_WITH_TIMEOUT(record->out.contains("begun\n"), 60000);
    const int looksBefore = ClusterPoller::instance().looks();
    const int callsBefore = readBytes(calls).count('\n');
    QTRY_VERIFY_WITH_TIMEOUT(ClusterPoller::instance().looks() >= looksBefore + 3, 60000);
    // A look still on its way may not have called squeue yet.
    const int looks = ClusterPoller::instance().looks() - looksBefore;
    const int made = readBytes(calls).count('\n') - callsBefore;
    QVERIFY2(made >= looks - 1 && made <= looks, qPrintable(QString("%1 %2").arg(made).arg(looks)));
    for (auto& record : records)
        QVERIFY(record->statuses.filter("Running on ").size() >= 1);
    go();
    for (auto& record : records) {
        QTRY_COMPARE_WITH_TIMEOUT(record->ended.count(), 1, 60000);
        QCOMPARE(record->out, QString("begun\ndone\n"));
    }
    qputenv("PATH", path);
}

// While a job starts or changes, the queue is looked at every 3 s; while nothing changes the pause
// doubles up to 30 s, and after a change it is 3 s again. Each look is asked for here, not waited
// for.
void TestClusterConnection::pollsBackOffWhileNothingChanges()
{
    ClusterPoller& poller = ClusterPoller::instance();
    poller.setFastest(ClusterPoller::defaultFastestMs);
    const QString ending = goFile() + " end";
    const auto end = qScopeGuard([&ending] { QFile(ending).open(QIODevice::WriteOnly); });
    ClusterRunner runner;
    configure(runner, false,
        {"$COMMANDS", "--quiet", "--wait-for", goFile(), "--out", "more", "--wait-for", ending});
    RunnerRecord record(runner);
    QSignalSpy scheduled(&poller, &ClusterPoller::did_schedule);
    QVERIFY(runner.run(commandFile("backoff.imp", "backoff.dat")));
    QTRY_VERIFY_WITH_TIMEOUT(record.hasStatus("Running on "), 60000);
    QCOMPARE(scheduled.last().at(1).toInt(), 3000); // after the look that saw it start
    const auto nextPause = [&] {
        scheduled.clear();
        poller.lookNow();
        return scheduled.wait(30000) ? scheduled.first().at(1).toInt() : -1;
    };
    QVector<int> pauses;
    for (int n = 0; n < 5; ++n)
        pauses << nextPause();
    QCOMPARE(pauses, (QVector<int> {6000, 12000, 24000, 30000, 30000}));

    go(); // the job writes: a change
    pauses.clear();
    while (!record.out.contains("more") && pauses.size() < 500)
        pauses << nextPause();
    QCOMPARE(record.out, QString("more\n"));
    QCOMPARE(pauses.takeLast(), 3000);
    QCOMPARE(pauses, QVector<int>(pauses.size(), 30000));
    QCOMPARE(nextPause(), 6000);
}

void TestClusterConnection::connectionTest_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("all works") << "quarn-test-cluster"
                               << "~/quarn-check"
                               << QStringList {"✓ ssh login to quarn-test-cluster: works",
                                      "✓ sbatch: found", "✓ squeue: answers",
                                      "✓ Work folder " + remoteHome + "/quarn-check: can be made"};
    QTest::newRow("silent host") << "silent"
                                 << "jobs"
                                 << QStringList {
                                        "✗ ssh login to root@127.0.0.1: does not work: No answer",
                                        "✗ Not tried without a login"};
    QTest::newRow("folder under a file") << "quarn-test-cluster"
                                         << "/etc/hostname/jobs"
                                         << QStringList {"✓ ssh login", "✓ sbatch", "✓ squeue",
                                                "✗ Work folder /etc/hostname/jobs: cannot be made"};
}

void TestClusterConnection::connectionTest()
{
    QFETCH(QString, host);
    QFETCH(QString, folder);
    QFETCH(QStringList, lines);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ClusterCheck check;
    ClusterSettings chosen;
    chosen.workFolder = folder;
    chosen.connectTimeout = 2;
    if (host == "silent") {
        chosen.loginHost = "root@127.0.0.1";
        check.setSshOptions({"-p", QString::number(silent.serverPort())});
    } else {
        chosen.loginHost = host;
        check.setSshOptions({"-F", config});
    }
    QStringList said;
    connect(&check, &ClusterCheck::did_line, &check,
        [&said](bool vWorks, const QString& vText) { said << (vWorks ? "✓ " : "✗ ") + vText; });
    QSignalSpy finished(&check, &ClusterCheck::did_finish);
    check.start(chosen);
    QVERIFY(check.isRunning());
    QVERIFY(finished.wait(60000));
    QCOMPARE(said.size(), lines.size());
    for (int n = 0; n < lines.size(); ++n)
        QVERIFY2(said[n].startsWith(lines[n]), qPrintable(said[n]));
    QCOMPARE(finished.at(0).at(0).toBool(), !said.join('\n').contains("✗"));
    if (host != "silent")
        QDir(remoteHome + "/quarn-check").removeRecursively();
}

QTEST_MAIN(TestClusterConnection)
#include "tst_clusterconnection.moc"
