/*
 * Turns variable roles into text edits of a command file and reads them back from it. Each edit is
 * worked out against one unchanged text: the three role commands are visited in turn, the variable
 * is taken out of those that no longer fit and put into the one that does. A missing command is
 * first looked for among the commented-out lines and only then added. Because the edits are
 * returned from the back of the text to the front, they can be applied one after another without
 * correcting positions.
 */
#include "variableroles.h"

#include "csettings.h"
#include "importobjects.h"
#include "mimport.h"
#include "settingsobjects.h"

#include <algorithm>

namespace {

// Continuous is not in the list, as it has no command: a variable is continuous by being named in
// none of these. The order counts in read(), where an earlier command wins over a later one.
const VariableRoles::Role commandRoles[]
    = {VariableRoles::Ordinal, VariableRoles::Nominal, VariableRoles::ClusterId};

// Gives the words as written, ranges unexpanded, so edits() can compare them with what rewritten()
// returns.
QStringList texts(const QVector<CommandScript::Word>& vWords)
{
    QStringList list;
    for (const CommandScript::Word& word : vWords)
        list.append(word.text);
    return list;
}

} // namespace

QString VariableRoles::roleText(Role vRole)
{
    switch (vRole) {
    case Ordinal:
        return tr("ordinal");
    case Nominal:
        return tr("nominal");
    case ClusterId:
        return tr("cluster ID");
    case Continuous:
        break;
    }
    return tr("continuous");
}

// The order follows the enum, so an entry's index equals its Role value: 0 is continuous, 3 is the
// cluster ID.
QStringList VariableRoles::roleTexts()
{
    return {roleText(Continuous), roleText(Ordinal), roleText(Nominal), roleText(ClusterId)};
}

QString VariableRoles::command(Role vRole)
{
    switch (vRole) {
    case Ordinal:
        return QStringLiteral("ORDINAL");
    case Nominal:
        return QStringLiteral("NOMINAL");
    case ClusterId:
        return QStringLiteral("CLUSTERID");
    case Continuous:
        break;
    }
    return QString();
}

// Goes through names() rather than words(), so a variable that is only covered by a range gets its
// role too.
QHash<QString, VariableRoles::Role> VariableRoles::read(const CommandScript& vScript)
{
    QHash<QString, Role> roles;
    for (Role role : commandRoles) {
        const CommandScript::Command* found = vScript.command(command(role));
        if (!found)
            continue;
        // The first command naming a variable wins, as the pane can show one role only.
        for (const CommandScript::Word& word : vScript.names(*found)) {
            if (!roles.contains(word.text))
                roles.insert(word.text, role);
        }
    }
    return roles;
}

// Giving a variable one role also takes it out of the other two commands. For Continuous no
// command matches vRole, so the variable is only taken out. All positions refer to vText as passed
// in, which is parsed once.
QVector<VariableRoles::Edit> VariableRoles::edits(
    const QString& vText, const QString& vName, Role vRole)
{
    const CommandScript script(vText);
    QVector<Edit> changes;
    for (Role role : commandRoles) {
        const QString name = command(role);
        const bool add = role == vRole;
        if (const CommandScript::Command* found = script.command(name)) {
            // CLUSTERID is the one command whose old value is replaced instead of extended.
            const QStringList after = rewritten(script, *found, vName, add, role == ClusterId);
            // A command whose words stay the same gets no edit, so its spacing is left as the user
            // typed it.
            if (after != texts(script.words(*found)))
                replaceValue(script, *found, after, changes);
        } else if (add && !uncomment(vText, name, vName, changes)) {
            // Reached for one role at most, and only when the file has no live command of that
            // name.
            changes.append(addedLine(vText, script, name, vName));
        }
    }
    // With edits at 40 and 10, the one at 40 is made first and leaves position 10 valid.
    std::sort(changes.begin(), changes.end(),
        [](const Edit& vA, const Edit& vB) { return vA.position > vB.position; });
    return changes;
}

// Relies on the order edits() gives: in ascending order, an edit that changes the length would
// shift those after it.
QString VariableRoles::applied(QString vText, const QVector<Edit>& vEdits)
{
    for (const Edit& edit : vEdits)
        vText.replace(edit.position, edit.length, edit.text);
    return vText;
}

// The words of a command's value with vName taken out, or put in; a range that holds vName is
// written out name by name so the others keep their role.
QStringList VariableRoles::rewritten(const CommandScript& vScript,
    const CommandScript::Command& vCommand, const QString& vName, bool vAdd, bool vOnly)
{
    if (vAdd && vOnly)
        return {vName};
    // Collects the new value in the old order; a name not there before goes to the end.
    QStringList kept;
    bool present = false;
    QStringList range;
    for (const CommandScript::Word& word : vScript.words(vCommand)) {
        // When adding, a name already there keeps its place; when removing, every occurrence is
        // dropped.
        if (word.text == vName) {
            present = true;
            if (vAdd)
                kept.append(word.text);
        } else if (mImport.expandRange(word.text, range) && range.contains(vName)) {
            // When adding, the range stays as written because it covers the name already. When
            // removing y2 from a range that stands for y1, y2 and y3, the words y1 and y3 take its
            // place.
            present = true;
            if (!vAdd)
                range.removeAll(vName);
            kept.append(vAdd ? QStringList {word.text} : range);
        } else {
            kept.append(word.text);
        }
    }
    if (vAdd && !present)
        kept.append(vName);
    return kept;
}

void VariableRoles::replaceValue(const CommandScript& vScript,
    const CommandScript::Command& vCommand, const QStringList& vWords, QVector<Edit>& vEdits)
{
    const QString joined = vWords.join(cSettings.variablesSeparator());
    const QVector<CommandScript::Word> before = vScript.words(vCommand);
    // A value over several lines may hold comment lines: only the span of its names changes.
    if (vCommand.value.contains(QLatin1Char('\n')) && !before.isEmpty()) {
        // The span runs from the start of the first name to the end of the last: with names at 20
        // and 34, the last 2 characters long, 34 + 2 - 20 = 16 characters are replaced.
        const CommandScript::Word& last = before.last();
        const int start = before.first().position;
        vEdits.append({start, last.position + last.text.size() - start, joined});
        return;
    }
    // No names but several lines: the new ones are inserted in front with length 0, so nothing of
    // the old value is removed.
    if (vCommand.value.contains(QLatin1Char('\n'))) {
        vEdits.append({vCommand.valuePosition, 0, QLatin1Char(' ') + joined});
        return;
    }
    // On one line the whole value is replaced. Without names left, a single blank stands as the
    // value and the command itself stays in the file.
    vEdits.append({vCommand.valuePosition, vCommand.valueLength,
        joined.isEmpty() ? QStringLiteral(" ") : QLatin1Char(' ') + joined});
}

// "# CLUSTERID: ; # note" becomes "CLUSTERID: vValue; # note".
bool VariableRoles::uncomment(
    const QString& vText, const QString& vCommand, const QString& vValue, QVector<Edit>& vEdits)
{
    const QString marker = cSettings.syntaxComment();
    const Qt::CaseSensitivity nameCase
        = cSettings.syntaxCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // An empty marker would be found at the start of every line and make live commands look
    // commented out.
    if (marker.trimmed().isEmpty())
        return false;
    int lineStart = 0;
    while (lineStart <= vText.size()) {
        int lineEnd = vText.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = vText.size();
        const QString line = vText.mid(lineStart, lineEnd - lineStart);
        const int markerAt = line.indexOf(marker);
        // Only blanks may stand before the marker, so a comment behind a live command is not taken
        // for one.
        if (markerAt >= 0 && line.left(markerAt).trimmed().isEmpty()) {
            const QString rest = line.mid(markerAt + marker.size()).trimmed();
            const int colon = rest.indexOf(QLatin1Char(':'));
            const int semicolon = rest.indexOf(QLatin1Char(';'));
            // A name, a colon and a later semicolon are required, which keeps ordinary prose
            // comments out. Whatever stood between colon and semicolon is dropped for vValue.
            if (colon > 0 && semicolon > colon
                && QString::compare(rest.left(colon).trimmed(), vCommand, nameCase) == 0) {
                const QString command
                    = rest.left(colon + 1) + QLatin1Char(' ') + vValue + rest.mid(semicolon);
                // The edit starts at the marker, so the indentation stays. For a line from 50 to
                // 72 with its marker in column 2, it is position 52, length 20.
                vEdits.append({lineStart + markerAt, lineEnd - lineStart - markerAt, command});
                return true;
            }
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

VariableRoles::Edit VariableRoles::addedLine(const QString& vText, const CommandScript& vScript,
    const QString& vCommand, const QString& vValue)
{
    const QString line = vCommand + QStringLiteral(": ") + vValue + QLatin1Char(';');
    if (const CommandScript::Command* variables = vScript.command(cSettings.variablesCommand())) {
        const int end = variables->valuePosition + variables->valueLength;
        // Searched from the end of the value, so a comment behind the semicolon stays on its line.
        // If VARIABLES is on the last line and no line break follows, the code below appends at
        // the end of the text.
        const int lineEnd = vText.indexOf(QLatin1Char('\n'), end);
        if (lineEnd >= 0)
            return {lineEnd, 0, QLatin1Char('\n') + line};
    }
    // The new command always gets a line of its own: a line break goes before it only when the
    // text does not end with one.
    if (vText.isEmpty() || vText.endsWith(QLatin1Char('\n')))
        return {int(vText.size()), 0, line + QLatin1Char('\n')};
    return {int(vText.size()), 0, QLatin1Char('\n') + line};
}
