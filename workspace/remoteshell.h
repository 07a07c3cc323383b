#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

// Runs a command on this machine, or on a login host through ssh, and reports how it ended; the
// cluster runner reaches the scheduler and the job folder only through it.
class RemoteShell : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        QString error; // a message for the Log pane when the command failed, else empty
        bool sshFailed = false; // ssh itself failed: no connection, or it broke
    };
    using Done = std::function<void(const Result&)>;

    explicit RemoteShell(QObject* parent = nullptr);
    ~RemoteShell() override;

    // More ssh options (e.g. "-F" and a config file), put before the fixed safe ones.
    void setSshOptions(const QStringList& vOptions);
    QStringList options() const { return sshOptions; }
    // Seconds ssh may take to reach a host and greet it.
    void setConnectTimeout(int vSeconds);
    int connectTimeout() const { return timeout; }
    // What tells one shared connection from another: the host and how it is reached.
    QString connectionKey(const QString& vHost) const;
    // The program and arguments that run vCommand here (empty vHost) or on vHost.
    void commandLine(const QString& vHost, const QStringList& vCommand, QString* vProgram,
        QStringList* vArguments) const;
    // What the login host's shell is given for vCommand: the command's own exit status follows
    // its error output, so a failure of the command is never taken for one of ssh.
    static QString remoteCommand(const QStringList& vCommand);
    void exec(
        const QString& vHost, const QStringList& vCommand, const QByteArray& vInput, Done vDone);
    void writeFile(
        const QString& vHost, const QString& vPath, const QByteArray& vContent, Done vDone);
    // Runs vCommand with the file vInputFile as its standard input, read by the process itself
    // and never by this one; vProgress gets the bytes it has read so far, now and then.
    void execWithFile(const QString& vHost, const QStringList& vCommand, const QString& vInputFile,
        std::function<void(qint64)> vProgress, Done vDone);
    // Ends every command of this shell at once, those still waiting for a session too; none of
    // them reports, and nothing more is run.
    void endAll();
    // $HOME on vHost (here: this user's home), asked once per connection; vDone gets it, or an
    // empty home and the reason.
    void home(const QString& vHost, std::function<void(const QString&, const QString&)> vDone);

private:
    struct Call
    {
        QString host;
        QStringList command;
        QByteArray input;
        QString inputFile;
        std::function<void(qint64)> progress;
        Done done;
    };
    void run(const Call& vCall);
    QObject* start(const Call& vCall, bool vOpens);
    Result ended(const Call& vCall, const QString& vProgram, int vExitCode, const QByteArray& vOut,
        const QByteArray& vErr) const;

    QStringList sshOptions;
    int timeout = 15;
    bool closed = false; // endAll() was called
};
