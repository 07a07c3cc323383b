/*
 * Drives a real MainWindow the way a user would and checks what it shows. A test builds the window
 * on its stack, finds actions, menus and screens by object name, triggers them or sends events,
 * then compares subwindows, titles, menus and message boxes. Modal dialogs are handled by a
 * ModalWatcher, whose answers are queued before the step that opens the dialog and whose record of
 * seen dialogs is checked afterwards. Saved geometry, the recent files list and the stored cluster
 * jobs outlive a window, so tests that depend on them set or clear them first.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "clusterjoblist.h"
#include "csettings.h"
#include "dclusterjobs.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "mclusterstore.h"
#include "modalwatcher.h"
#include "recentfiles.h"
#include "settingsobjects.h"
#include "statsfixtures.h"
#include "toplevels.h"
#include "vimport.h"
#include "workspace.h"

// A screen that refuses to close, the way the Import Data screen only hides itself.
class StubbornScreen : public QWidget
{
protected:
    // An ignored close event makes close() return false. QMdiSubWindow closes its inner widget
    // first and stays open when that refuses, so the whole subwindow around this widget resists
    // closing.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Qt Test runs the private slots in declaration order and calls a test once for each row of the
// slot with the same name plus "_data". State saved by one test is therefore there for those
// declared after it, which is why some of them start by clearing settings or lists.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void actions_data();
    void actions();
    void menusAndToolBar();
    void arrangeAll_data();
    void arrangeAll();
    void helpWhenTheManualCannotBeShown_data();
    void helpWhenTheManualCannotBeShown();
    void quitNotStoppedByOtherScreens();
    void closeAllClosesSubWindows();
    void newProjectFromData();
    void alreadyOpenFileActivatesItsWindow_data();
    void alreadyOpenFileActivatesItsWindow();
    void handOffBringsWindowToFront();
    void geometryRestored_data();
    void geometryRestored();
    void firstStartFillsMostOfTheScreen();
    void quitAndFullScreenKeys();
    void recentFiles();
    void recentFileVanished();
    void drops_data();
    void drops();
    void dataFilesGoToImport_data();
    void dataFilesGoToImport();
    void dropOnEditorOpensTheFile();
    void quitRemindsOfUnfetchedResults();
    void jobListFollowsInTheProjectWindow();

private:
    static QMdiArea* area(MainWindow& vWindow)
    {
        // Lookup is by object name, here and throughout the tests, so renaming a widget or action
        // in the program makes findChild() return null even though nothing visible has changed.
        return vWindow.findChild<QMdiArea*>("centralWidget");
    }
    // Turns a list of actions into comparable strings: "-" for a separator, the menu's object name
    // for a submenu, and the action's own object name otherwise.
    static QStringList texts(const QList<QAction*>& vActions);
};

void TestMainWindow::cleanup()
{
    // Qt Test calls cleanup() after each test function and each data row, also when a check
    // failed, so a complaint raised here belongs to the test that has just run. The windows built
    // on a test's stack are already destroyed by then.
    verifyNoTopLevels();
}

QStringList TestMainWindow::texts(const QList<QAction*>& vActions)
{
    QStringList result;
    // The order of the cases matters: a separator is recognised first, and a submenu is named
    // after its QMenu because the action that represents it does not share the menu's object name.
    // The Open Recent submenu thus appears as "menuRecentFiles" in the expected list.
    for (QAction* action : vActions)
        result << (action->isSeparator() ? QString("-")
                : action->menu()         ? action->menu()->objectName()
                                         : action->objectName());
    return result;
}

void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    // An empty tool tip in a row means that the tool tip is not checked, not that it must be
    // empty: QAction falls back to its text when no tool tip was set.
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("new") << "actionNew"
                         << "New" << QKeySequence("Ctrl+Alt+N") << "";
    QTest::newRow("open") << "actionOpen"
                          << "Open" << QKeySequence("Ctrl+Alt+O") << "";
    QTest::newRow("save all") << "actionSave_All"
                              << "Save All" << QKeySequence("Ctrl+Alt+Shift+S") << "";
    QTest::newRow("close all") << "actionClose_All"
                               << "Close All" << QKeySequence("Ctrl+Alt+Shift+W") << "";
    // One sequence of two chords, Ctrl+X followed by Ctrl+Q, not two alternatives. The alternative
    // Ctrl+Q is covered in quitAndFullScreenKeys().
    QTest::newRow("quit") << "actionQuit"
                          << "Quit" << QKeySequence(Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_Q)
                          << "";
    QTest::newRow("import") << "actionImport"
                            << "&Import Data" << QKeySequence("Ctrl+Alt+I") << "";
    QTest::newRow("settings") << "actionSettings"
                              << "&Settings" << QKeySequence("Ctrl+Alt+,") << "";
    QTest::newRow("full screen") << "actionFull_Screen"
                                 << "Full Screen" << QKeySequence("F11") << "";
    // An empty QKeySequence is a real expectation: the comparison fails if the action is given a
    // shortcut.
    QTest::newRow("maximize") << "actionMaximize"
                              << "Maximize" << QKeySequence() << "";
    QTest::newRow("minimize") << "actionMinimize"
                              << "Minimize" << QKeySequence() << "";
    QTest::newRow("maximize all") << "actionMaximizeAll"
                                  << "Maximize All" << QKeySequence() << "Maximize All windows";
    QTest::newRow("minimize all") << "actionMinimizeAll"
                                  << "Minimize All" << QKeySequence() << "Minimize All Windows";
    QTest::newRow("cascade all") << "actionCascadeAll"
                                 << "Cascade All" << QKeySequence() << "Cascade All Windows";
    QTest::newRow("tile all") << "actionTileAll"
                              << "Tile All" << QKeySequence() << "Tile All Windows";
    // Built from key codes, with no Shift in the combination. A sequence that adds Shift would
    // compare as different, even on keyboards where the character needs it.
    QTest::newRow("about") << "actionAbout"
                           << "About" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Exclam) << "";
    QTest::newRow("help") << "actionHelp"
                          << "Help" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Question) << "";
}

void TestMainWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, toolTip);

    MainWindow window;
    auto* action = window.findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    // shortcut() returns only the first of an action's shortcuts, so a row describes the primary
    // one. Reordering the list of an action with several, such as Quit, breaks this check.
    QCOMPARE(action->shortcut(), shortcut);
    QVERIFY(!action->icon().isNull());
    if (!toolTip.isEmpty())
        QCOMPARE(action->toolTip(), toolTip);
}

void TestMainWindow::menusAndToolBar()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QString("Quarn"));

    QStringList menus;
    // Name and visible text are joined, so one comparison covers order, object names and
    // mnemonics. Each entry of the menu bar has to carry a menu, because its menu() is used
    // without a check.
    for (QAction* action : window.menuBar()->actions())
        menus << action->menu()->objectName() + ":" + action->text();
    QCOMPARE(menus,
        (QStringList {
            "menuFile:&Project", "menuTools:&Tools", "menuWindows:&Windows", "menuHelp:&Help"}));
    // Gives the entries of a menu by object name, in display order with separators, so that moving
    // an entry between groups also shows up as a difference.
    auto menu = [&window](const char* vName) {
        return texts(window.findChild<QMenu*>(vName)->actions());
    };
    QCOMPARE(menu("menuFile"),
        (QStringList {"actionNew", "actionOpen", "menuRecentFiles", "-", "actionSave_All",
            "actionClose_All", "-", "actionQuit"}));
    QCOMPARE(window.findChild<QMenu*>("menuRecentFiles")->title(), QString("Open Recent"));
    QCOMPARE(menu("menuTools"),
        (QStringList {"actionImport", "actionClusterJobs", "-", "actionSettings"}));
    QCOMPARE(menu("menuWindows"),
        (QStringList {"actionFull_Screen", "actionMaximize", "actionMinimize", "-",
            "actionMaximizeAll", "actionMinimizeAll", "actionCascadeAll", "actionTileAll", "-",
            "actionSubmitAll"}));
    QCOMPARE(menu("menuHelp"), (QStringList {"actionAbout", "actionHelp"}));

    auto* toolBar = window.findChild<QToolBar*>("mainToolBar");
    QVERIFY(toolBar);
    QCOMPARE(texts(toolBar->actions()),
        (QStringList {"actionNew", "actionImport", "actionOpen", "-", "actionQuit"}));
    QCOMPARE(toolBar->orientation(), Qt::Vertical);
    QCOMPARE(toolBar->iconSize(), QSize(16, 16));
    QCOMPARE(window.toolBarArea(toolBar), Qt::LeftToolBarArea);
    QCOMPARE(toolBar->allowedAreas(), Qt::AllToolBarAreas);
    QVERIFY(area(window)->viewMode() == QMdiArea::SubWindowView);
}

void TestMainWindow::arrangeAll_data()
{
    QTest::addColumn<QString>("action");
    // Stored as int because the comparison is made on the masked state bits, where
    // Qt::WindowNoState is simply 0.
    QTest::addColumn<int>("expectedState");
    QTest::newRow("maximize all") << "actionMaximizeAll" << int(Qt::WindowMaximized);
    QTest::newRow("minimize all") << "actionMinimizeAll" << int(Qt::WindowMinimized);
    QTest::newRow("cascade all") << "actionCascadeAll" << int(Qt::WindowNoState);
    QTest::newRow("tile all") << "actionTileAll" << int(Qt::WindowNoState);
}

void TestMainWindow::arrangeAll()
{
    QFETCH(QString, action);
    QFETCH(int, expectedState);

    MainWindow window;
    window.show();
    // Kept in creation order; the checks on tiling and cascading below rely on the index in this
    // list.
    QList<QMdiSubWindow*> subs;
    for (int i = 0; i < 3; ++i) {
        subs << area(window)->addSubWindow(new QWidget);
        subs.last()->resize(120, 90);
        subs.last()->show();
    }
    // Start from mixed states, so the action has to undo them.
    subs.at(0)->showMaximized();
    subs.at(1)->showMinimized();

    window.findChild<QAction*>(action)->trigger();
    // The mask drops other bits such as Qt::WindowActive. Without it the active subwindow would
    // report a nonzero state after Tile All, although it is neither maximized nor minimized, and
    // would not match Qt::WindowNoState.
    auto state = [](QMdiSubWindow* vSub) {
        return int(vSub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    };
    if (action == "actionMaximizeAll") {
        // The MDI area shows one maximized window at a time: the last one, and whichever the
        // user goes to next.
        QCOMPARE(state(subs.last()), expectedState);
        // Activating another subwindow has to carry the maximized state over to it. This shows
        // that the mode holds for the area and not just for the window that was in front.
        area(window)->setActiveSubWindow(subs.first());
        QCOMPARE(state(subs.first()), expectedState);
    } else {
        for (QMdiSubWindow* sub : subs)
            QCOMPARE(state(sub), expectedState);
    }
    if (action == "actionTileAll") {
        // Tiled windows do not overlap.
        QVERIFY(!subs.at(0)->geometry().intersects(subs.at(1)->geometry()));
        // Neighbours in creation order are compared, 0 with 1 and 1 with 2; the pair 0 and 2 is
        // not looked at.
        QVERIFY(!subs.at(1)->geometry().intersects(subs.at(2)->geometry()));
    }
    if (action == "actionCascadeAll") {
        // Cascaded windows step down and to the right in creation order.
        QVERIFY(subs.at(0)->y() < subs.at(1)->y() && subs.at(1)->y() < subs.at(2)->y());
    }
    window.close();
}

void TestMainWindow::helpWhenTheManualCannotBeShown_data()
{
    // The rows vary whether the PDF exists, whether the folder can be opened, and which button the
    // user presses. Together these decide the wording of the first box and whether a second one
    // follows.
    QTest::addColumn<bool>("manualThere");
    QTest::addColumn<QString>("opens"); // what the desktop's opener can show: "", "folder"
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");

    // The @ marks where the manual's full path goes. The test replaces it, since the path depends
    // on the directory the test program runs from.
    const QString viewer = "The user manual could not be shown: no program on this computer "
                           "opened it.\n\nThe manual is the PDF file @. Open it with a PDF viewer, "
                           "or open its folder.";
    QTest::newRow("no viewer, folder opened")
        << true << "folder" << int(QMessageBox::Open) << viewer;
    QTest::newRow("no viewer, closed") << true << "" << int(QMessageBox::Close) << viewer;
    QTest::newRow("nothing opens") << true << "" << int(QMessageBox::Open) << viewer;
    QTest::newRow("manual missing")
        << false << "folder" << int(QMessageBox::Close)
        << "The user manual is missing.\n\nIt should be the file @. Installing Quarn GUI again "
           "puts it back.";
}

void TestMainWindow::helpWhenTheManualCannotBeShown()
{
    QFETCH(bool, manualThere);
    QFETCH(QString, opens);
    QFETCH(int, answer);
    QFETCH(QString, text);

    // Beside this test program, in a folder of its own.
    const QString folder = QCoreApplication::applicationDirPath() + "/resources";
    const QString manual = folder + "/QuarnUserManual.pdf";
    // Leftovers of an earlier run go first, otherwise the "manual missing" row could find a PDF
    // and get the other message.
    QDir(folder).removeRecursively();
    if (manualThere) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    MainWindow window;
    // A title different from the default shows that the box takes its caption from the window's
    // current title and not from a fixed string.
    window.setWindowTitle("Quarn - test");
    QList<QUrl> asked;
    // Takes the place of the desktop's opener, so no real viewer starts. It records each URL it is
    // asked for and reports success only for the folder, and only in rows where opens is "folder".
    // The manual itself therefore fails to open in every row, which is what brings up the warning.
    window.setUrlOpener([&](const QUrl& vUrl) {
        asked << vUrl;
        return opens == "folder" && vUrl == QUrl::fromLocalFile(folder);
    });
    ModalWatcher watcher;
    // Queued before the trigger, because a modal box keeps trigger() from returning until it has
    // been answered.
    watcher.answerMessageBox(QMessageBox::StandardButton(answer));
    // A second box appears only when the user asks for the folder and that fails too. In the row
    // "nothing opens" the answer is Open and opens is empty, so two boxes are expected; with
    // "folder" or with Close there is one.
    const bool folderFails = answer == QMessageBox::Open && opens != "folder";
    if (folderFails)
        watcher.answerMessageBox(QMessageBox::Ok);
    window.findChild<QAction*>("actionHelp")->trigger();
    // Removed before the first comparison, since a failing QCOMPARE leaves the function at once
    // and would keep the folder on disk.
    QDir(folder).removeRecursively();

    QCOMPARE(watcher.seen().size(), folderFails ? 2 : 1);
    const ModalWatcher::Seen box = watcher.seen().first();
    QCOMPARE(box.caption, QString("Quarn - test"));
    QCOMPARE(box.text, text.replace("@", manual));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Open | QMessageBox::Close);
    QVERIFY(box.buttonTexts.contains("Open Folder"));
    QCOMPARE(box.defaultButton, QMessageBox::Close);
    // The manual is asked for first, even in the row where the file is missing; the folder follows
    // only after the answer Open. For "nothing opens" the list is the manual, then the folder; for
    // "no viewer, closed" it is the manual alone.
    QList<QUrl> expected {QUrl::fromLocalFile(manual)};
    if (answer == QMessageBox::Open)
        expected << QUrl::fromLocalFile(folder);
    QCOMPARE(asked, expected);
    if (folderFails)
        QCOMPARE(watcher.seen().at(1).text,
            QString("The folder %1 could not be opened either.").arg(folder));
}

void TestMainWindow::quitNotStoppedByOtherScreens()
{
    MainWindow window;
    window.show();
    QMdiSubWindow* stubborn = area(window)->addSubWindow(new StubbornScreen);
    stubborn->show();
    // A QPointer, because WA_DeleteOnClose lets the subwindow be destroyed during the quit. The
    // last check accepts both outcomes: already deleted, or still there but hidden.
    QPointer<QMdiSubWindow> plain = area(window)->addSubWindow(new QWidget);
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->show();

    window.findChild<QAction*>("actionQuit")->trigger();
    // The main window must go although the stubborn subwindow, which was added first, refuses its
    // own close event.
    QVERIFY(!window.isVisible());
    QVERIFY(!plain || !plain->isVisible());
}

void TestMainWindow::closeAllClosesSubWindows()
{
    MainWindow window;
    window.show();
    for (int i = 0; i < 2; ++i) {
        QMdiSubWindow* sub = area(window)->addSubWindow(new QWidget);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
    window.findChild<QAction*>("actionClose_All")->trigger();
    // Deletion on close is posted to the event loop, so the list may still hold the subwindows
    // right after the trigger. QTRY_VERIFY keeps processing events until the list is empty or the
    // time runs out.
    QTRY_VERIFY(area(window)->subWindowList().isEmpty());
    window.close();
}

void TestMainWindow::newProjectFromData()
{
    emit cSettings.do_apply(); // as start-up does
    QTemporaryDir dir;
    // The first line holds names, not numbers. It must end up as the VARIABLES line of the new
    // project, while the data the project reads must be without it.
    const QString data = writeFixture(dir, "school data.dat", "age score\n31 -99\n40 12\n");
    MainWindow window;
    window.show();
    QAction* import = window.findChild<QAction*>("actionImport");
    import->trigger();
    auto* screen = window.findChild<VImport*>();
    QVERIFY(screen && screen->isVisible());
    import->trigger();
    QCOMPARE(window.findChildren<VImport*>().size(), 1); // the same screen again

    ModalWatcher watcher;
    // Typed before the file is read: no code of the file's is offered.
    screen->findChild<QLineEdit*>("leImportMissingValue")->setText("-99");
    // The file dialog is answered with the fixture's path, and the click on the next line opens
    // the dialog and reads the file before it returns.
    watcher.answerFileDialog(data);
    screen->findChild<QToolButton*>("tb_Open")->click();
    watcher.answerMessageBox(QMessageBox::Yes); // the data without its header line, in a copy
    screen->findChild<QPushButton*>("pb_NewProject")->click();

    QVERIFY(!screen->isVisible());
    const QList<Workspace*> projects = window.findChildren<Workspace*>();
    QCOMPARE(projects.size(), 1);
    // Split into lines so that contains() compares whole lines: "MISSING: -99;" has to stand alone
    // and not merely occur somewhere in the text.
    const QStringList text
        = projects.first()->findChild<QTextEdit*>("te_SyntaxEditor")->toPlainText().split('\n');
    // The copy sits beside the original, with "-noheader" put before the suffix: "school data.dat"
    // becomes "school data-noheader.dat".
    const QString copy = dir.filePath("school data-noheader.dat");
    QVERIFY2(text.contains("DATA: " + copy + ";"), qPrintable(text.join("\n")));
    QVERIFY(text.contains("VARIABLES: age score;"));
    QVERIFY(text.contains("MISSING: -99;"));
    // The leading asterisk marks unsaved text. The project has no file yet, which is why closing
    // the window further down needs a Discard answer.
    QCOMPARE(projects.first()->windowTitle(), QString("*Workspace"));
    // The original must keep its header line byte for byte; only the copy loses it, going from
    // three lines to two.
    QCOMPARE(readBytes(data), QByteArray("age score\n31 -99\n40 12\n"));
    QCOMPARE(readBytes(copy), QByteArray("31 -99\n40 12\n"));

    // The hidden screen comes back with its data, and does not stop the quit.
    import->trigger();
    QVERIFY(screen->isVisible());
    watcher.answerMessageBox(QMessageBox::Discard);
    QVERIFY(window.close());
}

void TestMainWindow::alreadyOpenFileActivatesItsWindow_data()
{
    QTest::addColumn<QString>("route");
    // Different spellings of one file must be recognised as the same file, so comparing the path
    // strings would not be enough.
    QTest::addColumn<QString>("spelling"); // how the path is written: "same", "dotted", "link"

    QTest::newRow("command line") << "open"
                                  << "same";
    QTest::newRow("path spelt another way") << "open"
                                            << "dotted";
    QTest::newRow("through a link") << "open"
                                    << "link";
    QTest::newRow("open dialog") << "dialog"
                                 << "same";
    QTest::newRow("second start") << "handOff"
                                  << "link";
}

void TestMainWindow::alreadyOpenFileActivatesItsWindow()
{
    QFETCH(QString, route);
    QFETCH(QString, spelling);

    QTemporaryDir dir;
    const QString model = writeFixture(dir, "model.imp", "DATA: a;\n");
    const QString other = writeFixture(dir, "other.imp", "DATA: b;\n");
    // The directory has to exist for "sub/../model.imp" to resolve, because the file system walks
    // through "sub" before going back up.
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QVERIFY(QFile::link(model, dir.filePath("link.imp")));
    const QString path = spelling == "dotted" ? dir.filePath("sub/../model.imp")
        : spelling == "link"                  ? dir.filePath("link.imp")
                                              : model;
    MainWindow window;
    window.show();
    emit window.do_open(model);
    QMdiSubWindow* first = area(window)->activeSubWindow();
    QVERIFY(first);
    // The typed "x" makes the first window differ from its file. Had the file been read again into
    // this window, the edit and the asterisk in the title would be gone, and this is checked at
    // the end.
    QTest::keyClicks(first->widget()->findChild<QTextEdit*>("te_SyntaxEditor"), "x");
    // Minimized so that activating the window is not enough: it also has to be restored to be
    // seen, which the isMinimized() check covers.
    first->showMinimized();
    // Opening another file moves the active window away from the first one. Without this the check
    // on the active window could pass without anything having been activated.
    emit window.do_open(other);
    QVERIFY(area(window)->activeSubWindow() != first);

    ModalWatcher watcher;
    QPointer<QMdiSubWindow> second = area(window)->activeSubWindow();
    if (route == "dialog") {
        watcher.answerFileDialog(path);
        window.findChild<QAction*>("actionOpen")->trigger();
    } else if (route == "own open") {
        watcher.answerFileDialog(path);
        second->widget()->findChild<QAction*>("actionOpen")->trigger();
    } else if (route == "handOff") {
        window.on_handOff(path);
    } else {
        emit window.do_open(path);
    }
    // The window that read the file again gives way once its open is done.
    const int windows = route == "own open" ? 1 : 2;
    // Waits for the count to settle, since a subwindow that is closed is not necessarily gone from
    // the list until the event loop has run.
    QTRY_COMPARE(area(window)->subWindowList().size(), windows);
    QCOMPARE(area(window)->activeSubWindow(), first);
    QCOMPARE(second.isNull(), route == "own open");
    QVERIFY(!first->isMinimized());
    // The window keeps the user's unsaved edit: nothing was read over it.
    QCOMPARE(first->widget()->windowTitle(), "*" + model);
    // The edit typed earlier is still unsaved, so the close asks about it; Discard lets the close
    // go through.
    watcher.answerMessageBox(QMessageBox::Discard);
    QVERIFY(window.close());
}

void TestMainWindow::handOffBringsWindowToFront()
{
    QTemporaryDir dir;
    const QString model = writeFixture(dir, "model.imp", "DATA: a;\n");
    MainWindow window;
    window.showMinimized();
    QVERIFY(window.isMinimized());
    // An empty path means only "come to the front": the window is restored and no subwindow is
    // added, not even an empty project.
    window.on_handOff(QString()); // a second start without a file
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QCOMPARE(area(window)->subWindowList().size(), 0);

    window.showMinimized();
    window.on_handOff(model);
    QVERIFY(!window.isMinimized());
    QCOMPARE(area(window)->subWindowList().size(), 1);
    QCOMPARE(area(window)->activeSubWindow()->widget()->windowTitle(), model);
}

void TestMainWindow::geometryRestored_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("normal") << int(Qt::WindowNoState);
    QTest::newRow("maximized") << int(Qt::WindowMaximized);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen);
}

// What one main window leaves in the settings when it closes, the next one starts with.
void TestMainWindow::geometryRestored()
{
    QFETCH(int, state);
    // Kept the same in all rows. In the maximized and full screen rows it is the geometry the
    // window must remember underneath its current state.
    const QRect normal(60, 70, 530, 410);
    {
        // The inner block destroys the first window before the second is built, so the second can
        // get its state only from what was saved.
        MainWindow first;
        first.setGeometry(normal);
        first.show();
        // Set after show(), so the normal geometry is already in place when the window changes to
        // maximized or full screen.
        first.setWindowState(Qt::WindowState(state));
        QVERIFY(first.close());
    }
    MainWindow second;
    // Checked before show(): the state must already be restored once the constructor is done.
    QCOMPARE(int(second.windowState()), state);
    second.show();
    if (state == Qt::WindowNoState)
        QCOMPARE(second.geometry(), normal);
    else
        QCOMPARE(second.normalGeometry(), normal); // where it goes back to
    second.close();
}

void TestMainWindow::firstStartFillsMostOfTheScreen()
{
    // Earlier tests have closed main windows and so left a geometry behind; without removing the
    // group the window would restore that one and never take its default size.
    QSettings().remove("MainWindow");
    MainWindow window;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QSize times a factor rounds each side to the nearest integer. An available area of 1000 by
    // 700 gives 800 by 560, centred on the same point.
    QCOMPARE(window.size(), available.size() * 0.8);
    QCOMPARE(window.geometry().center(), available.center());
    QCOMPARE(window.windowState(), Qt::WindowNoState);
}

void TestMainWindow::quitAndFullScreenKeys()
{
    MainWindow window;
    QAction* quit = window.findChild<QAction*>("actionQuit");
    QCOMPARE(quit->shortcuts(),
        (QList<QKeySequence> {QKeySequence("Ctrl+X, Ctrl+Q"), QKeySequence("Ctrl+Q")}));

    // F11 goes into full screen and back to where the window was, maximized included.
    QAction* fullScreen = window.findChild<QAction*>("actionFull_Screen");
    // The window leaves full screen for the state it had before, so both starting states are
    // tried: first from maximized, then from normal. The last comparison with Qt::WindowNoState
    // also shows that nothing of the earlier maximized state is left over.
    window.showMaximized();
    fullScreen->trigger();
    QVERIFY(window.isFullScreen());
    fullScreen->trigger();
    QVERIFY(!window.isFullScreen());
    QVERIFY(window.isMaximized());
    window.showNormal();
    fullScreen->trigger();
    QVERIFY(window.isFullScreen());
    fullScreen->trigger();
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    window.close();
}

// Lists the paths in the Open Recent menu from top to bottom. Entries carry their path as action
// data; actions without it, such as a separator, are left out, so an empty result means that no
// file is offered even if the menu still has actions.
static QStringList recentMenuEntries(MainWindow& vWindow)
{
    QStringList entries;
    for (QAction* action : vWindow.findChild<QMenu*>("menuRecentFiles")->actions())
        if (!action->data().toString().isEmpty())
            entries << action->data().toString();
    return entries;
}

void TestMainWindow::recentFiles()
{
    QTemporaryDir dir;
    QStringList files;
    // Twelve files are more than the list keeps, so the oldest must fall out.
    for (int i = 0; i < 12; ++i)
        files << writeFixture(dir, QString("model %1.imp").arg(i), "DATA: ;\n");
    ModalWatcher watcher;
    {
        MainWindow window;
        window.show();
        // Other tests open files too, and the list is kept between windows, so it has to be
        // emptied for the positions below to be predictable.
        window.recent()->clear();
        for (const QString& file : files)
            emit window.do_open(file);
        emit window.do_open(files.at(5)); // opened again: back to the top, not twice
        QCOMPARE(window.recent()->files().size(), RecentFiles::maximum);
        // After files 0 to 11 the newest is first: 11, 10, 9 and so on. Opening 5 again moves it
        // up, which gives 5, 11, 10. File 0, the first one opened, has been pushed out.
        QCOMPARE(window.recent()->files().mid(0, 3),
            (QStringList {files.at(5), files.at(11), files.at(10)}));
        QVERIFY(!window.recent()->files().contains(files.at(0)));

        // Saving under a new name puts that name first.
        Workspace* project = window.findChildren<Workspace*>().first();
        // Gives the project an unsaved change, so Save As has something new to write. Once saved
        // it is clean again, and the window closes without a question.
        project->findChild<QTextEdit*>("te_SyntaxEditor")->insertPlainText("# note\n");
        const QString savedAs = dir.filePath("saved as.imp");
        watcher.answerFileDialog(savedAs);
        project->findChild<QAction*>("actionSaveAs")->trigger();
        QCOMPARE(window.recent()->files().first(), savedAs);
        QCOMPARE(recentMenuEntries(window).first(), savedAs);
        QVERIFY(window.close());
    }

    // Kept for the next start; choosing an entry opens it.
    MainWindow next;
    next.show();
    QCOMPARE(recentMenuEntries(next).size(), RecentFiles::maximum);
    // Position 0 is the name from Save As, which moved file 5 down to position 1.
    QCOMPARE(recentMenuEntries(next).at(1), files.at(5));
    // The files stand at the top of the menu, so the index of an entry in the list is also its
    // index among the menu's actions.
    next.findChild<QMenu*>("menuRecentFiles")->actions().at(1)->trigger();
    QCOMPARE(next.findChildren<Workspace*>().size(), 1);
    QCOMPARE(next.findChildren<Workspace*>().first()->windowTitle(), files.at(5));

    QAction* clearList = next.findChild<QAction*>("actionClearRecentFiles");
    QVERIFY(clearList->isEnabled());
    clearList->trigger();
    QVERIFY(recentMenuEntries(next).isEmpty());
    QVERIFY(next.recent()->files().isEmpty());
    // The action is looked up again instead of using clearList, so the check does not depend on
    // the old object surviving the change of the menu.
    QVERIFY(!next.findChild<QAction*>("actionClearRecentFiles")->isEnabled());
    QVERIFY(next.close());
    // Confirms that the queued file dialog answer was really used, in other words that Save As did
    // ask for a name.
    QCOMPARE(watcher.pending(), 0);
}

void TestMainWindow::recentFileVanished()
{
    QTemporaryDir dir;
    const QString kept = writeFixture(dir, "kept.imp", "DATA: ;\n");
    const QString gone = writeFixture(dir, "gone.imp", "DATA: ;\n");
    MainWindow window;
    window.show();
    window.recent()->clear();
    window.recent()->add(kept);
    // Added last, so it stands first and is the action at index 0 that is triggered below.
    window.recent()->add(gone);
    // Removed after it entered the list, so the list holds a path that was valid when it was
    // added.
    QVERIFY(QFile::remove(gone));

    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    window.findChild<QMenu*>("menuRecentFiles")->actions().at(0)->trigger();
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().icon, QMessageBox::Warning);
    QVERIFY2(watcher.seen().first().text.contains(gone), qPrintable(watcher.seen().first().text));
    // Choosing the vanished file warns, names its path and drops it from both the list and the
    // menu; the other entry stays, and no empty project is opened for it.
    QCOMPARE(window.recent()->files(), QStringList {kept});
    QCOMPARE(recentMenuEntries(window), QStringList {kept});
    QVERIFY(window.findChildren<Workspace*>().isEmpty());
    window.close();
}

// What a test file holds follows its name: statistics files are written by ReadStat, a
// "commands" text holds a command, other texts hold data.
static QString fileFixture(const QTemporaryDir& vDir, const QString& vName)
{
    const QString path = vDir.filePath(vName);
    // Lower case, so that a name in capitals is matched against the keys of the map as well.
    // "SURVEY.DAT" gives "dat", which is not a statistics format and so becomes plain data.
    const QString suffix = QFileInfo(vName).suffix().toLower();
    const QMap<QString, StatsFixture::Format> stats {
        {"dta", StatsFixture::Dta}, {"sav", StatsFixture::Sav}, {"zsav", StatsFixture::Zsav}};
    if (stats.contains(suffix)) {
        // Two variables and two rows, with the second value of y left empty. The call returns an
        // error text, and an empty one means success.
        const QString error = StatsFixture::write(stats.value(suffix), path,
            {StatsFixture::Variable("x"), StatsFixture::Variable("y")},
            {{1.0, 2.0}, {3.0, QVariant()}});
        // A failure comes back as an empty path for the caller to check, because QVERIFY contains
        // a bare return and cannot be used in a function that returns a value.
        return error.isEmpty() ? path : QString();
    }
    // The length is given explicitly because the bytes contain zeros; without it QByteArray would
    // stop at the first one.
    const QByteArray bytes = suffix == "png" ? QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
        : suffix == "imp" || vName.startsWith("commands") ? QByteArray("DATA: ;\n")
                                                          : QByteArray("1,2\n3,4\n");
    return writeFixture(vDir, vName, bytes);
}

void TestMainWindow::drops_data()
{
    // All names of a row are dropped together in a single event, in this order.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("projects");
    QTest::addColumn<QString>("imported"); // the file the Import Data screen shows, if any
    QTest::addColumn<int>("warnings");

    QTest::newRow("command file") << QStringList {"model.imp"} << 1 << "" << 0;
    QTest::newRow("text file of commands") << QStringList {"commands.txt"} << 1 << "" << 0;
    QTest::newRow("text file of data") << QStringList {"notes.txt"} << 0 << "notes.txt" << 0;
    QTest::newRow("data file") << QStringList {"survey.csv"} << 0 << "survey.csv" << 0;
    QTest::newRow("ending in capitals") << QStringList {"SURVEY.DAT"} << 0 << "SURVEY.DAT" << 0;
    QTest::newRow("Stata file") << QStringList {"survey.dta"} << 0 << "survey.dta" << 0;
    QTest::newRow("SPSS file") << QStringList {"survey.sav"} << 0 << "survey.sav" << 0;
    QTest::newRow("data files, the first one imported")
        << QStringList {"a.dat", "model.imp", "b.data"} << 1 << "a.dat" << 0;
    // Said, not silently ignored: the user dropped it for a reason.
    QTest::newRow("not text") << QStringList {"picture.png"} << 0 << "" << 1;
    QTest::newRow("missing file") << QStringList {"absent.imp"} << 0 << "" << 0;
}

void TestMainWindow::drops()
{
    QFETCH(QStringList, names);
    QFETCH(int, projects);
    QFETCH(QString, imported);
    QFETCH(int, warnings);

    QTemporaryDir dir;
    QList<QUrl> urls;
    for (const QString& name : names) {
        // A name starting with "absent" is not written to disk, so its URL points at a file that
        // does not exist.
        const QString path
            = name.startsWith("absent") ? dir.filePath(name) : fileFixture(dir, name);
        QVERIFY(!path.isEmpty());
        urls << QUrl::fromLocalFile(path);
    }
    MainWindow window;
    window.show();
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers directly and returns after handling. The window has to accept the enter
    // event, because Qt does not deliver a drop to a widget that refused the drag.
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    ModalWatcher watcher;
    for (int i = 0; i < warnings; ++i)
        watcher.answerMessageBox(QMessageBox::Ok);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);

    QCOMPARE(watcher.seen().size(), warnings);
    // Warning rows must name the file concerned by its full path, so the user knows which of the
    // dropped files was meant.
    if (warnings)
        QVERIFY(watcher.seen().first().text.contains(dir.filePath(names.first())));
    // Objects given to deleteLater() remain children until the event loop deletes them, and no
    // loop runs here. Flushing these deletions keeps findChildren() from counting projects that
    // are already on their way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.findChildren<Workspace*>().size(), projects);
    auto* screen = window.findChild<VImport*>();
    if (imported.isEmpty()) {
        // The import screen is created only when needed, so for drops without data it must not
        // exist at all, not merely be hidden.
        QVERIFY(!screen);
    } else {
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(screen->findChild<QLineEdit*>("le_FileName")->text(), dir.filePath(imported));
        // The path alone would not show that the file was read, so the preview has to hold
        // something as well.
        QVERIFY(!screen->findChild<QPlainTextEdit*>("te_FileContent")->toPlainText().isEmpty());
    }
    QVERIFY(window.close());
}

void TestMainWindow::dataFilesGoToImport_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("project"); // opens as a command file, not in Import Data

    QTest::newRow("command line, Stata") << "command line"
                                         << "survey.dta" << false;
    QTest::newRow("command line, text of data") << "command line"
                                                << "survey.txt" << false;
    QTest::newRow("command line, text of commands") << "command line"
                                                    << "commands.txt" << true;
    QTest::newRow("second start, SPSS") << "second start"
                                        << "survey.sav" << false;
    QTest::newRow("Project Open, compressed SPSS") << "Project Open"
                                                   << "survey.zsav" << false;
    QTest::newRow("a project's Open, Stata") << "project's Open"
                                             << "survey.dta" << false;
    QTest::newRow("Open Recent, data") << "Open Recent"
                                       << "survey.dat" << false;
    // Only what was a command file is in the list, so a text of data there stays one.
    QTest::newRow("Open Recent, text once a command file") << "Open Recent"
                                                           << "notes.txt" << true;
}

void TestMainWindow::dataFilesGoToImport()
{
    QFETCH(QString, route);
    QFETCH(QString, name);
    QFETCH(bool, project);

    QTemporaryDir dir;
    const QString path = fileFixture(dir, name);
    QVERIFY(!path.isEmpty());
    MainWindow window;
    window.show();
    ModalWatcher watcher;
    // Set only on the route that starts from a project's own Open; otherwise it stays null.
    Workspace* own = nullptr;
    if (route == "command line") {
        emit window.do_open(path);
    } else if (route == "second start") {
        window.on_handOff(path);
    } else if (route == "Project Open") {
        watcher.answerFileDialog(path);
        window.findChild<QAction*>("actionOpen")->trigger();
    } else if (route == "project's Open") {
        emit window.do_new();
        own = window.findChild<Workspace*>();
        watcher.answerFileDialog(path);
        own->findChild<QAction*>("actionOpen")->trigger();
    } else {
        window.recent()->clear();
        // Put into the list directly, without opening it first, so the file has been seen nowhere
        // else in this window.
        window.recent()->add(path);
        window.findChild<QMenu*>("menuRecentFiles")->actions().at(0)->trigger();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QList<Workspace*> projects = window.findChildren<Workspace*>();
    // The project whose Open was used is not a result of opening the file. Only the pointer value
    // is compared, so this works whether or not the object is still alive, and with null it
    // removes nothing.
    projects.removeAll(own);
    auto* screen = window.findChild<VImport*>();
    // A command file must give exactly one project and leave the import screen uncreated; a data
    // file must give no new project and show its path in the import screen.
    if (project) {
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects.first()->windowTitle(), path);
        QVERIFY(!screen);
    } else {
        QVERIFY(projects.isEmpty());
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(screen->findChild<QLineEdit*>("le_FileName")->text(), path);
    }
    // Nothing but the open dialog was shown.
    for (const ModalWatcher::Seen& seen : watcher.seen())
        QCOMPARE(seen.kind, QString("QFileDialog"));
    QVERIFY(window.close());
}

// A file dropped on a project's editor opens, rather than going into the text as its path.
void TestMainWindow::dropOnEditorOpensTheFile()
{
    QTemporaryDir dir;
    const QString open = writeFixture(dir, "open.imp", "DATA: ;\n");
    const QString dropped = writeFixture(dir, "dropped.imp", "NIMPS: 5;\n");
    MainWindow window;
    window.show();
    emit window.do_open(open);
    auto* editor = window.findChild<Workspace*>()->findChild<QTextEdit*>("te_SyntaxEditor");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // With text in the drag as well, a text editor left to itself would insert the URL, which is
    // the outcome the toPlainText() check below rules out.
    mime.setText(QUrl::fromLocalFile(dropped).toString()); // as file managers do
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // QTextEdit is a scroll area, and its drag and drop events arrive at the viewport, not at the
    // editor widget itself.
    QApplication::sendEvent(editor->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);

    QCOMPARE(editor->toPlainText(), QString("DATA: ;\n"));
    QStringList titles;
    for (Workspace* project : window.findChildren<Workspace*>())
        titles << project->windowTitle();
    // The order in which findChildren() returns projects is not the point here, so the titles are
    // sorted. Both files share a directory, which puts "dropped.imp" before "open.imp".
    titles.sort();
    QCOMPARE(titles, (QStringList {dropped, open}));
    QVERIFY(window.close());
}

// Builds a job record for the store, with its folder under a path that is not meant to exist. The
// end time is set only for finished jobs, equal to the submission time; a running job keeps the
// default of the field.
static ClusterJobRecord keptJob(const QString& vId, const QString& vFile, bool vEnded)
{
    ClusterJobRecord job;
    job.commandFile = vFile;
    job.id = vId;
    job.folder = "/nowhere/" + vId;
    job.submitted = QDateTime::currentDateTime();
    job.state = vEnded ? ClusterJobRecord::Finished : ClusterJobRecord::Running;
    if (vEnded)
        job.ended = job.submitted;
    return job;
}

// Finished jobs whose results never came back are named before the program goes; fetched
// ones and ones still running are not.
void TestMainWindow::quitRemindsOfUnfetchedResults()
{
    ClusterJobRecord fetched = keptJob("1", "/p/done.imp", true);
    fetched.fetched = true;
    // Four jobs, of which 5 and 7 are finished and unfetched. Job 1 is finished but fetched, and
    // job 6 is still running, so neither may appear in the message.
    MClusterStore().setJobs({keptJob("5", "/p/model.imp", true), fetched,
        keptJob("6", "/p/running.imp", false), keptJob("7", "/p/other.imp", true)});
    MainWindow window;
    window.show();
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Cancel);
    // Cancel must keep the window open, so close() has to return false.
    QVERIFY(!window.close());
    QCOMPARE(watcher.seen().size(), 1);
    const ModalWatcher::Seen box = watcher.seen().first();
    QCOMPARE(box.text,
        QString("The results of these jobs were never fetched:\njob 5 of /p/model.imp\njob 7 of "
                "/p/other.imp"));
    QStringList buttons = box.buttonTexts;
    buttons.sort();
    QCOMPARE(buttons, (QStringList {"Fetch them first", "Quit anyway"}));
    QCOMPARE(box.defaultButton, QMessageBox::Cancel);
    // The list they are fetched from is open.
    auto* list = window.findChild<DClusterJobs*>();
    QVERIFY(list && list->isVisible());
    // The list shows all four stored jobs, not only the two named in the message.
    QCOMPARE(list->findChild<QTableWidget*>("tblClusterJobs")->rowCount(), 4);

    // Yes quits although the results are still unfetched. The count of two includes the first box,
    // because the watcher's record keeps growing.
    watcher.answerMessageBox(QMessageBox::Yes);
    QVERIFY(window.close());
    QCOMPARE(watcher.seen().size(), 2);
    // Empties the store, so windows in later tests do not find these jobs and ask about them.
    MClusterStore().setJobs({});
}

// Follow in the job list opens the command file's window and follows the job there, without
// that window's own offer to follow it.
void TestMainWindow::jobListFollowsInTheProjectWindow()
{
    QTemporaryDir dir;
    const QString file = writeFixture(dir, "far.imp", "NIMPS: 5;\n");
    QTcpServer silent; // the login host takes the connection and never answers
    // No port is given, so the system picks a free one, and the job's login host is built from
    // serverPort() afterwards. The server is only listened on, never read or written, so the
    // attempt to follow stays pending while the checks run.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ClusterJobRecord job = keptJob("8", file, false);
    job.loginHost = QString("ssh://127.0.0.1:%1").arg(silent.serverPort());
    MClusterStore().setJobs({job});

    MainWindow window;
    window.show();
    window.findChild<QAction*>("actionClusterJobs")->trigger();
    auto* list = window.findChild<DClusterJobs*>();
    QVERIFY(list);
    // The store holds a single job, so it is row 0.
    list->findChild<QTableWidget*>("tblClusterJobs")->selectRow(0);
    ModalWatcher watcher;
    QTest::mouseClick(list->findChild<QPushButton*>("btnClusterJobFollow"), Qt::LeftButton);
    auto* project = window.findChild<Workspace*>();
    QVERIFY(project);
    QCOMPARE(project->fileName(), file);
    // An empty record shows that opening the file this way asked nothing, although a running job
    // belongs to it.
    QVERIFY(watcher.seen().isEmpty());
    // Stop being enabled shows that the project window regards the job as running, and the checked
    // cluster target shows that it switched to the place the job runs in.
    QVERIFY(project->findChild<QAction*>("actionStop")->isEnabled());
    QVERIFY(project->findChild<QAction*>("actionTargetCluster")->isChecked());

    watcher.answerMessageBox(QMessageBox::No); // leave it running
    QVERIFY(window.close());
    QCOMPARE(watcher.seen().size(), 1);
    QVERIFY(watcher.seen().first().text.contains("Job 8 is still running"));
    // Quitting with No leaves the job in the list, so it can be found again at the next start.
    QCOMPARE(ClusterJobList::instance().jobs().size(), 1);
    MClusterStore().setJobs({});
}

// Creates the application object and runs the slots of the class. The .moc file is included
// because a class with Q_OBJECT is defined in this source file and not in a header; it has to come
// after the class definition.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
