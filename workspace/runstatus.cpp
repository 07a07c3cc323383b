/*
 * Turns a run's time and outcome into the texts of the status label and tells which outcome is
 * alarming. Nothing is kept between calls.
 */
#include "runstatus.h"

#include <QCoreApplication>

namespace {

// Free functions have no tr() of their own, so the translation context is named here.
QString tr(const char* vText)
{
    return QCoreApplication::translate("RunStatus", vText);
}

// One decimal: 12345 ms gives "12.3".
QString seconds(qint64 vMs)
{
    return QString::number(double(vMs) / 1000.0, 'f', 1);
}

} // namespace

namespace RunStatus {

QString running(qint64 vElapsedMs)
{
    // 125900 ms is 125 whole seconds and shows as 2:05. Minutes are not carried into hours: 3661 s
    // shows as 61:01.
    const qint64 total = vElapsedMs / 1000;
    return tr("Running %1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString ended(const RunOutcome& vOutcome)
{
    const QString after = seconds(vOutcome.elapsedMs);
    switch (vOutcome.kind) {
    case RunOutcome::Finished:
        return tr("Finished with exit code %1 after %2 s").arg(vOutcome.exitCode).arg(after);
    case RunOutcome::Crashed:
        return tr("Crashed after %1 s").arg(after);
    case RunOutcome::Stopped:
        return tr("Stopped after %1 s").arg(after);
    case RunOutcome::FailedToStart:
        return tr("Could not start the tool: %1").arg(vOutcome.reason);
    case RunOutcome::Cancelled:
        return tr("Cancelled after %1 s").arg(after);
    case RunOutcome::Failed:
        return tr("Failed after %1 s: %2").arg(after, vOutcome.reason);
    case RunOutcome::TimedOut:
        return tr("Timed out after %1 s").arg(after);
    case RunOutcome::OutOfMemory:
        return tr("Out of memory after %1 s").arg(after);
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return QString();
}

bool isAlarming(const RunOutcome& vOutcome)
{
    return vOutcome.kind == RunOutcome::Finished && vOutcome.exitCode != 0;
}

} // namespace RunStatus
