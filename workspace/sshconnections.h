#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

// One ssh connection per login host for the whole program: every call goes through a shared
// master connection, the first call to a host opens it while the others wait, and no more calls
// run at once on it than the server allows sessions.
class SshConnections : public QObject
{
    Q_OBJECT

public:
    // sshd allows 10 sessions per connection by default; the rest wait their turn here.
    static constexpr int maxSessions = 8;
    // How long a master outlives its last call, so the next look needs no new login.
    static constexpr int persistSeconds = 300;

    static SshConnections& instance();

    // The folder of the control sockets (0700, made on first use); tests may choose their own.
    QString controlFolder();
    void setControlFolder(const QString& vFolder);
    // The socket of vKey's master, whether it is open or not.
    QString controlPath(const QString& vKey);
    // The options that make a call to vKey use its shared connection.
    QStringList options(const QString& vKey, int vConnectTimeout);

    // Runs vStart as soon as vKey's connection has a free session; the first call opens the
    // connection (vStart gets true, and its owner tells opened() how it went) and the others wait
    // for it. If opening fails, waiting calls get vFail with its
    // message. vStart returns the process it started (nullptr when it could not start); the
    // session is free again when that process is gone. Nothing is started once vOwner is gone.
    void enqueue(const QString& vKey, QObject* vOwner, std::function<QObject*(bool)> vStart,
        std::function<void(const QString&)> vFail);
    // The process that opens vKey's connection has ended; vError: why no connection came of it.
    void opened(const QString& vKey, const QString& vError);

    // The home folder on the other side, once asked; empty while not known.
    QString home(const QString& vKey) const { return homes.value(vKey); }
    void setHome(const QString& vKey, const QString& vHome) { homes.insert(vKey, vHome); }

private:
    explicit SshConnections(QObject* parent);

    struct Waiting
    {
        QPointer<QObject> owner;
        std::function<QObject*(bool)> start;
        std::function<void(const QString&)> fail;
    };
    struct Host
    {
        bool opening = false;
        int running = 0;
        QList<Waiting> waiting;
    };
    void pump(const QString& vKey);
    void launch(const QString& vKey, Waiting vCall);

    QString folder;
    QHash<QString, Host> hosts;
    QHash<QString, QString> homes;
};
