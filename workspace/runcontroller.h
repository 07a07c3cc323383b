#pragma once

#include "clusterjobrecord.h"
#include "clusterrunner.h"
#include "processhandling.h"

#include <functional>

// A project window's runs: where they go, the checks before each (made here once for every
// target), and the chosen runner, whose signals it passes on.
class RunController : public QObject
{
    Q_OBJECT

public:
    enum Target { Local, Cluster };

    explicit RunController(QObject* parent = nullptr);

    Target target() const { return runner == clusterRunner ? Cluster : Local; }
    // Ignored while a run runs: its target is fixed until it ends.
    void setTarget(Target vTarget);

    // Checks, then asks the target's runner. False: refused, and did_refuse said why, or a run
    // runs already.
    bool run(const QString& vSyntaxFile);
    // What would stop a run of vSyntaxFile before it starts; empty when nothing would.
    QString refusal(const QString& vSyntaxFile) const;
    void stop();
    bool isRunning() const { return runner->isRunning(); }
    // A run of the tool on this machine, which ends with its window.
    bool isRunningLocally() const { return processHandling.isRunning(); }

    // The cluster job running now, with its record as kept in the job list.
    ClusterRunner::Job job() const { return clusterRunner->job(); }
    ClusterJobRecord jobRecord() const;
    bool isRunningOnCluster() const { return clusterRunner->isRunning(); }
    // The newest job of the command file that has ended, whose results Fetch copies.
    static ClusterJobRecord fetchableJob(const QString& vSyntaxFile);
    void follow(const ClusterJobRecord& vJob);
    // Lets the job go on without this window; one still being submitted is submitted all the
    // same, and recorded, in the background.
    void leaveJob();
    // Hands the cancel to the process-wide canceller and lets the job go: nothing here waits. A
    // job still being submitted is cancelled once it has a number, or never submitted.
    void cancelJob();
    void fetchResults(const ClusterJobRecord& vJob, const QString& vFolder,
        std::function<bool(const QString&)> vMayReplace);

    static ClusterRunner::Job runnerJob(const ClusterJobRecord& vRecord);
    static ClusterJobRecord recordOf(const ClusterRunner::Job& vJob, const QString& vCommandFile);

signals:
    // A run was refused before it started: what is wrong and what to do.
    void did_refuse(QString vMessage);
    void did_start();
    void did_sendOut(QString vData);
    void did_sendErr(QString vData);
    void did_status(QString vText);
    void did_end(RunOutcome vOutcome);
    void did_fetch(QStringList vFiles);

private:
    // The runner's job as a record, before any kept one is looked up.
    ClusterJobRecord runnerRecord() const;
    void passOn(Runner* vRunner);
    // Makes vRunner this window's cluster runner.
    void attach(ClusterRunner* vRunner);
    void keepRecords();
    // The submission under way goes on without this window; a fresh runner takes its place.
    void handOver(bool vCancel);

    ProcessHandling processHandling;
    ClusterRunner* clusterRunner = nullptr;
    Runner* runner = &processHandling;
    QString syntaxFile; // of the run or the job followed
    bool following = false;
    ClusterJobRecord fetching;
    ClusterJobRecord tracked; // the job whose record the runner's news goes to
    // What a runner says before its run() returns is why it would not start, not the tool's.
    bool starting = false;
};
