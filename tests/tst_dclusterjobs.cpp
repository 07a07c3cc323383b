/*
 * Opens the cluster job dialog over records put into the shared ClusterJobList and checks the
 * table's texts, the enabled buttons and the effect of a press. Records come from job(), go into
 * the list before the dialog is built, and are read back through row() as the user would see them.
 * Later changes to the list must reach the open dialog without reopening it. Cancel and fetch
 * finish after the click has returned, so those tests wait on the State column.
 */
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "clusterjoblist.h"
#include "dclusterjobs.h"
#include "fixtures.h"
#include "jobcanceller.h"
#include "modalwatcher.h"
#include "toplevels.h"

// Tools › Cluster Jobs over the kept job records: what it shows, what each button does.
class TestDClusterJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsEveryKeptJob();
    void pruneDropsOldJobsWithNothingToFetch_data();
    void pruneDropsOldJobsWithNothingToFetch();
    void buttonsFollowTheSelection_data();
    void buttonsFollowTheSelection();
    void cancelOfAnUnreachableHostIsNotConfirmed();
    void fetchCopiesResultsBesideTheCommandFile();

private:
    // Looks the table up by its object name. Renaming the widget in the dialog still compiles but
    // gives null here, and the tests then crash instead of failing.
    static QTableWidget* table(DClusterJobs& vList)
    {
        return vList.findChild<QTableWidget*>("tblClusterJobs");
    }
    static QPushButton* button(DClusterJobs& vList, const char* vName)
    {
        return vList.findChild<QPushButton*>(vName);
    }
    static QStringList row(DClusterJobs& vList, int vRow);
    ClusterJobRecord job(const QString& vId, const QString& vState, bool vEnded) const;

    // One folder serves the whole class, so files written by one test are still there in the next;
    // different job ids keep them apart.
    QTemporaryDir dir;
    QDateTime start;
};

void TestDClusterJobs::initTestCase()
{
    // Lets a signal spy keep the record that do_follow carries as a QVariant, from which value()
    // takes it back.
    qRegisterMetaType<ClusterJobRecord>();
}

void TestDClusterJobs::init()
{
    // The tests count rows and ids from nothing, so clearing the settings has to leave the shared
    // job list empty too.
    QSettings().clear();
    // An hour back, so a job still running shows an elapsed time just over 1:00:00.
    start = QDateTime::currentDateTime().addSecs(-3600);
}

void TestDClusterJobs::cleanup()
{
    verifyNoTopLevels();
}

// Texts in column order, which the tests index by number: 2 is State, 4 is Elapsed and 5 is Where.
// Every cell must have an item, as a missing one is null.
QStringList TestDClusterJobs::row(DClusterJobs& vList, int vRow)
{
    QStringList texts;
    for (int column = 0; column < table(vList)->columnCount(); ++column)
        texts << table(vList)->item(vRow, column)->text();
    return texts;
}

// Only names the paths; a test that needs the files or the job folder must create them. An ended
// job runs for 90 seconds from start, shown as 0:01:30, and otherwise the end time stays unset.
ClusterJobRecord TestDClusterJobs::job(const QString& vId, const QString& vState, bool vEnded) const
{
    ClusterJobRecord job;
    job.commandFile = dir.filePath("model " + vId + ".imp");
    job.id = vId;
    job.folder = dir.filePath("jobs/" + vId);
    job.loginHost = "me@login";
    job.submitted = start;
    job.state = vState;
    if (vEnded)
        job.ended = start.addSecs(90);
    return job;
}

void TestDClusterJobs::pruneDropsOldJobsWithNothingToFetch_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("endedDaysAgo"); // negative: not ended
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<bool>("kept");
    // The rows at 31 and 29 days lie on either side of the limit. Past it, a finished job goes
    // only once it was fetched, while failed and cancelled ones go without.
    QTest::newRow("fetched a month ago") << ClusterJobRecord::Finished << 31 << true << false;
    QTest::newRow("never fetched") << ClusterJobRecord::Finished << 31 << false << true;
    QTest::newRow("failed: nothing to fetch") << ClusterJobRecord::Failed << 31 << false << false;
    QTest::newRow("cancelled") << ClusterJobRecord::Cancelled << 31 << false << false;
    QTest::newRow("fetched within the month") << ClusterJobRecord::Finished << 29 << true << true;
    QTest::newRow("still running") << ClusterJobRecord::Running << -1 << false << true;
    QTest::newRow("cancel not confirmed")
        << ClusterJobRecord::CancelUnconfirmed << -1 << false << true;
}

// Records pile up over the years; those of jobs long over with nothing left to fetch go.
void TestDClusterJobs::pruneDropsOldJobsWithNothingToFetch()
{
    QFETCH(QString, state);
    QFETCH(int, endedDaysAgo);
    QFETCH(bool, fetched);
    QFETCH(bool, kept);
    const QDateTime now = QDateTime::currentDateTime();
    ClusterJobRecord old = job("21", state, false);
    // Submitted well before the limit in every row, so the rows still running or not confirmed as
    // cancelled show that age counts from the end, not from the submission.
    old.submitted = now.addDays(-60);
    if (endedDaysAgo >= 0)
        old.ended = now.addDays(-endedDaysAgo);
    old.fetched = fetched;
    // Fetched but ended within the last hour, so it must outlive the prune in every row.
    ClusterJobRecord recent = job("22", ClusterJobRecord::Finished, true);
    recent.fetched = true;
    ClusterJobList::instance().put(old);
    ClusterJobList::instance().put(recent);
    // Made after the puts, so only a change announced by the prune is counted.
    QSignalSpy changed(&ClusterJobList::instance(), &ClusterJobList::did_change);

    ClusterJobList::instance().prune(now);
    QStringList ids;
    for (const ClusterJobRecord& left : ClusterJobList::instance().jobs())
        ids << left.id;
    QCOMPARE(ids, kept ? QStringList({"21", "22"}) : QStringList({"22"}));
    // A prune that drops nothing must stay silent.
    QCOMPARE(changed.count(), kept ? 0 : 1);
}

void TestDClusterJobs::showsEveryKeptJob()
{
    ClusterJobRecord finished = job("11", ClusterJobRecord::Finished, true);
    finished.exitCode = 3;
    // A record without a login host is shown as run on "This computer".
    finished.loginHost.clear();
    ClusterJobRecord fetched = job("12", ClusterJobRecord::Finished, true);
    fetched.fetched = true;
    ClusterJobList::instance().put(finished);
    ClusterJobList::instance().put(fetched);
    ClusterJobList::instance().put(job("13", ClusterJobRecord::CancelUnconfirmed, false));

    // As a later session finds them: newest first.
    DClusterJobs list;
    QStringList headers;
    for (int column = 0; column < table(list)->columnCount(); ++column)
        headers << table(list)->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList {"File", "Job", "State", "Start", "Elapsed", "Where"}));
    QCOMPARE(table(list)->rowCount(), 3);
    const QString started = start.toString("yyyy-MM-dd hh:mm");
    // Job 11 was put first and so stands in the last of the three rows.
    QCOMPARE(row(list, 2),
        (QStringList {"model 11.imp", "11", "Finished with exit code 3", started, "0:01:30",
            "This computer"}));
    QCOMPARE(row(list, 1).at(2), QString("Finished with exit code 0, fetched"));
    QCOMPARE(row(list, 0).at(2), QString("Cancel not confirmed"));
    QCOMPARE(row(list, 0).at(5), QString("me@login"));
    // A job that may still run counts from its start up to now.
    QVERIFY2(row(list, 0).at(4).startsWith("1:00:") || row(list, 0).at(4).startsWith("1:01:"),
        qPrintable(row(list, 0).at(4)));

    // What a window reports shows at once.
    ClusterJobList::instance().update(job("13", "", false),
        [](ClusterJobRecord& vJob) { vJob.state = ClusterJobRecord::Running; });
    // The record handed to update had an empty state, so this text can only come from what the
    // lambda set.
    QCOMPARE(row(list, 0).at(2), QString("Running"));
    ClusterJobList::instance().put(job("14", ClusterJobRecord::Queued, false));
    QCOMPARE(table(list)->rowCount(), 4);
    QCOMPARE(row(list, 0).at(2), QString("Queued"));
}

void TestDClusterJobs::buttonsFollowTheSelection_data()
{
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("press");
    QTest::newRow("running, follow") << false << "btnClusterJobFollow";
    QTest::newRow("ended, open") << true << "btnClusterJobOpen";
    QTest::newRow("ended, resubmit") << true << "btnClusterJobResubmit";
    QTest::newRow("running, remove") << false << "btnClusterJobRemove";
}

void TestDClusterJobs::buttonsFollowTheSelection()
{
    QFETCH(bool, ended);
    QFETCH(QString, press);
    // Put before the chosen job, so that 21 is the newer one and selectRow(0) picks it.
    ClusterJobList::instance().put(job("20", ClusterJobRecord::Running, false));
    const ClusterJobRecord chosen
        = job("21", ended ? ClusterJobRecord::Finished : ClusterJobRecord::Running, ended);
    ClusterJobList::instance().put(chosen);
    DClusterJobs list;
    const QStringList names {"btnClusterJobFollow", "btnClusterJobCancel", "btnClusterJobFetch",
        "btnClusterJobOpen", "btnClusterJobResubmit", "btnClusterJobRemove"};
    // With no row selected there is no job to act on, so all six buttons are off.
    for (const QString& name : names)
        QVERIFY2(!button(list, qPrintable(name))->isEnabled(), qPrintable(name));

    table(list)->selectRow(0);
    QCOMPARE(button(list, "btnClusterJobFollow")->isEnabled(), !ended);
    QCOMPARE(button(list, "btnClusterJobCancel")->isEnabled(), !ended);
    QCOMPARE(button(list, "btnClusterJobFetch")->isEnabled(), ended);
    QVERIFY(button(list, "btnClusterJobOpen")->isEnabled());

    QSignalSpy follow(&list, &DClusterJobs::do_follow);
    QSignalSpy open(&list, &DClusterJobs::do_open);
    QSignalSpy resubmit(&list, &DClusterJobs::do_resubmit);
    QTest::mouseClick(button(list, qPrintable(press)), Qt::LeftButton);
    // Follow, open and resubmit only emit a signal and leave the work to the receiver. Remove
    // emits none of them and changes the list itself.
    QCOMPARE(
        follow.count() + open.count() + resubmit.count(), press == "btnClusterJobRemove" ? 0 : 1);
    if (press == "btnClusterJobFollow") {
        // Follow hands over the whole record, with the folder and host where the job runs; open
        // and resubmit pass just the path of the command file.
        const auto followed = follow.at(0).at(0).value<ClusterJobRecord>();
        QCOMPARE(followed.id, QString("21"));
        QCOMPARE(followed.folder, chosen.folder);
        QCOMPARE(followed.loginHost, chosen.loginHost);
    } else if (press == "btnClusterJobRemove") {
        // Forgotten here only; the other job stays.
        QCOMPARE(ClusterJobList::instance().jobs().size(), 1);
        QCOMPARE(ClusterJobList::instance().jobs().first().id, QString("20"));
        QCOMPARE(table(list)->rowCount(), 1);
    } else {
        // The count above showed that one signal came in all, so whichever spy is not empty holds
        // it.
        QCOMPARE((open.isEmpty() ? resubmit : open).at(0).at(0).toString(), chosen.commandFile);
    }
}

void TestDClusterJobs::cancelOfAnUnreachableHostIsNotConfirmed()
{
    QTcpServer silent; // takes the connection, never says a word
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ClusterJobRecord far = job("30", ClusterJobRecord::Running, false);
    // The port is known only once the server listens, so the address is built after that.
    far.loginHost = QString("ssh://127.0.0.1:%1").arg(silent.serverPort());
    ClusterJobList::instance().put(far);
    // Shortens the wait for the silent host, so that giving up falls well within the 30 seconds
    // allowed below.
    JobCanceller::instance().setTimeout(2000);
    DClusterJobs list;
    table(list)->selectRow(0);
    ModalWatcher watcher;
    // The click blocks while the question is open, so the answer has to be set up before it.
    watcher.answerMessageBox(QMessageBox::No);
    QTest::mouseClick(button(list, "btnClusterJobCancel"), Qt::LeftButton);
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY(watcher.seen().first().text.contains("Cancel job 30"));
    QCOMPARE(row(list, 0).at(2), QString("Running"));

    watcher.answerMessageBox(QMessageBox::Yes);
    QTest::mouseClick(button(list, "btnClusterJobCancel"), Qt::LeftButton);
    QCOMPARE(row(list, 0).at(2), QString("Running")); // nothing waited for the host
    // Keeps the event loop running while it waits, which the canceller needs to notice that no
    // answer came.
    QTRY_COMPARE_WITH_TIMEOUT(row(list, 0).at(2), QString("Cancel not confirmed"), 30000);
    // The job may still be running on the host, so it must not count as ended; prune keeps such
    // records too.
    QVERIFY(!ClusterJobList::instance().jobs().first().hasEnded());
}

// A job that ran on this machine: its outputs come beside the command file, its inputs and the
// kept exit status stay in the job folder.
void TestDClusterJobs::fetchCopiesResultsBesideTheCommandFile()
{
    ClusterJobRecord done = job("40", ClusterJobRecord::Finished, true);
    done.loginHost.clear();
    // job() only named the job folder, so it is made here along with the project folder.
    QVERIFY(QDir(dir.path()).mkpath("project") && QDir(dir.path()).mkpath("jobs/40"));
    // Replaces the path from job(), since the results are to land in the folder of this file.
    done.commandFile = writeFixture(dir, "project/model.imp", "NIMPS: 5;\n");
    // Names what was sent with the job and so is not copied back. The exit status file is not
    // listed here, yet it must stay behind as well.
    done.inputs = QStringList {"model.imp", "quarn-job.sh"};
    writeFixture(dir, "jobs/40/model.imp", "NIMPS: 5;\n");
    writeFixture(dir, "jobs/40/quarn-job.sh", "#!/bin/sh\n");
    writeFixture(dir, "jobs/40/quarn-exit-status", "0\n");
    writeFixture(dir, "jobs/40/quarn-40.out", "imputed\n");
    writeFixture(dir, "jobs/40/imputed 1.dat", "1 2\n");
    ClusterJobList::instance().put(done);

    DClusterJobs list;
    table(list)->selectRow(0);
    QTest::mouseClick(button(list, "btnClusterJobFetch"), Qt::LeftButton);
    // The copying goes on after the click, so wait for the state text before looking at the files.
    QTRY_COMPARE_WITH_TIMEOUT(
        row(list, 0).at(2), QString("Finished with exit code 0, fetched"), 30000);
    // The exact list, sorted by name, also proves that neither the script nor the exit status was
    // copied.
    QCOMPARE(QDir(dir.filePath("project")).entryList(QDir::Files),
        (QStringList {"imputed 1.dat", "model.imp", "quarn-40.out"}));
    QCOMPARE(readBytes(dir.filePath("project/quarn-40.out")), QByteArray("imputed\n"));
    // The kept record has to carry the mark as well as the table, because prune decides by it.
    QVERIFY(ClusterJobList::instance().jobs().first().fetched);
}

// The dialog is made of widgets, so the test needs the QApplication this macro creates.
QTEST_MAIN(TestDClusterJobs)
#include "tst_dclusterjobs.moc"
