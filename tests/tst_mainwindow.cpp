#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "csettings.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "processobjects.h"
#include "toplevels.h"
#include "vimport.h"
#include "workspace.h"

// A screen that refuses to close, the way the Import Data screen only hides itself.
class StubbornScreen : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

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
    void helpWarnsWhenManualMissing();
    void quitNotStoppedByOtherScreens();
    void closeAllClosesSubWindows();
    void newProjectFromData();

private:
    static QMdiArea* area(MainWindow& vWindow)
    {
        return vWindow.findChild<QMdiArea*>("centralWidget");
    }
    static QStringList texts(const QList<QAction*>& vActions);
};

void TestMainWindow::cleanup()
{
    verifyNoTopLevels();
}

QStringList TestMainWindow::texts(const QList<QAction*>& vActions)
{
    QStringList result;
    for (QAction* action : vActions)
        result << (action->isSeparator() ? QString("-") : action->objectName());
    return result;
}

void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("new") << "actionNew"
                         << "New" << QKeySequence("Ctrl+Alt+N") << "";
    QTest::newRow("open") << "actionOpen"
                          << "Open" << QKeySequence("Ctrl+Alt+O") << "";
    QTest::newRow("save all") << "actionSave_All"
                              << "Save All" << QKeySequence("Ctrl+Alt+Shift+S") << "";
    QTest::newRow("close all") << "actionClose_All"
                               << "Close All" << QKeySequence("Ctrl+Alt+Shift+W") << "";
    QTest::newRow("quit") << "actionQuit"
                          << "Quit" << QKeySequence(Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_Q)
                          << "";
    QTest::newRow("import") << "actionImport"
                            << "&Import Data" << QKeySequence("Ctrl+Alt+I") << "";
    QTest::newRow("settings") << "actionSettings"
                              << "&Settings" << QKeySequence("Ctrl+Alt+,") << "";
    QTest::newRow("full screen") << "actionFull_Screen"
                                 << "Full Screen" << QKeySequence("F11") << "";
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
    QCOMPARE(action->shortcut(), shortcut);
    QVERIFY(!action->icon().isNull());
    if (!toolTip.isEmpty())
        QCOMPARE(action->toolTip(), toolTip);
}

void TestMainWindow::menusAndToolBar()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QString("Quarn"));
    QCOMPARE(window.size(), QSize(497, 619));

    QStringList menus;
    for (QAction* action : window.menuBar()->actions())
        menus << action->menu()->objectName() + ":" + action->text();
    QCOMPARE(menus,
        (QStringList {
            "menuFile:&Project", "menuTools:&Tools", "menuWindows:&Windows", "menuHelp:&Help"}));
    auto menu = [&window](const char* vName) {
        return texts(window.findChild<QMenu*>(vName)->actions());
    };
    QCOMPARE(menu("menuFile"),
        (QStringList {"actionNew", "actionOpen", "-", "actionSave_All", "actionClose_All", "-",
            "actionQuit"}));
    QCOMPARE(menu("menuTools"), (QStringList {"actionImport", "-", "actionSettings"}));
    QCOMPARE(menu("menuWindows"),
        (QStringList {"actionFull_Screen", "actionMaximize", "actionMinimize", "-",
            "actionMaximizeAll", "actionMinimizeAll", "actionCascadeAll", "actionTileAll"}));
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
    auto state = [](QMdiSubWindow* vSub) {
        return int(vSub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    };
    if (action == "actionMaximizeAll") {
        // The MDI area shows one maximized window at a time: the last one, and whichever the
        // user goes to next.
        QCOMPARE(state(subs.last()), expectedState);
        area(window)->setActiveSubWindow(subs.first());
        QCOMPARE(state(subs.first()), expectedState);
    } else {
        for (QMdiSubWindow* sub : subs)
            QCOMPARE(state(sub), expectedState);
    }
    if (action == "actionTileAll") {
        // Tiled windows do not overlap.
        QVERIFY(!subs.at(0)->geometry().intersects(subs.at(1)->geometry()));
        QVERIFY(!subs.at(1)->geometry().intersects(subs.at(2)->geometry()));
    }
    if (action == "actionCascadeAll") {
        // Cascaded windows step down and to the right in creation order.
        QVERIFY(subs.at(0)->y() < subs.at(1)->y() && subs.at(1)->y() < subs.at(2)->y());
    }
    window.close();
}

void TestMainWindow::helpWarnsWhenManualMissing()
{
    // The test program's folder has no resources/QuarnUserManual.pdf.
    MainWindow window;
    window.setWindowTitle("Quarn - test");
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    window.findChild<QAction*>("actionHelp")->trigger();
    QCOMPARE(watcher.seen().size(), 1);
    const ModalWatcher::Seen box = watcher.seen().first();
    QCOMPARE(box.caption, QString("Quarn - test"));
    QCOMPARE(box.text, QString("Help file 'QuarnUserManual.pdf' cannot be opened"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.icon, QMessageBox::Warning);
}

void TestMainWindow::quitNotStoppedByOtherScreens()
{
    MainWindow window;
    window.show();
    QMdiSubWindow* stubborn = area(window)->addSubWindow(new StubbornScreen);
    stubborn->show();
    QPointer<QMdiSubWindow> plain = area(window)->addSubWindow(new QWidget);
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->show();

    window.findChild<QAction*>("actionQuit")->trigger();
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
    QTRY_VERIFY(area(window)->subWindowList().isEmpty());
    window.close();
}

void TestMainWindow::newProjectFromData()
{
    emit cSettings.do_apply(); // as start-up does
    QTemporaryDir dir;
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
    watcher.answerFileDialog(data);
    screen->findChild<QToolButton*>("tb_Open")->click();
    screen->findChild<QLineEdit*>("leImportMissingValue")->setText("-99");
    watcher.answerMessageBox(QMessageBox::Yes); // take the header line out of the file
    screen->findChild<QPushButton*>("pb_NewProject")->click();

    QVERIFY(!screen->isVisible());
    const QList<Workspace*> projects = window.findChildren<Workspace*>();
    QCOMPARE(projects.size(), 1);
    const QStringList text
        = projects.first()->findChild<QTextEdit*>("te_SyntaxEditor")->toPlainText().split('\n');
    QVERIFY2(text.contains("DATA: " + data + ";"), qPrintable(text.join("\n")));
    QVERIFY(text.contains("VARIABLES: age score;"));
    QVERIFY(text.contains("MISSING: -99;"));
    QCOMPARE(projects.first()->windowTitle(), QString("*Workspace"));
    QCOMPARE(readBytes(data), QByteArray("31 -99\n40 12\n"));

    // The hidden screen comes back with its data, and does not stop the quit.
    import->trigger();
    QVERIFY(screen->isVisible());
    watcher.answerMessageBox(QMessageBox::Discard);
    QVERIFY(window.close());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
