#include "submissionkeeper.h"

#include "clusterjoblist.h"
#include "clusterrunner.h"
#include "jobcanceller.h"
#include "runcontroller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace {
// As the program ends, how long submissions on their way may take before those that have not
// reached sbatch yet are given up (they have submitted nothing).
const int quitWaitMs = 30000;
const char* const settledProperty = "quarnSettled";
} // namespace

SubmissionKeeper& SubmissionKeeper::instance()
{
    static QPointer<SubmissionKeeper> keeper;
    if (!keeper)
        keeper = new SubmissionKeeper(QCoreApplication::instance());
    return *keeper;
}

SubmissionKeeper::SubmissionKeeper(QObject* parent) : QObject(parent)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    connect(application, &QCoreApplication::aboutToQuit, this, [this] {
        waitForPending(quitWaitMs);
        for (ClusterRunner* runner : findChildren<ClusterRunner*>())
            runner->leave();
        // The cancels asked for jobs that got their number meanwhile.
        JobCanceller::instance().waitForPending(quitWaitMs);
    });
}

void SubmissionKeeper::adopt(ClusterRunner* vRunner, const QString& vCommandFile, bool vCancel)
{
    vRunner->setParent(this);
    // Before sbatch, a cancel means nothing is submitted at all.
    if (vCancel && !vRunner->isSubmitting())
        vRunner->stop();
    connect(vRunner, &Runner::did_start, this, [this, vRunner, vCommandFile, vCancel] {
        ClusterJobRecord record = RunController::recordOf(vRunner->job(), vCommandFile);
        record.submitted = QDateTime::currentDateTime();
        record.state = QLatin1String(ClusterJobRecord::Queued);
        ClusterJobList::instance().put(record);
        release(vRunner);
        if (vCancel)
            JobCanceller::instance().cancel(record);
        emit did_settle(record, QString());
    });
    connect(vRunner, &Runner::did_end, this, [this, vRunner](const RunOutcome& vOutcome) {
        release(vRunner);
        emit did_settle(ClusterJobRecord(), vOutcome.reason);
    });
}

void SubmissionKeeper::release(ClusterRunner* vRunner)
{
    vRunner->disconnect(this);
    vRunner->setProperty(settledProperty, true);
    // Not while the runner is still telling of it: it would go on with a job it no longer has.
    QTimer::singleShot(0, vRunner, [vRunner] {
        vRunner->leave();
        vRunner->deleteLater();
    });
}

int SubmissionKeeper::pending() const
{
    int count = 0;
    for (const ClusterRunner* runner : findChildren<ClusterRunner*>())
        if (!runner->property(settledProperty).toBool())
            ++count;
    return count;
}

void SubmissionKeeper::waitForPending(int vMs)
{
    const QDeadlineTimer deadline(vMs);
    const auto submitting = [this] {
        for (const ClusterRunner* runner : findChildren<ClusterRunner*>())
            if (!runner->property(settledProperty).toBool() && runner->isSubmitting())
                return true;
        return false;
    };
    while (pending() > 0 && (!deadline.hasExpired() || submitting())) {
        QEventLoop loop;
        connect(this, &SubmissionKeeper::did_settle, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (!deadline.hasExpired())
            limit.start(int(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
}
