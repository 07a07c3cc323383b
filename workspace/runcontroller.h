#pragma once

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

    Target target() const { return runner == &clusterRunner ? Cluster : Local; }
    void setTarget(Target vTarget);

    // Checks, then asks the target's runner. False: refused, and did_refuse said why.
    bool run(const QString& vSyntaxFile);
    // What would stop a run of vSyntaxFile before it starts; empty when nothing would.
    QString refusal(const QString& vSyntaxFile) const;
    void stop();
    bool isRunning() const { return runner->isRunning(); }
    // A run of the tool on this machine, which ends with its window.
    bool isRunningLocally() const { return processHandling.isRunning(); }

    // The cluster job running now, and the last one started, whose results Fetch copies.
    ClusterRunner::Job job() const { return clusterRunner.job(); }
    bool isRunningOnCluster() const { return clusterRunner.isRunning(); }
    bool hasFetchableJob() const { return !lastJob.id.isEmpty(); }
    void follow(const ClusterRunner::Job& vJob);
    void leaveJob() { clusterRunner.leave(); }
    void cancelJobNow() { clusterRunner.cancelNow(); }
    void fetchResults(const QString& vFolder, std::function<bool(const QString&)> vMayReplace);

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
    void passOn(Runner* vRunner);

    ProcessHandling processHandling;
    ClusterRunner clusterRunner;
    Runner* runner = &processHandling;
    ClusterRunner::Job lastJob;
    // What a runner says before its run() returns is why it would not start, not the tool's.
    bool starting = false;
};
