#include "runcontroller.h"

#include "csettings.h"
#include "settingsobjects.h"

RunController::RunController(QObject* parent) : QObject(parent)
{
    // Only the chosen runner ever runs, so both may speak for the controller.
    passOn(&processHandling);
    passOn(&clusterRunner);
    connect(&clusterRunner, &Runner::did_start, this, [this] { lastJob = clusterRunner.job(); });
    connect(&clusterRunner, &ClusterRunner::did_fetch, this, &RunController::did_fetch);
}

void RunController::passOn(Runner* vRunner)
{
    connect(vRunner, &Runner::did_start, this, &RunController::did_start);
    connect(vRunner, &Runner::did_sendOut, this, &RunController::did_sendOut);
    connect(vRunner, &Runner::did_sendErr, this, [this](const QString& vData) {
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
    runner = vTarget == Cluster ? static_cast<Runner*>(&clusterRunner) : &processHandling;
}

QString RunController::refusal(const QString& vSyntaxFile) const
{
    return Runner::refusal(runner->toolName(), vSyntaxFile, cSettings.commandLineToolParams(),
        cSettings.commandsFileKeyword());
}

bool RunController::run(const QString& vSyntaxFile)
{
    const QString refused = refusal(vSyntaxFile);
    if (!refused.isEmpty()) {
        emit did_refuse(refused);
        return false;
    }
    starting = true;
    const bool started = runner->run(vSyntaxFile);
    starting = false;
    return started;
}

void RunController::stop()
{
    runner->stop();
}

void RunController::follow(const ClusterRunner::Job& vJob)
{
    setTarget(Cluster);
    clusterRunner.follow(vJob);
}

void RunController::fetchResults(
    const QString& vFolder, std::function<bool(const QString&)> vMayReplace)
{
    clusterRunner.fetchResults(lastJob, vFolder, std::move(vMayReplace));
}
