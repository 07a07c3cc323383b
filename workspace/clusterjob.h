#pragma once

#include "clustersettings.h"
#include "runner.h"

#include <QStringList>

// What a batch job is made of and what the scheduler says about it: quoting, the batch script,
// the submit command, and the scheduler's answers read back. Pure, so it is tested without one.
namespace ClusterJob {

// Single-quoted for a POSIX shell: whatever the text holds, it stays one word.
QString shellQuote(const QString& vText);
QString shellCommand(const QStringList& vArguments);

// Words as a shell splits them, with nothing expanded; false in vOk for an unclosed quote.
QStringList splitWords(const QString& vText, bool* vOk);

// The file in the job folder that the batch script writes the tool's exit status to; a task of
// an array writes it with "_" and its index after the name.
const char* const exitStatusFile = "quarn-exit-status";
// vSetupLines run first, as typed. vTaskFile >= 0: that argument is the command file's path, and
// the tool gets a copy of it in which the task's index stands for every ${TASK}.
QString batchScript(const QString& vTool, const QStringList& vArguments,
    const QString& vSetupLines = QString(), int vTaskFile = -1);
// The name of a task's copy of the command file: "model.imp" for task 3 is "model-task3.imp".
QString taskFileName(const QString& vCommandFile, int vTask);
// False with a message when the extra options cannot be split.
bool sbatchArguments(const ClusterSettings& vSettings, const QString& vJobFolder,
    const QString& vScript, QStringList* vArguments, QString* vError);
// The same submission asked only whether the scheduler would take it.
QStringList testOnly(const QStringList& vSbatch);
// sinfo -h -o %P: the partitions, the default one without its mark.
QStringList partitions(const QString& vOutput);

// The value of the data command in a command file (comments skipped), and the text with that
// value replaced.
QString dataFile(const QString& vText, const QString& vCommand, bool vCaseSensitive);
QString withDataFile(
    const QString& vText, const QString& vCommand, bool vCaseSensitive, const QString& vFile);

struct State
{
    bool known = false;
    QString state; // the scheduler's word: PENDING, RUNNING, COMPLETED, FAILED, TIMEOUT, ...
    QString node;
    qint64 elapsedMs = 0;
    int exitCode = 0;
    int signal = 0;
    QString reason;
};
State fromSqueue(const QString& vOutput); // squeue -h -o "%T|%N|%M"
State fromSacct(const QString& vOutput); // sacct -n -P -X -o State,ExitCode,Elapsed,NodeList
State fromScontrol(const QString& vOutput); // scontrol show job -o
bool isActive(const QString& vState);

// A job array while it runs: squeue -h -r -o "%T|%N|%M", a line (or blank) per task left.
struct Progress
{
    int tasks = 0;
    int active = 0; // pending or running
    int done() const { return qMax(0, tasks - active); }
};
Progress fromSqueueTasks(const QString& vOutput, int vTasks);
QString progressText(const Progress& vProgress); // "12 of 20 done"
// Every task's line of scontrol show job -o, or of sacct.
QList<State> tasksFromScontrol(const QString& vOutput);
QList<State> tasksFromSacct(const QString& vOutput);
// Finished when every task completed, else how many did not.
RunOutcome arrayOutcome(const QList<State>& vTasks, int vCount, bool vStopRequested);

qint64 durationMs(const QString& vText); // [D-][HH:]MM:SS
QString minutesSeconds(qint64 vMs); // m:ss
RunOutcome outcome(const State& vState, bool vStopRequested);

} // namespace ClusterJob
