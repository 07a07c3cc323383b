#include "singleinstance.h"

#include "logging.h"
#include "text.h"

#include <QDebug>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int handOffTimeout = 30000; // ms

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    connect(&server, &QLocalServer::newConnection, this, &SingleInstance::on_newConnection);
}

SingleInstance::~SingleInstance()
{
    server.close();
    qCDebug(lcQuarn) << "Connection closed";
}

QString SingleInstance::serverPath(const QString& vServerName)
{
#ifdef Q_OS_UNIX
    // Local sockets otherwise live in a folder all users share; the runtime folder is the
    // user's own, so one user's start can neither reach nor remove another user's instance.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + "/" + vServerName;
#endif
    return vServerName;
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
    const QString path = serverPath(vServerName);
    QLocalServer::removeServer(path);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    server.listen(path);
    qCDebug(lcQuarn) << "start listening";
}

void SingleInstance::on_newConnection()
{
    emit newConnection();
    qCDebug(lcQuarn) << "New Connection";
    QLocalSocket* connection = server.nextPendingConnection();
    if (!connection)
        return;
    connect(connection, &QLocalSocket::readyRead, this, &SingleInstance::on_readyRead);
    // A start without a file sends nothing; its connection still has to go.
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
}

void SingleInstance::on_readyRead()
{
    auto* connection = qobject_cast<QLocalSocket*>(sender());
    if (!connection)
        return;
    emit readyRead(textUpToNul(connection->readAll()));
    connection->deleteLater();
}
