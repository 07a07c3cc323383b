#pragma once

#include "clusterjob.h"
#include "clusterpoller.h"
#include "datacopy.h"
#include "remoteshell.h"
#include "runner.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QTextDecoder;

// Runs the tool as a batch job on a Slurm cluster, on this machine or through ssh, and follows the
// job as if it ran here: its state, its two output files, its outcome.
class ClusterRunner : public Runner
{
    Q_OBJECT

public:
    // A job this runner submitted or follows, enough to find it again in a later session.
    struct Job
    {
        QString id;
        QString folder;
        QString loginHost;
        QStringList inputs; // the files put in the job folder; Fetch leaves them there
        int tasks = 1; // more than one: a job array
    };

    explicit ClusterRunner(QObject* parent = nullptr);
    ~ClusterRunner() override;

    bool run(QString vSyntaxFile) override;
    void stop() override;
    bool isRunning() const override;
    // The cluster's own tool path, else the one of this machine.
    QString toolName() const override;

    // Reads the "Cluster" settings at each run; tests and callers may set them directly. The
    // command file's own resources apply over either.
    void setSettings(const ClusterSettings& vSettings);
    // More ssh options (e.g. "-F" and a config file), put before the fixed safe ones.
    void setSshOptions(const QStringList& vOptions);
    // The shortest pause between looks at the queue, for every runner of the program.
    void setPollInterval(int vMs);

    Job job() const { return current; }
    bool hasJob() const { return !current.id.isEmpty(); }
    // sbatch is at work: the job may exist before its number is known.
    bool isSubmitting() const { return submitting; }
    // Follows a job submitted earlier, its output from the start.
    void follow(const Job& vJob);
    // Stops following and leaves the job to run; no outcome is sent.
    void leave();

    // Copies what the job wrote in its folder into vFolder. vMayReplace is asked for every file
    // that exists there already; false keeps it.
    void fetchResults(
        const Job& vJob, const QString& vFolder, std::function<bool(const QString&)> vMayReplace);

signals:
    void did_fetch(QStringList vFiles);
    // The scheduler's word for the job, when it changes: PENDING, RUNNING, ...
    void did_see(QString vState);

private:
    using Result = RemoteShell::Result;
    using Done = RemoteShell::Done;

    // The answer of a command for the current job; dropped once the runner has let the job go.
    Done guarded(Done vDone) const;

    // run()'s steps, in order; each goes on to the next, or ends in fail().
    bool checkCluster(QString* vWorkFolder);
    bool readInputs(const QString& vSyntaxFile);
    bool compose(const QString& vFolder, QString* vError);
    void expandHome();
    void makeFolder();
    void folderMade(const Result& vResult);
    void uploadCommandFile();
    void uploadData();
    void writeScript();
    void upload(const QString& vName, const QByteArray& vContent, void (ClusterRunner::*vNext)());
    void submit();
    void checked(const Result& vResult);
    void submitted(const Result& vResult);
    void fail(const QString& vMessage);
    // Stopped before sbatch: nothing was submitted.
    void abandon();
    void removeFolder();
    // The exit status the batch script kept, for a job the scheduler no longer knows.
    void readExitStatus();

    void startFollowing();
    void polled(const ClusterPoller::Report& vReport);
    // Tells the job list of a new state, once.
    void seen(const QString& vState);
    QString outputName() const;
    // The queue's answer about the job, after the new output has gone out.
    void query(Done vDone);
    void readLocal(const QString& vPath, qint64* vOffset, bool vOut);
    void deliver(bool vOut, const QByteArray& vBytes);
    void finish();
    void finishWith(const ClusterJob::State& vState);
    void pollArray(const QString& vTasks);
    void finishArray();
    void reset();
    void stopWatching();
    QString jobPath(const QString& vName) const;
    void fetchNext(std::shared_ptr<QStringList> vNames, std::shared_ptr<QStringList> vDone,
        Job vJob, QString vFolder, std::function<bool(const QString&)> vMayReplace);

    ClusterSettings settings; // what the current run uses
    ClusterSettings chosenSettings;
    bool settingsSet = false;
    int watch = 0;
    Job current;
    bool running = false;
    bool stopRequested = false;
    bool submitting = false;
    bool placingData = false; // the data file is being read or copied
    bool madeFolder = false; // by this run, so a failed submission takes it away again
    int followGeneration = 0;
    QString lastStatus;
    QString lastState;
    QString lastPollError;
    qint64 outOffset = 0;
    qint64 errOffset = 0;
    std::unique_ptr<QTextDecoder> outDecoder;
    std::unique_ptr<QTextDecoder> errDecoder;
    // What run() prepared for the steps after it.
    QString commandName;
    QByteArray commandBytes;
    QString dataName;
    QString dataPath;
    QString jobTool;
    QStringList jobArguments;
    int jobKeyword = 0;
    QByteArray script;
    QStringList sbatch;
    DataCopy dataCopy {shell};
    // Last, so its commands are ended before anything they would report to goes.
    RemoteShell shell;
};
