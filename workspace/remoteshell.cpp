#include "remoteshell.h"

#include "clusterjob.h"
#include "textfile.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
const char* const statusMark = "quarn-exit-status ";

// The command's exit status from its error output, which loses the mark; -1 when ssh ended
// before the command did (or never started it).
int takeStatus(QByteArray* vErr)
{
    static const QRegularExpression mark(QStringLiteral("\\n%1(\\d+)\\n$").arg(statusMark));
    const QRegularExpressionMatch match = mark.match(QString::fromUtf8(*vErr));
    if (!match.hasMatch())
        return -1;
    vErr->chop(match.captured(0).toUtf8().size());
    return match.captured(1).toInt();
}
} // namespace

RemoteShell::RemoteShell(QObject* parent) : QObject(parent)
{
}

RemoteShell::~RemoteShell()
{
    // Commands still on their way must not report to an owner that is going.
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(2000);
    }
}

void RemoteShell::setSshOptions(const QStringList& vOptions)
{
    sshOptions = vOptions;
}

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
        + sshOptions + QStringList {QStringLiteral("--"), vHost, remoteCommand(vCommand)};
}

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
    auto* process = new QProcess(this);
    QString program;
    QStringList arguments;
    commandLine(vHost, vCommand, &program, &arguments);
    connect(process, &QProcess::errorOccurred, this,
        [process, program, vDone](QProcess::ProcessError vError) {
            if (vError != QProcess::FailedToStart)
                return;
            process->deleteLater();
            Result result;
            result.error = tr("Could not run %1: %2").arg(program, process->errorString());
            vDone(result);
        });
    const QString name = vCommand.value(0);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [process, program, name, vHost, vDone](int vExitCode, QProcess::ExitStatus vStatus) {
            process->deleteLater();
            Result result;
            result.exitCode = vStatus == QProcess::NormalExit ? vExitCode : -1;
            result.out = process->readAllStandardOutput();
            result.err = process->readAllStandardError();
            const bool remote = program == QLatin1String("ssh");
            const int commandStatus = remote ? takeStatus(&result.err) : -1;
            if (result.exitCode != 0) {
                // ssh answers 255 for its own failures, but so may the command: only the mark
                // after the command's output tells them apart.
                const bool sshFailed = remote && commandStatus < 0 && result.exitCode == 255;
                const QString who
                    = sshFailed ? tr("ssh to %1").arg(vHost) : (remote ? name : program);
                result.error = tr("%1 failed with exit code %2: %3")
                                   .arg(who)
                                   .arg(result.exitCode)
                                   .arg(QString::fromUtf8(result.err).trimmed());
            }
            vDone(result);
        });
    process->start(program, arguments);
    if (!vInput.isEmpty())
        process->write(vInput);
    process->closeWriteChannel();
}

void RemoteShell::writeFile(
    const QString& vHost, const QString& vPath, const QByteArray& vContent, Done vDone)
{
    if (vHost.isEmpty()) {
        Result result;
        TextFile file(vPath);
        if (!file.write(vContent))
            result.error = tr("Could not write %1: %2").arg(vPath, file.errorString());
        else
            result.exitCode = 0;
        vDone(result);
        return;
    }
    exec(vHost,
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$1\""),
            QStringLiteral("sh"), vPath},
        vContent, vDone);
}
