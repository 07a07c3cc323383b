#include "remoteshell.h"

#include "clusterjob.h"
#include "textfile.h"

#include <QProcess>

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
        + sshOptions
        + QStringList {QStringLiteral("--"), vHost, ClusterJob::shellCommand(vCommand)};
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
        [process, program, name, vDone](int vExitCode, QProcess::ExitStatus vStatus) {
            process->deleteLater();
            Result result;
            result.exitCode = vStatus == QProcess::NormalExit ? vExitCode : -1;
            result.out = process->readAllStandardOutput();
            result.err = process->readAllStandardError();
            if (result.exitCode != 0) {
                // ssh answers 255 for its own failures; any other code is the command's.
                const QString who
                    = program == QLatin1String("ssh") && vExitCode != 255 ? name : program;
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
