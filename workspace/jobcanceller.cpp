/*
 * Cancels cluster jobs with scancel and records the outcome in ClusterJobList. Each cancel() gets
 * its own shell and time limit, and whichever comes first, answer or limit, leads to settle(),
 * which updates the record and emits did_cancel. As the application quits, waitForPending() gives
 * requests still on their way a last chance to finish.
 */
#include "jobcanceller.h"

#include "clusterjoblist.h"
#include "remoteshell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// As the program ends, how long cancels on their way may still take to reach the scheduler.
const int quitWaitMs = 10000;
} // namespace

JobCanceller& JobCanceller::instance()
{
    // The object belongs to the application and is deleted with it. The QPointer then turns null,
    // so a later call makes a new one instead of using a dangling pointer.
    static QPointer<JobCanceller> canceller;
    if (!canceller)
        canceller = new JobCanceller(QCoreApplication::instance());
    return *canceller;
}

JobCanceller::JobCanceller(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
            [this] { waitForPending(quitWaitMs); });
}

// All processes share one deadline: if the first takes 7000 of 10000 ms, 3000 are left for the
// next. The minimum of 1 ms still lets a process that has already ended be noticed when the time
// is up.
void JobCanceller::waitForPending(int vMs)
{
    const QDeadlineTimer deadline(vMs);
    // The search goes through children of children, so it reaches processes below the per-request
    // shells. QPointer covers one that is deleted while another is waited for.
    for (const QPointer<QProcess> process : findChildren<QProcess*>())
        if (process)
            process->waitForFinished(std::max<qint64>(1, deadline.remainingTime()));
}

void JobCanceller::cancel(const ClusterJobRecord& vJob)
{
    // A shell of its own per request: giving up on one ends its ssh and nothing else.
    auto* shell = new RemoteShell(this);
    shell->setSshOptions(sshOptions);
    // Shared by both callbacks. Once the limit has passed, an answer that arrives while the shell
    // is being ended is ignored.
    auto settled = std::make_shared<bool>(false);
    // A child of the shell, so it goes away with it and needs no cleanup of its own.
    auto* limit = new QTimer(shell);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, shell, vJob, settled] {
        *settled = true;
        shell->deleteLater();
        settle(vJob, tr("%1 did not answer").arg(vJob.loginHost));
    });
    limit->start(timeoutMs);
    shell->exec(vJob.loginHost, {QStringLiteral("scancel"), vJob.id}, {},
        [this, shell, vJob, settled](const RemoteShell::Result& vResult) {
            if (*settled)
                return;
            *settled = true;
            shell->deleteLater();
            settle(vJob, vResult.error);
        });
}

// An empty vError means that scancel went through, and the job gets its end time now. Otherwise
// the record just says that the cancel is unconfirmed, with no end time set, as the job may still
// be running.
void JobCanceller::settle(const ClusterJobRecord& vJob, const QString& vError)
{
    ClusterJobList::instance().update(vJob, [&vError](ClusterJobRecord& vRecord) {
        if (vRecord.hasEnded())
            return; // its end was seen in the meantime
        if (vError.isEmpty()) {
            vRecord.state = QLatin1String(ClusterJobRecord::Cancelled);
            vRecord.ended = QDateTime::currentDateTime();
        } else {
            vRecord.state = QLatin1String(ClusterJobRecord::CancelUnconfirmed);
        }
    });
    emit did_cancel(vJob, vError);
}
