/*
 * Sends a project window's runs to this machine or to the cluster and keeps the job list in step
 * with the cluster job. passOn() joins the signals of both runners into the controller's own,
 * while keepRecords() turns the cluster runner's news into changes of one record, tracked. run()
 * starts something new and follow() takes up a known job; the following flag tells the start
 * handler which of the two it sees. A runner still submitting when its job is left or cancelled is
 * given away whole by handOver(), and a fresh one is attached.
 */
#include "runcontroller.h"

#include "clusterjoblist.h"
#include "csettings.h"
#include "jobcanceller.h"
#include "settingsobjects.h"
#include "submissionkeeper.h"

RunController::RunController(QObject* parent) : QObject(parent)
{
    // Only the chosen runner ever runs, so both may speak for the controller.
    passOn(&processHandling);
    attach(new ClusterRunner(this));
}

// Called at construction and again by handOver(), so whatever must listen to a cluster runner is
// connected from here.
void RunController::attach(ClusterRunner* vRunner)
{
    clusterRunner = vRunner;
    // First, so the record is up to date when the window hears of a start or an end.
    keepRecords();
    passOn(clusterRunner);
    connect(clusterRunner, &ClusterRunner::did_fetch, this, [this](const QStringList& vFiles) {
        // did_fetch brings only file names, so the job is the one fetchResults() put into
        // fetching. Its record is marked before the window hears of the files.
        ClusterJobList::instance().update(
            fetching, [](ClusterJobRecord& vRecord) { vRecord.fetched = true; });
        emit did_fetch(vFiles);
    });
}

// Every job submitted or followed is in the job list, with the last state seen.
void RunController::keepRecords()
{
    connect(clusterRunner, &Runner::did_start, this, [this] {
        if (following) {
            // The kept record is taken up again with its submission time. Its end is cleared and
            // it counts as queued until did_see brings the real state.
            tracked = jobRecord();
            ClusterJobList::instance().update(tracked, [](ClusterJobRecord& vRecord) {
                vRecord.ended = QDateTime();
                vRecord.state = QLatin1String(ClusterJobRecord::Queued);
            });
            return;
        }
        // A new job: a record kept under the same number is of an earlier one.
        tracked = runnerRecord();
        tracked.submitted = QDateTime::currentDateTime();
        tracked.state = QLatin1String(ClusterJobRecord::Queued);
        ClusterJobList::instance().put(tracked);
    });
    connect(clusterRunner, &ClusterRunner::did_see, this, [this](const QString& vState) {
        ClusterJobList::instance().update(
            tracked, [&vState](ClusterJobRecord& vRecord) { vRecord.state = vState; });
    });
    connect(clusterRunner, &Runner::did_end, this, [this](const RunOutcome& vOutcome) {
        // The runner has let the job go by now; a run never submitted has no record.
        const ClusterJobRecord ended = tracked;
        tracked = ClusterJobRecord();
        ClusterJobList::instance().update(ended, [&vOutcome](ClusterJobRecord& vRecord) {
            vRecord.ended = QDateTime::currentDateTime();
            vRecord.exitCode = vOutcome.exitCode;
            switch (vOutcome.kind) {
            case RunOutcome::Finished:
                vRecord.state = QLatin1String(ClusterJobRecord::Finished);
                break;
            case RunOutcome::Stopped:
                vRecord.state = QLatin1String(ClusterJobRecord::Stopped);
                break;
            case RunOutcome::Cancelled:
                vRecord.state = QLatin1String(ClusterJobRecord::Cancelled);
                break;
            default: // the scheduler's own word says more than a kind
                // A reason such as "NODE_FAIL on node 7" is kept as "NODE_FAIL". Without a reason
                // the state is Failed.
                vRecord.state = vOutcome.reason.section(QLatin1Char(' '), 0, 0);
                if (vRecord.state.isEmpty())
                    vRecord.state = QLatin1String(ClusterJobRecord::Failed);
            }
        });
    });
}

// Prefers the record in the job list, which also holds what the runner does not know, such as the
// submission time. A job not in the list comes back as the runner's bare record.
ClusterJobRecord RunController::jobRecord() const
{
    const ClusterJobRecord record = runnerRecord();
    // Without a number there is no job to look up.
    if (record.id.isEmpty())
        return record;
    for (const ClusterJobRecord& kept : ClusterJobList::instance().jobs())
        if (kept.sameJob(record))
            return kept;
    return record;
}

ClusterJobRecord RunController::runnerRecord() const
{
    return recordOf(clusterRunner->job(), syntaxFile);
}

// Fills only what a runner's job knows; submission time, state and end keep their defaults.
// runnerJob() goes the other way.
ClusterJobRecord RunController::recordOf(
    const ClusterRunner::Job& vJob, const QString& vCommandFile)
{
    ClusterJobRecord record;
    record.commandFile = vCommandFile;
    record.id = vJob.id;
    record.folder = vJob.folder;
    record.loginHost = vJob.loginHost;
    record.inputs = vJob.inputs;
    record.tasks = vJob.tasks;
    return record;
}

void RunController::passOn(Runner* vRunner)
{
    connect(vRunner, &Runner::did_start, this, &RunController::did_start);
    connect(vRunner, &Runner::did_sendOut, this, &RunController::did_sendOut);
    connect(vRunner, &Runner::did_sendErr, this, [this](const QString& vData) {
        // While run() is still inside the runner's own run(), an error text explains why nothing
        // started, so it goes out as a refusal instead of tool output.
        if (starting)
            emit did_refuse(vData);
        else
            emit did_sendErr(vData);
    });
    connect(vRunner, &Runner::did_status, this, &RunController::did_status);
    connect(vRunner, &Runner::did_end, this, &RunController::did_end);
}

void RunController::setTarget(Target vTarget)
{
    if (runner->isRunning())
        return;
    // The cast is needed because the two runner types share only the base Runner, and ?: does not
    // look for it.
    runner = vTarget == Cluster ? static_cast<Runner*>(clusterRunner) : &processHandling;
}

QString RunController::refusal(const QString& vSyntaxFile) const
{
    return Runner::refusal(runner->toolName(), vSyntaxFile, cSettings.commandLineToolParams(),
        cSettings.commandsFileKeyword());
}

bool RunController::run(const QString& vSyntaxFile)
{
    if (runner->isRunning())
        return false;
    const QString refused = refusal(vSyntaxFile);
    if (!refused.isEmpty()) {
        emit did_refuse(refused);
        return false;
    }
    // Set before the runner is asked: did_start may come from within its run(), and the handler in
    // keepRecords() reads both syntaxFile and following.
    syntaxFile = vSyntaxFile;
    following = false;
    starting = true;
    const bool started = runner->run(vSyntaxFile);
    // Error texts from here on come from the run itself and are passed on as such.
    starting = false;
    return started;
}

void RunController::stop()
{
    runner->stop();
}

void RunController::follow(const ClusterJobRecord& vJob)
{
    if (runner->isRunning())
        return;
    setTarget(Cluster);
    syntaxFile = vJob.commandFile;
    // Must be set before follow(), or the start handler would put the job into the list as a new
    // one.
    following = true;
    clusterRunner->follow(runnerJob(vJob));
}

void RunController::cancelJob()
{
    // Running without a job means the submission is still under way, so there is no number to
    // cancel by yet.
    if (clusterRunner->isRunning() && !clusterRunner->hasJob()) {
        handOver(true);
        return;
    }
    // Read before leave(), after which the runner no longer has the job.
    const ClusterJobRecord record = jobRecord();
    clusterRunner->leave();
    tracked = ClusterJobRecord();
    // With no job there is nothing to cancel, and the call only clears up.
    if (!record.id.isEmpty())
        JobCanceller::instance().cancel(record);
}

void RunController::leaveJob()
{
    if (clusterRunner->isRunning() && !clusterRunner->hasJob()) {
        handOver(false);
        return;
    }
    // The job has not ended, so its record stays in the list with the last state seen; only this
    // window stops updating it.
    clusterRunner->leave();
    tracked = ClusterJobRecord();
}

// Cut off, sbatch might submit a job nobody ever hears of; finished elsewhere, the job gets its
// record like any other.
void RunController::handOver(bool vCancel)
{
    ClusterRunner* leaving = clusterRunner;
    // Drops the connections of both passOn() and keepRecords(), so the old runner's news no longer
    // reaches this window or its tracked record.
    leaving->disconnect(this);
    const bool chosen = runner == leaving;
    attach(new ClusterRunner(this));
    // Otherwise runner would still point to the one given away, and target() would answer Local.
    if (chosen)
        runner = clusterRunner;
    tracked = ClusterJobRecord();
    // The command file goes along because a runner's job does not carry it, and the record needs
    // it.
    SubmissionKeeper::instance().adopt(leaving, syntaxFile, vCancel);
}

ClusterJobRecord RunController::fetchableJob(const QString& vSyntaxFile)
{
    // Jobs still queued or running are passed over, even when they are newer.
    return ClusterJobList::instance().newest(
        vSyntaxFile, [](const ClusterJobRecord& vJob) { return vJob.hasEnded(); });
}

void RunController::fetchResults(const ClusterJobRecord& vJob, const QString& vFolder,
    std::function<bool(const QString&)> vMayReplace)
{
    fetching = vJob;
    clusterRunner->fetchResults(runnerJob(vJob), vFolder, std::move(vMayReplace));
}

ClusterRunner::Job RunController::runnerJob(const ClusterJobRecord& vRecord)
{
    // By position: the order must stay that of the fields of ClusterRunner::Job. The command file
    // has no place there and is left out.
    return {vRecord.id, vRecord.folder, vRecord.loginHost, vRecord.inputs, vRecord.tasks};
}
