/*
 * Runs a command file as a Slurm job, on this machine or through a login host, and reports its
 * output and end. run() checks and composes, then each step starts the next from its answer: job
 * folder, command file, data, script, trial submission, submission. ClusterPoller then calls
 * polled() until the job is no longer active, and finish() or finishArray() finds the outcome. The
 * steps share `current` and the flags beside it; reset() clears them and raises followGeneration,
 * which makes late answers of an earlier run drop out. fetchResults() stands apart and works on
 * the job it is given.
 */
#include "clusterrunner.h"

#include "csettings.h"
#include "mclusterstore.h"
#include "settingsobjects.h"
#include "textfile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextDecoder>

using namespace ClusterJob;

namespace {
const char* const scriptName = "quarn-job.sh";

QString trimmedText(const QByteArray& vBytes)
{
    return QString::fromUtf8(vBytes).trimmed();
}
} // namespace

ClusterRunner::ClusterRunner(QObject* parent) : Runner(parent)
{
}

ClusterRunner::~ClusterRunner() = default;

// From here on these settings take the place of the stored cluster settings, in run() as well as
// in toolName().
void ClusterRunner::setSettings(const ClusterSettings& vSettings)
{
    chosenSettings = vSettings;
    settingsSet = true;
    shell.setConnectTimeout(chosenSettings.connectTimeout);
}

void ClusterRunner::setSshOptions(const QStringList& vOptions)
{
    shell.setSshOptions(vOptions);
}

// The poller is shared by the whole program, so this changes the pace for every runner, not just
// this one.
void ClusterRunner::setPollInterval(int vMs)
{
    ClusterPoller::instance().setFastest(vMs);
}

bool ClusterRunner::isRunning() const
{
    return running;
}

// Wraps an answer's handler so that it runs only while no reset() has come in between. A handler
// made at generation 4 does nothing once fail() or leave() has moved the count to 5, so it cannot
// touch the next run's state.
ClusterRunner::Done ClusterRunner::guarded(Done vDone) const
{
    const int generation = followGeneration;
    return [this, generation, vDone](const Result& vResult) {
        if (generation == followGeneration)
            vDone(vResult);
    };
}

QString ClusterRunner::toolName() const
{
    const QString tool
        = (settingsSet ? chosenSettings : MClusterStore().cluster()).toolPath.trimmed();
    return tool.isEmpty() ? cSettings.commandLineToolName() : tool;
}

bool ClusterRunner::run(QString vSyntaxFile)
{
    // Refused without a message; the job under way is not disturbed.
    if (running)
        return false;
    settings = MClusterStore()
                   .resources(vSyntaxFile)
                   .over(settingsSet ? chosenSettings : MClusterStore().cluster());
    shell.setConnectTimeout(settings.connectTimeout);
    QString workFolder;
    if (!checkCluster(&workFolder) || !readInputs(vSyntaxFile))
        return false;
    // The job folder then goes beside the command file, in place of the folder checkCluster()
    // worked out.
    if (settings.sharedFolder)
        workFolder = QFileInfo(vSyntaxFile).absoluteDir().filePath(QStringLiteral("quarn-jobs"));
    // "model.imp" gives "model-" and the time to the millisecond, so that repeated runs of one
    // file get folders of their own.
    const QString folder = workFolder + QLatin1Char('/') + QFileInfo(vSyntaxFile).completeBaseName()
        + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    jobTool = toolName();
    jobArguments = cSettings.commandLineToolParams();
    // The place of the command file among the tool's arguments. compose() puts the file's path in
    // the job folder there.
    jobKeyword = jobArguments.indexOf(cSettings.commandsFileKeyword());
    if (jobKeyword < 0) // the checks before the run saw it; only a change of settings since
        return false;
    QString error;
    // Composed before anything is made, so that extra options that cannot be split end the run
    // with nothing to clean up. On a login host folderMade() composes again with the folder's real
    // path.
    if (!compose(folder, &error)) {
        emit did_sendErr(error);
        return false;
    }

    reset();
    // Read on a worker while the job folder is made; never here, and never whole.
    if (!dataName.isEmpty())
        dataCopy.prepare(dataPath);
    // Filled in only after reset(), which empties `current` and cancels the data copy. The inputs
    // listed here are the names fetchResults() later leaves out.
    current.folder = folder;
    current.loginHost = settings.loginHost.trimmed();
    current.inputs << commandName;
    if (!dataName.isEmpty())
        current.inputs << dataName;
    current.inputs << QString::fromLatin1(scriptName);
    // The batch script makes these copies in the job folder. With three runs of "model.imp" they
    // are "model-task1.imp" to "model-task3.imp", listed so that they are not fetched as results.
    if (commandBytes.contains("${TASK}"))
        for (int task = 1; task <= settings.runs; ++task)
            current.inputs << taskFileName(commandName, task);
    current.tasks = settings.runs;
    running = true;
    if (!current.loginHost.isEmpty())
        emit did_status(tr("Connecting to %1 …").arg(current.loginHost));
    // `running` is set before this because the first steps may finish inside the call: on this
    // machine the folder is made at once, and if that fails did_end() goes out before run()
    // returns true.
    expandHome();
    return true;
}

// The login host, and the folder the job folders go in: on this machine a relative one is taken
// from home.
bool ClusterRunner::checkCluster(QString* vWorkFolder)
{
    const QString host = settings.loginHost.trimmed();
    // ssh would read a host that starts with "-" as an option, and a host name holds no blanks. An
    // empty host passes: it means this machine.
    if (host.startsWith(QLatin1Char('-'))
        || host.contains(QRegularExpression(QStringLiteral("\\s")))) {
        emit did_sendErr(tr("The login host \"%1\" is not of the form user@host. Correct it in "
                            "Settings › Cluster.")
                             .arg(host));
        return false;
    }
    *vWorkFolder = settings.workFolder.trimmed();
    if (vWorkFolder->isEmpty()) {
        emit did_sendErr(tr("The remote working folder is not set. Set it in Settings › Cluster."));
        return false;
    }
    // A shell would take "~name" for another user's home; a job never goes there.
    const bool home
        = *vWorkFolder == QLatin1String("~") || vWorkFolder->startsWith(QLatin1String("~/"));
    if (vWorkFolder->startsWith(QLatin1Char('~')) && !home) {
        emit did_sendErr(tr("The remote working folder \"%1\" names another user's home folder. "
                            "Use ~/ for your own home, or a full path, in Settings › Cluster.")
                             .arg(*vWorkFolder));
        return false;
    }
    // "~/jobs" becomes the home path and "/jobs", "jobs" is taken from home, and a full path stays
    // as it is. For a login host the text is left alone, since only that host knows its home;
    // expandHome() sees to it.
    if (host.isEmpty())
        *vWorkFolder = home ? QDir::homePath() + vWorkFolder->mid(1)
                            : QDir::home().absoluteFilePath(*vWorkFolder);
    return true;
}

// The data file travels with the command file; the copy's data command names it in the job
// folder, where the tool runs.
bool ClusterRunner::readInputs(const QString& vSyntaxFile)
{
    QFile commandFile(vSyntaxFile);
    if (!commandFile.open(QIODevice::ReadOnly)) {
        emit did_sendErr(tr("Could not read %1: %2").arg(vSyntaxFile, commandFile.errorString()));
        return false;
    }
    QString text = QString::fromUtf8(commandFile.readAll());
    const QFileInfo commandInfo(vSyntaxFile);
    commandName = commandInfo.fileName();
    // Cleared first, so that a command file without data does not inherit the name from an earlier
    // run. An empty name later means there is nothing to copy.
    dataName.clear();
    const QString data = dataFile(text, cSettings.dataCommand(), cSettings.syntaxCaseSensitive());
    if (!data.isEmpty()) {
        // A relative name is taken from the command file's folder, not from the program's current
        // one; a full path is kept.
        dataPath = commandInfo.absoluteDir().absoluteFilePath(data);
        QFile dataFile(dataPath);
        // Opened only to learn now whether it can be read. The content is left to dataCopy, as the
        // file may be large.
        if (!dataFile.open(QIODevice::ReadOnly)) {
            emit did_sendErr(
                tr("Could not read the data file %1: %2").arg(dataPath, dataFile.errorString()));
            return false;
        }
        // On a folder the cluster shares, the tool reads the data where it is.
        const QString used = settings.sharedFolder ? QFileInfo(dataPath).absoluteFilePath()
                                                   : QFileInfo(dataPath).fileName();
        // "raw/x.csv" travels as "x.csv", and the data command is changed to match. On a shared
        // folder the command gets the full path and dataName stays empty, so uploadData() goes
        // straight on.
        if (!settings.sharedFolder)
            dataName = used;
        text = withDataFile(text, cSettings.dataCommand(), cSettings.syntaxCaseSensitive(), used);
    }
    commandBytes = text.toUtf8();
    return true;
}

bool ClusterRunner::compose(const QString& vFolder, QString* vError)
{
    // Works on a copy, because compose() may run twice in one run and must start from the same
    // arguments each time.
    QStringList arguments = jobArguments;
    arguments[jobKeyword] = vFolder + QLatin1Char('/') + commandName;
    // Only a command file that holds ${TASK} needs a copy for each task; -1 lets the tool read the
    // uploaded file itself.
    const int taskFile = commandBytes.contains("${TASK}") ? jobKeyword : -1;
    script = batchScript(jobTool, arguments, settings.setupLines, taskFile).toUtf8();
    // Both the script and the sbatch arguments contain the folder's path, so they have to be made
    // again whenever current.folder changes.
    return sbatchArguments(
        settings, vFolder, vFolder + QLatin1Char('/') + QLatin1String(scriptName), &sbatch, vError);
}

// "~" and "~/..." as the shell on the login host would read them: its $HOME, asked once per
// connection. Quoted, a shell would make a folder named "~" instead.
void ClusterRunner::expandHome()
{
    const QString folder = current.folder;
    if (current.loginHost.isEmpty() || !folder.startsWith(QLatin1Char('~'))) {
        makeFolder();
        return;
    }
    // The answer of home() has another form than a Result, so guarded() does not fit and the
    // generation is compared by hand.
    const int generation = followGeneration;
    shell.home(
        current.loginHost, [this, generation, folder](const QString& vHome, const QString& vError) {
            if (generation != followGeneration)
                return;
            if (vHome.isEmpty()) {
                fail(vError);
                return;
            }
            // Only the "~" is cut off: with the home "/home/u", "~/jobs/model" becomes
            // "/home/u/jobs/model".
            current.folder = vHome + folder.mid(1);
            makeFolder();
        });
}

void ClusterRunner::makeFolder()
{
    // Inputs and results are the user's own: nobody else on the cluster may read them.
    if (current.loginHost.isEmpty()) {
        if (!QDir().mkpath(current.folder)
            || !QFile::setPermissions(
                current.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            fail(tr("Could not make the job folder %1").arg(current.folder));
        else {
            // From here until the job has its number, fail() and abandon() delete the folder
            // again.
            madeFolder = true;
            uploadCommandFile();
        }
        return;
    }
    // The folder's full path, since the tool runs inside it and a relative path would miss.
    shell.exec(current.loginHost,
        {QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("umask 077 && mkdir -p -- \"$1\" && cd -- \"$1\" && pwd -P"),
            QStringLiteral("sh"), current.folder},
        {}, guarded([this](const Result& vResult) { folderMade(vResult); }));
}

void ClusterRunner::folderMade(const Result& vResult)
{
    QString made = QString::fromUtf8(vResult.out);
    // Just the newline that pwd adds is cut. Trimming would also take blanks that belong to the
    // folder's name.
    if (made.endsWith(QLatin1Char('\n')))
        made.chop(1);
    QString error = vResult.error;
    // Without a path there is nothing to compose with, so an empty answer counts as a failure even
    // when the shell reported none.
    if (error.isEmpty() && made.isEmpty())
        error = tr("Could not make the job folder %1").arg(current.folder);
    if (error.isEmpty()) {
        current.folder = made;
        madeFolder = true;
        // The script and arguments made in run() still name the folder as it was typed; these
        // replace them before anything is uploaded. A failure shows in `error`.
        compose(made, &error);
    }
    if (!error.isEmpty())
        fail(error);
    else
        uploadCommandFile();
}

void ClusterRunner::uploadCommandFile()
{
    upload(commandName, commandBytes, &ClusterRunner::uploadData);
}

void ClusterRunner::uploadData()
{
    if (dataName.isEmpty()) {
        writeScript();
        return;
    }
    // Kept beside the job folders, so every job under the work folder finds it.
    const QString store = QFileInfo(current.folder).path() + QStringLiteral("/quarn-data");
    const int generation = followGeneration;
    // Lets stop() end the run during the copy. It is taken back before the next step, from which
    // on a stop waits for submit() or checked() to notice it.
    placingData = true;
    dataCopy.place(
        current.loginHost, store, current.folder, dataName,
        [this, generation](const QString& vStatus) {
            if (generation == followGeneration)
                emit did_status(vStatus);
        },
        [this, generation](const QString& vError) {
            if (generation != followGeneration)
                return;
            placingData = false;
            if (vError.isEmpty())
                writeScript();
            else
                fail(vError);
        });
}

void ClusterRunner::writeScript()
{
    upload(QString::fromLatin1(scriptName), script, &ClusterRunner::submit);
}

// Writes one file into the job folder and calls vNext only when that worked; a failure ends the
// run through fail(). This is what keeps the order command file, data, script, submission.
void ClusterRunner::upload(
    const QString& vName, const QByteArray& vContent, void (ClusterRunner::*vNext)())
{
    shell.writeFile(
        current.loginHost, jobPath(vName), vContent, guarded([this, vNext](const Result& vResult) {
            if (!vResult.error.isEmpty())
                fail(vResult.error);
            else
                (this->*vNext)();
        }));
}

// The scheduler is asked first whether it would take the job, so a refusal leaves nothing
// queued.
void ClusterRunner::submit()
{
    // A stop during the uploads only set the flag, and this is where it takes effect. Nothing is
    // queued yet, so removing the folder is all there is to do.
    if (stopRequested) {
        abandon();
        return;
    }
    emit did_status(tr("Submitting …"));
    shell.exec(current.loginHost, testOnly(sbatch), {},
        guarded([this](const Result& vResult) { checked(vResult); }));
}

void ClusterRunner::checked(const Result& vResult)
{
    if (!vResult.error.isEmpty()) {
        fail(vResult.error);
        return;
    }
    // Looked at again, since the stop may have come while the scheduler was considering the trial.
    // After the next call there may be a job to cancel.
    if (stopRequested) {
        abandon();
        return;
    }
    submitting = true;
    shell.exec(current.loginHost, sbatch, {},
        guarded([this](const Result& vResult) { submitted(vResult); }));
}

void ClusterRunner::submitted(const Result& vResult)
{
    submitting = false;
    if (!vResult.error.isEmpty()) {
        fail(vResult.error);
        return;
    }
    // The number may be followed by more after a semicolon: "812;main" gives "812".
    const QString id = trimmedText(vResult.out).section(QLatin1Char(';'), 0, 0);
    // Only digits are accepted, as the number goes into the squeue, scancel and sacct calls and
    // into the names of the output files.
    if (!QRegularExpression(QStringLiteral("^\\d+$")).match(id).hasMatch()) {
        fail(tr("sbatch gave no job number: %1").arg(trimmedText(vResult.out + vResult.err)));
        return;
    }
    current.id = id;
    madeFolder = false; // the job's folder now, kept whatever becomes of the job
    emit did_start();
    // A stop asked for while sbatch ran had no number to cancel; now it has. The job is still
    // followed, so that its end is reported the same way as any other.
    if (stopRequested)
        stop();
    startFollowing();
}

// The window puts the reason in the Log pane with the outcome, so it is not sent on its own too.
void ClusterRunner::fail(const QString& vMessage)
{
    RunOutcome outcome;
    outcome.kind = RunOutcome::FailedToStart;
    outcome.reason = vMessage.trimmed();
    // The order matters: removeFolder() needs current and madeFolder, which reset() clears, and
    // did_end() comes last so that a listener finds the runner free for a new run.
    removeFolder();
    reset();
    emit did_end(outcome);
}

// The end of a run stopped before the scheduler gave the job a number. Once there is one, stop()
// cancels the job and the outcome comes from the scheduler.
void ClusterRunner::abandon()
{
    RunOutcome outcome;
    outcome.kind = RunOutcome::Stopped;
    removeFolder();
    reset();
    emit did_end(outcome);
}

void ClusterRunner::removeFolder()
{
    // False once the job is submitted, so the folder of a queued or finished job is not deleted
    // here.
    if (!madeFolder)
        return;
    if (current.loginHost.isEmpty()) {
        QDir(current.folder).removeRecursively();
        return;
    }
    // Nothing waits for it: a folder left behind is only untidy.
    shell.exec(current.loginHost,
        {QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("--"), current.folder}, {},
        [](const Result&) {});
}

void ClusterRunner::reset()
{
    // Makes every handler from guarded() and every generation check still waiting for an answer
    // let that answer go.
    ++followGeneration;
    stopWatching();
    dataCopy.cancel();
    running = false;
    stopRequested = false;
    submitting = false;
    placingData = false;
    madeFolder = false;
    lastStatus.clear();
    lastState.clear();
    lastPollError.clear();
    current = Job();
    outOffset = 0;
    errOffset = 0;
    // New decoders, because the old ones may hold the first bytes of a character cut off in the
    // earlier job's output.
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    outDecoder.reset(utf8->makeDecoder());
    errDecoder.reset(utf8->makeDecoder());
}

QString ClusterRunner::jobPath(const QString& vName) const
{
    return current.folder + QLatin1Char('/') + vName;
}

void ClusterRunner::follow(const Job& vJob)
{
    // Ignored while another job is run or followed; leave() has to come first.
    if (running)
        return;
    reset();
    // The offsets are 0 after reset(), so the job's output is delivered again from its beginning.
    current = vJob;
    running = true;
    emit did_start();
    startFollowing();
}

// Ends the following only: the job is not cancelled and no did_end() is sent.
void ClusterRunner::leave()
{
    reset();
}

void ClusterRunner::startFollowing()
{
    const QString status = tr("Queued as job %1").arg(current.id);
    // Remembered so that a first look that finds the job pending does not send the same text
    // again.
    lastStatus = status;
    emit did_status(status);
    const int generation = followGeneration;
    // The poller counts on from these offsets by itself. deliver() moves the runner's own along
    // with it, and query() needs those for its last read.
    watch = ClusterPoller::instance().watch(shell, current.loginHost, current.id,
        jobPath(outputName() + QStringLiteral(".out")),
        jobPath(outputName() + QStringLiteral(".err")), outOffset, errOffset, this,
        [this, generation](const ClusterPoller::Report& vReport) {
            if (generation == followGeneration)
                polled(vReport);
        });
}

void ClusterRunner::stop()
{
    if (!running)
        return;
    // Kept until the end of the run, since outcome() and arrayOutcome() take it into account.
    stopRequested = true;
    // A copy of a large file may take long; nothing was submitted yet, so it ends at once.
    if (placingData) {
        abandon();
        return;
    }
    if (current.id.isEmpty())
        return; // cancelled as soon as the scheduler has given it a number
    // The run does not end here. A later look finds the job gone or no longer active, and finish()
    // then reports it; when scancel fails, the job is simply followed further.
    shell.exec(current.loginHost, {QStringLiteral("scancel"), current.id}, {},
        guarded([this](const Result& vResult) {
            if (!vResult.error.isEmpty())
                emit did_sendErr(vResult.error + QLatin1Char('\n'));
        }));
}

void ClusterRunner::polled(const ClusterPoller::Report& vReport)
{
    if (!vReport.error.isEmpty()) {
        // Tried again at the next look; a lost connection is reported once, not at every look.
        if (vReport.error != lastPollError)
            emit did_sendErr(vReport.error + QLatin1Char('\n'));
        lastPollError = vReport.error;
        return;
    }
    lastPollError.clear();
    // Output goes out before the state is judged, so the text that came with the last look is
    // shown ahead of the job's end.
    deliver(true, vReport.out);
    deliver(false, vReport.err);
    if (current.tasks > 1) {
        pollArray(vReport.tasks);
        return;
    }
    const State& state = vReport.state;
    // A job that has left the queue and one still listed in an ended state are treated alike: the
    // outcome is looked up elsewhere.
    if (!state.known || !isActive(state.state)) {
        finish();
        return;
    }
    seen(state.state);
    QString status;
    if (state.state == QLatin1String("RUNNING") || state.state == QLatin1String("COMPLETING"))
        status = tr("Running on %1 %2").arg(state.node, minutesSeconds(state.elapsedMs));
    else if (state.state == QLatin1String("PENDING") || state.state == QLatin1String("CONFIGURING"))
        status = tr("Queued as job %1").arg(current.id);
    else
        status = tr("Job %1 is %2").arg(current.id, state.state);
    // Sent only when the text differs. While the job runs, the elapsed time in it makes it differ
    // from look to look.
    if (status != lastStatus) {
        lastStatus = status;
        emit did_status(status);
    }
}

void ClusterRunner::stopWatching()
{
    // The poller's numbers start at 1, so 0 stands for no watch and a second call does no harm.
    ClusterPoller::instance().unwatch(watch);
    watch = 0;
}

void ClusterRunner::seen(const QString& vState)
{
    // Listeners hear of each change of state once, however many looks find the same one.
    if (vState != lastState) {
        lastState = vState;
        emit did_see(vState);
    }
}

QString ClusterRunner::outputName() const
{
    // An array's panes show its first task.
    return current.tasks > 1 ? QStringLiteral("quarn-%1_1").arg(current.id)
                             : QStringLiteral("quarn-%1").arg(current.id);
}

// A last look made by the runner itself once the poller's watch is over. It delivers what the
// output files gained since then, without the poller's megabyte limit, and then passes the queue's
// answer to vDone.
void ClusterRunner::query(Done vDone)
{
    const QString out = jobPath(outputName() + QStringLiteral(".out"));
    const QString err = jobPath(outputName() + QStringLiteral(".err"));
    const QStringList squeue {QStringLiteral("squeue"), QStringLiteral("-h"), QStringLiteral("-r"),
        QStringLiteral("-j"), current.id, QStringLiteral("-o"), QStringLiteral("%T|%N|%M")};
    if (current.loginHost.isEmpty()) {
        shell.exec({}, squeue, {}, guarded([this, out, err, vDone](const Result& vQueue) {
            // deliver() moves the same offsets that are passed in here, so a later read continues
            // behind this one.
            readLocal(out, &outOffset, true);
            readLocal(err, &errOffset, false);
            vDone(vQueue);
        }));
        return;
    }
    // One login per look: the queue's answer, then each output file's new bytes after their
    // count. A file not there yet has none.
    static const QString script = QStringLiteral(
        "s=$(squeue -h -r -j \"$1\" -o '%T|%N|%M' 2>&1); c=$?\n"
        "printf '%s %s\\n' \"$c\" \"$(printf '%s' \"$s\" | tr '\\n' ' ')\"\n"
        "part() { n=0; [ -f \"$1\" ] && n=$(( $(wc -c < \"$1\") - $2 )); [ \"$n\" -gt 0 ] || n=0\n"
        "  printf '%s\\n' \"$n\"; if [ \"$n\" -gt 0 ]; then tail -c +\"$(($2 + 1))\" \"$1\" | head "
        "-c \"$n\"; fi; }\n"
        "part \"$2\" \"$4\"; part \"$3\" \"$5\"\n");
    // In the script these are $1 for the job, $2 and $3 for the output files and $4 and $5 for the
    // bytes already read of each.
    shell.exec(current.loginHost,
        {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), current.id, out,
            err, QString::number(outOffset), QString::number(errOffset)},
        {}, guarded([this, vDone](const Result& vResult) {
            if (!vResult.error.isEmpty()) {
                // vDone hears of a failed call too. Otherwise finish() would stop halfway and
                // did_end() would not come.
                vDone(vResult);
                return;
            }
            QByteArray rest = vResult.out;
            auto line = [&rest]() {
                const int end = rest.indexOf('\n');
                const QByteArray text = end < 0 ? rest : rest.left(end);
                rest = end < 0 ? QByteArray() : rest.mid(end + 1);
                return text;
            };
            // The script turns the queue's newlines into blanks, so code and queue fit on one
            // line: "0 RUNNING|node4|1:05" gives exit code 0 and the text behind the first blank.
            const QByteArray head = line();
            Result queue;
            queue.exitCode = head.left(head.indexOf(' ')).toInt();
            queue.out = head.mid(head.indexOf(' ') + 1).trimmed();
            // Shaped like the answer of a direct squeue call, so vDone need not know which way the
            // look was made.
            if (queue.exitCode != 0) {
                queue.err = queue.out;
                queue.out.clear();
                queue.error = tr("squeue failed with exit code %1: %2")
                                  .arg(queue.exitCode)
                                  .arg(QString::fromUtf8(queue.err));
            }
            // Output first, then errors, as the script writes them. Each part is taken by its
            // count, because the text may hold newlines or end without one.
            for (bool isOut : {true, false}) {
                const int count = line().toInt();
                deliver(isOut, rest.left(count));
                rest = rest.mid(count);
            }
            vDone(queue);
        }));
}

void ClusterRunner::readLocal(const QString& vPath, qint64* vOffset, bool vOut)
{
    QFile file(vPath);
    // A file that is not there yet is passed over quietly; a job may end before it writes
    // anything.
    if (file.open(QIODevice::ReadOnly) && file.seek(*vOffset))
        deliver(vOut, file.readAll());
}

void ClusterRunner::deliver(bool vOut, const QByteArray& vBytes)
{
    if (vBytes.isEmpty())
        return;
    (vOut ? outOffset : errOffset) += vBytes.size();
    // The offsets count bytes, not characters. The decoder keeps an unfinished character for the
    // next piece: when the two bytes of "é" come in separate looks, the first gives no text and
    // the second gives the letter.
    QString text = (vOut ? outDecoder : errDecoder)->toUnicode(vBytes);
    text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    if (text.isEmpty())
        return;
    if (vOut)
        emit did_sendOut(text);
    else
        emit did_sendErr(text);
}

void ClusterRunner::finish()
{
    // Ended first, or the poller's next look could begin a second finish() and deliver the same
    // output twice.
    stopWatching();
    query([this](const Result&) {
        // Accounting has the outcome where it is kept; otherwise the controller still knows the
        // job for a while after its end.
        shell.exec(current.loginHost,
            {QStringLiteral("sacct"), QStringLiteral("-n"), QStringLiteral("-P"),
                QStringLiteral("-X"), QStringLiteral("-j"), current.id, QStringLiteral("-o"),
                QStringLiteral("State,ExitCode,Elapsed,NodeList")},
            {}, guarded([this](const Result& vAccounting) {
                const State fromAccounting = fromSacct(QString::fromUtf8(vAccounting.out));
                // Both are needed: the command may succeed and still have no line for the job.
                if (vAccounting.error.isEmpty() && fromAccounting.known) {
                    finishWith(fromAccounting);
                    return;
                }
                shell.exec(current.loginHost,
                    {QStringLiteral("scontrol"), QStringLiteral("show"), QStringLiteral("job"),
                        QStringLiteral("-o"), current.id},
                    {}, guarded([this](const Result& vControl) {
                        // Only a readable state counts here; without one, the exit status in the
                        // job folder is the last source left.
                        const State state = fromScontrol(QString::fromUtf8(vControl.out));
                        if (state.known)
                            finishWith(state);
                        else
                            readExitStatus();
                    }));
            }));
    });
}

void ClusterRunner::readExitStatus()
{
    // Shared by the local and the remote read. vRead tells a file that could not be read from one
    // that is empty.
    auto settle = [this](const QByteArray& vStatus, bool vRead) {
        State state;
        bool number = false;
        state.exitCode = trimmedText(vStatus).toInt(&number);
        // A file holding "3" gives a COMPLETED job with exit code 3. An empty or unreadable one
        // leaves the state not known, with the reason for the user.
        if (vRead && number) {
            state.known = true;
            state.state = QStringLiteral("COMPLETED");
        } else {
            state.state = QStringLiteral("UNKNOWN");
            state.reason = tr("the scheduler no longer knows job %1").arg(current.id);
        }
        finishWith(state);
    };
    const QString path = jobPath(QLatin1String(exitStatusFile));
    if (current.loginHost.isEmpty()) {
        QFile file(path);
        const bool read = file.open(QIODevice::ReadOnly);
        settle(read ? file.readAll() : QByteArray(), read);
        return;
    }
    shell.exec(current.loginHost, {QStringLiteral("cat"), QStringLiteral("--"), path}, {},
        guarded([settle](const Result& vResult) { settle(vResult.out, vResult.error.isEmpty()); }));
}

void ClusterRunner::finishWith(const State& vState)
{
    // Worked out before reset() clears stopRequested; did_end() follows reset(), so a listener may
    // start the next run at once.
    const RunOutcome result = outcome(vState, stopRequested);
    reset();
    emit did_end(result);
}

void ClusterRunner::pollArray(const QString& vTasks)
{
    const Progress progress = fromSqueueTasks(vTasks, current.tasks);
    // The array counts as running as soon as one task does, and as pending while tasks are left
    // but none runs.
    if (progress.active > 0)
        seen(vTasks.contains(QLatin1String("RUNNING")) ? QStringLiteral("RUNNING")
                                                       : QStringLiteral("PENDING"));
    const QString status = progressText(progress);
    if (status != lastStatus) {
        lastStatus = status;
        emit did_status(status);
    }
    // The status above has already gone out, so the last progress text is seen before the end.
    if (progress.active == 0)
        finishArray();
}

void ClusterRunner::finishArray()
{
    // As in finish(), the watch goes first. The way differs after that: the lines of all tasks are
    // judged together, and the exit status files are not read.
    stopWatching();
    query([this](const Result&) {
        shell.exec(current.loginHost,
            {QStringLiteral("sacct"), QStringLiteral("-n"), QStringLiteral("-P"),
                QStringLiteral("-X"), QStringLiteral("-j"), current.id, QStringLiteral("-o"),
                QStringLiteral("State,ExitCode,Elapsed,NodeList")},
            {}, guarded([this](const Result& vAccounting) {
                QList<State> tasks = tasksFromSacct(QString::fromUtf8(vAccounting.out));
                if (vAccounting.error.isEmpty() && !tasks.isEmpty()) {
                    // arrayOutcome() gets the number of tasks submitted beside the lines found, so
                    // tasks without a line can be told from finished ones.
                    const RunOutcome result = arrayOutcome(tasks, current.tasks, stopRequested);
                    reset();
                    emit did_end(result);
                    return;
                }
                shell.exec(current.loginHost,
                    {QStringLiteral("scontrol"), QStringLiteral("show"), QStringLiteral("job"),
                        QStringLiteral("-o"), current.id},
                    {}, guarded([this](const Result& vControl) {
                        // The last source for an array. The run ends here even if scontrol gives
                        // no lines; arrayOutcome() then judges an empty list.
                        const RunOutcome result
                            = arrayOutcome(tasksFromScontrol(QString::fromUtf8(vControl.out)),
                                current.tasks, stopRequested);
                        reset();
                        emit did_end(result);
                    }));
            }));
    });
}

// Copies the files a job left in its folder into vFolder, one after another, and ends with
// did_fetch(). It uses vJob and not `current`, and its answers are not guarded, so a reset() in
// between does not break it off.
void ClusterRunner::fetchResults(
    const Job& vJob, const QString& vFolder, std::function<bool(const QString&)> vMayReplace)
{
    // Shared pointers, because each step is a callback with copies of its own, and all of them
    // must work on the same two lists.
    auto names = std::make_shared<QStringList>();
    auto fetched = std::make_shared<QStringList>();
    if (vJob.loginHost.isEmpty()) {
        // Only files directly in the folder, hidden ones too. The inputs are left out, and so is
        // each name that starts with the exit status file's, such as "quarn-exit-status_3" of an
        // array's task.
        for (const QString& name : QDir(vJob.folder).entryList(QDir::Files | QDir::Hidden))
            if (!vJob.inputs.contains(name) && !name.startsWith(QLatin1String(exitStatusFile)))
                *names << name;
        fetchNext(names, fetched, vJob, vFolder, vMayReplace);
        return;
    }
    shell.exec(vJob.loginHost,
        {QStringLiteral("find"), vJob.folder, QStringLiteral("-mindepth"), QStringLiteral("1"),
            QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
            QStringLiteral("f"), QStringLiteral("-printf"), QStringLiteral("%f\\0")},
        {}, [this, names, fetched, vJob, vFolder, vMayReplace](const Result& vResult) {
            if (!vResult.error.isEmpty()) {
                emit did_sendErr(vResult.error + QLatin1Char('\n'));
                // An empty list still goes out, so whoever waits for did_fetch() is not left
                // waiting.
                emit did_fetch({});
                return;
            }
            // find ends each name with a zero byte, the one byte a file name cannot hold, so names
            // with newlines stay whole. The piece behind the last one is empty and skipped.
            for (const QByteArray& name : vResult.out.split('\0'))
                if (!name.isEmpty() && !vJob.inputs.contains(QString::fromUtf8(name))
                    && !name.startsWith(exitStatusFile))
                    *names << QString::fromUtf8(name);
            fetchNext(names, fetched, vJob, vFolder, vMayReplace);
        });
}

// Handles one name and calls itself for the next. Each way through must either do that or send
// did_fetch(), or the fetch would never end.
void ClusterRunner::fetchNext(std::shared_ptr<QStringList> vNames,
    std::shared_ptr<QStringList> vDone, Job vJob, QString vFolder,
    std::function<bool(const QString&)> vMayReplace)
{
    if (vNames->isEmpty()) {
        emit did_fetch(*vDone);
        return;
    }
    // Taken off the list before anything can go wrong, so a file that fails is passed over and not
    // tried again.
    const QString name = vNames->takeFirst();
    const QString target = QDir(vFolder).absoluteFilePath(name);
    // vMayReplace is asked only about files that already exist. A refused one is skipped and is
    // missing from the list did_fetch() sends.
    if (QFileInfo::exists(target) && !vMayReplace(target)) {
        fetchNext(vNames, vDone, vJob, vFolder, vMayReplace);
        return;
    }
    // The common end for local and remote files: writes the bytes, notes the local path if that
    // worked, and goes on to the next name either way.
    auto store
        = [this, vNames, vDone, vJob, vFolder, vMayReplace, target](const QByteArray& vBytes) {
              TextFile file(target);
              if (file.write(vBytes))
                  *vDone << target;
              else
                  emit did_sendErr(tr("Could not write %1: %2").arg(target, file.errorString())
                      + QLatin1Char('\n'));
              fetchNext(vNames, vDone, vJob, vFolder, vMayReplace);
          };
    const QString source = vJob.folder + QLatin1Char('/') + name;
    if (vJob.loginHost.isEmpty()) {
        QFile file(source);
        if (file.open(QIODevice::ReadOnly)) {
            store(file.readAll());
        } else {
            emit did_sendErr(
                tr("Could not read %1: %2").arg(source, file.errorString()) + QLatin1Char('\n'));
            fetchNext(vNames, vDone, vJob, vFolder, vMayReplace);
        }
        return;
    }
    shell.exec(vJob.loginHost, {QStringLiteral("cat"), QStringLiteral("--"), source}, {},
        [this, store, vNames, vDone, vJob, vFolder, vMayReplace](const Result& vResult) {
            // A file that cannot be read costs only itself: the message goes out and the remaining
            // names are still fetched.
            if (!vResult.error.isEmpty()) {
                emit did_sendErr(vResult.error + QLatin1Char('\n'));
                fetchNext(vNames, vDone, vJob, vFolder, vMayReplace);
                return;
            }
            store(vResult.out);
        });
}
