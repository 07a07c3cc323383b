#include "clusterjob.h"

#include <QRegularExpression>

namespace ClusterJob {

// A task's copy sits beside the file, "-taskN" before its suffix: what comes before N and after.
static QStringList taskFileParts(const QString& vPath)
{
    const int slash = vPath.lastIndexOf(QLatin1Char('/'));
    const int dot = vPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        return {vPath + QStringLiteral("-task"), QString()};
    return {vPath.left(dot) + QStringLiteral("-task"), vPath.mid(dot)};
}

QString shellQuote(const QString& vText)
{
    QString quoted = vText;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString shellCommand(const QStringList& vArguments)
{
    QStringList quoted;
    for (const QString& argument : vArguments)
        quoted << shellQuote(argument);
    return quoted.join(QLatin1Char(' '));
}

QString taskFileName(const QString& vCommandFile, int vTask)
{
    const QStringList parts = taskFileParts(vCommandFile);
    return parts[0] + QString::number(vTask) + parts[1];
}

QString batchScript(
    const QString& vTool, const QStringList& vArguments, const QString& vSetupLines, int vTaskFile)
{
    QString script
        = QStringLiteral("#!/bin/sh\n# Written by Quarn GUI: runs the tool in the job folder.\n");
    if (!vSetupLines.trimmed().isEmpty()) {
        script += vSetupLines;
        if (!vSetupLines.endsWith(QLatin1Char('\n')))
            script += QLatin1Char('\n');
    }
    QStringList command {shellQuote(vTool)};
    for (const QString& argument : vArguments)
        command << shellQuote(argument);
    if (vTaskFile >= 0 && vTaskFile < vArguments.size()) {
        // The index is a number, so it is safe unquoted in sed's replacement and in the name.
        const QString source = vArguments.at(vTaskFile);
        const QStringList copy = taskFileParts(source);
        const QString target
            = shellQuote(copy.value(0)) + QStringLiteral("\"$task\"") + shellQuote(copy.value(1));
        script += QStringLiteral("task=${SLURM_ARRAY_TASK_ID:-1}\n")
            + QStringLiteral("sed 's/\\$[{]TASK[}]/'\"$task\"'/g' < ") + shellQuote(source)
            + QStringLiteral(" > ") + target + QStringLiteral(" || exit 1\n");
        command[vTaskFile + 1] = target;
    }
    // The status is kept in the job folder, where it outlives the scheduler's memory of the job.
    return script + command.join(QLatin1Char(' '))
        + QStringLiteral(
            "\ns=$?\nprintf '%s\\n' \"$s\" > %1${SLURM_ARRAY_TASK_ID:+_$SLURM_ARRAY_TASK_ID}\n"
            "exit \"$s\"\n")
              .arg(QLatin1String(exitStatusFile));
}

QStringList splitWords(const QString& vText, bool* vOk)
{
    // As a shell splits words, quotes and backslashes included, but nothing is expanded.
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (int i = 0; i < vText.size(); ++i) {
        const QChar c = vText.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (quote == QLatin1Char('"') && c == QLatin1Char('\\') && i + 1 < vText.size()
                && QStringLiteral("\"\\$`").contains(vText.at(i + 1)))
                word += vText.at(++i);
            else
                word += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < vText.size()) {
            word += vText.at(++i);
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    *vOk = quote.isNull();
    return words;
}

bool sbatchArguments(const ClusterSettings& vSettings, const QString& vJobFolder,
    const QString& vScript, QStringList* vArguments, QString* vError)
{
    // Output names are relative to the job folder, so the folder's name never meets the
    // scheduler's file name patterns.
    const bool array = vSettings.runs > 1;
    const QString name = array ? QStringLiteral("quarn-%A_%a") : QStringLiteral("quarn-%j");
    QStringList arguments {QStringLiteral("sbatch"), QStringLiteral("--parsable"),
        QStringLiteral("--job-name=quarn"), QStringLiteral("--chdir=") + vJobFolder,
        QStringLiteral("--output=") + name + QStringLiteral(".out"),
        QStringLiteral("--error=") + name + QStringLiteral(".err")};
    if (array)
        arguments << QStringLiteral("--array=1-") + QString::number(vSettings.runs);
    if (!vSettings.partition.trimmed().isEmpty())
        arguments << QStringLiteral("--partition=") + vSettings.partition.trimmed();
    if (!vSettings.account.trimmed().isEmpty())
        arguments << QStringLiteral("--account=") + vSettings.account.trimmed();
    if (!vSettings.timeLimit.trimmed().isEmpty())
        arguments << QStringLiteral("--time=") + vSettings.timeLimit.trimmed();
    if (vSettings.cpusPerTask > 0)
        arguments << QStringLiteral("--cpus-per-task=") + QString::number(vSettings.cpusPerTask);
    if (!vSettings.memory.trimmed().isEmpty())
        arguments << QStringLiteral("--mem=") + vSettings.memory.trimmed();
    const QString extra = vSettings.extraOptions.trimmed();
    if (!extra.isEmpty()) {
        bool ok = false;
        const QStringList split = splitWords(extra, &ok);
        if (!ok) {
            *vError = QObject::tr("The extra sbatch options cannot be read: %1").arg(extra);
            return false;
        }
        arguments << split;
    }
    arguments << vScript;
    *vArguments = arguments;
    return true;
}

QStringList testOnly(const QStringList& vSbatch)
{
    QStringList arguments = vSbatch;
    arguments.insert(1, QStringLiteral("--test-only"));
    return arguments;
}

QStringList partitions(const QString& vOutput)
{
    QStringList names;
    for (QString name : vOutput.split(QRegularExpression(QStringLiteral("\\s+")))) {
        if (name.endsWith(QLatin1Char('*')))
            name.chop(1);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

static QRegularExpression commandPattern(const QString& vCommand, bool vCaseSensitive)
{
    QRegularExpression pattern(QStringLiteral("^([ \\t]*") + QRegularExpression::escape(vCommand)
            + QStringLiteral("[ \\t]*:[ \\t]*)([^;\\n]*?)([ \\t]*;)"),
        QRegularExpression::MultilineOption);
    if (!vCaseSensitive)
        pattern.setPatternOptions(
            pattern.patternOptions() | QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A file name may be written in double quotes.
static bool isQuoted(const QString& vValue)
{
    return vValue.size() >= 2 && vValue.startsWith(QLatin1Char('"'))
        && vValue.endsWith(QLatin1Char('"'));
}

QString dataFile(const QString& vText, const QString& vCommand, bool vCaseSensitive)
{
    const QRegularExpressionMatch match = commandPattern(vCommand, vCaseSensitive).match(vText);
    const QString value = match.hasMatch() ? match.captured(2).trimmed() : QString();
    return isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

QString withDataFile(
    const QString& vText, const QString& vCommand, bool vCaseSensitive, const QString& vFile)
{
    const QRegularExpressionMatch match = commandPattern(vCommand, vCaseSensitive).match(vText);
    if (!match.hasMatch())
        return vText;
    QString text = vText;
    const QString value = isQuoted(match.captured(2).trimmed())
        ? QLatin1Char('"') + vFile + QLatin1Char('"')
        : vFile;
    text.replace(match.capturedStart(2), match.capturedLength(2), value);
    return text;
}

static void setExitCode(State* vState, const QString& vText)
{
    const QStringList parts = vText.trimmed().split(QLatin1Char(':'));
    vState->exitCode = parts.value(0).toInt();
    vState->signal = parts.value(1).toInt();
}

State fromSqueue(const QString& vOutput)
{
    State state;
    const QStringList fields = vOutput.trimmed().split(QLatin1Char('|'));
    if (fields.size() < 3 || fields[0].isEmpty())
        return state;
    state.known = true;
    state.state = fields[0];
    state.node = fields[1];
    state.elapsedMs = durationMs(fields[2]);
    return state;
}

State fromSacct(const QString& vOutput)
{
    State state;
    const QStringList fields
        = vOutput.trimmed().section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('|'));
    if (fields.size() < 3 || fields[0].isEmpty())
        return state;
    state.known = true;
    state.reason = fields[0];
    // "CANCELLED by 0": the word first, who did it after.
    state.state = fields[0].section(QLatin1Char(' '), 0, 0);
    setExitCode(&state, fields[1]);
    state.elapsedMs = durationMs(fields[2]);
    state.node = fields.value(3);
    return state;
}

State fromScontrol(const QString& vOutput)
{
    State state;
    QMap<QString, QString> values;
    for (const QString& field : vOutput.split(QRegularExpression(QStringLiteral("\\s+")))) {
        const int equals = field.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(field.left(equals), field.mid(equals + 1));
    }
    if (!values.contains(QStringLiteral("JobState")))
        return state;
    state.known = true;
    state.state = values.value(QStringLiteral("JobState"));
    state.node = values.value(QStringLiteral("NodeList"));
    state.elapsedMs = durationMs(values.value(QStringLiteral("RunTime")));
    setExitCode(&state, values.value(QStringLiteral("ExitCode")));
    const QString reason = values.value(QStringLiteral("Reason"));
    state.reason = reason.isEmpty() || reason == QLatin1String("None")
        ? state.state
        : state.state + QLatin1Char(' ') + reason;
    return state;
}

bool isActive(const QString& vState)
{
    static const QStringList active {QStringLiteral("PENDING"), QStringLiteral("CONFIGURING"),
        QStringLiteral("RUNNING"), QStringLiteral("COMPLETING"), QStringLiteral("SUSPENDED"),
        QStringLiteral("REQUEUED"), QStringLiteral("RESIZING"), QStringLiteral("STAGE_OUT"),
        QStringLiteral("SIGNALING"), QStringLiteral("REQUEUE_HOLD"), QStringLiteral("REQUEUE_FED")};
    return active.contains(vState);
}

Progress fromSqueueTasks(const QString& vOutput, int vTasks)
{
    Progress progress;
    progress.tasks = vTasks;
    // A line per task, though the lines may come joined by blanks: no field holds one.
    for (const QString& line : vOutput.split(QRegularExpression(QStringLiteral("\\s+")))) {
        const State task = fromSqueue(line);
        if (task.known && isActive(task.state))
            ++progress.active;
    }
    return progress;
}

QString progressText(const Progress& vProgress)
{
    return QObject::tr("%1 of %2 done").arg(vProgress.done()).arg(vProgress.tasks);
}

QList<State> tasksFromScontrol(const QString& vOutput)
{
    QList<State> tasks;
    for (const QString& line : vOutput.split(QLatin1Char('\n'))) {
        const State task = fromScontrol(line);
        if (task.known)
            tasks << task;
    }
    return tasks;
}

QList<State> tasksFromSacct(const QString& vOutput)
{
    QList<State> tasks;
    for (const QString& line : vOutput.split(QLatin1Char('\n'))) {
        const State task = fromSacct(line);
        if (task.known)
            tasks << task;
    }
    return tasks;
}

RunOutcome arrayOutcome(const QList<State>& vTasks, int vCount, bool vStopRequested)
{
    RunOutcome result;
    int completed = 0;
    bool cancelled = false;
    for (const State& task : vTasks) {
        result.elapsedMs = qMax(result.elapsedMs, task.elapsedMs);
        if (task.state == QLatin1String("COMPLETED"))
            ++completed;
        cancelled = cancelled || task.state == QLatin1String("CANCELLED");
    }
    // A task the scheduler no longer knows of is not known to have done its work.
    const int failed = qMax(0, vCount - completed);
    if (failed == 0) {
        result.kind = RunOutcome::Finished;
    } else if (vStopRequested && cancelled) {
        result.kind = RunOutcome::Stopped;
    } else {
        result.kind = RunOutcome::Failed;
        result.reason = QObject::tr("%1 of %2 runs failed").arg(failed).arg(vCount);
    }
    return result;
}

qint64 durationMs(const QString& vText)
{
    QString text = vText.trimmed();
    qint64 days = 0;
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash > 0) {
        days = text.left(dash).toLongLong();
        text = text.mid(dash + 1);
    }
    qint64 seconds = 0;
    for (const QString& part : text.split(QLatin1Char(':')))
        seconds = seconds * 60 + part.toLongLong();
    return (days * 86400 + seconds) * 1000;
}

QString minutesSeconds(qint64 vMs)
{
    const qint64 seconds = vMs / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

RunOutcome outcome(const State& vState, bool vStopRequested)
{
    RunOutcome result;
    result.exitCode = vState.exitCode;
    result.elapsedMs = vState.elapsedMs;
    result.reason = vState.reason.isEmpty() ? vState.state : vState.reason;
    const QString& word = vState.state;
    if (word == QLatin1String("CANCELLED"))
        result.kind = vStopRequested ? RunOutcome::Stopped : RunOutcome::Cancelled;
    else if (word == QLatin1String("TIMEOUT") || word == QLatin1String("DEADLINE"))
        result.kind = RunOutcome::TimedOut;
    else if (word == QLatin1String("OUT_OF_MEMORY"))
        result.kind = RunOutcome::OutOfMemory;
    else if (vState.signal != 0)
        result.kind = RunOutcome::Crashed;
    else if (word == QLatin1String("COMPLETED")
        || (word == QLatin1String("FAILED") && vState.exitCode != 0))
        result.kind = RunOutcome::Finished; // the tool ended by itself, whatever its exit code
    else
        result.kind = RunOutcome::Failed; // NODE_FAIL, BOOT_FAIL, PREEMPTED, a failed launch
    return result;
}

} // namespace ClusterJob
