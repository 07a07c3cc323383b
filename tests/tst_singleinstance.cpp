#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fixtures.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "processobjects.h"
#include "singleinstance.h"

// Leaves behind what an instance that was killed leaves: a socket file nobody listens on.
static bool makeStaleSocket(const QString& vPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(vPath);
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(vPath);
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handOff_data();
    void handOff();
    void eachConnectionItsOwnMessage();
    void noInstanceRunning();
    void staleServerRemoved();
    void serverIsPrivateToTheUser();
    void secondStartsHandOverAndExit();
    void startAfterKilledInstance();
    void secondStartWithRelativePath();
    void firstStartIsQuiet();

private:
    // With vDiagnostics the program writes its debug lines, which the hand-off tests follow.
    QProcess* startProgram(const QStringList& vArguments, const QString& vFolder = QString(),
        bool vDiagnostics = true);
    const QString name = "quarn-gui-test-server";
    QTemporaryDir dir;
    QList<QProcess*> programs;
};

void TestSingleInstance::init()
{
    QSettings().clear();
    MSettings().setCommandLineToolName(standInToolPath());
}

void TestSingleInstance::cleanup()
{
    for (QProcess* program : qAsConst(programs)) {
        program->kill();
        program->waitForFinished(5000);
        delete program;
    }
    programs.clear();
    QLocalServer::removeServer(SingleInstance::serverPath(name));
    QVERIFY(visibleTopLevels().isEmpty());
}

void TestSingleInstance::handOff_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain path") << "/home/user/model.imp";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("non-ASCII path")
        << QString::fromUtf8("/home/jos\xc3\xa9/\xe6\x95\xb0\xe6\x8d\xae model.imp");
}

void TestSingleInstance::handOff()
{
    QFETCH(QString, path);
    SingleInstance running;
    running.startListening(name);
    QSignalSpy received(&running, &SingleInstance::readyRead);
    {
        SingleInstance second;
        QVERIFY(second.sendToRunningInstance(name, {path}));
    }
    QVERIFY(received.wait(5000));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), path);
}

void TestSingleInstance::eachConnectionItsOwnMessage()
{
    SingleInstance running;
    running.startListening(name);
    QSignalSpy received(&running, &SingleInstance::readyRead);
    QSignalSpy connections(&running, &SingleInstance::newConnection);
    SingleInstance second;
    QVERIFY(second.sendToRunningInstance(name, {"/a/one.imp"}));
    QVERIFY(second.sendToRunningInstance(name, {"/b/two.imp"}));
    QVERIFY(second.sendToRunningInstance(name, {QString()})); // a start without a file
    QTRY_COMPARE(received.count(), 2);
    QTRY_COMPARE(connections.count(), 3);
    QTest::qWait(100);
    QStringList messages {received.at(0).at(0).toString(), received.at(1).at(0).toString()};
    messages.sort();
    QCOMPARE(messages, (QStringList {"/a/one.imp", "/b/two.imp"}));
    QCOMPARE(received.count(), 2); // the empty one announces nothing
}

void TestSingleInstance::noInstanceRunning()
{
    SingleInstance alone;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!alone.sendToRunningInstance(name, {"/x.imp"}));
    QVERIFY(timer.elapsed() < 5000);
}

void TestSingleInstance::staleServerRemoved()
{
    const QString path = SingleInstance::serverPath(name);
    QVERIFY(makeStaleSocket(path));
    SingleInstance starting;
    QVERIFY(!starting.sendToRunningInstance(name, {"/x.imp"}));
    starting.startListening(name);
    QSignalSpy received(&starting, &SingleInstance::readyRead);
    SingleInstance second;
    QVERIFY(second.sendToRunningInstance(name, {"/y.imp"}));
    QVERIFY(received.wait(5000));
    QCOMPARE(received.at(0).at(0).toString(), QString("/y.imp"));
}

void TestSingleInstance::serverIsPrivateToTheUser()
{
    const QString path = SingleInstance::serverPath(name);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY(path.startsWith(runtime + "/"));
    QCOMPARE(QFileInfo(runtime).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
        QFile::Permissions());
    SingleInstance running;
    running.startListening(name);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
}

QProcess* TestSingleInstance::startProgram(
    const QStringList& vArguments, const QString& vFolder, bool vDiagnostics)
{
    auto* program = new QProcess;
    programs << program;
    program->setWorkingDirectory(vFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_LOGGING_RULES");
    if (vDiagnostics)
        environment.insert("QT_LOGGING_RULES", "quarn.debug=true");
    program->setProcessEnvironment(environment);
    program->start(QUARN_GUI_PATH, vArguments);
    return program;
}

// The files the running instance opened, newest first: it lists them under Open Recent.
static QStringList opened()
{
    return QSettings().value("RecentFiles/Files").toStringList();
}

// The running instance's diagnostics so far.
static QString logOf(QProcess* vProgram, QString* vLog)
{
    *vLog += QString::fromUtf8(vProgram->readAllStandardError());
    return *vLog;
}

void TestSingleInstance::secondStartsHandOverAndExit()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    const QString first = writeFixture(dir, "first.imp", "DATA: ;\n");
    const QString second = writeFixture(dir,
        QString::fromUtf8("m\xc3\xb6"
                          "del \xe6\x95\xb0.imp"),
        "DATA: ;\n");
    const QString third = writeFixture(dir, "third.imp", "DATA: ;\n");
    const QString fourth = writeFixture(dir, "fourth.imp", "DATA: ;\n");
    QProcess* running = startProgram({first});
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server) && opened() == QStringList {first}, 15000);

    // A second start with another file (a non-ASCII path) hands it over and ends at once.
    QElapsedTimer timer;
    timer.start();
    QProcess* handing = startProgram({second, "ignored.imp"});
    QVERIFY(handing->waitForFinished(15000));
    QCOMPARE(handing->exitStatus(), QProcess::NormalExit);
    QCOMPARE(handing->exitCode(), 0);
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(handing->readAllStandardError().contains("Another Instance Running"));
    QTRY_COMPARE_WITH_TIMEOUT(opened(), (QStringList {second, first}), 15000);

    // Without a file, or with blanks, a second start opens nothing.
    for (const QStringList& arguments : {QStringList(), QStringList {"   "}}) {
        QProcess* empty = startProgram(arguments);
        QVERIFY(empty->waitForFinished(15000));
        QCOMPARE(empty->exitCode(), 0);
    }

    // Garbage on the socket opens nothing and breaks nothing.
    {
        QLocalSocket garbage;
        garbage.connectToServer(server);
        QVERIFY(garbage.waitForConnected(5000));
        garbage.write(QByteArray("\xff\xfe\x80 \xc3(\x01/not/a/file", 19));
        QVERIFY(garbage.waitForBytesWritten(5000));
    }

    // Two second starts at once each deliver their own path.
    QProcess* a = startProgram({third});
    QProcess* b = startProgram({fourth});
    QVERIFY(a->waitForFinished(15000) && b->waitForFinished(15000));
    QCOMPARE(a->exitCode() + b->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 4, 15000);
    QTest::qWait(300);
    QCOMPARE(opened().size(), 4);
    QVERIFY(opened().contains(third) && opened().contains(fourth));
    QCOMPARE(logOf(running, &log).count("New Connection"), 6);
    QCOMPARE(running->state(), QProcess::Running);
}

void TestSingleInstance::startAfterKilledInstance()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    QProcess* killed = startProgram({});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server), 15000);
    ::kill(pid_t(killed->processId()), SIGKILL);
    QVERIFY(killed->waitForFinished(5000));
    QVERIFY(QFileInfo::exists(server)); // left behind

    const QString file = writeFixture(dir, "after.imp", "DATA: ;\n");
    QProcess* next = startProgram({file});
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT(opened().contains(file), 15000);
    logOf(next, &log);
    QVERIFY(log.contains("start listening"));
    QCOMPARE(next->state(), QProcess::Running);
}

// The running instance works in another folder than the second start: a relative path only
// reaches it resolved.
void TestSingleInstance::secondStartWithRelativePath()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    writeFixture(dir, "relative.imp", "DATA: ;\n");
    QProcess* running = startProgram({}, "/");
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(server) && logOf(running, &log).contains("start listening"), 15000);
    QCOMPARE(log.count(" ~ did_read ~ "), 0);

    QProcess* handing = startProgram({"relative.imp"}, dir.path());
    QVERIFY(handing->waitForFinished(15000));
    QCOMPARE(handing->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(logOf(running, &log).count(" ~ did_read ~ "), 1, 15000);
    QCOMPARE(running->state(), QProcess::Running);
}

// A first start, where no instance answers yet, writes none of its diagnostics to the terminal.
void TestSingleInstance::firstStartIsQuiet()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    QLocalServer::removeServer(server);
    const QString file = writeFixture(dir, "quiet.imp", "DATA: ;\n");
    QProcess* program = startProgram({file}, QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server), 15000);
    // The server is up, so the failed connection to an earlier instance is behind it.
    program->terminate();
    QVERIFY(program->waitForFinished(15000));
    const QString log = QString::fromUtf8(program->readAllStandardError());
    for (const char* line : {"Invalid name", "start listening", "Conecting", "did_"})
        QVERIFY2(!log.contains(line), qPrintable(log));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
