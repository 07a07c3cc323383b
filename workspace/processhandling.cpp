#include "processhandling.h"

#include "csettings.h"
#include "settingsobjects.h"
#include "toolprocess.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <cerrno>
#include <csignal>

ProcessHandling::ProcessHandling(QObject* parent) : Runner(parent), process(new ToolProcess(this))
{
    qRegisterMetaType<RunOutcome>();
    connect(process, &QProcess::started, this, &ProcessHandling::started);
    connect(
        process, &QProcess::readyReadStandardOutput, this, qOverload<>(&ProcessHandling::sendOut));
    connect(
        process, &QProcess::readyReadStandardError, this, qOverload<>(&ProcessHandling::sendErr));
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        &ProcessHandling::finished);
    connect(process, &QProcess::errorOccurred, this, &ProcessHandling::errorOccured);
    forceKill.setSingleShot(true);
    connect(&forceKill, &QTimer::timeout, this, &ProcessHandling::killLeftovers);
}

ProcessHandling::~ProcessHandling()
{
    // No tool may outlive its window: end it before the process object goes, without letting
    // its last signals reach a window that is being destroyed.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        signalGroup(SIGTERM);
        process->waitForFinished(killDelayMs);
    }
    killLeftovers();
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(killDelayMs);
}

bool ProcessHandling::run(QString vSyntaxFile)
{
    // Promised to every caller, also to one without a run controller in front.
    const QString tool = toolName();
    QStringList arguments = cSettings.commandLineToolParams();
    const QString keyword = cSettings.commandsFileKeyword();
    const QString refused = refusal(tool, vSyntaxFile, arguments, keyword);
    if (!refused.isEmpty()) {
        sendErr(refused);
        return false;
    }
    arguments[arguments.indexOf(keyword)] = vSyntaxFile;
    if (process->state() != QProcess::NotRunning)
        return true;
    // What is left of the previous run's group goes now, not later under a recycled id.
    killLeftovers();
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    outDecoder.reset(utf8->makeDecoder());
    errDecoder.reset(utf8->makeDecoder());
    stopRequested = false;
    clock.start();
    // Started directly, never through a shell, so each element stays one argument.
    process->start(tool, arguments, QIODevice::ReadWrite);
    return true;
}

void ProcessHandling::stop()
{
    if (process->state() == QProcess::NotRunning)
        return;
    stopRequested = true;
    signalGroup(SIGTERM);
    forceKill.start(killDelayMs);
}

QString ProcessHandling::toolName() const
{
    return cSettings.commandLineToolName();
}

bool ProcessHandling::isRunning() const
{
    return process->state() != QProcess::NotRunning;
}

void ProcessHandling::kill()
{
    if (process->state() == QProcess::NotRunning)
        return;
    stopRequested = true;
    killLeftovers();
}

bool ProcessHandling::signalGroup(int vSignal) const
{
    // While the tool is still starting its group is not known yet, but its id is.
    const qint64 id = group > 0 ? group : process->processId();
    if (id <= 0)
        return false;
    if (::kill(-pid_t(id), vSignal) == 0)
        return true;
    // Signalled before the tool made its group: the tool alone is all there is.
    return errno == ESRCH && process->processId() == id && ::kill(pid_t(id), vSignal) == 0;
}

void ProcessHandling::killLeftovers()
{
    forceKill.stop();
    signalGroup(SIGKILL);
    if (process->state() == QProcess::NotRunning)
        group = 0;
}

void ProcessHandling::started()
{
    group = process->processId();
    emit did_start();
}

void ProcessHandling::sendOut()
{
    emit did_sendOut(outDecoder->toUnicode(process->readAllStandardOutput()));
}

void ProcessHandling::sendErr()
{
    emit did_sendErr(errDecoder->toUnicode(process->readAllStandardError()));
}

void ProcessHandling::sendErr(QString vMessage)
{
    emit did_sendErr(vMessage);
}

void ProcessHandling::finished(int exitCode, QProcess::ExitStatus vStatus)
{
    // Whatever the tool left behind in its group is part of the run and ends with it.
    if (!forceKill.isActive() && signalGroup(SIGTERM))
        forceKill.start(killDelayMs);
    else if (!forceKill.isActive())
        group = 0;
    RunOutcome outcome;
    outcome.elapsedMs = clock.elapsed();
    outcome.exitCode = exitCode;
    outcome.kind = stopRequested         ? RunOutcome::Stopped
        : vStatus == QProcess::CrashExit ? RunOutcome::Crashed
                                         : RunOutcome::Finished;
    emit did_finish(exitCode);
    emit did_end(outcome);
}

void ProcessHandling::errorOccured(QProcess::ProcessError error)
{
    emit did_errorOccur(error);
    if (error != QProcess::FailedToStart)
        return;
    RunOutcome outcome;
    outcome.kind = RunOutcome::FailedToStart;
    outcome.elapsedMs = clock.elapsed();
    // Qt names the system call it tried; the user needs only the reason.
    outcome.reason = process->errorString().remove(QRegularExpression("^exec\\w*: "));
    emit did_end(outcome);
}
