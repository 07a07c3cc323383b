#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>

#include "clusterjoblist.h"
#include "csettings.h"
#include "dclusterresources.h"
#include "fixtures.h"
#include "jobcanceller.h"
#include "mainwindow.h"
#include "mclusterstore.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "settingsobjects.h"
#include "submissionkeeper.h"
#include "toplevels.h"
#include "workspace.h"

#include <unistd.h>

// A project window running its command file through the single-node Slurm that the cluster_up
// test brought up: the run target, the status label, the panes, closing while a job runs.
class TestClusterWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runTargetIsRememberedPerFile();
    void startRunsAJobAndFollowsIt();
    void jobLeftRunningIsOfferedAgain();
    void closeCanCancelTheJob();
    void resourcesFormChecksAndKeeps();
    void submitAllStartsWhatIsNotRunning();
    void runningFromStart();
    void cancelOfAnUnreachableHostIsKept();
    void closeWhileSbatchWorks_data();
    void closeWhileSbatchWorks();
    void failedSubmissionIsSaidOnce();

private:
    Workspace* open(const QString& vPath);
    static QAction* action(Workspace* vWindow, const char* vName)
    {
        return vWindow->findChild<QAction*>(vName);
    }
    static QString status(Workspace* vWindow)
    {
        return vWindow->findChild<QLabel*>("lblRunStatus")->text();
    }
    static QString pane(Workspace* vWindow, const char* vName)
    {
        return vWindow->findChild<QTextEdit*>(vName)->toPlainText();
    }
    static QString jobState(const QString& vId);
    static ClusterJobRecord recordOf(const QString& vId);
    // A job told to wait for this file goes on once the test has seen what it waited for.
    QString goFile() const { return dir.filePath(QString("go ") + QTest::currentTestFunction()); }
    void go() const;

    // One directory serves the whole class, so job folders left by one test are still there in the
    // next. Tests that count folders therefore compare with a count taken at their start.
    QTemporaryDir dir;
    QString commandFile;
};

// A skip or a failure here keeps all the test functions from running, so none of them checks again
// for root or for the Slurm configuration.
void TestClusterWorkspace::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("The cluster tests need root to run Slurm and an sshd.");
    const QString state = qEnvironmentVariable("QUARN_CLUSTER_STATE");
    QVERIFY2(QFileInfo::exists(state + "/slurm.conf"), "the cluster_up test has not run");
    // Set in this process's environment, so the scontrol and scancel started from here inherit it
    // and talk to the test's Slurm.
    qputenv("SLURM_CONF", QFile::encodeName(state + "/slurm.conf"));
}

// Runs before each test and each data row. The settings are cleared before the new ones are
// written, and do_apply is emitted only after both stores are filled, so whoever listens reads the
// new values.
void TestClusterWorkspace::init()
{
    QSettings().clear();
    MSettings store;
    store.setCommandLineToolName(standInToolPath());
    ClusterSettings cluster;
    // Below the test directory, because several tests list this folder to count or find the job
    // folders.
    cluster.workFolder = dir.filePath("jobs");
    MClusterStore().setCluster(cluster);
    emit cSettings.do_apply();
    writeFixture(dir, "survey.dat", "1 2\n");
    // The base name matters: closeCanCancelTheJob looks for job folders named "model-*", and
    // closeWhileSbatchWorks for a copy called model.imp.
    commandFile = writeFixture(dir, "model.imp", "DATA: survey.dat;\nNIMPS: 5;\n");
}

// Runs after failed tests too, when windows may still be open with a job under way. Closing such a
// window asks a question, so each one gets a watcher with an answer ready before close().
void TestClusterWorkspace::cleanup()
{
    go(); // a job of a failed test must not wait for ever
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* workspace = qobject_cast<Workspace*>(widget)) {
            ModalWatcher watcher;
            watcher.answerMessageBox(QMessageBox::Yes); // cancel a job still running
            workspace->close();
        }
    verifyNoTopLevels();
    QCOMPARE(Workspace::workspaceCount, 0);
}

// The existence of the file is the whole signal; it stays empty. The name comes from the running
// test function, so tests do not release each other's jobs, but the rows of one data-driven test
// share a file.
void TestClusterWorkspace::go() const
{
    QFile file(goFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Gives a window with the file loaded, or null when on_open() refuses it. Opening can itself ask
// about a job left running, so a test that has such a job sets up its ModalWatcher first. Callers
// keep the result in a QPointer because a closed window is deleted later.
Workspace* TestClusterWorkspace::open(const QString& vPath)
{
    auto* window = new Workspace;
    if (!window->on_open(vPath)) {
        delete window;
        return nullptr;
    }
    return window;
}

// Asks the scheduler itself, as a check independent of the program's job list. The one-line output
// is cut after "JobState=" and then at the next space: "JobId=7 JobState=RUNNING Reason=None"
// gives "RUNNING". Output without that field gives an empty string, which matches none of the
// expected states.
QString TestClusterWorkspace::jobState(const QString& vId)
{
    QProcess control;
    control.start("scontrol", {"show", "job", "-o", vId});
    control.waitForFinished(30000);
    return QString::fromUtf8(control.readAllStandardOutput())
        .section("JobState=", 1)
        .section(' ', 0, 0);
}

// Returns a copy, so a test waiting for a change must call it again on each try, as the QTRY
// macros do. An id not in the list gives a default record, so the comparison that follows fails
// instead of crashing.
ClusterJobRecord TestClusterWorkspace::recordOf(const QString& vId)
{
    for (const ClusterJobRecord& job : ClusterJobList::instance().jobs())
        if (job.id == vId)
            return job;
    return ClusterJobRecord();
}

void TestClusterWorkspace::runTargetIsRememberedPerFile()
{
    const QString other = writeFixture(dir, "other.imp", "NIMPS: 5;\n");
    QPointer<Workspace> window = open(commandFile);
    QVERIFY(window);
    auto* box = window->findChild<QComboBox*>("cmbRunTarget");
    QVERIFY(box);
    QCOMPARE(box->currentText(), QString("This computer"));
    QVERIFY(action(window, "actionTargetLocal")->isChecked());
    // The menu actions and the tool bar box show the same choice, so changing one has to move the
    // other.
    action(window, "actionTargetCluster")->trigger();
    QCOMPARE(box->currentText(), QString("Slurm cluster"));
    window->close();

    QPointer<Workspace> again = open(commandFile);
    QVERIFY(action(again, "actionTargetCluster")->isChecked());
    QCOMPARE(again->findChild<QComboBox*>("cmbRunTarget")->currentIndex(), 1);
    // A file that was never switched still starts on this computer, which shows that the choice
    // belongs to the file and is not one setting for all windows.
    QPointer<Workspace> unrelated = open(other);
    QVERIFY(action(unrelated, "actionTargetLocal")->isChecked());

    // Back to this computer through the tool bar; remembered too.
    auto* againBox = again->findChild<QComboBox*>("cmbRunTarget");
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand to act as a click would.
    againBox->setCurrentIndex(0);
    emit againBox->activated(0);
    QVERIFY(action(again, "actionTargetLocal")->isChecked());
    again->close();
    QPointer<Workspace> third = open(commandFile);
    QVERIFY(action(third, "actionTargetLocal")->isChecked());
}

void TestClusterWorkspace::startRunsAJobAndFollowsIt()
{
    // The wait sits between the two outputs, so the job cannot end before "Running on" has been
    // seen. "one" goes to standard output and "two" to standard error, to show that each reaches
    // its own pane.
    MSettings().setCommandLineToolParams({"--quiet", "--out", "one", "--wait-for", goFile(),
        "--err", "two", "$COMMANDS", "--exit", "3"});
    QPointer<Workspace> window = open(commandFile);
    action(window, "actionTargetCluster")->trigger();
    action(window, "actionRun")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Queued as job "), 60000);
    QVERIFY(!action(window, "actionRun")->isEnabled());
    QVERIFY(action(window, "actionStop")->isEnabled());
    QVERIFY(!window->findChild<QComboBox*>("cmbRunTarget")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Running on "), 60000);
    go();
    // A tool that exits with 3 still counts as finished, not as a failed start, so its results can
    // be fetched.
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Finished with exit code 3 after "), 60000);
    QCOMPARE(pane(window, "te_Out"), QString("one\n"));
    QCOMPARE(pane(window, "te_Log"), QString("two\n"));
    QVERIFY(action(window, "actionRun")->isEnabled());
    QVERIFY(action(window, "actionFetchResults")->isEnabled());
}

void TestClusterWorkspace::jobLeftRunningIsOfferedAgain()
{
    MSettings().setCommandLineToolParams(
        {"--quiet", "--out", "before", "--wait-for", goFile(), "--out", "after", "$COMMANDS"});
    QPointer<Workspace> window = open(commandFile);
    action(window, "actionTargetCluster")->trigger();
    action(window, "actionRun")->trigger();
    // Output in the pane proves that the job has started and is being followed, so the close below
    // meets a running job and not a queued one.
    QTRY_VERIFY_WITH_TIMEOUT(pane(window, "te_Out").contains("before"), 60000);
    {
        ModalWatcher watcher;
        watcher.answerMessageBox(QMessageBox::No); // leave it running
        QVERIFY(window->close());
        QCOMPARE(watcher.seen().size(), 1);
        QVERIFY(watcher.seen().first().text.contains("still running on the cluster"));
    }
    // The closed window is deleted by a posted event; asking for that event type by name carries
    // the deletion out now, so the QPointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    const QList<ClusterJobRecord> kept = ClusterJobList::instance().jobs();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().commandFile, commandFile);
    QVERIFY(!kept.first().hasEnded());
    {
        // Not now: the record stays, and the next open asks again.
        ModalWatcher watcher;
        watcher.answerMessageBox(QMessageBox::No);
        QPointer<Workspace> notNow = open(commandFile);
        QCOMPARE(watcher.seen().size(), 1);
        // Declining leaves the window free: it can start a run, and it has no results to fetch
        // because it is not following the old job.
        QVERIFY(action(notNow, "actionRun")->isEnabled());
        QVERIFY(!action(notNow, "actionFetchResults")->isEnabled());
        QCOMPARE(ClusterJobList::instance().jobs().size(), 1);
        notNow->close();
    }
    go();

    // This watcher serves the rest of the test, so its count adds up: 1 after this open, 2 after
    // the question about replacing a file, and still 2 after the third open.
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Yes); // follow it again
    QPointer<Workspace> again = open(commandFile);
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY(watcher.seen().first().text.contains("left running"));
    QTRY_VERIFY_WITH_TIMEOUT(status(again).startsWith("Finished with exit code 0 after "), 60000);
    // "before" was written while the first window was open and "after" once it had gone. Both
    // appear, once each, so a window that takes up a job shows its output from the beginning.
    QCOMPARE(pane(again, "te_Out"), QString("before\nafter\n"));

    // Fetch copies what the job wrote beside the command file, and asks before replacing.
    const QStringList written = QDir(dir.path()).entryList({"quarn-*.out"});
    QCOMPARE(written, QStringList());
    action(again, "actionFetchResults")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(QDir(dir.path()).entryList({"quarn-*.out"}).size(), 1, 30000);
    const QString fetched = dir.filePath(QDir(dir.path()).entryList({"quarn-*.out"}).first());
    QCOMPARE(readBytes(fetched), QByteArray("before\nafter\n"));
    QFile::remove(fetched);
    // chopped(4) takes off ".out", so quarn-7.out leads to quarn-7.err. With that file gone, only
    // the .out file can raise a question in the next fetch.
    QVERIFY(QFile::remove(fetched.chopped(4) + ".err")); // fetched too; asked about only once
    writeFixture(dir, QFileInfo(fetched).fileName(), "mine");
    watcher.answerMessageBox(QMessageBox::No);
    // The action is disabled while a fetch is under way, and triggering it then would do nothing,
    // so the test waits for it to come back.
    QTRY_VERIFY(action(again, "actionFetchResults")->isEnabled());
    action(again, "actionFetchResults")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 2, 30000);
    QVERIFY(watcher.seen().last().text.contains(fetched));
    QTRY_VERIFY_WITH_TIMEOUT(action(again, "actionFetchResults")->isEnabled(), 30000);
    QCOMPARE(readBytes(fetched), QByteArray("mine"));

    // Set by the first fetch, and not taken back by the second one, which was declined.
    QVERIFY(recordOf(kept.first().id).fetched);

    // Ended, it is not offered again, and its results can still be fetched after a reopen.
    again->close();
    QPointer<Workspace> third = open(commandFile);
    QCOMPARE(watcher.seen().size(), 2);
    QVERIFY(action(third, "actionFetchResults")->isEnabled());
    // With the test's own file out of the way, the third window can fetch without asking, and the
    // file's return proves that the copy was made.
    QVERIFY(QFile::remove(fetched));
    action(third, "actionFetchResults")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fetched), 30000);
}

void TestClusterWorkspace::closeCanCancelTheJob()
{
    MSettings().setCommandLineToolParams({"$COMMANDS", "--sleep", "120000"});
    QPointer<Workspace> window = open(commandFile);
    action(window, "actionTargetCluster")->trigger();
    action(window, "actionRun")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Running on "), 60000);
    // Folders of earlier tests match as well. entryList() sorts by name, and last() below takes
    // the final one, so this relies on a newer job's folder sorting after the older ones.
    const QStringList jobs = QDir(dir.filePath("jobs")).entryList({"model-*"}, QDir::Dirs);
    QVERIFY(!jobs.isEmpty());
    // The job number is in the output file names.
    QString id;
    // The assignment inside the condition is repeated on each try. While there is no output file,
    // value(0) is empty and so is the id; then "quarn-12.out" becomes "12.out" after the dash and
    // "12" before the dot.
    QTRY_VERIFY_WITH_TIMEOUT(!(id = QDir(dir.filePath("jobs/" + jobs.last()))
                                        .entryList({"quarn-*.out"})
                                        .value(0)
                                        .section('-', 1)
                                        .section('.', 0, 0))
                                  .isEmpty(),
        30000);
    {
        ModalWatcher watcher;
        watcher.answerMessageBox(QMessageBox::Cancel); // keeps the window
        QVERIFY(!window->close());
        watcher.answerMessageBox(QMessageBox::Yes); // cancel the job
        QVERIFY(window->close());
    }
    // As when the program ends right after: the cancel on its way is waited for, not cut off.
    JobCanceller::instance().waitForPending(30000);
    // Compared without a retry: when waitForPending() returns, the outcome must already be in the
    // job list, because a program about to end has no later chance to write it.
    QCOMPARE(recordOf(id).state, QString("CANCELLED"));
    QTRY_VERIFY_WITH_TIMEOUT(jobState(id) == "CANCELLED", 30000);
    QTRY_COMPARE_WITH_TIMEOUT(recordOf(id).state, QString("CANCELLED"), 30000);
    QVERIFY(recordOf(id).hasEnded());
}

// Submission takes several logins: from Start on, the run is under way and only Stop is offered.
void TestClusterWorkspace::runningFromStart()
{
    MSettings().setCommandLineToolParams({"$COMMANDS", "--sleep", "120000"});
    QPointer<Workspace> window = open(commandFile);
    const QDir jobs(dir.filePath("jobs"));
    const int before = jobs.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    action(window, "actionTargetCluster")->trigger();
    action(window, "actionRun")->trigger();
    // Checked straight after the trigger, with no waiting, so the actions must change within the
    // Start call and not when the scheduler answers.
    QVERIFY(!action(window, "actionRun")->isEnabled());
    QVERIFY(action(window, "actionStop")->isEnabled());
    QVERIFY(!action(window, "actionTargetLocal")->isEnabled());
    QVERIFY(!window->findChild<QComboBox*>("cmbRunTarget")->isEnabled());
    // Even when asked by other ways than the disabled ones, neither happens.
    action(window, "actionTargetLocal")->trigger();
    QVERIFY(action(window, "actionTargetCluster")->isChecked());
    // Calls the slot by name, past the disabled action, so the slot itself has to refuse a second
    // start. A run that got through would show below as a second job folder or a second record.
    QMetaObject::invokeMethod(window.data(), "on_actionRun_triggered");
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Running on "), 60000);
    QCOMPARE(jobs.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), before + 1);
    QCOMPARE(ClusterJobList::instance().jobs().size(), 1);
    const QString id = ClusterJobList::instance().jobs().first().id;
    QCOMPARE(recordOf(id).state, QString("RUNNING"));
    QVERIFY(!pane(window, "te_Log").contains("Empty"));

    action(window, "actionStop")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Stopped after "), 60000);
    // The scheduler says CANCELLED whether the job was stopped in its window or cancelled on
    // closing. The job list tells them apart: STOPPED here, CANCELLED in closeCanCancelTheJob.
    QCOMPARE(jobState(id), QString("CANCELLED"));
    QCOMPARE(recordOf(id).state, QString("STOPPED"));
    QVERIFY(action(window, "actionRun")->isEnabled());
    QVERIFY(action(window, "actionTargetLocal")->isEnabled());

    // Stop straight after Start: no job is left running.
    action(window, "actionRun")->trigger();
    QVERIFY(!action(window, "actionRun")->isEnabled());
    action(window, "actionStop")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(action(window, "actionRun")->isEnabled(), 60000);
    QVERIFY(status(window).startsWith("Stopped after "));
    // The second run may or may not have got as far as a job before Stop. The loop covers both
    // cases: whatever is in the list, the first job included, has to end as cancelled.
    for (const ClusterJobRecord& job : ClusterJobList::instance().jobs())
        QTRY_VERIFY_WITH_TIMEOUT(jobState(job.id) == "CANCELLED", 30000);
}

// The window closes at once; the cancel goes on without it and, unanswered, is kept as such.
void TestClusterWorkspace::cancelOfAnUnreachableHostIsKept()
{
    // Listening is enough for the connection to succeed, so ssh is not refused but waits for a
    // greeting that does not come. The attempt can then end only by the time limit.
    QTcpServer silent; // takes the connection, never says a word
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // No such job exists; the record is made by hand and put in the list so that opening the
    // command file offers it as one left running.
    ClusterJobRecord job;
    job.commandFile = commandFile;
    job.id = "77";
    job.folder = dir.filePath("jobs/far");
    job.loginHost = QString("ssh://127.0.0.1:%1").arg(silent.serverPort());
    job.submitted = QDateTime::currentDateTime();
    job.state = ClusterJobRecord::Running;
    ClusterJobList::instance().put(job);
    // Kept well below the 30 seconds allowed further down, so the canceller gives up before the
    // test does.
    JobCanceller::instance().setTimeout(3000);
    QSignalSpy cancelled(&JobCanceller::instance(), &JobCanceller::did_cancel);

    QPointer<Workspace> window;
    {
        ModalWatcher watcher;
        watcher.answerMessageBox(QMessageBox::Yes); // follow it
        window = open(commandFile);
        QVERIFY(action(window, "actionStop")->isEnabled());
        watcher.answerMessageBox(QMessageBox::Yes); // cancel the job
        QVERIFY(window->close());
        QCOMPARE(watcher.seen().size(), 2);
    }
    // Closed before any answer could have come.
    QVERIFY(recordOf("77").state != "CANCEL_UNCONFIRMED");
    QTRY_COMPARE_WITH_TIMEOUT(recordOf("77").state, QString("CANCEL_UNCONFIRMED"), 30000);
    // An unconfirmed cancel must not count as an end, since the job may still be running on the
    // cluster.
    QVERIFY(!recordOf("77").hasEnded());
    // The signal carries the record and a text; the text must say why the cancel was not
    // confirmed.
    const QList<QVariant> said = cancelled.takeLast();
    QCOMPARE(said.at(0).value<ClusterJobRecord>().id, QString("77"));
    QVERIFY(!said.at(1).toString().isEmpty());
}

// Each row pairs the answer given on closing with the state the scheduler must report afterwards.
void TestClusterWorkspace::closeWhileSbatchWorks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("state"); // the job's, in the end
    QTest::newRow("leave it running") << int(QMessageBox::No) << "RUNNING";
    QTest::newRow("cancel the job") << int(QMessageBox::Yes) << "CANCELLED";
}

// The window closes while sbatch is at work: the job it submits is in the job list all the same,
// and cancelled when that was the answer.
void TestClusterWorkspace::closeWhileSbatchWorks()
{
    QFETCH(int, answer);
    QFETCH(QString, state);
    // Both rows use the same go file, and cleanup() creates it as well. Left in place, it would
    // let the second row's sbatch through without holding it.
    QFile::remove(goFile());
    // An sbatch first on PATH that holds the real submission (not the trial) until the test goes.
    const QString started = dir.filePath("sbatch started");
    QFile::remove(started);
    QVERIFY(QDir().mkpath(dir.filePath("bin")));
    // A call with --test-only goes straight to the real sbatch; the spaces around $* let the
    // pattern match it as a whole word in any position. Other calls create the "started" file,
    // then poll for the go file. The full path in exec keeps the script from finding itself on
    // PATH, and the quotes are needed because both file names contain a space.
    const QString sbatch = writeFixture(dir, "bin/sbatch",
        ("#!/bin/sh\ncase \" $* \" in *' --test-only '*) exec /usr/bin/sbatch \"$@\";; esac\n"
         ": > '"
            + started + "'\nwhile [ ! -e '" + goFile()
            + "' ]; do sleep 0.1; done\nexec /usr/bin/sbatch \"$@\"\n")
            .toUtf8());
    QVERIFY(QFile::setPermissions(sbatch, QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ":" + path);
    MSettings().setCommandLineToolParams({"$COMMANDS", "--sleep", "120000"});
    QPointer<Workspace> window = open(commandFile);
    action(window, "actionTargetCluster")->trigger();
    action(window, "actionRun")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 60000);
    // The waiting script has its own copy of the environment, so PATH can be restored while it is
    // still held.
    qputenv("PATH", path);
    // Created before the window closes and before go(), so the signal cannot come unnoticed.
    QSignalSpy settled(&SubmissionKeeper::instance(), &SubmissionKeeper::did_settle);
    {
        ModalWatcher watcher;
        watcher.answerMessageBox(QMessageBox::StandardButton(answer));
        QVERIFY(window->close());
        QCOMPARE(watcher.seen().size(), 1);
        QVERIFY(
            watcher.seen().first().text.startsWith("This command file is still being submitted"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    // Without an answer from sbatch there is no job number and so no record yet; the keeper alone
    // knows of the submission now that the window is gone.
    QVERIFY(ClusterJobList::instance().jobs().isEmpty());
    QCOMPARE(SubmissionKeeper::instance().pending(), 1);

    go();
    QVERIFY(settled.wait(60000));
    const ClusterJobRecord job = settled.first().first().value<ClusterJobRecord>();
    // An empty id means that the submission failed; the second argument then gives the reason for
    // the test's message.
    QVERIFY2(!job.id.isEmpty(), qPrintable(settled.first().at(1).toString()));
    QCOMPARE(SubmissionKeeper::instance().pending(), 0);
    QCOMPARE(recordOf(job.id).commandFile, commandFile);
    QVERIFY(QFileInfo::exists(recordOf(job.id).folder + "/model.imp"));
    QTRY_COMPARE_WITH_TIMEOUT(jobState(job.id), state, 60000);
    if (state == "CANCELLED") {
        QTRY_COMPARE_WITH_TIMEOUT(recordOf(job.id).state, state, 30000);
        return;
    }
    QVERIFY(!recordOf(job.id).hasEnded());
    // No window follows this job any more, so cleanup() would not cancel it, and its long sleep
    // would hold resources on the only node.
    QProcess::execute("scancel", {job.id});
}

// sbatch refuses the job: its reason once in the Log, the status in the status bar, no folder.
void TestClusterWorkspace::failedSubmissionIsSaidOnce()
{
    // Reads the stored settings and changes one field, so the work folder set by init() is kept.
    ClusterSettings cluster = MClusterStore().cluster();
    cluster.partition = "nosuch";
    MClusterStore().setCluster(cluster);
    MSettings().setCommandLineToolParams({"$COMMANDS"});
    const int before
        = QDir(dir.filePath("jobs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    QPointer<Workspace> window = open(commandFile);
    action(window, "actionTargetCluster")->trigger();
    action(window, "actionRun")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Could not start"), 60000);
    // Awaited separately from the status, as the text may reach the pane a little later. The
    // counts are taken from one copy of the log, so they describe the same moment.
    QTRY_VERIFY(pane(window, "te_Log").contains("Could not start"));
    const QString log = pane(window, "te_Log");
    QCOMPARE(log.count("Could not start"), 1);
    QCOMPARE(log.count("sbatch failed with exit code 1"), 1);
    QVERIFY(action(window, "actionRun")->isEnabled());
    QVERIFY(ClusterJobList::instance().jobs().isEmpty());
    // The folder made for the refused job may be removed after the status has changed, hence the
    // retry.
    QTRY_COMPARE(
        QDir(dir.filePath("jobs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), before);

    // Shown with the Log pane alone.
    auto* label = window->findChild<QLabel*>("lblRunStatus");
    QVERIFY(window->findChild<QDockWidget*>("dockLog")->isVisible());
    QVERIFY(!window->findChild<QDockWidget*>("dockOut")->isVisible());
    QVERIFY(label->isVisible());
    // findChild() would find the label anywhere in the window; its parent shows that it sits in
    // the status bar, where it can be seen although the Out pane is hidden.
    QCOMPARE(label->parentWidget(), window->findChild<QStatusBar*>("statusbar"));
}

void TestClusterWorkspace::resourcesFormChecksAndKeeps()
{
    // Resources are stored under the path of the command file, as the end of this test shows, and
    // a new window has no path yet.
    auto* untitled = new Workspace;
    untitled->on_new();
    QVERIFY(!action(untitled, "actionClusterResources")->isEnabled());
    untitled->close();

    QPointer<Workspace> window = open(commandFile);
    QVERIFY(action(window, "actionClusterResources")->isEnabled());
    action(window, "actionClusterResources")->trigger();
    auto* form = window->findChild<DClusterResources*>();
    QVERIFY(form && form->isVisible());
    // The form has already asked for the partitions, but the answer comes through the event loop,
    // which does not run until wait(), so the spy is in time.
    QSignalSpy listed(form, &DClusterResources::did_listPartitions);
    QVERIFY(listed.wait(30000));
    auto* partition = form->findChild<QComboBox*>("cmbClusterPartition");
    QCOMPARE(partition->count(), 1);
    QCOMPARE(partition->itemText(0), QString("debug"));
    QCOMPARE(partition->currentText(), QString()); // the default until chosen

    // More CPUs than the node has: the scheduler says no, and nothing is queued.
    auto* cpus = form->findChild<QSpinBox*>("spbClusterCpus");
    auto* check = form->findChild<QPushButton*>("btnClusterCheckResources");
    QSignalSpy checked(form, &DClusterResources::did_check);
    cpus->setValue(64);
    check->click();
    // Disabled until the answer is in, so two checks cannot overlap and each did_check belongs to
    // the latest click.
    QVERIFY(!check->isEnabled());
    QVERIFY(checked.wait(30000));
    QString answer = checked.last().at(0).toString();
    QVERIFY2(answer.contains("Requested node configuration is not available"), qPrintable(answer));
    QCOMPARE(form->findChild<QLabel*>("lblClusterCheckResult")->text(), answer);

    cpus->setValue(2);
    partition->setEditText("debug");
    form->findChild<QLineEdit*>("edtClusterTime")->setText("0:05:00");
    form->findChild<QSpinBox*>("spbClusterRuns")->setValue(4);
    check->click();
    QVERIFY(checked.wait(30000));
    answer = checked.last().at(0).toString();
    QVERIFY2(answer.contains(" to start at ") && answer.contains("in partition debug"),
        qPrintable(answer));
    QVERIFY(check->isEnabled());

    form->findChild<QDialogButtonBox*>("bbClusterResources")->button(QDialogButtonBox::Ok)->click();
    // Read back through a new store object, so the values come from what was saved and not from
    // the form. Account and memory were left alone and must stay empty.
    const ClusterResources kept = MClusterStore().resources(commandFile);
    QCOMPARE(kept.partition, QString("debug"));
    QCOMPARE(kept.cpusPerTask, 2);
    QCOMPARE(kept.timeLimit, QString("0:05:00"));
    QCOMPARE(kept.runs, 4);
    QVERIFY(kept.account.isEmpty() && kept.memory.isEmpty());
    // The form is deleted some time after OK closes it, so its absence is awaited.
    QTRY_VERIFY(!window->findChild<DClusterResources*>());
}

// A window already running and one never saved are left alone; the others start on the cluster.
void TestClusterWorkspace::submitAllStartsWhatIsNotRunning()
{
    // Both jobs wait for the same go file. The first is thus sure to be still running when the
    // others are submitted, and one go() releases both.
    MSettings().setCommandLineToolParams({"--quiet", "--wait-for", goFile(), "$COMMANDS"});
    const QString second = writeFixture(dir, "second.imp", "DATA: survey.dat;\nNIMPS: 5;\n");
    MainWindow main;
    main.on_handOff(commandFile);
    main.on_handOff(second);
    auto* area = main.findChild<QMdiArea*>();
    QCOMPARE(area->subWindowList().size(), 2);
    // Creation order is the order of the hand-offs above, which tells the two windows apart; the
    // file names are checked afterwards.
    auto* busy
        = qobject_cast<Workspace*>(area->subWindowList(QMdiArea::CreationOrder)[0]->widget());
    auto* idle
        = qobject_cast<Workspace*>(area->subWindowList(QMdiArea::CreationOrder)[1]->widget());
    QVERIFY(busy->fileName() == commandFile && idle->fileName() == second);
    action(busy, "actionTargetCluster")->trigger();
    action(busy, "actionRun")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(status(busy).startsWith("Queued as job "), 60000);
    emit main.do_new();
    QTRY_COMPARE(area->subWindowList().size(), 3);
    QVERIFY(action(idle, "actionTargetLocal")->isChecked());

    main.findChild<QAction*>("actionSubmitAll")->trigger();
    // Of three windows, only the idle one can start, which gives 1. The busy one and the new one
    // without a file make up the 2.
    QCOMPARE(main.statusBar()->currentMessage(),
        QString("Started 1 project on the cluster; 2 not started (running, unsaved or refused)"));
    // Submitting switches the window's own target from this computer to the cluster, and the
    // choice is remembered for the file as if made by hand.
    QVERIFY(action(idle, "actionTargetCluster")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(status(idle).startsWith("Queued as job "), 60000);
    QCOMPARE(MClusterStore().runTarget(second), QString("cluster"));
    go();
    QTRY_VERIFY_WITH_TIMEOUT(status(idle).startsWith("Finished with exit code 0"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(status(busy).startsWith("Finished with exit code 0"), 60000);
    // Both jobs' results are still on the cluster: quitting reminds of them.
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Yes);
    QVERIFY(main.close());
    // One box names the jobs together, and the windows, whose jobs have ended, add no question of
    // their own.
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY(watcher.seen().at(0).text.startsWith("The results of these jobs were never fetched:"));
}

QTEST_MAIN(TestClusterWorkspace)
#include "tst_clusterworkspace.moc"
