/*
 * Turns a parsed command script, and what is known of its data file, into a list of warnings
 * ordered by their place in the text. Five passes append to one shared list and don't depend on
 * each other's results; check then sorts it. Positions come from CommandScript and already refer
 * to the whole text, so the helpers at the top only add a line and a length. Apart from the pass
 * over all commands, the passes look a command up by name and so see its first occurrence only.
 */
#include "commandchecker.h"

#include "csettings.h"
#include "importobjects.h"
#include "mimport.h"
#include "settingsobjects.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using Command = CommandScript::Command;
using Problem = CommandChecker::Problem;

// Makes the key under which a name is stored in a set or hash. Stored and looked-up names must be
// folded with the same rule: without case, "Age" and "AGE" share one key.
QString folded(const QString& vName, Qt::CaseSensitivity vCase)
{
    return vCase == Qt::CaseSensitive ? vName : vName.toCaseFolded();
}

// Variable names follow a case setting of their own, separate from the rule for command names that
// CommandScript carries, so the two must not be swapped.
Qt::CaseSensitivity variablesCase()
{
    return cSettings.variablesCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

Problem atName(const Command& vCommand, const QString& vMessage)
{
    return {vCommand.line, vCommand.namePosition, int(vCommand.name.size()), vMessage};
}

// The line of a position inside a command's value.
int lineOf(const Command& vCommand, int vPosition)
{
    return vCommand.line
        + int(vCommand.value.leftRef(vPosition - vCommand.valuePosition).count(QLatin1Char('\n')));
}

Problem atWord(const Command& vCommand, const CommandScript::Word& vWord, const QString& vMessage)
{
    return {lineOf(vCommand, vWord.position), vWord.position, int(vWord.text.size()), vMessage};
}

// The value as written, from its first character to its last.
Problem atValue(const Command& vCommand, const QString& vMessage)
{
    const QString& value = vCommand.value;
    // With valuePosition 10 and the value "  abc ", first becomes 2 and last 5, so the span starts
    // at 12 and is 3 long. A blank value would give length 0.
    int first = 0;
    while (first < value.size() && value.at(first).isSpace())
        ++first;
    int last = value.size();
    while (last > first && value.at(last - 1).isSpace())
        --last;
    return {lineOf(vCommand, vCommand.valuePosition + first), vCommand.valuePosition + first,
        last - first, vMessage};
}

QSet<QString> variableSet(const CommandScript& vScript)
{
    QSet<QString> set;
    for (const QString& name : vScript.variables())
        set.insert(folded(name, variablesCase()));
    return set;
}

} // namespace

QVector<CommandChecker::Problem> CommandChecker::check(
    const CommandScript& vScript, const DataFileGlance::Look* vData)
{
    QVector<Problem> problems;
    checkCommands(vScript, problems);
    checkData(vScript, vData, problems);
    checkVariables(vScript, vData, problems);
    checkSubsets(vScript, problems);
    checkNumbers(vScript, problems);
    // One command can yield several problems at the same position, such as a repeated name without
    // its ";". A stable sort keeps those in the order the passes found them.
    std::stable_sort(problems.begin(), problems.end(),
        [](const Problem& vA, const Problem& vB) { return vA.position < vB.position; });
    return problems;
}

void CommandChecker::checkCommands(const CommandScript& vScript, QVector<Problem>& vProblems)
{
    QHash<QString, int> firstLines;
    const Qt::CaseSensitivity nameCase = vScript.nameCaseSensitivity();
    for (const Command& command : vScript.commands()) {
        if (!vScript.knownNames().contains(command.name, nameCase)) {
            vProblems.append(
                atName(command, tr("\"%1\" is not a command the tool knows.").arg(command.name)));
        } else {
            // Only known names get a key, so an unknown name used twice is reported as unknown
            // both times, not as a repeat. The stored line is never replaced: a third occurrence
            // still points to the first.
            const QString key = folded(command.name, nameCase);
            const auto first = firstLines.constFind(key);
            if (first == firstLines.constEnd())
                firstLines.insert(key, command.line);
            else
                vProblems.append(atName(command,
                    tr("%1 is given a second time; it was first given on line %2.")
                        .arg(command.name)
                        .arg(*first)));
        }
        // Tested for known and unknown names alike, so this can be a second warning on the same
        // name.
        if (!command.terminated)
            vProblems.append(
                atName(command, tr("%1 has no \";\" at the end of its value.").arg(command.name)));
    }
    for (const CommandScript::Stray& stray : vScript.strays())
        vProblems.append({stray.line, stray.position, stray.length,
            tr("This is neither a command nor a comment: a command is written NAME: value;")});
}

void CommandChecker::checkData(
    const CommandScript& vScript, const DataFileGlance::Look* vData, QVector<Problem>& vProblems)
{
    const Command* data = vScript.command(cSettings.dataCommand());
    if (!data || !vData || vScript.valueText(*data).isEmpty())
        return;
    const QString file = DataFileGlance::unquoted(vScript.valueText(*data));
    // Any other state adds no warning, so a file that has not been looked at yet is not called
    // missing.
    if (vData->state == DataFileGlance::Missing)
        vProblems.append(atValue(*data, tr("The data file \"%1\" does not exist.").arg(file)));
    else if (vData->state == DataFileGlance::Unreadable)
        vProblems.append(atValue(*data, tr("The data file \"%1\" cannot be read.").arg(file)));
}

void CommandChecker::checkVariables(
    const CommandScript& vScript, const DataFileGlance::Look* vData, QVector<Problem>& vProblems)
{
    const Command* variables = vScript.command(cSettings.variablesCommand());
    if (!variables)
        return;
    const QVector<CommandScript::Word> names = vScript.names(*variables);
    if (names.isEmpty())
        return;
    QSet<QString> seen;
    QSet<QString> reported;
    for (const CommandScript::Word& name : names) {
        const QString key = folded(name.text, variablesCase());
        // A name is reported at its second occurrence and then left alone: "a a a" gives one
        // warning, not two.
        if (seen.contains(key) && !reported.contains(key)) {
            reported.insert(key);
            vProblems.append(atWord(*variables, name,
                tr("\"%1\" is named twice in %2.").arg(name.text, variables->name)));
        }
        seen.insert(key);
    }
    // The counts are compared only when the file was read and its column count is not negative.
    // Repeated names count each time, so "a b b" is three variables against the file's columns.
    if (!vData || vData->state != DataFileGlance::Read || vData->columns < 0
        || vData->columns == names.size())
        return;
    const QString listed
        = names.size() == 1 ? tr("1 variable") : tr("%1 variables").arg(names.size());
    const QString columns
        = vData->columns == 1 ? tr("1 column") : tr("%1 columns").arg(vData->columns);
    vProblems.append(atName(*variables,
        tr("%1 names %2, but the data file has %3.").arg(variables->name, listed, columns)));
}

void CommandChecker::checkSubsets(const CommandScript& vScript, QVector<Problem>& vProblems)
{
    const QSet<QString> known = variableSet(vScript);
    // Without a variable list to compare with, every name in the subsets would be reported.
    if (known.isEmpty())
        return;
    const QString variablesName = cSettings.variablesCommand();
    QStringList range;
    for (const char* subset : {"ORDINAL", "NOMINAL", "CLUSTERID"}) {
        const Command* command = vScript.command(QLatin1String(subset));
        if (!command)
            continue;
        for (const CommandScript::Word& word : vScript.words(*command)) {
            // A word that is not a range becomes a list of one, so the same search serves both
            // cases.
            if (!mImport.expandRange(word.text, range))
                range = QStringList {word.text};
            const auto missing
                = std::find_if(range.cbegin(), range.cend(), [&](const QString& vName) {
                      return !known.contains(folded(vName, variablesCase()));
                  });
            if (missing == range.cend())
                continue;
            // Each word gives at most one warning, with the first unknown name as its example: if
            // x1-x5 expands to five names and x4 and x5 are unknown, the text quotes "x1-x5" and
            // "x4".
            const QString message = range.size() == 1
                ? tr("\"%1\" in %2 is not in %3.").arg(word.text, command->name, variablesName)
                : tr("\"%1\" in %2 takes in names that are not in %3, such as \"%4\".")
                      .arg(word.text, command->name, variablesName, *missing);
            vProblems.append(atWord(*command, word, message));
        }
    }
}

void CommandChecker::checkNumbers(const CommandScript& vScript, QVector<Problem>& vProblems)
{
    if (const Command* missing = vScript.command(cSettings.missingCommand())) {
        const QString value = vScript.valueText(*missing);
        bool number = true;
        value.toDouble(&number);
        if (!value.isEmpty() && !number)
            vProblems.append(atValue(*missing,
                tr("%1 takes a number (the code of a missing value), not \"%2\".")
                    .arg(missing->name, value)));
    }
    for (const char* name : {"NIMPS", "BURN", "THIN", "SEED"}) {
        const Command* command = vScript.command(QLatin1String(name));
        if (!command)
            continue;
        const QString value = vScript.valueText(*command);
        bool whole = true;
        const qlonglong number = value.toLongLong(&whole);
        // SEED may be zero or negative, the others must be at least 1: "0" passes for SEED but is
        // reported for BURN. Text that is not whole, such as "2.5", or too large for 64 bits
        // clears the flag and is reported for all four.
        const bool positive = qstrcmp(name, "SEED") != 0;
        if (value.isEmpty() || (whole && (!positive || number >= 1)))
            continue;
        const QString message = positive ? tr("%1 takes a whole number of at least 1, not \"%2\".")
                                         : tr("%1 takes a whole number, not \"%2\".");
        // Both texts are filled in by one arg call, so a "%1" inside the user's value is shown as
        // typed and not replaced.
        vProblems.append(atValue(*command, message.arg(command->name, value)));
    }
}
