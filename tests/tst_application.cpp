/*
 * Tests program start and the opening of files from outside: the file argument, the desktop's
 * file-open event and the steps startUp() takes before the window shows. The tests listen to
 * signals of the global cSettings and of a real MainWindow, and record what happens and whether
 * the window is visible at that moment. Message boxes are modal, so an answer is queued in a
 * ModalWatcher before the call that raises them. init() resets the stored settings, and cleanup()
 * fails a test that leaves a top-level widget alive.
 */
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "application.h"
#include "clusterjoblist.h"
#include "csettings.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "settingsobjects.h"
#include "startup.h"
#include "toplevels.h"
#include "vimport.h"
#include "workspace.h"
#include "wsyntaxeditor.h"

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileArgument_data();
    void fileArgument();
    void fileOpenEventBecomesSignal();
    void startUpOrder_data();
    void startUpOrder();
    void startUpPrunesOldJobs();
    void mainWindowAnswersApplicationOpen();
    void missingToolReportedBeforeShow();
};

void TestApplication::init()
{
    // Stored settings outlive a test function: missingToolReportedBeforeShow() empties the tool
    // name, and a test after it would otherwise meet the warning box.
    QSettings().clear();
    // Any existing file will do as the configured tool, so start-up has nothing to report.
    MSettings().setCommandLineToolName(QCoreApplication::applicationFilePath());
}

void TestApplication::cleanup()
{
    verifyNoTopLevels();
}

void TestApplication::fileArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no argument") << QStringList {"quarn-gui"} << "";
    // Blanks come back unchanged, because fileArgument() does not trim. Whoever receives the name
    // has to cope with a blank one.
    QTest::newRow("blank argument") << QStringList {"quarn-gui", "   "} << "   ";
    QTest::newRow("one file") << QStringList {"quarn-gui", "/tmp/a b.imp"} << "/tmp/a b.imp";
    QTest::newRow("several files") << QStringList {"quarn-gui", "a.imp", "b.imp", "c"} << "a.imp";
    // There is not even a program name here, so the argument after it must not be read without a
    // check of the length.
    QTest::newRow("empty list") << QStringList {} << "";
}

void TestApplication::fileArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(Application::fileArgument(arguments), expected);
}

void TestApplication::fileOpenEventBecomesSignal()
{
    // The cast works because main() creates an Application. Under a plain QApplication it would
    // give null.
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    QVERIFY(app);
    QSignalSpy spy(app, &Application::do_open);
    QFileOpenEvent event(QString("/home/user/model one.imp"));
    QCoreApplication::sendEvent(app, &event);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("/home/user/model one.imp"));

    // An event of another type must not emit the signal, so the count stays at 1.
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(app, &other);
    QCOMPARE(spy.count(), 1);
}

void TestApplication::startUpOrder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened");
    QTest::newRow("no argument") << QStringList {"quarn-gui"} << "";
    QTest::newRow("blank argument") << QStringList {"quarn-gui", "  \t"} << "  \t";
    QTest::newRow("several arguments")
        << QStringList {"quarn-gui", "one.imp", "two.imp"} << "one.imp";
}

void TestApplication::startUpOrder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);

    MainWindow window;
    // Filled by the three connections below in the order the signals arrive. With the window as
    // context object, the connections on the global cSettings end with it and cannot fire in a
    // later row.
    QStringList order;
    connect(&cSettings, &CSettings::do_apply, &window, [&order] { order << "apply"; });
    connect(
        &cSettings, &CSettings::do_checkCommandLineTool, &window, [&order] { order << "check"; });
    connect(&window, &MainWindow::do_open, &window, [&order, &window](const QString& vFile) {
        order << "open:" + vFile;
        // The window is shown only after the file argument was handled.
        if (window.isVisible())
            order << "shown too early";
    });

    ModalWatcher watcher;
    // Decides whether a warning is due. "one.imp" is a name that cannot be opened and gives one
    // box; "  \t" trims to nothing and gives none, though do_open still carries it.
    const bool named = !opened.trimmed().isEmpty();
    if (named)
        watcher.answerMessageBox(QMessageBox::Ok);
    QVERIFY(startUp(window, arguments));
    // The settings are applied first, then the tool is checked, then the file is handled. A window
    // visible during do_open would add a fourth entry and fail the comparison.
    QCOMPARE(order, (QStringList {"apply", "check", "open:" + opened}));
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QString("Quarn"));
    // A file that cannot be opened is named in a warning and leaves no project window behind.
    QCOMPARE(watcher.seen().size(), named ? 1 : 0);
    if (named)
        QVERIFY(watcher.seen().first().text.contains("'" + opened + "'"));
    // A project window waiting for its deferred delete would still be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.findChild<QMdiArea*>("centralWidget")->subWindowList().isEmpty());
    window.close();
}

void TestApplication::startUpPrunesOldJobs()
{
    ClusterJobRecord old;
    old.commandFile = "/projects/model.imp";
    old.id = "31";
    // Submitted 40 days ago and ended 39 days ago, finished and fetched: nothing is left to wait
    // for, so startUp() is expected to drop the record.
    old.submitted = QDateTime::currentDateTime().addDays(-40);
    old.ended = old.submitted.addDays(1);
    old.state = ClusterJobRecord::Finished;
    old.fetched = true;
    ClusterJobList::instance().put(old);
    MainWindow window;
    QVERIFY(startUp(window, {"quarn-gui"}));
    QCOMPARE(ClusterJobList::instance().jobs().size(), 0);
    window.close();
}

void TestApplication::mainWindowAnswersApplicationOpen()
{
    QTemporaryDir dir;
    const QString model = writeFixture(dir, "model.imp", "DATA: a;\n");
    MainWindow window;
    auto* area = window.findChild<QMdiArea*>("centralWidget");
    // A blank path from the desktop must not leave anything behind.
    QFileOpenEvent blank(QString("   "));
    // sendEvent() delivers before it returns, so the result can be checked without an event loop.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &blank);
    QVERIFY(area->subWindowList().isEmpty());

    QFileOpenEvent open(model);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &open);
    QCOMPARE(area->subWindowList().size(), 1);
    QCOMPARE(area->subWindowList().first()->widget()->windowTitle(), model);
    // The same file again brings its window forward rather than a second copy.
    QFileOpenEvent again(model);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &again);
    QCOMPARE(area->subWindowList().size(), 1);
    // A data file goes to Import Data, not into a project window.
    const QString data = writeFixture(dir, "survey.csv", "1,2\n3,4\n");
    QFileOpenEvent openData(data);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &openData);
    auto* screen = window.findChild<VImport*>();
    QVERIFY(screen);
    QCOMPARE(screen->findChild<QLineEdit*>("le_FileName")->text(), data);
    // The one Workspace is still that of model.imp; the data file added none.
    QCOMPARE(window.findChildren<Workspace*>().size(), 1);
    window.close();
}

void TestApplication::missingToolReportedBeforeShow()
{
    // Undoes what init() set, so that the check during startUp() fails.
    MSettings().setCommandLineToolName(QString());
    MainWindow window;
    // Starts as true so that the test also fails when the signal does not arrive: it turns false
    // only if the lambda runs while the window is hidden.
    bool shownAtReport = true;
    connect(&cSettings, &CSettings::notifyQuarnCheckFailed, &window,
        [&] { shownAtReport = window.isVisible(); });
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    QVERIFY(startUp(window, {"quarn-gui"}));
    QCOMPARE(watcher.seen().size(), 1);
    const ModalWatcher::Seen box = watcher.seen().first();
    QCOMPARE(box.caption, QString("Quarn Command Tool"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.text.startsWith("Cannot find Quarn Command Tool<br>"));
    QVERIFY(!shownAtReport);
    QVERIFY(window.isVisible());
    window.close();
}

int main(int argc, char* argv[])
{
    // QTEST_MAIN would create a plain QApplication, without the do_open signal these tests rely
    // on.
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
