#include "singleinstance.h"

#include "logging.h"
#include "text.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int handOffTimeout = 30000; // ms
constexpr int watchdogInterval = 1000; // ms
constexpr qint64 maxMessageSize = 64 * 1024;

#ifdef Q_OS_UNIX
// Only a real folder (not a link to one) that this user owns and nobody else may enter: no
// other user can then place a server there that a start would hand its paths to.
bool isOwnPrivateFolder(const QString& vPath)
{
    struct stat info;
    if (::lstat(QFile::encodeName(vPath).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString ownRuntimeFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (runtime.startsWith('/') && isOwnPrivateFolder(runtime))
        return runtime;
    const QString fallback = QDir::tempPath() + "/quarn-gui-" + QString::number(::geteuid());
    // If it exists already, whoever made it, the check below decides.
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    return isOwnPrivateFolder(fallback) ? fallback : QString();
}

bool socketFileExists(const QString& vPath)
{
    struct stat info;
    return ::lstat(QFile::encodeName(vPath).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}
#endif

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    connect(&server, &QLocalServer::newConnection, this, &SingleInstance::on_newConnection);
    watchdog.setInterval(watchdogInterval);
    connect(&watchdog, &QTimer::timeout, this, &SingleInstance::keepListening);
}

SingleInstance::~SingleInstance()
{
    server.close();
    qCDebug(lcQuarn) << "Connection closed";
}

QString SingleInstance::serverPath(const QString& vServerName)
{
#ifdef Q_OS_UNIX
    // A bare name would put the socket in a folder all users share, where one user's start
    // could reach or remove another user's instance.
    const QString folder = ownRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + "/" + vServerName;
#else
    return vServerName;
#endif
}

bool SingleInstance::sendToRunningInstance(QString vServerName, QStringList vArguments)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath(vServerName), QIODevice::ReadWrite);
    qCDebug(lcQuarn) << "Conecting to server " << vServerName;
    if (!socket.waitForConnected(handOffTimeout)) {
        qCDebug(lcQuarn) << "Error : " << socket.errorString();
        return false;
    }
    const QByteArray message = vArguments.join(",").toUtf8();
    qCDebug(lcQuarn) << "Sending Arguments to server : " << message;
    socket.write(message);
    socket.waitForBytesWritten(handOffTimeout);
    return true;
}

void SingleInstance::startListening(QString vServerName)
{
    path = serverPath(vServerName);
    if (path.isEmpty()) {
        qWarning() << "No private runtime folder: running without the single-instance server";
        return;
    }
    QLocalServer::removeServer(path);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    server.listen(path);
    watchdog.start();
    qCDebug(lcQuarn) << "start listening";
}

// Qt closes the server and removes its socket when accepting fails (out of descriptors), and
// anyone may remove the socket file; either way later starts would become second instances.
void SingleInstance::keepListening()
{
#ifdef Q_OS_UNIX
    if (server.isListening() && socketFileExists(path))
        return;
#else
    if (server.isListening())
        return;
#endif
    server.close();
    if (server.listen(path))
        qCDebug(lcQuarn) << "listening again";
}

void SingleInstance::on_newConnection()
{
    while (QLocalSocket* connection = server.nextPendingConnection()) {
        emit newConnection();
        qCDebug(lcQuarn) << "New Connection";
        admit(connection);
    }
}

void SingleInstance::admit(QLocalSocket* vConnection)
{
    if (waiting.size() >= maxWaitingConnections)
        drop(waiting.first());
    waiting << vConnection;
    vConnection->setReadBufferSize(maxMessageSize);
    connect(vConnection, &QLocalSocket::readyRead, this, &SingleInstance::on_readyRead);
    // A start without a file sends nothing; its connection still has to go.
    connect(vConnection, &QLocalSocket::disconnected, this, [this, vConnection] {
        if (vConnection->bytesAvailable() > 0)
            emit readyRead(textUpToNul(vConnection->read(maxMessageSize)));
        drop(vConnection);
    });
    QTimer::singleShot(connectionDeadline, vConnection, [this, vConnection] { drop(vConnection); });
}

void SingleInstance::drop(QLocalSocket* vConnection)
{
    if (!waiting.removeOne(vConnection))
        return;
    vConnection->disconnect(this);
    vConnection->abort();
    vConnection->deleteLater();
}

void SingleInstance::on_readyRead()
{
    auto* connection = qobject_cast<QLocalSocket*>(sender());
    if (!connection || !waiting.contains(connection))
        return;
    const QByteArray message = connection->read(maxMessageSize);
    drop(connection);
    emit readyRead(textUpToNul(message));
}
