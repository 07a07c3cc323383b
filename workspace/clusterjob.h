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

// The file in the job folder that the batch script writes the tool's exit status to.
const char* const exitStatusFile = "quarn-exit-status";
QString batchScript(const QString& vTool, const QStringList& vArguments);
// False with a message when the extra options cannot be split.
bool sbatchArguments(const ClusterSettings& vSettings, const QString& vJobFolder,
    const QString& vScript, QStringList* vArguments, QString* vError);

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
qint64 durationMs(const QString& vText); // [D-][HH:]MM:SS
QString minutesSeconds(qint64 vMs); // m:ss
RunOutcome outcome(const State& vState, bool vStopRequested);

} // namespace ClusterJob
