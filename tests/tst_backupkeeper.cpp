/*
 * Tests the backups kept of unsaved work: when one is written, when it goes away, and how it is
 * offered again after a crash. Most tests drive a MainWindow in this process and look at the
 * result through BackupKeeper::leftBehind(), which reads a folder they all share, so init()
 * empties it first. leaveBackups() imitates a crash by copying backups away and putting them back
 * after a clean end. The last test does it for real: it starts the built program on a private X
 * display, types into it, kills it and starts it again.
 */
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <csignal>

#include "backupkeeper.h"
#include "drestorebackups.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "msessionstore.h"
#include "msettings.h"
#include "toplevels.h"
#include "workspace.h"

// A virtual X display of its own, so a real program can be typed into while other tests run.
class XServer
{
public:
    // Ends the server with the test, also when a failed check returns early. The wait lets the
    // process finish before the QProcess member is destroyed.
    ~XServer()
    {
        server.kill();
        server.waitForFinished(5000);
    }
    // Starts the server and learns its display number. Answers false when the program cannot be
    // started or reports no number in time.
    bool start()
    {
        // With -displayfd 1 the server picks a free display itself and writes its number and a
        // line feed to standard output, so parallel runs do not compete for a fixed number.
        server.start(
            "Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(10000))
            return false;
        QByteArray number;
        // The number may arrive in pieces, so reading goes on to the line feed. The loop also ends
        // when nothing comes for ten seconds or the server exits.
        while (!number.endsWith('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        // For example, the output "99\n" becomes the display name ":99".
        display = ":" + QString::fromLatin1(number.trimmed());
        return number.endsWith('\n');
    }
    // The environment for programs that should appear on this display; call it after start(),
    // which sets the display name. Everything else is inherited from the test.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        // The test itself may run on another Qt platform such as offscreen. A child inheriting
        // that would open no X window for xdotool to find.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }
    // Runs xdotool on this display and answers its output.
    QString xdotool(const QStringList& vArguments) const
    {
        // Blocks until xdotool ends, for at most 30 seconds. If it cannot be started the answer is
        // empty, which survivesKilledProcess() uses to tell that it is not installed.
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start("xdotool", vArguments);
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QString display;

private:
    QProcess server;
};

class TestBackupKeeper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backupFollowsTheWork();
    void backupRemoved_data();
    void backupRemoved();
    void backupBeforeRun();
    void restoreOffered_data();
    void restoreOffered();
    void restoredWorkSavedWhereItWas();
    void survivesKilledProcess();

private:
    // The project's text editor, found by its object name; null if the name in the form changes.
    static QTextEdit* editor(Workspace* vWorkspace)
    {
        return vWorkspace->findChild<QTextEdit*>("te_SyntaxEditor");
    }
    // Leaves backups as a crash would: written, and never removed.
    void leaveBackups(const QStringList& vFiles, const QString& vEdit);

    // One folder for the whole run, not one per test, so the tests use file names of their own.
    // The rows of a data-driven test write their file anew.
    QTemporaryDir dir;
};

void TestBackupKeeper::init()
{
    // A backup left by an earlier test, above all a failed one, would upset the counts below.
    QDir(BackupKeeper::folder()).removeRecursively();
}

void TestBackupKeeper::cleanup()
{
    verifyNoTopLevels();
}

void TestBackupKeeper::backupFollowsTheWork()
{
    const QString file = writeFixture(dir, "model.imp", "DATA: ;\n");
    MainWindow window;
    // A short interval lets the timer write the backup while QTRY_COMPARE waits.
    window.backups()->setInterval(20);
    emit window.do_open(file);
    Workspace* project = window.findChild<Workspace*>();
    window.backups()->backUpAll();
    QVERIFY(BackupKeeper::leftBehind().isEmpty()); // nothing unsaved, nothing kept

    // The cursor of a newly opened file is at the start, so the text goes before "DATA: ;" and the
    // cursor stays behind it. That is why "# more" later lands between the two lines.
    editor(project)->insertPlainText("NIMPS: 5;\n");
    QTRY_COMPARE(BackupKeeper::leftBehind().size(), 1);
    BackupKeeper::Backup backup = BackupKeeper::leftBehind().first();
    QCOMPARE(backup.originalName, file);
    QCOMPARE(backup.text, QString("NIMPS: 5;\nDATA: ;\n"));
    QCOMPARE(backup.path, window.backups()->backupOf(project));
    QCOMPARE(readBytes(file), QByteArray("DATA: ;\n")); // the user's file is not touched

    // Only the user can read it.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Masks out the owner's bits: what is left must be empty, for the file here and for its folder
    // below.
    QCOMPARE(QFileInfo(backup.path).permissions() & others, QFile::Permissions());
    QCOMPARE(QFileInfo(BackupKeeper::folder()).permissions() & others, QFile::Permissions());

    // Later edits replace it.
    editor(project)->insertPlainText("# more\n");
    QTRY_COMPARE(BackupKeeper::leftBehind().first().text, QString("NIMPS: 5;\n# more\nDATA: ;\n"));
    QCOMPARE(BackupKeeper::leftBehind().size(), 1);

    // The backup must be gone when the action returns; the check that follows does not wait.
    project->findChild<QAction*>("actionSave")->trigger();
    QVERIFY(BackupKeeper::leftBehind().isEmpty());
    QVERIFY(window.close());
}

void TestBackupKeeper::backupRemoved_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<QString>("how");
    QTest::newRow("saved") << true << "save";
    QTest::newRow("closed, changes discarded") << true << "discard";
    QTest::newRow("untitled, closed, changes discarded") << false << "discard";
    QTest::newRow("edit undone") << true << "undo";
    QTest::newRow("replaced by a new project") << true << "new";
}

// Makes an edit, waits for its backup, then ends the unsaved state in the way the row names. In
// each case no backup may remain.
void TestBackupKeeper::backupRemoved()
{
    QFETCH(bool, titled);
    QFETCH(QString, how);

    const QString file = writeFixture(dir, "kept.imp", "DATA: ;\n");
    MainWindow window;
    window.show();
    window.backups()->setInterval(20);
    if (titled)
        emit window.do_open(file);
    else
        emit window.do_new();
    Workspace* project = window.findChild<Workspace*>();
    editor(project)->insertPlainText("x");
    QTRY_COMPARE(BackupKeeper::leftBehind().size(), 1);
    // An untitled project has no file, so its backup carries an empty original name.
    QCOMPARE(BackupKeeper::leftBehind().first().originalName, titled ? file : QString());

    ModalWatcher watcher;
    if (how == "save") {
        project->findChild<QAction*>("actionSave")->trigger();
    } else if (how == "discard") {
        // Queued before close(), which blocks in the question about unsaved changes.
        watcher.answerMessageBox(QMessageBox::Discard);
        QVERIFY(project->close());
        // The closed project is deleted later by the event loop, hence the wait.
        QTRY_VERIFY(window.findChildren<Workspace*>().isEmpty());
    } else if (how == "undo") {
        // One undo takes back the single insert, so the text equals the file again and there is
        // nothing left to keep.
        editor(project)->undo();
    } else {
        watcher.answerMessageBox(QMessageBox::Discard);
        project->findChild<QAction*>("actionNew")->trigger();
    }
    QVERIFY(BackupKeeper::leftBehind().isEmpty());
    QVERIFY(window.close());
}

void TestBackupKeeper::backupBeforeRun()
{
    MainWindow window;
    window.show();
    window.backups()->setInterval(3600 * 1000); // only the run may write it
    emit window.do_new();
    Workspace* project = window.findChild<Workspace*>();
    editor(project)->insertPlainText("# before the run\n");
    ModalWatcher watcher;
    // Cancelling stops the run at its question, yet the backup is expected: it has to be written
    // before the user is asked.
    watcher.answerMessageBox(QMessageBox::Cancel); // the run asks to save first
    project->findChild<QAction*>("actionRun")->trigger();
    QCOMPARE(BackupKeeper::leftBehind().size(), 1);
    QVERIFY(BackupKeeper::leftBehind().first().text.startsWith("# before the run\n"));
    watcher.answerMessageBox(QMessageBox::Discard);
    QVERIFY(window.close());
}

// Makes one backup per entry of vFiles, an empty name standing for an untitled project, with vEdit
// inserted at the start of each text. When it returns, the backup folder looks as if the program
// had died.
void TestBackupKeeper::leaveBackups(const QStringList& vFiles, const QString& vEdit)
{
    // Declared outside the block so that the copies outlive the window whose end removes the
    // originals.
    QTemporaryDir aside;
    {
        MainWindow crashed;
        for (const QString& file : vFiles) {
            if (file.isEmpty())
                emit crashed.do_new();
            else
                emit crashed.do_open(file);
        }
        for (Workspace* project : crashed.findChildren<Workspace*>()) {
            editor(project)->insertPlainText(vEdit);
            QVERIFY(crashed.backups()->backUp(project));
        }
        // A clean end removes the backups, so they are kept aside and put back.
        for (const BackupKeeper::Backup& backup : BackupKeeper::leftBehind())
            QVERIFY(QFile::copy(backup.path, aside.filePath(QFileInfo(backup.path).fileName())));
    }
    // Proves that the clean end removed the originals, so the files counted at the end are the
    // copies put back.
    QVERIFY(BackupKeeper::leftBehind().isEmpty());
    for (const QString& name : QDir(aside.path()).entryList(QDir::Files))
        QVERIFY(QFile::copy(aside.filePath(name), QDir(BackupKeeper::folder()).filePath(name)));
    QCOMPARE(BackupKeeper::leftBehind().size(), vFiles.size());
}

void TestBackupKeeper::restoreOffered_data()
{
    QTest::addColumn<QList<bool>>("checked"); // per backup: titled, then untitled
    QTest::addColumn<bool>("accept");
    QTest::newRow("both restored") << QList<bool> {true, true} << true;
    QTest::newRow("one declined") << QList<bool> {true, false} << true;
    // Both rows stay ticked here, but the Discard button is pressed: the ticks must then make no
    // difference.
    QTest::newRow("all discarded") << QList<bool> {true, true} << false;
}

void TestBackupKeeper::restoreOffered()
{
    QFETCH(QList<bool>, checked);
    QFETCH(bool, accept);

    const QString file = writeFixture(dir, "restored.imp", "DATA: ;\n");
    leaveBackups({file, QString()}, "# unsaved\n");
    // The dialog lists them oldest first; find which row is which.
    const QList<BackupKeeper::Backup> found = BackupKeeper::leftBehind();
    // There are exactly two backups, so the untitled one is in row 1 - titledRow.
    const int titledRow = found.at(0).originalName == file ? 0 : 1;

    MainWindow window;
    window.show();
    QStringList listed;
    // restoreBackups() blocks in a modal dialog, so the answer has to come from inside its event
    // loop. The timer polls every 10 ms until the dialog is the active modal widget.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &window, [&] {
        auto* dialog = qobject_cast<DRestoreBackups*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the click, so that a later tick cannot answer a second time.
        answer.stop();
        auto* list = dialog->findChild<QListWidget*>("lw_Backups");
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        dialog->setChecked(titledRow, checked.at(0));
        dialog->setChecked(1 - titledRow, checked.at(1));
        dialog->findChild<QPushButton*>(accept ? "pb_Restore" : "pb_Discard")->click();
    });
    answer.start(10);
    window.restoreBackups();

    QCOMPARE(listed.size(), 2);
    QVERIFY(listed.at(titledRow).startsWith(file));
    QVERIFY(listed.at(1 - titledRow).startsWith("Untitled"));

    QStringList titles;
    for (Workspace* project : window.findChildren<Workspace*>()) {
        titles << project->windowTitle();
        // The edit "# unsaved\n" is ten characters long. What follows depends on whether the
        // project had a file.
        QCOMPARE(editor(project)->toPlainText().left(10), QString("# unsaved\n"));
        // Restored work stays unsaved whatever its undo history says.
        editor(project)->insertPlainText("x");
        // Undo takes the "x" away again. A project that judged itself by its undo history would
        // now count as unmodified and lose its backup.
        editor(project)->undo();
        QVERIFY(project->isModified());
        QVERIFY(QFileInfo::exists(window.backups()->backupOf(project)));
    }
    // Titles of the windows that should exist, a star marking unsaved work. With one row declined
    // this is just the titled file; with Discard it is empty.
    QStringList expected;
    if (accept && checked.at(0))
        expected << "*" + file;
    if (accept && checked.at(1))
        expected << "*Workspace";
    // findChildren() promises no useful order. Sorted, the path comes first, as "/" sorts before
    // the "W" of Workspace, which matches how expected was built.
    titles.sort();
    QCOMPARE(titles, expected);
    // Declined ones are gone; restored ones are kept under their new windows only.
    QCOMPARE(BackupKeeper::leftBehind().size(), expected.size());
    for (const BackupKeeper::Backup& old : found)
        QVERIFY(!QFileInfo::exists(old.path));
    QCOMPARE(readBytes(file), QByteArray("DATA: ;\n"));

    // Each restored project is unsaved and asks when the window closes, so one answer is queued
    // for each.
    ModalWatcher watcher;
    for (int i = 0; i < expected.size(); ++i)
        watcher.answerMessageBox(QMessageBox::Discard);
    QVERIFY(window.close());
}

// The file may have gone since the crash: Save still writes the work to its path.
void TestBackupKeeper::restoredWorkSavedWhereItWas()
{
    // This file is not created anywhere before the save, so restore() cannot depend on reading it.
    const QString gone = dir.filePath("gone since.imp");
    Workspace project;
    project.restore(gone, "NIMPS: 5;\n");
    QCOMPARE(project.windowTitle(), "*" + gone);
    // No file dialog is answered here: Save has to use the path given to restore().
    project.findChild<QAction*>("actionSave")->trigger();
    QCOMPARE(readBytes(gone), QByteArray("NIMPS: 5;\n"));
    QCOMPARE(project.windowTitle(), gone);
    QVERIFY(!project.isModified());
    project.close();
}

// A real program with unsaved edits is killed; the next start offers the work back.
void TestBackupKeeper::survivesKilledProcess()
{
    XServer x;
    QVERIFY2(x.start(), "Xvfb (Debian package xvfb) is needed");
    QVERIFY2(!x.xdotool({"version"}).isEmpty(), "xdotool (Debian package xdotool) is needed");
    // These two settings are meant for the child processes. A warning box at their start would
    // take the keyboard focus from the window the test types into.
    MSettings().setCommandLineToolName(standInToolPath()); // no tool-missing warning
    MSessionStore().setBackupInterval(200);
    const QString file = writeFixture(dir, "survey model.imp", "DATA: ;\n");

    QProcess first;
    first.setProcessEnvironment(x.environment());
    first.start(QUARN_GUI_PATH, {file});
    QVERIFY(first.waitForStarted(10000));
    // With --sync the search waits until a window of this process is visible. It may print several
    // window numbers, one per line, and the first is taken.
    const QString window = x.xdotool({"search", "--sync", "--onlyvisible", "--pid",
                                         QString::number(first.processId())})
                               .section('\n', 0, 0);
    QVERIFY(!window.isEmpty());
    x.xdotool({"windowfocus", "--sync", window});
    x.xdotool({"type", "--delay", "20", "# edited "});
    // A backup can be written halfway through the typing and hold, say, "# ed". The wait therefore
    // goes on until the complete text is in it.
    QTRY_VERIFY_WITH_TIMEOUT(BackupKeeper::leftBehind().size() == 1
            && BackupKeeper::leftBehind().first().text == "# edited DATA: ;\n",
        20000);
    ::kill(pid_t(first.processId()), SIGKILL);
    // SIGKILL cannot be handled, so the program had no chance to remove its backup or to save.
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(readBytes(file), QByteArray("DATA: ;\n"));
    // Remembered because the restored project gets a backup under another path, and this one has
    // to disappear.
    const QString crashBackup = BackupKeeper::leftBehind().first().path;

    QProcess second;
    second.setProcessEnvironment(x.environment());
    // No file is passed: the model can come back only through the restore dialog.
    second.start(QUARN_GUI_PATH, QStringList());
    QVERIFY(second.waitForStarted(10000));
    const QString dialog
        = x.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Restore Unsaved Work$"})
              .section('\n', 0, 0);
    QVERIFY(!dialog.isEmpty());
    x.xdotool({"windowfocus", "--sync", dialog});
    // Return presses the dialog's default button, which has to be the one that restores.
    x.xdotool({"key", "Return"});
    // Restored: the window has a backup of its own and the crash's one is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(crashBackup), 20000);
    QCOMPARE(BackupKeeper::leftBehind().size(), 1);
    QCOMPARE(BackupKeeper::leftBehind().first().originalName, file);

    // The restored window holds the edit under the file's own name: Save writes it there.
    const QString main = x.xdotool({"search", "--sync", "--onlyvisible", "--pid",
                                       QString::number(second.processId()), "--name", "^Quarn$"})
                             .section('\n', 0, 0);
    // The dialog had the focus until now, and the shortcut must reach the main window.
    x.xdotool({"windowfocus", "--sync", main});
    x.xdotool({"key", "ctrl+s"});
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(file), QByteArray("# edited DATA: ;\n"), 20000);
    QTRY_VERIFY(BackupKeeper::leftBehind().isEmpty());
    // The work is saved and its backup gone, so killing the program leaves nothing behind.
    second.kill();
    second.waitForFinished(10000);
}

QTEST_MAIN(TestBackupKeeper)
#include "tst_backupkeeper.moc"
