/*
 * Runs commands on this machine or on a login host through ssh and hands each outcome to a
 * callback. Calls that need a process are packed into a Call for run(), which starts a local one
 * at once and queues a remote one with SshConnections. start() then builds the process, and
 * ended() makes a Result of its exit code and output. Remote commands are wrapped so that their
 * exit status comes back at the end of the error output, which tells a failed command from a
 * failed ssh. After endAll() the shell starts nothing more.
 */
#include "remoteshell.h"

#include "clusterjob.h"
#include "sshconnections.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {
// Written by remoteCommand() and searched for by takeStatus(). It stands unescaped in a regular
// expression and between single quotes in a shell script, so it must hold neither pattern
// characters nor quotes.
const char* const statusMark = "quarn-exit-status ";

// The command's exit status from its error output, which loses the mark; -1 when ssh ended
// before the command did (or never started it).
int takeStatus(QByteArray* vErr)
{
    // The mark counts only at the very end. From "no such file\n\nquarn-exit-status 2\n" this
    // takes 2 and leaves "no such file\n".
    static const QRegularExpression mark(QStringLiteral("\\n%1(\\d+)\\n$").arg(statusMark));
    const QRegularExpressionMatch match = mark.match(QString::fromUtf8(*vErr));
    if (!match.hasMatch())
        return -1;
    // The cut is made in the original bytes, so output that is not valid UTF-8 stays as the
    // command wrote it.
    vErr->chop(match.captured(0).toUtf8().size());
    return match.captured(1).toInt();
}

// How far a process has read its standard input, from what Linux says of its file 0.
qint64 inputRead(qint64 vPid)
{
    QFile info(QStringLiteral("/proc/%1/fdinfo/0").arg(vPid));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "pos:\t65536" gives 65536; trimmed() takes away the tab.
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("pos:"))
            return line.mid(4).trimmed().toLongLong();
    return -1;
}

// Polls twice a second. The timer belongs to the process and goes with it, and it starts only on
// started(), as there is no process id to look up before.
void watchProgress(QProcess* vProcess, std::function<void(qint64)> vProgress)
{
    auto* timer = new QTimer(vProcess);
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, vProcess, [vProcess, vProgress] {
        const qint64 read = inputRead(vProcess->processId());
        // A position that could not be read is passed over, so the caller never gets -1 as
        // progress.
        if (read >= 0)
            vProgress(read);
    });
    QObject::connect(vProcess, &QProcess::started, timer, qOverload<>(&QTimer::start));
}
} // namespace

RemoteShell::RemoteShell(QObject* parent) : QObject(parent)
{
}

RemoteShell::~RemoteShell()
{
    // Commands still on their way must not report to an owner that is going.
    endAll();
}

void RemoteShell::endAll()
{
    // Set before anything is ended: a queued call whose turn comes later gets a null from start()
    // and does not run.
    closed = true;
    for (QProcess* process : findChildren<QProcess*>()) {
        // Cuts the handlers made in start(), so ending the process here does not call its done
        // callback.
        process->disconnect(this);
        if (process->state() == QProcess::NotRunning)
            continue;
        // Asked first, so a script may take away what it left half done.
        process->terminate();
        // Blocks the caller, one process after another: up to 500 ms to end by itself, then up to
        // 2 s after the kill. Three that do not react can take 7.5 s.
        if (!process->waitForFinished(500)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
}

void RemoteShell::setSshOptions(const QStringList& vOptions)
{
    sshOptions = vOptions;
}

void RemoteShell::setConnectTimeout(int vSeconds)
{
    // Zero or less becomes one second. ended() quotes the same number when a connection times out.
    timeout = qMax(1, vSeconds);
}

QString RemoteShell::connectionKey(const QString& vHost) const
{
    // Host "login" with the options "-F" and "cfg" gives "login\n-F\ncfg", so changed options make
    // a different key for later calls.
    return (QStringList {vHost} + sshOptions).join(QLatin1Char('\n'));
}

// A local command goes out as program and arguments with no shell between, so it needs no quoting.
// For ssh the order matters: it keeps the first value given for an option, so BatchMode and
// StrictHostKeyChecking hold against whatever sshOptions adds, and "--" ends the options before
// the host.
void RemoteShell::commandLine(const QString& vHost, const QStringList& vCommand, QString* vProgram,
    QStringList* vArguments) const
{
    *vProgram = vCommand.value(0);
    *vArguments = vCommand.mid(1);
    if (vHost.isEmpty())
        return;
    // Never a password prompt, never an unknown host; the command reaches the remote shell
    // quoted word by word.
    *vProgram = QStringLiteral("ssh");
    *vArguments = QStringList {QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                      QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=yes")}
        + sshOptions + SshConnections::instance().options(connectionKey(vHost), timeout)
        + QStringList {QStringLiteral("--"), vHost, remoteCommand(vCommand)};
}

// The second "sh" fills $0, so "$@" is exactly vCommand. The status is saved in s before printf
// replaces $?, the mark goes to the error output to leave the standard output untouched, and the
// last exit makes ssh return the same status.
QString RemoteShell::remoteCommand(const QStringList& vCommand)
{
    // Run by sh whatever the login shell is; "$@" keeps every word as it came.
    return ClusterJob::shellCommand(
        QStringList {QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("\"$@\"; s=$?; printf '\\n%s%s\\n' '") + QLatin1String(statusMark)
                + QStringLiteral("' \"$s\" >&2; exit \"$s\""),
            QStringLiteral("sh")}
        + vCommand);
}

void RemoteShell::exec(
    const QString& vHost, const QStringList& vCommand, const QByteArray& vInput, Done vDone)
{
    // The values go by position in the order of Call's fields. The empty file name makes start()
    // feed vInput through a pipe.
    run({vHost, vCommand, vInput, QString(), {}, std::move(vDone)});
}

void RemoteShell::execWithFile(const QString& vHost, const QStringList& vCommand,
    const QString& vInputFile, std::function<void(qint64)> vProgress, Done vDone)
{
    run({vHost, vCommand, {}, vInputFile, std::move(vProgress), std::move(vDone)});
}

void RemoteShell::home(
    const QString& vHost, std::function<void(const QString&, const QString&)> vDone)
{
    // For this machine, and for a home already known, vDone is called before home() returns.
    if (vHost.isEmpty()) {
        vDone(QDir::homePath(), QString());
        return;
    }
    // Taken once and captured, so the answer is stored under the key it was asked with even if the
    // options change meanwhile.
    const QString key = connectionKey(vHost);
    const QString known = SshConnections::instance().home(key);
    if (!known.isEmpty()) {
        vDone(known, QString());
        return;
    }
    exec(vHost, {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("printf %s \"$HOME\"")},
        {}, [key, vDone](const Result& vResult) {
            const QString found = QString::fromUtf8(vResult.out);
            // Only an absolute path counts as an answer. A failure is not stored, so the next call
            // asks again.
            if (!vResult.error.isEmpty() || !found.startsWith(QLatin1Char('/'))) {
                vDone(QString(),
                    vResult.error.isEmpty() ? tr("The login host has no home folder")
                                            : vResult.error);
                return;
            }
            SshConnections::instance().setHome(key, found);
            vDone(found, QString());
        });
}

void RemoteShell::run(const Call& vCall)
{
    if (vCall.host.isEmpty()) {
        start(vCall, false);
        return;
    }
    // Both callbacks hold a copy of vCall, since the reference may be gone by the time they are
    // called.
    SshConnections::instance().enqueue(
        connectionKey(vCall.host), this,
        [this, vCall](bool vOpens) { return start(vCall, vOpens); },
        [vCall](const QString& vError) {
            Result result;
            // The code ssh itself gives for its own failures.
            result.exitCode = 255;
            result.error = vError;
            vCall.done(result);
        });
}

QObject* RemoteShell::start(const Call& vCall, bool vOpens)
{
    if (closed)
        return nullptr;
    // Being a child of this shell is what lets endAll() find the process.
    auto* process = new QProcess(this);
    QString program;
    QStringList arguments;
    commandLine(vCall.host, vCall.command, &program, &arguments);
    const QString key = vCall.host.isEmpty() ? QString() : connectionKey(vCall.host);
    // The first call to a host says whether a connection came of it, for the calls that wait.
    auto opened = [key, vOpens](const Result& vResult) {
        // An empty text means the connection works. A remote command that ends with status 2 still
        // came through ssh and reports empty; a failed ssh, or one that crashed or never started,
        // reports its error.
        if (vOpens)
            SshConnections::instance().opened(
                key, vResult.sshFailed || vResult.exitCode == -1 ? vResult.error : QString());
    };
    connect(process, &QProcess::errorOccurred, this,
        [process, program, vCall, opened](QProcess::ProcessError vError) {
            // Other errors either leave the process running or are followed by finished(), which
            // reports them. Only a failed start has no finished(), so done is called from one
            // handler.
            if (vError != QProcess::FailedToStart)
                return;
            process->deleteLater();
            Result result;
            result.error = tr("Could not run %1: %2").arg(program, process->errorString());
            opened(result);
            vCall.done(result);
        });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [this, process, program, vCall, opened](int vExitCode, QProcess::ExitStatus vStatus) {
            process->deleteLater();
            // After a crash the exit code has no meaning, so -1 stands in for it.
            const Result result
                = ended(vCall, program, vStatus == QProcess::NormalExit ? vExitCode : -1,
                    process->readAllStandardOutput(), process->readAllStandardError());
            opened(result);
            vCall.done(result);
        });
    // The redirection has to be set before start() to take effect.
    if (!vCall.inputFile.isEmpty()) {
        process->setStandardInputFile(vCall.inputFile);
        if (vCall.progress)
            watchProgress(process, vCall.progress);
    }
    process->start(program, arguments);
    if (vCall.inputFile.isEmpty()) {
        if (!vCall.input.isEmpty())
            process->write(vCall.input);
        // Gives the command its end of input once the pending data is written; without it a
        // command such as cat would wait forever.
        process->closeWriteChannel();
    }
    return process;
}

RemoteShell::Result RemoteShell::ended(const Call& vCall, const QString& vProgram, int vExitCode,
    const QByteArray& vOut, const QByteArray& vErr) const
{
    Result result;
    result.exitCode = vExitCode;
    result.out = vOut;
    result.err = vErr;
    const bool bySsh = vProgram == QLatin1String("ssh");
    // Also takes the mark out of result.err, so neither the caller nor the messages below show it.
    const int commandStatus = bySsh ? takeStatus(&result.err) : -1;
    // ssh answers 255 for its own failures, but so may the command: only the mark after the
    // command's output tells them apart.
    result.sshFailed = bySsh && commandStatus < 0 && vExitCode == 255;
    if (result.exitCode == 0)
        return result;
    const QString words = QString::fromUtf8(result.err).trimmed();
    if (result.sshFailed && words.contains(QLatin1String("timed out"))) {
        result.error = tr("No answer from %1 within %2 seconds (the connect timeout in Settings › "
                          "Cluster): %3")
                           .arg(vCall.host)
                           .arg(timeout)
                           .arg(words);
        return result;
    }
    // Blames ssh only when ssh failed; otherwise a remote command is named by its first word, not
    // as "ssh".
    const QString who = result.sshFailed ? tr("ssh to %1").arg(vCall.host)
                                         : (bySsh ? vCall.command.value(0) : vProgram);
    // The words go in last, as a "%2" inside them would otherwise be taken for a place to fill.
    result.error = tr("%1 failed with exit code %2: %3").arg(who).arg(result.exitCode).arg(words);
    return result;
}

void RemoteShell::writeFile(
    const QString& vHost, const QString& vPath, const QByteArray& vContent, Done vDone)
{
    if (vHost.isEmpty()) {
        // exitCode starts at -1, so a failed write needs to set only the error.
        Result result;
        TextFile file(vPath);
        if (!file.write(vContent))
            result.error = tr("Could not write %1: %2").arg(vPath, file.errorString());
        else
            result.exitCode = 0;
        vDone(result);
        return;
    }
    // The content travels as standard input and the path as $1, so the shell interprets neither.
    // An existing file is replaced.
    exec(vHost,
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$1\""),
            QStringLiteral("sh"), vPath},
        vContent, vDone);
}
