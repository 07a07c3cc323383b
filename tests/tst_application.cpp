#include <QFileOpenEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "application.h"
#include "csettings.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "processobjects.h"
#include "startup.h"
#include "toplevels.h"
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
    void mainWindowAnswersApplicationOpen();
    void missingToolReportedBeforeShow();
};

void TestApplication::init()
{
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
    QTest::newRow("blank argument") << QStringList {"quarn-gui", "   "} << "   ";
    QTest::newRow("one file") << QStringList {"quarn-gui", "/tmp/a b.imp"} << "/tmp/a b.imp";
    QTest::newRow("several files") << QStringList {"quarn-gui", "a.imp", "b.imp", "c"} << "a.imp";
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
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    QVERIFY(app);
    QSignalSpy spy(app, &Application::do_open);
    QFileOpenEvent event(QString("/home/user/model one.imp"));
    QCoreApplication::sendEvent(app, &event);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("/home/user/model one.imp"));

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

    QVERIFY(startUp(window, arguments));
    QCOMPARE(order, (QStringList {"apply", "check", "open:" + opened}));
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QString("Quarn"));
    // A file that cannot be opened leaves no project window behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.findChild<QMdiArea*>("centralWidget")->subWindowList().isEmpty());
    window.close();
}

void TestApplication::mainWindowAnswersApplicationOpen()
{
    // The desktop hands a double-clicked command file to the running program this way.
    QTemporaryDir dir;
    const QString file = writeFixture(dir, "desktop model.imp", "DATA: a.dat;\nNIMPS: 5;\n");
    MainWindow window;
    QFileOpenEvent event(file);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    auto* area = window.findChild<QMdiArea*>("centralWidget");
    QCOMPARE(area->subWindowList().size(), 1);
    auto* workspace = qobject_cast<Workspace*>(area->subWindowList().first()->widget());
    QVERIFY(workspace);
    QCOMPARE(workspace->windowTitle(), file);
    QCOMPARE(workspace->findChild<WSyntaxEditor*>()->toPlainText(),
        QString("DATA: a.dat;\nNIMPS: 5;\n"));

    // A blank path opens nothing more.
    QFileOpenEvent blank(QString("   "));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &blank);
    QCOMPARE(area->subWindowList().size(), 1);
}

void TestApplication::missingToolReportedBeforeShow()
{
    MSettings().setCommandLineToolName(QString());
    MainWindow window;
    bool shownAtReport = true;
    connect(&cSettings, &CSettings::notifyQuarnCheckFailed, &window,
        [&] { shownAtReport = window.isVisible(); });
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    QVERIFY(startUp(window, {"quarn-gui"}));
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().caption, QString("Quarn Command Tool"));
    QVERIFY(!shownAtReport);
    QVERIFY(window.isVisible());
    window.close();
}

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
