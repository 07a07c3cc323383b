#include <QLocalServer>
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
    void secondStartExitsAndFirstOpens();
    void startAfterKilledInstance();

private:
    QProcess* startProgram(const QStringList& vArguments);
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

QProcess* TestSingleInstance::startProgram(const QStringList& vArguments)
{
    auto* program = new QProcess;
    programs << program;
    program->start(QUARN_GUI_PATH, vArguments);
    return program;
}

void TestSingleInstance::secondStartExitsAndFirstOpens()
{
    const QString file = writeFixture(dir,
        QString::fromUtf8("m\xc3\xb6"
                          "del.imp"),
        "DATA: ;\n");
    QProcess* first = startProgram({});
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(SingleInstance::serverPath("quarn-gui-application-server")), 15000);
    QProcess* second = startProgram({file, "ignored.imp"});
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(second->readAllStandardError().contains("Another Instance Running"));
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += QString::fromUtf8(first->readAllStandardError())).contains(" ~ did_read ~ "),
        15000);
    QVERIFY(log.contains("New Connection"));
    QCOMPARE(first->state(), QProcess::Running);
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
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += QString::fromUtf8(next->readAllStandardError())).contains(" ~ did_read ~ "), 15000);
    QVERIFY(log.contains("start listening"));
    QCOMPARE(next->state(), QProcess::Running);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
