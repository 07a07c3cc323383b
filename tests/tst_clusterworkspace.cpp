#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "csettings.h"
#include "fixtures.h"
#include "mclusterstore.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "settingsobjects.h"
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
    // A job told to wait for this file goes on once the test has seen what it waited for.
    QString goFile() const { return dir.filePath(QString("go ") + QTest::currentTestFunction()); }
    void go() const;

    QTemporaryDir dir;
    QString commandFile;
};

void TestClusterWorkspace::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("The cluster tests need root to run Slurm and an sshd.");
    const QString state = qEnvironmentVariable("QUARN_CLUSTER_STATE");
    QVERIFY2(QFileInfo::exists(state + "/slurm.conf"), "the cluster_up test has not run");
    qputenv("SLURM_CONF", QFile::encodeName(state + "/slurm.conf"));
}

void TestClusterWorkspace::init()
{
    QSettings().clear();
    MSettings store;
    store.setCommandLineToolName(standInToolPath());
    ClusterSettings cluster;
    cluster.workFolder = dir.filePath("jobs");
    MClusterStore().setCluster(cluster);
    emit cSettings.do_apply();
    writeFixture(dir, "survey.dat", "1 2\n");
    commandFile = writeFixture(dir, "model.imp", "DATA: survey.dat;\nNIMPS: 5;\n");
}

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

void TestClusterWorkspace::go() const
{
    QFile file(goFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
}

Workspace* TestClusterWorkspace::open(const QString& vPath)
{
    auto* window = new Workspace;
    if (!window->on_open(vPath)) {
        delete window;
        return nullptr;
    }
    return window;
}

QString TestClusterWorkspace::jobState(const QString& vId)
{
    QProcess control;
    control.start("scontrol", {"show", "job", "-o", vId});
    control.waitForFinished(30000);
    return QString::fromUtf8(control.readAllStandardOutput())
        .section("JobState=", 1)
        .section(' ', 0, 0);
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
    action(window, "actionTargetCluster")->trigger();
    QCOMPARE(box->currentText(), QString("Slurm cluster"));
    window->close();

    QPointer<Workspace> again = open(commandFile);
    QVERIFY(action(again, "actionTargetCluster")->isChecked());
    QCOMPARE(again->findChild<QComboBox*>("cmbRunTarget")->currentIndex(), 1);
    QPointer<Workspace> unrelated = open(other);
    QVERIFY(action(unrelated, "actionTargetLocal")->isChecked());

    // Back to this computer through the tool bar; remembered too.
    auto* againBox = again->findChild<QComboBox*>("cmbRunTarget");
    againBox->setCurrentIndex(0);
    emit againBox->activated(0);
    QVERIFY(action(again, "actionTargetLocal")->isChecked());
    again->close();
    QPointer<Workspace> third = open(commandFile);
    QVERIFY(action(third, "actionTargetLocal")->isChecked());
}

void TestClusterWorkspace::startRunsAJobAndFollowsIt()
{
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
    QTRY_VERIFY_WITH_TIMEOUT(pane(window, "te_Out").contains("before"), 60000);
    {
        ModalWatcher watcher;
        watcher.answerMessageBox(QMessageBox::No); // leave it running
        QVERIFY(window->close());
        QCOMPARE(watcher.seen().size(), 1);
        QVERIFY(watcher.seen().first().text.contains("still running on the cluster"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    go();

    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Yes); // follow it again
    QPointer<Workspace> again = open(commandFile);
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY(watcher.seen().first().text.contains("left running"));
    QTRY_VERIFY_WITH_TIMEOUT(status(again).startsWith("Finished with exit code 0 after "), 60000);
    QCOMPARE(pane(again, "te_Out"), QString("before\nafter\n"));

    // Fetch copies what the job wrote beside the command file, and asks before replacing.
    const QStringList written = QDir(dir.path()).entryList({"quarn-*.out"});
    QCOMPARE(written, QStringList());
    action(again, "actionFetchResults")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(QDir(dir.path()).entryList({"quarn-*.out"}).size(), 1, 30000);
    const QString fetched = dir.filePath(QDir(dir.path()).entryList({"quarn-*.out"}).first());
    QCOMPARE(readBytes(fetched), QByteArray("before\nafter\n"));
    QFile::remove(fetched);
    QVERIFY(QFile::remove(fetched.chopped(4) + ".err")); // fetched too; asked about only once
    writeFixture(dir, QFileInfo(fetched).fileName(), "mine");
    watcher.answerMessageBox(QMessageBox::No);
    QTRY_VERIFY(action(again, "actionFetchResults")->isEnabled());
    action(again, "actionFetchResults")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.seen().size(), 2, 30000);
    QVERIFY(watcher.seen().last().text.contains(fetched));
    QTRY_VERIFY_WITH_TIMEOUT(action(again, "actionFetchResults")->isEnabled(), 30000);
    QCOMPARE(readBytes(fetched), QByteArray("mine"));

    // Offered once: the next open asks nothing.
    again->close();
    QPointer<Workspace> third = open(commandFile);
    QCOMPARE(watcher.seen().size(), 2);
}

void TestClusterWorkspace::closeCanCancelTheJob()
{
    MSettings().setCommandLineToolParams({"$COMMANDS", "--sleep", "120000"});
    QPointer<Workspace> window = open(commandFile);
    action(window, "actionTargetCluster")->trigger();
    action(window, "actionRun")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(status(window).startsWith("Running on "), 60000);
    const QStringList jobs = QDir(dir.filePath("jobs")).entryList({"model-*"}, QDir::Dirs);
    QVERIFY(!jobs.isEmpty());
    // The job number is in the output file names.
    QString id;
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
    QTRY_VERIFY_WITH_TIMEOUT(jobState(id) == "CANCELLED", 30000);
    QVERIFY(MClusterStore().leftJob(commandFile).isEmpty());
}

QTEST_MAIN(TestClusterWorkspace)
#include "tst_clusterworkspace.moc"
