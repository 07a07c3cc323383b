#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <csignal>
#include <sys/stat.h>

#include "csettings.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "outputfeed.h"
#include "settingsobjects.h"
#include "toplevels.h"
#include "workspace.h"

namespace {

// Line ends are reduced to LF because the editor's plain text, with which this is compared, uses
// LF alone.
QString defaultText()
{
    return QString::fromLatin1(readBytes(":/strings/sDefaultCommandSet")).replace("\r\n", "\n");
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its data
// table, so a row starts with fresh settings and a fresh command file but shares the temporary
// folder with the others.
class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleAndSaveStates_data();
    void titleAndSaveStates();
    void newProjectText_data();
    void newProjectText();
    void importFillsCaseInsensitively_data();
    void importFillsCaseInsensitively();
    void importNominalAndCodes_data();
    void importNominalAndCodes();
    void editThenUndoIsNotModified();
    void importedProjectUnsavedUntilSaved();
    void saveAddsExtension_data();
    void saveAddsExtension();
    void applyLeavesSavedProjectsUnmodified();
    void openRefusesWhatIsNoCommandFile_data();
    void openRefusesWhatIsNoCommandFile();
    void saveOverInexactReadAsks_data();
    void saveOverInexactReadAsks();
    void openDialogSendsDataFilesToImport();
    void closePrompt_data();
    void closePrompt();
    void cancelledOpenKeepsFileAndText();
    void clearIsOneUndoStep();

    void runPassesCommandFile();
    void runChecksGoToLog();
    void runAndStopStates();
    void runOutcomes_data();
    void runOutcomes();
    void outputAndErrorPanes();
    void lineSplitAcrossReads();
    void outputIsPlainText();
    void cleanBeforeRun_data();
    void cleanBeforeRun();
    void saveOutput();
    void failedSaveWarns_data();
    void failedSaveWarns();
    void panesSurviveMinimize();
    void closingEndsTheTool();
    void closeDuringRunAsks_data();
    void closeDuringRunAsks();
    void quitDuringRunsAsksOnce();
    void eachRunStartsALine();

    void editActionsOnlyWhenTheyCanAct();

    void mainWindowQuitStopsAtCancel();
    void mainWindowOpensFilesInProjectWindows();

private:
    Workspace* openWorkspace(const QString& vPath);
    // Like editor(), status() and pane(), this finds a widget or action by its object name.
    // findChild() gives null for an unknown name, so renaming one in the form means changing it
    // here too.
    static QAction* action(Workspace* vWindow, const char* vName)
    {
        return vWindow->findChild<QAction*>(vName);
    }
    static QTextEdit* editor(Workspace* vWindow)
    {
        return vWindow->findChild<QTextEdit*>("te_SyntaxEditor");
    }
    static QLabel* status(Workspace* vWindow)
    {
        return vWindow->findChild<QLabel*>("lblRunStatus");
    }
    static QString pane(Workspace* vWindow, const char* vName)
    {
        return vWindow->findChild<QTextEdit*>(vName)->toPlainText();
    }
    void applySettings() { emit cSettings.do_apply(); }
    // Starts a run of the stand-in and returns the process id it reports, 0 when none came.
    static qint64 startRun(Workspace* vWindow)
    {
        action(vWindow, "actionRun")->trigger();
        // Waits for a complete first line. Reading earlier could catch "process: 12" of "process:
        // 1234" and give a wrong id.
        if (!QTest::qWaitFor([vWindow] { return pane(vWindow, "te_Out").contains('\n'); }))
            return 0;
        return pane(vWindow, "te_Out").section('\n', 0, 0).section("process: ", 1).toLongLong();
    }

    // Shared by all tests of the run, so a file left by one test is there for the next. Tests that
    // depend on a file being absent remove it or use a name of their own.
    QTemporaryDir dir;
    QString commandFile;
};

void TestWorkspace::init()
{
    QSettings().clear();
    // Must follow the clear, which would erase it, and precede the apply, which brings the stored
    // values into use.
    MSettings().setCommandLineToolName(standInToolPath());
    applySettings();
    // Written anew each time, since several tests save over this file.
    commandFile = writeFixture(dir, "model.imp", "DATA: a.dat;\nNIMPS: 5;\n");
    // The data file it names is there, so a run has nothing to ask about.
    writeFixture(dir, "a.dat", "1 2\n");
}

void TestWorkspace::cleanup()
{
    // Discard whatever a test left modified, then make sure nothing stays open.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* workspace = qobject_cast<Workspace*>(widget)) {
            // A watcher per window, so that an answer left unused by an unmodified window is not
            // carried over to the next one.
            ModalWatcher watcher;
            watcher.answerMessageBox(QMessageBox::Discard);
            // Agreeing beforehand skips the question about a running tool. Without it, that
            // question would meet the Discard answer meant for the save prompt.
            workspace->setStopRunAgreed(true);
            workspace->close();
        }
    // Closed windows are deleted through deferred-delete events. They are sent here by hand,
    // otherwise the checks below would still find the windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    verifyNoTopLevels();
    QCOMPARE(Workspace::workspaceCount, 0);
}

// Returns null, with the window already deleted, when the file is refused, so callers verify the
// result before using it. A window that is returned stays open until the test or cleanup() closes
// it.
Workspace* TestWorkspace::openWorkspace(const QString& vPath)
{
    auto* window = new Workspace;
    if (!window->on_open(vPath)) {
        delete window;
        return nullptr;
    }
    return window;
}

void TestWorkspace::titleAndSaveStates_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("title"); // "@" stands for the file's path
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("saveAs");

    // Save follows the modified state, while Save As needs a file: an untitled project is saved by
    // Save, which asks for the name.
    QTest::newRow("untitled") << false << false << "Workspace" << false << false;
    QTest::newRow("untitled, modified") << false << true << "*Workspace" << true << false;
    QTest::newRow("file") << true << false << "@" << false << true;
    QTest::newRow("file, modified") << true << true << "*@" << true << true;
}

void TestWorkspace::titleAndSaveStates()
{
    QFETCH(bool, withFile);
    QFETCH(bool, modified);
    QFETCH(QString, title);
    QFETCH(bool, save);
    QFETCH(bool, saveAs);

    Workspace* window = withFile ? openWorkspace(commandFile) : new Workspace;
    QVERIFY(window);
    // A window from openWorkspace() already has its text; the other one gets the default text
    // here.
    if (!withFile)
        window->on_new();
    if (modified)
        QTest::keyClicks(editor(window), "x");
    // "*@" becomes an asterisk followed by the full path; a title without "@" is compared as it
    // stands.
    QCOMPARE(window->windowTitle(), title.replace("@", commandFile));
    QCOMPARE(action(window, "actionSave")->isEnabled(), save);
    QCOMPARE(action(window, "actionSaveAs")->isEnabled(), saveAs);
}

void TestWorkspace::newProjectText_data()
{
    QTest::addColumn<bool>("missingAsDefault");
    QTest::addColumn<int>("missingValue");
    QTest::addColumn<QString>("missingLine");

    // With the first setting off the value is ignored: -99 is stored, yet the line stays "MISSING:
    // ;".
    QTest::newRow("default settings") << false << -99 << "MISSING: ;";
    QTest::newRow("missing as default") << true << -99 << "MISSING: -99;";
    QTest::newRow("own missing value") << true << 7 << "MISSING: 7;";
}

void TestWorkspace::newProjectText()
{
    QFETCH(bool, missingAsDefault);
    QFETCH(int, missingValue);
    QFETCH(QString, missingLine);

    MSettings().setMissingAsDefault(missingAsDefault);
    MSettings().setMissingValue(missingValue);
    // Applied before the window is made, so the default text is built from the new values.
    applySettings();
    auto* window = new Workspace;
    window->on_new();
    // Built from the resource with one line replaced, so the comparison also shows that nothing
    // else in the text was touched.
    QString expected = defaultText();
    expected.replace("MISSING: ;", missingLine);
    QCOMPARE(editor(window)->toPlainText(), expected);
    QVERIFY(expected.endsWith("SAVE: ;\n"));
    QCOMPARE(window->windowTitle(), QString("Workspace"));
    QVERIFY(window->isVisible());

    // Saved as it stands: the file holds exactly the editor's text.
    const QString target = dir.filePath(QString(QTest::currentDataTag()) + ".imp");
    ModalWatcher watcher;
    watcher.answerFileDialog(target);
    // Typing a space and deleting it leaves the same text but counts as an edit. That enables
    // Save, which is disabled for an untouched new project.
    QTest::keyClicks(editor(window), " ");
    QTest::keyClick(editor(window), Qt::Key_Backspace);
    QVERIFY(action(window, "actionSaveAs")->isEnabled() == false);
    action(window, "actionSave")->trigger();
    QCOMPARE(QString::fromUtf8(readBytes(target)), expected);
    QCOMPARE(window->windowTitle(), target);
}

void TestWorkspace::importFillsCaseInsensitively_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("dataCommand");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("lines"); // lines expected among the text

    const QString data = "C:\\data\\1990 survey.dat"; // backslashes stay as they are
    QTest::newRow("default commands")
        << false << "DATA"
        << "-99" << QStringList {"DATA: " + data + ";", "VARIABLES: id x1 x2;", "MISSING: -99;"};
    // A value of nothing but spaces counts as none, so the line keeps its empty form.
    QTest::newRow("blank missing value")
        << false << "DATA"
        << "   " << QStringList {"DATA: " + data + ";", "MISSING: ;"};
    // The line is found whatever its case and then written with the spelling from the settings:
    // "DATA" becomes "Data".
    QTest::newRow("command in other case is rewritten")
        << false << "Data"
        << "-99" << QStringList {"Data: " + data + ";"};
    QTest::newRow("case-sensitive leaves other case alone")
        << true << "Data"
        << "-99" << QStringList {"DATA: ;", "VARIABLES: id x1 x2;"};
    // Read as a regular expression, "D.TA" would match "DATA" and fill that line. It must find
    // nothing and leave the line empty.
    QTest::newRow("a command is matched as written, not as a pattern")
        << false << "D.TA"
        << "-99" << QStringList {"DATA: ;", "VARIABLES: id x1 x2;"};
}

void TestWorkspace::importFillsCaseInsensitively()
{
    QFETCH(bool, caseSensitive);
    QFETCH(QString, dataCommand);
    QFETCH(QString, missing);
    QFETCH(QStringList, lines);

    MSettings().setSyntaxCaseSensitive(caseSensitive);
    MSettings().setDataCommand(dataCommand);
    applySettings();
    auto* window = new Workspace;
    window->on_import("C:\\data\\1990 survey.dat", "id x1 x2", missing);
    const QStringList text = editor(window)->toPlainText().split('\n');
    for (const QString& line : lines)
        QVERIFY2(text.contains(line), qPrintable(line + " not in\n" + text.join('\n')));
    // The size shows that import fills lines that are there and adds none. The count includes the
    // empty string that split() gives after a final line end.
    QCOMPARE(text.size(), 16);
    QCOMPARE(window->windowTitle(), QString("*Workspace"));
    QVERIFY(action(window, "actionSave")->isEnabled());
    QVERIFY(!action(window, "actionSaveAs")->isEnabled());
}

void TestWorkspace::importNominalAndCodes_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("nominal");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("start"); // the text's first lines
    QTest::addColumn<QString>("nominalLine");

    // Each row gives the names and code descriptions to import, then the text expected at the very
    // top and the NOMINAL line expected further down.
    QTest::newRow("none coded") << "#"
                                << " " << QStringList() << QStringList()
                                << "# hashtag creates a comment line;\nDATA: a.dat;"
                                << "NOMINAL: ;";
    QTest::newRow("one coded column")
        << "#"
        << " " << QStringList {"sex"} << QStringList {"sex: 1 = female, 2 = male"}
        << "# sex: 1 = female, 2 = male\n# hashtag creates a comment line;"
        << "NOMINAL: sex;";
    // The marker from the settings is used for the added code lines only; the "# hashtag" line of
    // the default text stays as it is. The names are joined by the separator, here a comma.
    QTest::newRow("the settings' marker and separator")
        << "//"
        << "," << QStringList {"sex", "town"}
        << QStringList {"sex: 1 = female, 2 = male", "town: 1 = Bern, 2 = Chur"}
        << "// sex: 1 = female, 2 = male\n// town: 1 = Bern, 2 = Chur\n# hashtag"
        << "NOMINAL: sex,town;";
}

// Columns of words come as codes: the project names them in NOMINAL and lists their codes.
void TestWorkspace::importNominalAndCodes()
{
    QFETCH(QString, comment);
    QFETCH(QString, separator);
    QFETCH(QStringList, nominal);
    QFETCH(QStringList, codes);
    QFETCH(QString, start);
    QFETCH(QString, nominalLine);

    MSettings().setSyntaxComment(comment);
    MSettings().setVariablesSeparator(separator);
    applySettings();
    auto* window = new Workspace;
    window->on_import("a.dat", "id sex town", "-9", nominal, codes);
    const QString text = editor(window)->toPlainText();
    QVERIFY2(text.startsWith(start), qPrintable(text));
    // Looked for as a whole line, so a longer line that merely contains the expected text does not
    // pass.
    QVERIFY(text.split('\n').contains(nominalLine));
    // Each code description adds one comment line: two coded columns give 18 entries instead of
    // 16.
    QCOMPARE(text.split('\n').size(), 16 + codes.size());
}

void TestWorkspace::editThenUndoIsNotModified()
{
    Workspace* opened = openWorkspace(commandFile);
    QVERIFY(opened);
    QTest::keyClicks(editor(opened), "x");
    QCOMPARE(opened->windowTitle(), "*" + commandFile);
    // Undo back to the text as loaded clears the modified state, so the asterisk goes and Save is
    // disabled again.
    opened->on_undo();
    QCOMPARE(opened->windowTitle(), commandFile);
    QVERIFY(!action(opened, "actionSave")->isEnabled());

    // A new project's untouched default text is nothing of the user's.
    auto* fresh = new Workspace;
    fresh->on_new();
    QTest::keyClicks(editor(fresh), "x");
    fresh->on_undo();
    QCOMPARE(fresh->windowTitle(), QString("Workspace"));
    // No answer is queued: the close must succeed without opening any dialog, which the count of
    // zero confirms.
    ModalWatcher watcher;
    QVERIFY(fresh->close()); // nothing to ask
    QCOMPARE(watcher.seen().size(), 0);
}

// A project made from data holds the user's names and choices: it counts as modified, edits
// and undos or not, until it is first saved.
void TestWorkspace::importedProjectUnsavedUntilSaved()
{
    // A QPointer, because closing a window leads to its deletion; the pointer then turns null
    // instead of dangling.
    QPointer<Workspace> imported = new Workspace;
    imported->on_import("a.dat", "x", "-9");
    QTest::keyClicks(editor(imported), "x");
    // In an opened file this undo would clear the modified state. Here the asterisk and Save must
    // remain.
    imported->on_undo();
    QCOMPARE(imported->windowTitle(), QString("*Workspace"));
    QVERIFY(action(imported, "actionSave")->isEnabled());
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Cancel);
    QVERIFY(!imported->close());
    QCOMPARE(watcher.seen().size(), 1);

    const QString target = dir.filePath("imported.imp");
    // The project has no file yet, so on_save() asks for a name and the dialog takes this answer.
    watcher.answerFileDialog(target);
    QVERIFY(imported->on_save());
    QCOMPARE(imported->windowTitle(), target);
    QVERIFY(readBytes(target).contains("DATA: a.dat;"));
    // From the first save on the ordinary rule applies: an edit sets the asterisk and undoing it
    // takes the asterisk away.
    QTest::keyClicks(editor(imported), "x");
    QCOMPARE(imported->windowTitle(), "*" + target);
    imported->on_undo();
    QCOMPARE(imported->windowTitle(), target);
    QVERIFY(imported->close());
    QCOMPARE(watcher.seen().size(), 2); // the save dialog, no further prompt
}

void TestWorkspace::saveAddsExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");

    QTest::newRow("no extension") << "project"
                                  << "project.imp";
    QTest::newRow("command file extension") << "project.imp"
                                            << "project.imp";
    QTest::newRow("another extension kept") << "project.txt"
                                            << "project.txt";
    // The extension is looked for in the file name alone. Taken over the whole path, the dot in
    // "v1.2" would pass for one and ".imp" would be missing.
    QTest::newRow("dot in a folder name") << "v1.2/project"
                                          << "v1.2/project.imp";
}

void TestWorkspace::saveAddsExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);

    // mkpath() also succeeds when the folder is already there, as it is from the second row on.
    QVERIFY(QDir(dir.path()).mkpath("v1.2"));
    auto* window = new Workspace;
    window->on_new();
    QTest::keyClicks(editor(window), "x");
    ModalWatcher watcher;
    watcher.answerFileDialog(dir.filePath(typed));
    QVERIFY(window->on_save());
    QCOMPARE(window->windowTitle(), dir.filePath(saved));
    QVERIFY(readBytes(dir.filePath(saved)).startsWith("x"));
    if (typed != saved)
        QVERIFY(!QFileInfo::exists(dir.filePath(typed)));
    // The first two rows end in the same file, so it is removed here; a leftover could satisfy the
    // next row's checks.
    QFile::remove(dir.filePath(saved));
}

// A saved project stays saved through Settings > Apply: re-highlighting with other keywords, an
// other comment marker and other fonts reports a text change, which is no edit.
void TestWorkspace::applyLeavesSavedProjectsUnmodified()
{
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    window->show();
    // This window is edited and then saved, while the second one is loaded and left alone. Both
    // ways of being unmodified must survive the apply.
    QTest::keyClicks(editor(window), "NIMPS: 9; ");
    QVERIFY(window->on_save());
    Workspace* untouched = openWorkspace(writeFixture(dir, "other.imp", "# note\nDATA: b;\n"));
    QVERIFY(untouched);
    untouched->show();
    // Created after the typing and the save, so it counts only changes that come later.
    QSignalSpy changed(editor(window), &QTextEdit::textChanged);

    cSettings.setSyntaxKeywords({"NIMPS", "SEED"});
    cSettings.setSyntaxComment("//");
    cSettings.setSyntaxEditorFont("DejaVu Sans", 15);
    cSettings.setSyntaxEditorOutLogFont("DejaVu Sans", 13);
    cSettings.setApplicationFont("DejaVu Serif", 11);
    applySettings();

    QVERIFY(changed.count() > 0); // the apply did reach the editor
    QCOMPARE(window->windowTitle(), commandFile);
    QVERIFY(!action(window, "actionSave")->isEnabled());
    QCOMPARE(untouched->windowTitle(), dir.filePath("other.imp"));
    ModalWatcher watcher;
    QVERIFY(window->close());
    QVERIFY(untouched->close());
    // Both windows closed without a prompt, so the close logic agrees with the titles that nothing
    // was modified.
    QCOMPARE(watcher.seen().size(), 0);
}

void TestWorkspace::openRefusesWhatIsNoCommandFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "missing"
                             << "Cannot open '%1': there is no such file.";
    QTest::newRow("folder") << "folder"
                            << "Cannot open '%1':\nIt is a folder, not a file.";
    QTest::newRow("FIFO") << "fifo"
                          << "Cannot open '%1':\nIt is not a regular file.";
    QTest::newRow("endless device") << "device"
                                    << "Cannot open '%1':\nIt is not a regular file.";
    // The size in the message is rounded to one decimal: 64 MB plus 100 KB is 64 + 100/1024 =
    // 64.098, shown as 64.1.
    QTest::newRow("larger than 64 MB")
        << "large"
        << "Cannot open '%1':\nIt is 64.1 MB large; files of this kind larger than 64.0 MB are "
           "not opened.";
    QTest::newRow("NUL byte (a Stata file)")
        << "nul"
        << "Cannot open '%1':\nIt is not a text file: it holds NUL bytes.";
    QTest::newRow("not UTF-8 (Latin-1)")
        << "latin1"
        << "Cannot open '%1':\nIt is not UTF-8 text: line 2 holds bytes that are not UTF-8. Save "
           "it as UTF-8 in a text editor, then open it again.";
}

// Nothing blocks, freezes or takes the program down: each is refused with a warning naming it.
void TestWorkspace::openRefusesWhatIsNoCommandFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QString path = dir.filePath(kind);
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkpath(kind));
    } else if (kind == "fifo") {
        // Opening a FIFO for reading normally waits for a writer, and none exists here, so the
        // kind of file has to be found out before a blocking open.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == "device") {
        // Reading this device does not come to an end, so a loader that reads to the end of the
        // file would not return.
        path = "/dev/zero";
    } else if (kind == "large") {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(qint64(64) * 1024 * 1024 + 100 * 1024)); // sparse: costs no disk
    } else if (kind == "nul") {
        // How a Stata file starts; read up to its first NUL it looked like a one-line text.
        path = writeFixture(dir, "survey.dta", QByteArray("<stata_dta><header>\0\x01\x02", 23));
    } else if (kind == "latin1") {
        path = writeFixture(dir, "latin1.imp", "DATA: a.dat;\n# caf\xe9\n");
    }
    // A good file is loaded first, so that there is a title and a text which the refusal must
    // leave alone.
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    QVERIFY(!window->on_open(path));
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().text, reason.arg(path));
    QCOMPARE(watcher.seen().first().icon, QMessageBox::Warning);
    // The window still shows and names what it showed before.
    QCOMPARE(window->windowTitle(), commandFile);
    QCOMPARE(editor(window)->toPlainText(), QString("DATA: a.dat;\nNIMPS: 5;\n"));
    // Every other path lies in the temporary folder; the device belongs to the system and must not
    // be removed.
    if (kind != "device")
        QFile::remove(path);
    // Needed for the folder row, since QFile::remove() does not delete folders. Where the path is
    // no folder, this does nothing.
    QDir(path).removeRecursively();
}

void TestWorkspace::saveOverInexactReadAsks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("change"); // what the question names; empty: no question

    QTest::newRow("exact") << QByteArray("DATA: a;\nNIMPS: 5;\n") << QString();
    // The literal is split because a hex escape takes in every hex digit after it: the "DA" of
    // "DATA" would otherwise become part of the last escape. The non-breaking space below is split
    // for the same reason.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "DATA: a;\n")
                                     << "The byte order mark at its start is dropped.";
    QTest::newRow("CR LF") << QByteArray("DATA: a;\r\nNIMPS: 5;\r\n")
                           << "Its Windows line ends (CR LF) become plain line ends (LF).";
    QTest::newRow("lone CR") << QByteArray("DATA: a;\rNIMPS: 5;\n")
                             << "Its lone carriage returns (CR) become line ends (LF).";
    QTest::newRow("non-breaking space") << QByteArray("DATA: a\xC2\xA0"
                                                      "b;\n")
                                        << "Its non-breaking spaces become ordinary spaces.";
}

// Saving writes the editor's text; where that is not what was read, the user says so first.
void TestWorkspace::saveOverInexactReadAsks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, change);

    const QString path = writeFixture(dir, "read.imp", bytes);
    Workspace* window = openWorkspace(path);
    QVERIFY(window);
    QTest::keyClicks(editor(window), "x");
    ModalWatcher watcher;
    // A file that was read exactly is saved without a question, and the bytes on disk are the old
    // ones with the typed "x" in front.
    if (change.isEmpty()) {
        action(window, "actionSave")->trigger();
        QCOMPARE(watcher.seen().size(), 0);
        QCOMPARE(readBytes(path), "x" + bytes);
        return;
    }
    watcher.answerMessageBox(QMessageBox::Cancel);
    action(window, "actionSave")->trigger();
    QCOMPARE(watcher.seen().size(), 1);
    const ModalWatcher::Seen& question = watcher.seen().first();
    QVERIFY2(question.text.contains("'" + path + "'"), qPrintable(question.text));
    QVERIFY2(question.text.contains(change), qPrintable(question.text));
    QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Cancel);
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    // Cancel must leave both sides as they were: the old bytes on disk and the edit still unsaved
    // in the window.
    QCOMPARE(readBytes(path), bytes);
    QCOMPARE(window->windowTitle(), "*" + path);

    // The close prompt's Save asks as well, and Cancel there keeps the window.
    watcher.answerMessageBox(QMessageBox::Save);
    watcher.answerMessageBox(QMessageBox::Cancel);
    QVERIFY(!window->close());
    QCOMPARE(readBytes(path), bytes);

    watcher.answerMessageBox(QMessageBox::Save);
    action(window, "actionSave")->trigger();
    QCOMPARE(readBytes(path), editor(window)->toPlainText().toUtf8());
    QCOMPARE(window->windowTitle(), path);
    // Written as shown, the file now reads back exactly.
    QTest::keyClicks(editor(window), "y");
    action(window, "actionSave")->trigger();
    // Four boxes so far: the cancelled question, the close prompt, its question and the accepted
    // one. The last save added none.
    QCOMPARE(watcher.seen().size(), 4);
    QCOMPARE(readBytes(path), editor(window)->toPlainText().toUtf8());
}

// The open dialog of a project hands a data file to Import Data instead of reading it.
void TestWorkspace::openDialogSendsDataFilesToImport()
{
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    QSignalSpy imports(window, &Workspace::do_import);
    // The upper-case extension shows that a data file is recognised whatever the case of its name.
    const QString data = writeFixture(dir, "survey.CSV", "1,2\n3,4\n");
    ModalWatcher watcher;
    watcher.answerFileDialog(data);
    action(window, "actionOpen")->trigger();
    QCOMPARE(imports.size(), 1);
    // The signal carries the chosen path as its first argument. The window only passes it on: its
    // own file and text stay, as checked next.
    QCOMPARE(imports.first().first().toString(), data);
    QCOMPARE(window->windowTitle(), commandFile);
    QCOMPARE(editor(window)->toPlainText(), QString("DATA: a.dat;\nNIMPS: 5;\n"));
}

void TestWorkspace::closePrompt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("dialogCancelled");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");

    // Save on an untitled project leads on to the file dialog, so cancelling that dialog must keep
    // the window open just as Cancel does.
    QTest::newRow("save") << int(QMessageBox::Save) << false << true << true;
    QTest::newRow("save, dialog cancelled") << int(QMessageBox::Save) << true << false << false;
    QTest::newRow("discard") << int(QMessageBox::Discard) << false << true << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false << false;
}

void TestWorkspace::closePrompt()
{
    QFETCH(int, answer);
    QFETCH(bool, dialogCancelled);
    QFETCH(bool, closes);
    QFETCH(bool, written);

    QPointer<Workspace> window = new Workspace;
    window->on_new();
    QTest::keyClicks(editor(window), "NIMPS: 3;");
    const QString target = dir.filePath(QString(QTest::currentDataTag()) + ".imp");
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::StandardButton(answer));
    // The file dialog is answered only where one opens, since Discard and Cancel go no further
    // than the prompt.
    if (answer == QMessageBox::Save)
        watcher.answerFileDialog(dialogCancelled ? QString() : target);
    QCOMPARE(window->on_close(), closes);
    const ModalWatcher::Seen box = watcher.seen().first();
    QCOMPARE(box.caption, QString("Workspace"));
    QCOMPARE(
        box.text, QString("The document has been modified.\nDo you want to save your changes?"));
    QCOMPARE(box.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(QFile::exists(target), written);
    if (written)
        QVERIFY(readBytes(target).startsWith("NIMPS: 3;"));
    // Closing only schedules the deletion. Without sending the event here, the pointer would not
    // be null yet even where the window did close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.isNull(), closes);
    if (!closes)
        QCOMPARE(window->windowTitle(), QString("*Workspace"));
}

void TestWorkspace::cancelledOpenKeepsFileAndText()
{
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    ModalWatcher watcher;
    // An empty name stands for a dialog that is cancelled.
    watcher.answerFileDialog(QString());
    action(window, "actionOpen")->trigger();
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().caption, QString("Select Syntax File to Open"));
    QCOMPARE(window->windowTitle(), commandFile);
    QCOMPARE(editor(window)->toPlainText(), QString("DATA: a.dat;\nNIMPS: 5;\n"));

    // The next save still goes to the same file.
    editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(window), "SEED: 1;");
    QVERIFY(window->on_save());
    QCOMPARE(readBytes(commandFile), QByteArray("DATA: a.dat;\nNIMPS: 5;\nSEED: 1;"));
}

void TestWorkspace::clearIsOneUndoStep()
{
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    action(window, "actionClear")->trigger();
    QCOMPARE(editor(window)->toPlainText(), QString());
    QCOMPARE(window->windowTitle(), "*" + commandFile);
    // A single undo must bring back the whole text and the unmodified state with it. Clearing in
    // several steps would leave part of the text missing here.
    action(window, "actionUndo")->trigger();
    QCOMPARE(editor(window)->toPlainText(), QString("DATA: a.dat;\nNIMPS: 5;\n"));
    QCOMPARE(window->windowTitle(), commandFile);
}

void TestWorkspace::runPassesCommandFile()
{
    // Of these parameters only the second becomes the path. A repeated "$COMMANDS" and one inside
    // a longer argument are passed on literally. No apply is needed, as a run picks up the stored
    // parameters.
    MSettings().setCommandLineToolParams({"-v", "$COMMANDS", "$COMMANDS", "x$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    action(window, "actionRun")->trigger();
    QTRY_VERIFY(pane(window, "te_Out").contains("end of command file"));
    const QString out = pane(window, "te_Out");
    QVERIFY(out.contains("arguments: 4\n"));
    QVERIFY(out.contains("argument 1: -v\nargument 2: " + commandFile
        + "\nargument 3: $COMMANDS\nargument 4: x$COMMANDS\n"));
    QCOMPARE(window->findChild<QLabel*>("lblCommandLineTool")->text(),
        "External : " + standInToolPath());
}

void TestWorkspace::runChecksGoToLog()
{
    auto* window = new Workspace;
    window->on_new();
    action(window, "actionRun")->trigger(); // untitled and unmodified: nothing to prompt
    const QString unsaved = "This project is not saved as a command file yet. Save it (File › "
                            "Save), then start the run again.\n";
    // The message reaches the log pane some time after the trigger, hence the wait. A log entry
    // opens its dock by itself, while the output dock stays closed.
    QTRY_COMPARE(pane(window, "te_Log"), unsaved);
    QVERIFY(window->findChild<QDockWidget*>("dockLog")->isVisible());
    QVERIFY(!window->findChild<QDockWidget*>("dockOut")->isVisible());

    // A name of blanks counts as no tool. The project is still unsaved, yet only the tool message
    // is added, so the tool is checked before the file. The log keeps the earlier message.
    MSettings().setCommandLineToolName("  ");
    action(window, "actionRun")->trigger();
    QTRY_COMPARE(pane(window, "te_Log"),
        unsaved
            + "No command-line tool is set. Choose it under Quarn Location in Settings › Quarn, "
              "then start the run again.\n");

    // A modified project offers only Save and Cancel before a run.
    QTest::keyClicks(editor(window), "x");
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Cancel);
    // Cancel must stop the run before it starts: Run stays enabled and the status stays empty.
    action(window, "actionRun")->trigger();
    QCOMPARE(watcher.seen().first().buttons, QMessageBox::Save | QMessageBox::Cancel);
    QVERIFY(action(window, "actionRun")->isEnabled());
    QCOMPARE(status(window)->text(), QString());
}

void TestWorkspace::runAndStopStates()
{
    // The sleep keeps the tool running while the states are checked, so the run ends through Stop
    // and not by itself.
    MSettings().setCommandLineToolParams({"--sleep", "20000", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    QAction* run = action(window, "actionRun");
    QAction* stop = action(window, "actionStop");
    QVERIFY(run->isEnabled() && !stop->isEnabled());
    QCOMPARE(run->shortcuts(), (QList<QKeySequence> {QKeySequence("Ctrl+R"), QKeySequence("F5")}));
    run->trigger();
    // Run and Stop swap their states together: once Run is seen disabled, Stop must be enabled
    // without further waiting, and the other way round at the end.
    QTRY_VERIFY(!run->isEnabled());
    QVERIFY(stop->isEnabled());
    stop->trigger();
    QTRY_VERIFY(run->isEnabled());
    QVERIFY(!stop->isEnabled());

    // A second run in the same window shows that stopping leaves nothing behind that prevents a
    // new start.
    MSettings().setCommandLineToolParams({"$COMMANDS"});
    run->trigger();
    QTRY_VERIFY(pane(window, "te_Out").contains("end of command file"));
    QTRY_VERIFY(run->isEnabled());
    QVERIFY(!stop->isEnabled());
}

void TestWorkspace::runOutcomes_data()
{
    QTest::addColumn<QString>("tool"); // "stand-in", "missing" or "not executable"
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("ending"); // "itself", "signal" (from outside) or "stop"
    QTest::addColumn<QString>("pattern"); // of the status
    QTest::addColumn<bool>("red");

    // Ends the patterns below with a time of one decimal, such as "0.3 s". The anchor allows no
    // text after it.
    const QString seconds = "\\d+\\.\\d s$";
    QTest::newRow("exit 0") << "stand-in" << QStringList {"--quiet"} << "itself"
                            << "^Finished with exit code 0 after " + seconds << false;
    // A tool that ends by itself with a code other than zero is the one outcome shown in red.
    // Crashed, stopped and unstartable tools keep the ordinary colour.
    QTest::newRow("exit 3") << "stand-in" << QStringList {"--quiet", "--exit", "3"} << "itself"
                            << "^Finished with exit code 3 after " + seconds << true;
    QTest::newRow("killed by a signal")
        << "stand-in" << QStringList {"--sleep", "30000"} << "signal"
        << "^Crashed after " + seconds << false;
    // The tool starts a process of its own here, and Stop must end that one too.
    QTest::newRow("stopped, with a child of its own")
        << "stand-in" << QStringList {"--spawn", "30000", "--sleep", "30000"} << "stop"
        << "^Stopped after " + seconds << false;
    QTest::newRow("not executable") << "not executable" << QStringList() << "itself"
                                    << "^Could not start the tool: .+" << false;
    QTest::newRow("missing") << "missing" << QStringList() << "itself"
                             << "^Could not start the tool: .+" << false;
}

void TestWorkspace::runOutcomes()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, params);
    QFETCH(QString, ending);
    QFETCH(QString, pattern);
    QFETCH(bool, red);

    if (tool == "not executable")
        MSettings().setCommandLineToolName(writeFixture(dir, "tool.txt", "not a program\n"));
    else if (tool == "missing")
        MSettings().setCommandLineToolName(dir.filePath("no-such-tool"));
    MSettings().setCommandLineToolParams(params << "$COMMANDS");
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    QLabel* label = status(window);
    QCOMPARE(label->text(), QString()); // nothing has run yet
    QAction* run = action(window, "actionRun");
    run->trigger();
    qint64 child = 0;
    if (ending != "itself") {
        QTRY_VERIFY(pane(window, "te_Out").startsWith("process: "));
        // While the tool runs, the status shows minutes and seconds, for example "Running 0:03".
        QVERIFY2(QRegularExpression("^Running 0:\\d\\d$").match(label->text()).hasMatch(),
            qPrintable(label->text()));
        const QString out = pane(window, "te_Out");
        const qint64 pid = out.section('\n', 0, 0).section(": ", 1).toLongLong();
        // The signal is sent past the window, which has to report a crash. The other way uses the
        // window's own Stop action and must be reported as stopped.
        if (ending == "signal") {
            ::kill(pid_t(pid), SIGKILL);
        } else {
            QTRY_VERIFY(pane(window, "te_Out").contains("child: "));
            child = pane(window, "te_Out").section("child: ", 1).section('\n', 0, 0).toLongLong();
            // The child must be seen alive before the stop, or finding it gone at the end would
            // prove nothing.
            QVERIFY(child > 0 && !processGone(child));
            action(window, "actionStop")->trigger();
        }
    }
    QTRY_VERIFY2(
        QRegularExpression(pattern).match(label->text()).hasMatch(), qPrintable(label->text()));
    QVERIFY(run->isEnabled());
    QVERIFY(!action(window, "actionStop")->isEnabled());
    QCOMPARE(label->palette().color(QPalette::WindowText) == Qt::red, red);
    // A tool that could not be started has its status text repeated as a line in the log pane.
    if (tool != "stand-in")
        QTRY_COMPARE(pane(window, "te_Log"), label->text() + "\n");
    // The child is not a direct child of this program and may vanish a little after the tool, so
    // its end is waited for.
    if (child > 0)
        QTRY_VERIFY(processGone(child));
}

void TestWorkspace::outputAndErrorPanes()
{
    MSettings().setCommandLineToolParams(
        {"--quiet", "--out", "first", "--out", "second", "--err", "trouble", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    QVERIFY(!window->findChild<QDockWidget*>("dockOut")->isVisible());
    action(window, "actionRun")->trigger();
    // The end of the run and the text in the panes can arrive at different times, so both are
    // waited for.
    QTRY_VERIFY(action(window, "actionRun")->isEnabled() && pane(window, "te_Log") != "");
    QTRY_COMPARE(pane(window, "te_Out"), QString("first\nsecond\n"));
    QCOMPARE(pane(window, "te_Log"), QString("trouble\n"));
    // Output opened its dock without being asked, and the menu action has to show it as checked.
    QVERIFY(window->findChild<QDockWidget*>("dockOut")->isVisible());
    QVERIFY(action(window, "actionOutput")->isChecked());
    QVERIFY(window->findChild<QDockWidget*>("dockLog")->isVisible());
}

void TestWorkspace::lineSplitAcrossReads()
{
    // The tool writes half a line, then waits until the pane shows it before writing the rest.
    const QString go = dir.filePath("go-on");
    // A file left from an earlier run would let the tool go on at once, and the half line might
    // not be seen.
    QFile::remove(go);
    MSettings().setCommandLineToolParams({"--quiet", "--out", "x 1.5", "--out-hex", "312e3233",
        "--wait-for", go, "--out-hex", "34350a792032", "--out", "", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    action(window, "actionRun")->trigger();
    // The pane shows the unfinished "1.23" without waiting for its line end. The next piece must
    // be joined to it to give "1.2345", not put on a line of its own.
    QTRY_COMPARE(pane(window, "te_Out"), QString("x 1.5\n1.23"));
    // Creating the empty file is the signal the tool waits for. The temporary QFile closes it
    // again at once.
    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    QTRY_VERIFY(status(window)->text().startsWith("Finished"));
    QTRY_COMPARE(pane(window, "te_Out"), QString("x 1.5\n1.2345\ny 2\n"));
}

void TestWorkspace::outputIsPlainText()
{
    // Taken as rich text, the tags would disappear and "&amp;" would turn into "&". The pane has
    // to show the characters as they came.
    MSettings().setCommandLineToolParams(
        {"--quiet", "--out", "<b>x</b> p < 0.05 <br> &amp;", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    action(window, "actionRun")->trigger();
    QTRY_COMPARE(pane(window, "te_Out"), QString("<b>x</b> p < 0.05 <br> &amp;\n"));
}

void TestWorkspace::cleanBeforeRun_data()
{
    QTest::addColumn<bool>("clean");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestWorkspace::cleanBeforeRun()
{
    QFETCH(bool, clean);
    MSettings().setCommandLineToolParams({"--quiet", "--out", "run", "--err", "err", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    auto* button = window->findChild<QToolButton*>("tb_CleanBeforeRun");
    QVERIFY(button->isChecked()); // the default
    button->setChecked(clean);
    QCOMPARE(MSettings().cleanBeforeRun(), clean); // stored at once
    QCOMPARE(cSettings.cleanBeforeRun(), true); // the cache waits for the next apply
    for (int run = 0; run < 2; ++run) {
        action(window, "actionRun")->trigger();
        // The status may say "Finished" before the panes have caught up, so their contents are
        // waited for separately.
        QTRY_VERIFY(status(window)->text().startsWith("Finished"));
        QTRY_COMPARE(pane(window, "te_Log").count("err"), run + 1);
        // With cleaning on, the output pane holds "run" once after either run; with it off, once
        // and then twice. The log is not cleaned in either case, so its count goes from 1 to 2.
        QTRY_COMPARE(pane(window, "te_Out").count("run"), clean ? 1 : run + 1);
        // Otherwise the "Finished" of the first run would end the second round's wait before its
        // run was over.
        status(window)->clear();
    }
    QCOMPARE(pane(window, "te_Out"), clean ? QString("run\n") : QString("run\nrun\n"));
    QCOMPARE(pane(window, "te_Log"), QString("err\nerr\n"));
}

void TestWorkspace::saveOutput()
{
    // What the pane cannot show (a NUL, a carriage return) is still saved as it came.
    MSettings().setCommandLineToolParams(
        {"--quiet", "--out", "result 1", "--out-hex", "610062300d0a", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    action(window, "actionRun")->trigger();
    // The NUL is shown as the replacement character U+FFFD and the carriage return is left out.
    QTRY_COMPARE(pane(window, "te_Out"), QString("result 1\na") + QChar(0xfffd) + "b0\n");
    const QString target = dir.filePath("output.txt");
    ModalWatcher watcher;
    watcher.answerFileDialog(target);
    window->findChild<QToolButton*>("tb_Save_Out")->click();
    QCOMPARE(watcher.seen().first().caption, QString("Enter file name to save"));
    QCOMPARE(watcher.seen().first().filters,
        (QStringList {"Text files (*.txt *.out *.log)", "All files (*)"}));
    // The length is given because the NUL would end the literal early: 9 bytes for "result 1" and
    // its line end, then 6 for the rest, make 15.
    QCOMPARE(readBytes(target), QByteArray("result 1\na\0b0\r\n", 15));
}

void TestWorkspace::failedSaveWarns_data()
{
    QTest::addColumn<bool>("output");
    QTest::newRow("command file") << false;
    QTest::newRow("output") << true;
}

// A write that fails is told in a warning with the file's name and the reason.
void TestWorkspace::failedSaveWarns()
{
    QFETCH(bool, output);

    auto* window = new Workspace;
    window->on_new();
    QTest::keyClicks(editor(window), "x");
    // The folder "gone" does not exist, so the file cannot be created and the write fails.
    const QString target = dir.filePath("gone/saved.txt");
    ModalWatcher watcher;
    watcher.answerFileDialog(target);
    watcher.answerMessageBox(QMessageBox::Ok);
    if (output)
        window->findChild<QToolButton*>("tb_Save_Out")->click();
    else
        QVERIFY(!window->on_save());

    // One file dialog and one warning: the failure is told once and no second name is asked for.
    QCOMPARE(watcher.seen().size(), 2);
    const ModalWatcher::Seen box = watcher.seen().last();
    QCOMPARE(box.caption, QString("Warning"));
    const QString lead = QString("Cannot save file '%1':\n").arg(target);
    // The longer size makes sure that a reason follows the fixed first line. Its wording comes
    // from the system and is not compared.
    QVERIFY2(box.text.startsWith(lead) && box.text.size() > lead.size(), qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!QFileInfo::exists(target));
}

void TestWorkspace::panesSurviveMinimize()
{
    MainWindow main;
    main.show();
    QMetaObject::invokeMethod(&main, "on_new");
    // The newest window is the last child found, which later tests also use to pick up the window
    // they have just opened.
    Workspace* window = main.findChildren<Workspace*>().last();
    auto* dockOut = window->findChild<QDockWidget*>("dockOut");
    action(window, "actionOutput")->setChecked(true);
    QVERIFY(dockOut->isVisible());
    // Minimizing and restoring the project window is not the user closing the pane.
    QMetaObject::invokeMethod(&main, "on_actionMinimizeAll_triggered");
    QVERIFY(!dockOut->isVisible());
    // Cascading brings the window back to its normal state, and the dock must reappear without the
    // action being touched.
    QMetaObject::invokeMethod(&main, "on_actionCascadeAll_triggered");
    QVERIFY(dockOut->isVisible());
    QVERIFY(action(window, "actionOutput")->isChecked());
    // Closing the pane itself still unchecks its action.
    dockOut->close();
    QVERIFY(!action(window, "actionOutput")->isChecked());
}

void TestWorkspace::closingEndsTheTool()
{
    MSettings().setCommandLineToolParams(
        {"--spawn-deaf", "30000", "--sleep", "30000", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    action(window, "actionRun")->trigger();
    // The line about the child comes after the one with the tool's own id, so once it has arrived
    // both ids can be read.
    QTRY_VERIFY(pane(window, "te_Out").contains("child: "));
    const QString out = pane(window, "te_Out");
    const pid_t pid = out.section('\n', 0, 0).section(": ", 1).toInt();
    const pid_t child = out.section("child: ", 1).section('\n', 0, 0).toInt();
    QVERIFY(!processGone(pid) && !processGone(child));
    // Read while the window exists, because the feed is looked up inside it. The spool file must
    // be gone once the window is.
    const QString spool = window->findChild<OutputFeed*>("outputFeed")->spoolPath();
    QVERIFY(QFile::exists(spool));
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Yes);
    QVERIFY(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Signal 0 only asks whether the process exists. An ended process that was not yet reaped
    // would still answer 0, so -1 means that it has also been waited for.
    QCOMPARE(::kill(pid, 0), -1); // reaped by the window's process object
    QTRY_VERIFY(processGone(child));
    QVERIFY(!QFile::exists(spool));
}

void TestWorkspace::closeDuringRunAsks_data()
{
    QTest::addColumn<QString>("route"); // "Close", "close box" or "Close All"
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("edited");

    QTest::newRow("Close, cancelled") << "Close" << false << false;
    QTest::newRow("Close, stopped") << "Close" << true << false;
    QTest::newRow("close box, stopped, edited") << "close box" << true << true;
    QTest::newRow("Close All, cancelled, edited") << "Close All" << false << true;
    QTest::newRow("Close All, stopped") << "Close All" << true << false;
}

void TestWorkspace::closeDuringRunAsks()
{
    QFETCH(QString, route);
    QFETCH(bool, stop);
    QFETCH(bool, edited);

    MSettings().setCommandLineToolParams({"--sleep", "30000", "$COMMANDS"});
    MainWindow main;
    main.show();
    QMetaObject::invokeMethod(&main, "on_open", Q_ARG(QString, commandFile));
    QPointer<Workspace> window = main.findChild<Workspace*>();
    QVERIFY(window);
    const qint64 pid = startRun(window);
    QVERIFY(pid > 0);
    if (edited)
        QTest::keyClicks(editor(window), "x");
    ModalWatcher watcher;
    watcher.answerMessageBox(stop ? QMessageBox::Yes : QMessageBox::Cancel);
    // A second box comes only when the run may be stopped and there are changes to lose, so only
    // then is a second answer queued.
    if (stop && edited)
        watcher.answerMessageBox(QMessageBox::Discard);
    // The three routes are the window's own Close action, closing the sub-window around it, and
    // the main window's Close All. All must ask the same question.
    if (route == "Close")
        action(window, "actionClose")->trigger();
    else if (route == "close box")
        window->parentWidget()->close();
    else
        main.findChild<QAction*>("actionClose_All")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The question comes first; the save prompt only once the run may go.
    QCOMPARE(watcher.seen().size(), stop && edited ? 2 : 1);
    const ModalWatcher::Seen question = watcher.seen().first();
    QCOMPARE(question.caption, QString("Workspace"));
    QVERIFY2(question.text.contains(commandFile), qPrintable(question.text));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    QVERIFY(question.buttonTexts.contains("Stop the run and close"));
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    if (stop && edited)
        QCOMPARE(watcher.seen().at(1).buttons,
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Window and tool share their fate: both are gone after Yes, and both remain after Cancel.
    QCOMPARE(window.isNull(), stop);
    QCOMPARE(processGone(pid), stop);
    // Cancel leaves the run going, with Stop still usable, and does not touch the modified state.
    if (!stop) {
        QVERIFY(action(window, "actionStop")->isEnabled());
        QCOMPARE(window->isModified(), edited);
    }
}

void TestWorkspace::quitDuringRunsAsksOnce()
{
    MSettings().setCommandLineToolParams({"--sleep", "30000", "$COMMANDS"});
    MainWindow main;
    main.show();
    QStringList files;
    QList<QPointer<Workspace>> windows;
    for (const char* name : {"a.imp", "b.imp", "c.imp"}) {
        files << writeFixture(dir, name, "NIMPS: 5;\n");
        QMetaObject::invokeMethod(&main, "on_open", Q_ARG(QString, files.last()));
        windows << main.findChildren<Workspace*>().last();
    }
    // a and c run; b is idle with unsaved changes.
    const qint64 runA = startRun(windows.at(0));
    const qint64 runC = startRun(windows.at(2));
    QVERIFY(runA > 0 && runC > 0);
    QTest::keyClicks(editor(windows.at(1)), "x");

    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Cancel);
    // One question covers both runs and names their files but not the idle one. Cancelled, it must
    // come before any window is closed, so all three are still there.
    QVERIFY(!main.close());
    QCOMPARE(watcher.seen().size(), 1);
    const ModalWatcher::Seen question = watcher.seen().first();
    QCOMPARE(question.caption, main.windowTitle());
    QVERIFY(question.text.contains(files.at(0)) && question.text.contains(files.at(2)));
    QVERIFY(!question.text.contains(files.at(1)));
    QVERIFY(question.buttonTexts.contains("Stop the runs and quit"));
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<Workspace>& window : windows)
        QVERIFY(window);
    QVERIFY(!processGone(runA) && !processGone(runC));

    // Once agreed, no window asks about its run again; b's save prompt still comes and, cancelled,
    // stops the quit there.
    watcher.answerMessageBox(QMessageBox::Yes);
    watcher.answerMessageBox(QMessageBox::Cancel);
    QVERIFY(!main.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One box from the cancelled quit and two from this one: the agreement to stop the runs and
    // the save prompt of b.
    QCOMPARE(watcher.seen().size(), 3);
    QCOMPARE(watcher.seen().at(2).buttons,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // The windows are closed in order: a is gone with its tool, b cancelled, and c, which comes
    // after b, was not reached and still runs.
    QVERIFY(windows.at(0).isNull() && processGone(runA));
    QVERIFY(windows.at(1) && windows.at(2) && !processGone(runC));

    // The answer was for that quit: closing the window that still runs asks again.
    watcher.answerMessageBox(QMessageBox::Cancel);
    action(windows.at(2), "actionClose")->trigger();
    QCOMPARE(watcher.seen().size(), 4);
    QVERIFY(watcher.seen().at(3).buttonTexts.contains("Stop the run and close"));
    QVERIFY(windows.at(2));

    // Two answers complete the second quit: Yes for the one run that is left, Discard for the
    // changes in b. With the four boxes before them that makes six.
    watcher.answerMessageBox(QMessageBox::Yes);
    watcher.answerMessageBox(QMessageBox::Discard);
    QVERIFY(main.close());
    QCOMPARE(watcher.seen().size(), 6);
    QVERIFY(watcher.seen().at(4).text.contains(files.at(2)));
    // Only c still runs, so the button now speaks of one run.
    QVERIFY(watcher.seen().at(4).buttonTexts.contains("Stop the run and quit"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(processGone(runC));
}

void TestWorkspace::eachRunStartsALine()
{
    // Each run writes "half" with no line end; the next run's output still starts a line.
    MSettings().setCommandLineToolParams({"--quiet", "--out-hex", "68616c66", "$COMMANDS"});
    Workspace* window = openWorkspace(commandFile);
    QVERIFY(window);
    // Cleaning is switched off so that the output of both runs stays in the pane together.
    window->findChild<QToolButton*>("tb_CleanBeforeRun")->setChecked(false);
    for (int run = 0; run < 2; ++run) {
        status(window)->clear();
        action(window, "actionRun")->trigger();
        QTRY_VERIFY(status(window)->text().startsWith("Finished"));
    }
    // The line end between the runs is added when the second one starts. The text does not end
    // with one, so it is not added after each run.
    QTRY_COMPARE(pane(window, "te_Out"), QString("half\nhalf"));
    const QString target = dir.filePath("runs.txt");
    ModalWatcher watcher;
    watcher.answerFileDialog(target);
    window->findChild<QToolButton*>("tb_Save_Out")->click();
    // The saved file has to contain the added line end as well, though no run wrote it.
    QCOMPARE(readBytes(target), QByteArray("half\nhalf"));
}

void TestWorkspace::editActionsOnlyWhenTheyCanAct()
{
    Workspace window;
    window.on_new();
    // Gives one digit per action in the order undo, redo, cut, copy: "0100" means that only redo
    // is enabled.
    auto enabled = [&window] {
        QString states;
        for (const char* name : {"actionUndo", "actionRedo", "actionCut", "actionCopy"})
            states += action(&window, name)->isEnabled() ? "1" : "0";
        return states;
    };
    QCOMPARE(enabled(), QString("0000")); // fresh text: no history, no selection
    editor(&window)->insertPlainText("x");
    QCOMPARE(enabled(), QString("1000"));
    editor(&window)->undo();
    QCOMPARE(enabled(), QString("0100"));
    editor(&window)->selectAll();
    // Selecting text enables cut and copy but must not discard the redo step, so the result is
    // "0111".
    QCOMPARE(enabled(), QString("0111"));
    QTextCursor cursor = editor(&window)->textCursor();
    cursor.clearSelection();
    editor(&window)->setTextCursor(cursor);
    QCOMPARE(enabled(), QString("0100"));
    // The redo step from the earlier text must not survive the load, or a redo would act on a text
    // that is no longer there.
    QVERIFY(window.on_open(writeFixture(dir, "fresh.imp", "DATA: ;\n")));
    QCOMPARE(enabled(), QString("0000")); // a loaded file starts without history
    window.close();
}

void TestWorkspace::mainWindowQuitStopsAtCancel()
{
    MainWindow main;
    main.show();
    QList<QPointer<Workspace>> windows;
    for (int i = 0; i < 3; ++i) {
        QMetaObject::invokeMethod(&main, "on_new");
        windows << main.findChildren<Workspace*>().last();
    }
    QCOMPARE(Workspace::workspaceCount, 3);
    for (const QPointer<Workspace>& window : windows)
        QTest::keyClicks(editor(window), "x");
    ModalWatcher watcher;
    // The first window is discarded and closes, the second cancels. The third is not asked, so two
    // boxes are seen and two windows remain.
    watcher.answerMessageBox(QMessageBox::Discard);
    watcher.answerMessageBox(QMessageBox::Cancel);
    QVERIFY(!main.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(windows.at(0).isNull());
    QVERIFY(!windows.at(1).isNull() && !windows.at(2).isNull());
    QCOMPARE(watcher.seen().size(), 2);
    QVERIFY(main.isVisible());

    // The first window is already gone, so two answers are enough for the second attempt.
    watcher.answerMessageBox(QMessageBox::Discard);
    watcher.answerMessageBox(QMessageBox::Discard);
    QVERIFY(main.close());
}

void TestWorkspace::mainWindowOpensFilesInProjectWindows()
{
    MainWindow main;
    auto* area = main.findChild<QMdiArea*>("centralWidget");
    {
        ModalWatcher watcher;
        // A name of nothing but blanks is ignored without a word: no answer is queued yet, and the
        // one box counted below belongs to the missing file.
        emit main.do_open("   ");
        watcher.answerMessageBox(QMessageBox::Ok);
        emit main.do_open(dir.filePath("missing.imp"));
        QCOMPARE(watcher.seen().size(), 1);
        QVERIFY(watcher.seen().first().text.contains(dir.filePath("missing.imp")));
    }
    // The window made for the file that could not be opened is removed here; no empty sub-window
    // may remain in the area.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(area->subWindowList().size(), 0);
    emit main.do_open(commandFile);
    QCOMPARE(area->subWindowList().size(), 1);
    auto* window = qobject_cast<Workspace*>(area->subWindowList().first()->widget());
    QCOMPARE(window->windowTitle(), commandFile);
    // The sub-window shows the same title as the project inside it.
    QCOMPARE(area->subWindowList().first()->windowTitle(), commandFile);

    // Save All stops at the first window that is not saved.
    emit main.do_new();
    auto* untitled = qobject_cast<Workspace*>(area->subWindowList().last()->widget());
    QTest::keyClicks(editor(untitled), "x");
    QTest::keyClicks(editor(window), "y");
    ModalWatcher watcher;
    // The named project comes first and is saved without a dialog, which its leading "y" on disk
    // shows. The untitled one then asks for a name, is cancelled and stays modified.
    watcher.answerFileDialog(QString());
    main.findChild<QAction*>("actionSave_All")->trigger();
    QCOMPARE(readBytes(commandFile).left(1), QByteArray("y"));
    QCOMPARE(untitled->windowTitle(), QString("*Workspace"));
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
