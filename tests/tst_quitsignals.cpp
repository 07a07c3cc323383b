/*
 * Raises real signals in the test program and checks that QuitSignals turns them into a Qt signal,
 * and that ending the session on one closes everything without a question. The second test sets up
 * the hard case: one workspace runs a tool whose child ignores SIGTERM, another holds unsaved
 * text. After SIGTERM both workspaces and both processes have to be gone, and the text has to be
 * in a backup.
 */
#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <csignal>

#include "backupkeeper.h"
#include "csettings.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "quitsignals.h"
#include "settingsobjects.h"
#include "toplevels.h"
#include "workspace.h"

class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalBecomesEvent_data();
    void signalBecomesEvent();
    void signalEndsToolsWithoutQuestions();
    void cleanup() { verifyNoTopLevels(); }
};

void TestQuitSignals::signalBecomesEvent_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestQuitSignals::signalBecomesEvent()
{
    QFETCH(int, number);
    QuitSignals quitSignals;
    QVERIFY(quitSignals.isListening());
    QSignalSpy received(&quitSignals, &QuitSignals::did_receive);
    QCOMPARE(::raise(number), 0); // without the handler this would end the test program
    // wait() counts what arrives while it runs, so did_receive has to come from the event loop and
    // not from inside raise().
    QVERIFY(received.wait());
    QCOMPARE(received.first().first().toInt(), number);
}

void TestQuitSignals::signalEndsToolsWithoutQuestions()
{
    QTemporaryDir dir;
    const QString commandFile = writeFixture(dir, "model.imp", "DATA: a.dat;\n");
    // The data file it names is there, so the run starts without a question.
    writeFixture(dir, "a.dat", "1 2\n");
    QSettings().clear();
    MSettings().setCommandLineToolName(standInToolPath());
    MSettings().setCommandLineToolParams(
        {"--spawn-deaf", "30000", "--sleep", "30000", "$COMMANDS"});
    emit cSettings.do_apply();

    MainWindow main;
    main.show();
    // The order matters: CreationOrder below gives the opened file index 0 and the new project
    // index 1.
    emit main.do_open(commandFile);
    emit main.do_new();
    const QList<QMdiSubWindow*> subWindows
        = main.findChild<QMdiArea*>()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(subWindows.size(), 2);
    auto* running = qobject_cast<Workspace*>(subWindows.at(0)->widget());
    auto* unsaved = qobject_cast<Workspace*>(subWindows.at(1)->widget());
    QTest::keyClicks(unsaved->findChild<QTextEdit*>("te_SyntaxEditor"), "NIMPS: 3;");
    QVERIFY(unsaved->windowTitle().startsWith('*'));
    running->findChild<QAction*>("actionRun")->trigger();
    auto* out = running->findChild<QTextEdit*>("te_Out");
    QTRY_VERIFY(out->toPlainText().contains("child: "));
    // From "process: 41\nchild: 42\n" the first section leaves "41\nchild: 42\n", and the second
    // takes its first line, 41.
    const qint64 tool = out->toPlainText().section("process: ", 1).section('\n', 0, 0).toLongLong();
    const qint64 child = out->toPlainText().section("child: ", 1).section('\n', 0, 0).toLongLong();
    QVERIFY(!processGone(tool) && !processGone(child));

    QuitSignals quitSignals;
    connect(&quitSignals, &QuitSignals::did_receive, &main,
        [&main] { QuitSignals::endSession(&main); });
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Cancel); // would keep the program from quitting
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_COMPARE(Workspace::workspaceCount, 0);
    QVERIFY(watcher.seen().isEmpty());
    QVERIFY(!main.isVisible());
    QTRY_VERIFY(processGone(tool));
    QTRY_VERIFY(processGone(child));
    // The unsaved work waits for the next start, as after a crash.
    const QList<BackupKeeper::Backup> kept = BackupKeeper::leftBehind();
    // One backup, because the opened file was not edited and leaves none. The empty original name
    // belongs to the new project, which has no file yet.
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().originalName.isEmpty());
    QVERIFY(kept.first().text.startsWith("NIMPS: 3;"));
}

QTEST_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
