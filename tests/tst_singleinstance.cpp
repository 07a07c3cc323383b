/*
 * Tests how a second start of the program finds a running one over a local socket, hands over its
 * file and ends. The first tests put sender and receiver into this process and use a server name
 * of their own. The later ones start the real program and follow it from outside, through its
 * socket file, exit code, error output and the recent files it stores in the settings. init()
 * empties those settings and cleanup() kills the programs a test started, so the next test meets
 * neither old entries nor old processes.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "fixtures.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "singleinstance.h"
#include "toplevels.h"

// Leaves behind what an instance that was killed leaves: a socket file nobody listens on.
static bool makeStaleSocket(const QString& vPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(vPath);
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    // bind() creates the socket file and close() does not remove it. Without listen() in between,
    // a connection to it is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(vPath);
}

// A connected socket that never says a word, or -1.
static int silentConnection(const QString& vPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    timeval timeout {10, 0}; // a full backlog blocks connect() at most this long
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The temporary byte array lives until the end of this statement, so its data can be copied
    // here but a pointer to it must not be kept.
    qstrncpy(address.sun_path, QFile::encodeName(vPath).constData(), sizeof(address.sun_path));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
    // The old value is read before the body changes it. vName is kept as a bare pointer, so it
    // must outlive the object, as a string literal does. With vSet false the variable is removed
    // and vValue is not used.
    ScopedEnv(const char* vName, const QByteArray& vValue, bool vSet = true)
        : name(vName), old(qgetenv(vName)), wasSet(qEnvironmentVariableIsSet(vName))
    {
        if (vSet)
            qputenv(name, vValue);
        else
            qunsetenv(name);
    }
    // qgetenv() returns an empty array for an unset variable as well as for an empty one, so
    // wasSet decides whether the variable is put back or removed.
    ~ScopedEnv()
    {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    const char* name;
    QByteArray old;
    bool wasSet;
};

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
    void privateFolder_data();
    void privateFolder();
    void silentConnectionsDropped();
    void listensAgainWhenSocketLost();
    void idleFloodThenSecondStartHandsOver();
    void secondStartsHandOverAndExit();
    void startAfterKilledInstance();
    void secondStartWithRelativePath();
    void firstStartIsQuiet();

private:
    // With vDiagnostics the program writes its debug lines, which the hand-off tests follow.
    QProcess* startProgram(const QStringList& vArguments, const QString& vFolder = QString(),
        bool vDiagnostics = true);
    // Differs from the name the started program listens on, so the tests inside this process do
    // not meet such a program.
    const QString name = "quarn-gui-test-server";
    QTemporaryDir dir;
    // Owned here: startProgram() adds to the list, and cleanup() kills and deletes, even after a
    // failed check has left the test early.
    QList<QProcess*> programs;
};

void TestSingleInstance::init()
{
    // This also empties the list of recent files that opened() reads, so the tests can compare
    // that list as a whole.
    QSettings().clear();
    MSettings().setCommandLineToolName(standInToolPath());
}

void TestSingleInstance::cleanup()
{
    for (QProcess* program : qAsConst(programs)) {
        // The process is killed and waited for before it is deleted; kill() does not depend on the
        // program reacting, as a request to close would.
        program->kill();
        program->waitForFinished(5000);
        delete program;
    }
    programs.clear();
    const QString path = SingleInstance::serverPath(name);
    if (!path.isEmpty())
        QLocalServer::removeServer(path);
    verifyNoTopLevels();
}

void TestSingleInstance::handOff_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain path") << "/home/user/model.imp";
    // Blanks arrive unchanged at this level. Ignoring them is up to the program, as
    // secondStartsHandOverAndExit() checks.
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
        // The sender is destroyed before the receiver's signal is awaited, much as a real second
        // start exits after the hand-over. The message has to survive that.
        SingleInstance second;
        QVERIFY(second.sendToRunningInstance(name, {path}));
    }
    // wait() counts just the signals that come after it is called, so the message must be read in
    // the event loop that runs here and not during the sending.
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
    // With no connection waiting, the empty third message has been dealt with too, which gives the
    // last count its meaning.
    QTRY_COMPARE(running.waitingConnections(), 0);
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
    // Nobody listens behind the file, so the sending fails. startListening() then has to get the
    // file out of the way, because bind() does not take an address whose file exists.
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
    // The slash keeps a folder whose name merely begins alike from passing, such as
    // /run/user/10001 for /run/user/1000.
    QVERIFY(path.startsWith(runtime + "/"));
    QCOMPARE(QFileInfo(runtime).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
        QFile::Permissions());
    SingleInstance running;
    running.startListening(name);
    QVERIFY(QFileInfo::exists(path));
    // On Linux, connecting to a socket file takes write permission, so these are the bits that
    // would let others in.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
}

// Where the socket goes when the runtime folder (XDG_RUNTIME_DIR) and the fallback beside the
// shared temporary folder are in each of these states.
void TestSingleInstance::privateFolder_data()
{
    // "unset", "private", "open", "link", "foreign"; "squatted": unset, and the folder a bare
    // name would fall back to (runtime-<user> in the shared folder) made by another user
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("fallback"); // "absent", "private", "open", "link", "foreign"
    QTest::addColumn<QString>("expected"); // "runtime", "fallback" or "none"
    // clang-format off
    QTest::newRow("own runtime folder")              << "private"  << "absent"  << "runtime";
    QTest::newRow("no runtime folder")               << "unset"    << "absent"  << "fallback";
    QTest::newRow("fallback made before")            << "unset"    << "private" << "fallback";
    QTest::newRow("default runtime folder squatted") << "squatted" << "absent"  << "fallback";
    QTest::newRow("runtime folder open to others")   << "open"     << "absent"  << "fallback";
    QTest::newRow("runtime folder is a link")        << "link"     << "absent"  << "fallback";
    QTest::newRow("runtime folder of another user")  << "foreign"  << "absent"  << "fallback";
    QTest::newRow("fallback open to others")         << "unset"    << "open"    << "none";
    QTest::newRow("fallback is a link")              << "unset"    << "link"    << "none";
    QTest::newRow("fallback of another user")        << "unset"    << "foreign" << "none";
    // clang-format on
}

// Puts a folder into the named state and returns whether that worked. "unset" and "absent" need
// nothing made, and a state that matches no branch, such as "private", ends as a folder with mode
// 0700.
static bool makeFolder(const QString& vPath, const QString& vState, const QString& vPrivateTarget)
{
    if (vState == "unset" || vState == "absent")
        return true;
    if (vState == "squatted") {
        const QString shared = QFileInfo(vPath).path();
        return makeFolder(
            shared + "/runtime-" + QString::fromLocal8Bit(getpwuid(::geteuid())->pw_name),
            "foreign", vPrivateTarget);
    }
    // The target is a private folder of this user, so being a link is the sole reason to turn this
    // one down.
    if (vState == "link")
        return QFile::link(vPrivateTarget, vPath);
    const QByteArray path = QFile::encodeName(vPath);
    if (::mkdir(path.constData(), 0700) != 0)
        return false;
    // mkdir() lowers the mode by the process's umask, so wide permissions need a chmod() of their
    // own.
    if (vState == "open")
        return ::chmod(path.constData(), 0777) == 0;
    if (vState == "foreign")
        return ::chown(path.constData(), 65534, 65534) == 0;
    return true;
}

void TestSingleInstance::privateFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    if ((runtime == "foreign" || runtime == "squatted" || fallback == "foreign")
        && ::geteuid() != 0)
        QSKIP("Only root can make a folder that belongs to another user");

    QTemporaryDir shared; // stands in for /tmp
    QVERIFY(shared.isValid());
    const QString runtimePath = shared.filePath("runtime");
    const QString fallbackPath = shared.filePath("quarn-gui-" + QString::number(::geteuid()));
    const QString target = shared.filePath("mine");
    QVERIFY(::mkdir(QFile::encodeName(target).constData(), 0700) == 0);
    QVERIFY(makeFolder(runtimePath, runtime, target));
    QVERIFY(makeFolder(fallbackPath, fallback, target));
    // Set before serverPath() is asked, and put back when the function ends, so cleanup() works
    // with the usual folders again. Both objects are declared after the temporary folder and so
    // are destroyed before it.
    ScopedEnv tmp("TMPDIR", QFile::encodeName(shared.path()));
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtimePath),
        runtime != "unset" && runtime != "squatted");

    const QString path = SingleInstance::serverPath(name);
    SingleInstance running;
    running.startListening(name);
    if (expected == "none") {
        QCOMPARE(path, QString());
        QVERIFY(!running.isListening());
        QVERIFY(!SingleInstance().sendToRunningInstance(name, {"/x.imp"}));
        // QDir::System makes the listing include sockets. An empty result shows that no socket
        // landed in the shared folder itself.
        QCOMPARE(QDir(shared.path()).entryList({name + "*"}, QDir::System), QStringList());
        return;
    }
    const QString folder = expected == "runtime" ? runtimePath : fallbackPath;
    QCOMPARE(path, folder + "/" + name);
    struct stat info;
    // lstat() does not follow a link, so a link to a folder fails the S_ISDIR check where stat()
    // would let it pass.
    QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QVERIFY(running.isListening());
    QSignalSpy received(&running, &SingleInstance::readyRead);
    QVERIFY(SingleInstance().sendToRunningInstance(name, {"/y.imp"}));
    QVERIFY(received.wait(5000));
    QCOMPARE(received.at(0).at(0).toString(), QString("/y.imp"));
}

void TestSingleInstance::silentConnectionsDropped()
{
    SingleInstance running;
    running.startListening(name);
    QList<QLocalSocket*> silent;
    for (int i = 0; i < SingleInstance::maxWaitingConnections + 10; ++i) {
        // Parented to the test object, so the sockets still have an owner when a failed check
        // leaves the function early.
        silent << new QLocalSocket(this);
        silent.last()->connectToServer(SingleInstance::serverPath(name));
        QVERIFY(silent.last()->waitForConnected(5000));
    }
    // Past the cap the oldest make way at once; the rest go when their deadline passes.
    QTRY_COMPARE(running.waitingConnections(), int(SingleInstance::maxWaitingConnections));
    QTRY_COMPARE(silent.first()->state(), QLocalSocket::UnconnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(
        running.waitingConnections(), 0, SingleInstance::connectionDeadline + 10000);
    for (QLocalSocket* socket : qAsConst(silent))
        QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    qDeleteAll(silent);

    // A real start is still heard.
    QSignalSpy received(&running, &SingleInstance::readyRead);
    QVERIFY(SingleInstance().sendToRunningInstance(name, {"/after.imp"}));
    QVERIFY(received.wait(5000));
    QCOMPARE(received.at(0).at(0).toString(), QString("/after.imp"));
}

void TestSingleInstance::listensAgainWhenSocketLost()
{
    SingleInstance running;
    running.startListening(name);
    const QString path = SingleInstance::serverPath(name);
    // The server's descriptor stays open when its file is deleted, so it still listens but nobody
    // can reach it by path. It has to notice the loss and make the file again.
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 10000);
    QVERIFY(running.isListening());
    QSignalSpy received(&running, &SingleInstance::readyRead);
    QVERIFY(SingleInstance().sendToRunningInstance(name, {"/again.imp"}));
    QVERIFY(received.wait(5000));
    QCOMPARE(received.at(0).at(0).toString(), QString("/again.imp"));
}

// Silent clients once exhausted the program's descriptors; Qt then closed the server and removed
// its socket, so every later start became a second instance.
void TestSingleInstance::idleFloodThenSecondStartHandsOver()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    auto* running = new QProcess;
    programs << running;
    // The shell lowers its descriptor limit and exec then replaces it with the program, which
    // keeps the limit and the process id, so kill() in cleanup() reaches the program itself. The
    // path goes in as $0, which spares it from quoting inside the command.
    running->start(
        "/bin/sh", {"-c", "ulimit -n 1024 && exec \"$0\"", QString::fromUtf8(QUARN_GUI_PATH)});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server), 15000);

    rlimit limit {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    // This process holds one descriptor per connection and needs more than 1100. A soft limit of
    // 1024 under a high hard limit is raised to 4096; a lower hard limit caps it.
    if (limit.rlim_cur < 2048 && limit.rlim_max > limit.rlim_cur) {
        limit.rlim_cur = qMin<rlim_t>(limit.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    QVector<int> silent;
    // The count lies above the 1024 descriptors the program may have, so it cannot hold all these
    // connections open at once.
    for (int i = 0; i < 1100; ++i) {
        const int fd = silentConnection(server);
        if (fd < 0)
            break;
        silent << fd;
    }
    const int connected = silent.size();

    const QString file = writeFixture(dir, "flood.imp", "DATA: ;\n");
    QProcess* handing = startProgram({file});
    // The result is kept and checked further down, because a failing check returns at once and
    // would leave the descriptors open.
    const bool handedOver = handing->waitForFinished(15000);
    for (int fd : qAsConst(silent))
        ::close(fd);
    QCOMPARE(connected, 1100);
    QVERIFY(handedOver);
    QCOMPARE(handing->exitCode(), 0);
    QVERIFY(QFileInfo::exists(server));
    QCOMPARE(running->state(), QProcess::Running);
}

QProcess* TestSingleInstance::startProgram(
    const QStringList& vArguments, const QString& vFolder, bool vDiagnostics)
{
    auto* program = new QProcess;
    programs << program;
    program->setWorkingDirectory(vFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited rules are dropped, so that with vDiagnostics false no setting from outside
    // switches the debug lines on.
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
    // The test and the program share one settings store, which is how the test learns what another
    // process has opened.
    return QSettings().value("RecentFiles/Files").toStringList();
}

void TestSingleInstance::secondStartsHandOverAndExit()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    const QString first = writeFixture(dir, "first.imp", "DATA: ;\n");
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the d and e of "del" would belong to the escape before them.
    const QString second = writeFixture(dir,
        QString::fromUtf8("m\xc3\xb6"
                          "del \xe6\x95\xb0.imp"),
        "DATA: ;\n");
    const QString third = writeFixture(dir, "third.imp", "DATA: ;\n");
    const QString fourth = writeFixture(dir, "fourth.imp", "DATA: ;\n");
    QProcess* running = startProgram({first});
    // The socket alone is not enough: the first file must be listed before the second is sent, or
    // their order could differ.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server) && opened() == QStringList {first}, 15000);

    // A second start with another file (a non-ASCII path) hands it over and ends at once.
    QElapsedTimer timer;
    timer.start();
    // Just the first argument is handed over; "ignored.imp" must not appear in the list checked
    // below.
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
        // The length of 19 is the 18 written bytes and the literal's closing NUL, so a zero byte
        // is sent too.
        garbage.write(QByteArray("\xff\xfe\x80 \xc3(\x01/not/a/file", 19));
        QVERIFY(garbage.waitForBytesWritten(5000));
    }

    // Two second starts at once each deliver their own path.
    QProcess* a = startProgram({third});
    QProcess* b = startProgram({fourth});
    QVERIFY(a->waitForFinished(15000) && b->waitForFinished(15000));
    // Exit codes are not negative on Unix, so a sum of 0 means both are 0.
    QCOMPARE(a->exitCode() + b->exitCode(), 0);
    // Which of the two comes first is open, so the test asks for the count and for both names, not
    // for an order.
    QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 4, 15000);
    QVERIFY(opened().contains(third) && opened().contains(fourth));
    // One more start marks the end: the garbage, sent long before, has been handled by then.
    const QString fifth = writeFixture(dir, "fifth.imp", "DATA: ;\n");
    QProcess* last = startProgram({fifth});
    QVERIFY(last->waitForFinished(15000));
    // Five entries for five files: the start without a file, the blanks and the garbage have added
    // none.
    QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 5, 15000);
    QCOMPARE(opened().first(), fifth);
    QVERIFY(QFileInfo::exists(server)); // still listening for the next start
    QCOMPARE(running->state(), QProcess::Running);
}

void TestSingleInstance::startAfterKilledInstance()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    QProcess* killed = startProgram({});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server), 15000);
    ::kill(pid_t(killed->processId()), SIGKILL);
    QVERIFY(killed->waitForFinished(5000));
    // SIGKILL cannot be caught, so the program had no chance to remove its socket.
    QVERIFY(QFileInfo::exists(server)); // left behind

    const QString file = writeFixture(dir, "after.imp", "DATA: ;\n");
    QProcess* next = startProgram({file});
    // The socket file is there from the killed instance already, so the opened file is what shows
    // that the new one is up.
    QTRY_VERIFY_WITH_TIMEOUT(opened().contains(file), 15000);
    QCOMPARE(next->state(), QProcess::Running);
    // The new instance took the stale socket over: the start after it hands its file over.
    const QString later = writeFixture(dir, "later.imp", "DATA: ;\n");
    QProcess* handing = startProgram({later});
    QVERIFY(handing->waitForFinished(15000));
    QCOMPARE(handing->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(opened().contains(later), 15000);
    QCOMPARE(next->state(), QProcess::Running);
}

// The running instance works in another folder than the second start: a relative path only
// reaches it resolved.
void TestSingleInstance::secondStartWithRelativePath()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    const QString file = writeFixture(dir, "relative.imp", "DATA: ;\n");
    QLocalServer::removeServer(server); // its socket then stands for the instance started here
    QProcess* running = startProgram({}, "/");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server), 15000);
    QVERIFY(opened().isEmpty());

    // This start runs in the file's folder and the first one in "/", so the bare name leads to the
    // file from here but not from there.
    QProcess* handing = startProgram({"relative.imp"}, dir.path());
    QVERIFY(handing->waitForFinished(15000));
    QCOMPARE(handing->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringList {file}, 15000);
    QCOMPARE(running->state(), QProcess::Running);
}

// A first start, where no instance answers yet, writes none of its diagnostics to the terminal.
void TestSingleInstance::firstStartIsQuiet()
{
    const QString server = SingleInstance::serverPath("quarn-gui-application-server");
    // A socket file left by a killed program would satisfy the wait below before the new one
    // listens.
    QLocalServer::removeServer(server);
    const QString file = writeFixture(dir, "quiet.imp", "DATA: ;\n");
    QProcess* program = startProgram({file}, QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server), 15000);
    // The server is up, so the failed connection to an earlier instance is behind it.
    program->terminate();
    QVERIFY(program->waitForFinished(15000));
    const QString log = QString::fromUtf8(program->readAllStandardError());
    // The fragments have to match the program's debug lines letter for letter, with "Conecting"
    // spelled as it is, or the check would pass without looking for the right text.
    for (const char* line : {"Invalid name", "start listening", "Conecting", "did_"})
        QVERIFY2(!log.contains(line), qPrintable(log));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
