#include "sshconnections.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
// A socket path must fit in about 100 bytes, and ssh adds a suffix while it makes one.
const int longestFolder = 70;

bool isPrivateFolder(const QString& vFolder)
{
    if (!QDir().mkpath(vFolder))
        return false;
    const QFileInfo info(vFolder);
    if (info.isSymLink() || info.ownerId() != uint(getuid()))
        return false;
    return QFile::setPermissions(vFolder,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ExeUser);
}
} // namespace

SshConnections::SshConnections(QObject* parent) : QObject(parent)
{
}

SshConnections& SshConnections::instance()
{
    // Owned by the application, so it goes before the event loop's machinery does.
    static QPointer<SshConnections> connections;
    if (!connections)
        connections = new SshConnections(QCoreApplication::instance());
    return *connections;
}

QString SshConnections::controlFolder()
{
    if (!folder.isEmpty())
        return folder;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString preferred = runtime + QStringLiteral("/quarn-ssh");
    if (!runtime.isEmpty() && preferred.size() <= longestFolder && isPrivateFolder(preferred))
        folder = preferred;
    else
        folder = QDir::tempPath() + QStringLiteral("/quarn-ssh-%1").arg(getuid());
    isPrivateFolder(folder);
    return folder;
}

void SshConnections::setControlFolder(const QString& vFolder)
{
    folder = vFolder;
    isPrivateFolder(folder);
}

QString SshConnections::controlPath(const QString& vKey)
{
    const QByteArray name
        = QCryptographicHash::hash(vKey.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return controlFolder() + QLatin1Char('/') + QString::fromLatin1(name);
}

QStringList SshConnections::options(const QString& vKey, int vConnectTimeout)
{
    // Keep-alives notice a connection that died quietly within 45 s instead of never.
    return {QStringLiteral("-o"), QStringLiteral("ControlMaster=auto"), QStringLiteral("-o"),
        QStringLiteral("ControlPath=\"%1\"").arg(controlPath(vKey)), QStringLiteral("-o"),
        QStringLiteral("ControlPersist=%1").arg(persistSeconds), QStringLiteral("-o"),
        QStringLiteral("ConnectTimeout=%1").arg(qMax(1, vConnectTimeout)), QStringLiteral("-o"),
        QStringLiteral("ServerAliveInterval=15"), QStringLiteral("-o"),
        QStringLiteral("ServerAliveCountMax=3")};
}

void SshConnections::enqueue(const QString& vKey, QObject* vOwner,
    std::function<QObject*(bool)> vStart, std::function<void(const QString&)> vFail)
{
    hosts[vKey].waiting.append({vOwner, std::move(vStart), std::move(vFail)});
    pump(vKey);
}

void SshConnections::opened(const QString& vKey, const QString& vError)
{
    Host& host = hosts[vKey];
    if (!host.opening)
        return;
    host.opening = false;
    // Calls that waited for a connection that could not be made would each wait as long again.
    if (!vError.isEmpty() && !QFileInfo::exists(controlPath(vKey))) {
        const QList<Waiting> failed = host.waiting;
        host.waiting.clear();
        for (const Waiting& call : failed)
            if (call.owner)
                call.fail(vError);
    }
    pump(vKey);
}

void SshConnections::pump(const QString& vKey)
{
    // Looked up each time: a call that starts may add hosts.
    while (!hosts[vKey].opening && hosts[vKey].running < maxSessions
        && !hosts[vKey].waiting.isEmpty()) {
        Host& host = hosts[vKey];
        Waiting call = host.waiting.takeFirst();
        if (!call.owner)
            continue;
        // Without a master the first call makes one; others starting now would each log in.
        if (host.running == 0 && !QFileInfo::exists(controlPath(vKey)))
            host.opening = true;
        launch(vKey, call);
    }
}

void SshConnections::launch(const QString& vKey, Waiting vCall)
{
    const bool opens = hosts[vKey].opening;
    QObject* process = vCall.start(opens);
    if (!process) {
        if (opens)
            hosts[vKey].opening = false;
        return;
    }
    ++hosts[vKey].running;
    connect(process, &QObject::destroyed, this, [this, vKey, opens] {
        Host& ended = hosts[vKey];
        --ended.running;
        if (opens)
            ended.opening = false; // its owner went before it could say how it ended
        QMetaObject::invokeMethod(
            this, [this, vKey] { pump(vKey); }, Qt::QueuedConnection);
    });
}
