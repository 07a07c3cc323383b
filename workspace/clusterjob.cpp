#include "clusterjob.h"

#include <QRegularExpression>

namespace ClusterJob {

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

QString batchScript(const QString& vTool, const QStringList& vArguments)
{
    // The status is kept in the job folder, where it outlives the scheduler's memory of the job.
    return QLatin1String("#!/bin/sh\n# Written by Quarn GUI: runs the tool in the job folder.\n")
        + shellCommand(QStringList {vTool} + vArguments)
        + QStringLiteral("\ns=$?\nprintf '%s\\n' \"$s\" > %1\nexit \"$s\"\n")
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
    QStringList arguments {QStringLiteral("sbatch"), QStringLiteral("--parsable"),
        QStringLiteral("--job-name=quarn"), QStringLiteral("--chdir=") + vJobFolder,
        QStringLiteral("--output=quarn-%j.out"), QStringLiteral("--error=quarn-%j.err")};
    if (!vSettings.partition.trimmed().isEmpty())
        arguments << QStringLiteral("--partition=") + vSettings.partition.trimmed();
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
