#include "processhandling.h"

#include "csettings.h"
#include "processobjects.h"
#include "text.h"

#include <QFile>
#include <QTextCodec>

ProcessHandling::ProcessHandling(QObject* parent) : QObject(parent), process(new QProcess(this))
{
    connect(process, &QProcess::started, this, &ProcessHandling::started);
    connect(
        process, &QProcess::readyReadStandardOutput, this, qOverload<>(&ProcessHandling::sendOut));
    connect(
        process, &QProcess::readyReadStandardError, this, qOverload<>(&ProcessHandling::sendErr));
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [this](int vExitCode) { finished(vExitCode); });
    connect(process, &QProcess::errorOccurred, this, &ProcessHandling::errorOccured);
}

ProcessHandling::~ProcessHandling()
{
    // No tool may outlive its window: end it before the process object goes, without letting
    // its last signals reach a window that is being destroyed.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
}

bool ProcessHandling::run(QString vSyntaxFile)
{
    const QString tool = cSettings.commandLineToolName();
    if (tool.trimmed().isEmpty()) {
        sendErr(tr("ToolCommand Name is Empty"));
        return false;
    }
    if (vSyntaxFile.trimmed().isEmpty()) {
        sendErr(tr("Syntax File Name is Empty"));
        return false;
    }
    if (!QFile::exists(vSyntaxFile)) {
        sendErr(tr("Syntax File Name doesn't exist"));
        return false;
    }
    QStringList arguments = cSettings.commandLineToolParams();
    const int keyword = arguments.indexOf(cSettings.commandsFileKeyword());
    if (keyword < 0) {
        sendErr(tr("Command File Name Keyword has not been defined in the parameters list"));
        return false;
    }
    arguments[keyword] = vSyntaxFile;
    if (process->state() == QProcess::NotRunning) {
        QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
        outDecoder.reset(utf8->makeDecoder());
        errDecoder.reset(utf8->makeDecoder());
    }
    // Started directly, never through a shell, so each element stays one argument.
    process->start(tool, arguments, QIODevice::ReadWrite);
    return true;
}

void ProcessHandling::kill()
{
    process->kill();
}

void ProcessHandling::started()
{
    emit did_start();
}

void ProcessHandling::sendOut()
{
    emit did_sendOut(decode(outDecoder.get(), process->readAllStandardOutput()));
}

void ProcessHandling::sendErr()
{
    emit did_sendErr(decode(errDecoder.get(), process->readAllStandardError()));
}

QString ProcessHandling::decode(QTextDecoder* vDecoder, const QByteArray& vBytes)
{
    return vDecoder->toUnicode(bytesUpToNul(vBytes));
}

void ProcessHandling::sendErr(QString vMessage)
{
    emit did_sendErr(vMessage);
}

void ProcessHandling::finished(int exitCode)
{
    emit did_finish(exitCode);
}

void ProcessHandling::errorOccured(QProcess::ProcessError error)
{
    emit did_errorOccur(error);
}
