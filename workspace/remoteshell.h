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
    };
    using Done = std::function<void(const Result&)>;

    explicit RemoteShell(QObject* parent = nullptr);
    ~RemoteShell() override;

    // More ssh options (e.g. "-F" and a config file), put before the fixed safe ones.
    void setSshOptions(const QStringList& vOptions);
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

private:
    QStringList sshOptions;
};
