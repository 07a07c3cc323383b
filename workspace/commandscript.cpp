/*
 * Splits a command file's text into commands and stray pieces in one pass, made by the
 * constructor, and answers later questions from that result. parse walks the text line by line,
 * carrying an open command or block comment over to the next line, and records positions in the
 * whole text. The value readers build on each other: words splits a raw value, names expands the
 * ranges among those words, and variables applies names to one command. They work on the untrimmed
 * value, because positions are counted from its start.
 */
#include "commandscript.h"

#include "csettings.h"
#include "importobjects.h"
#include "mimport.h"
#include "settingsobjects.h"

namespace {

int skipBlanks(const QString& vLine, int vFrom)
{
    while (vFrom < vLine.size() && vLine.at(vFrom).isSpace())
        ++vFrom;
    return vFrom;
}

// Where a command's name would end: names hold no blanks, colons or semicolons.
int nameEnd(const QString& vLine, int vFrom)
{
    while (vFrom < vLine.size()) {
        const QChar c = vLine.at(vFrom);
        if (c.isSpace() || c == QLatin1Char(':') || c == QLatin1Char(';'))
            break;
        ++vFrom;
    }
    return vFrom;
}

// The colon after a name at vFrom, or -1 when the text there starts no command.
int colonAfterName(const QString& vLine, int vFrom, int* vNameEnd)
{
    *vNameEnd = nameEnd(vLine, vFrom);
    // Blanks may stand between name and colon, so "DATA : x" is a command, while "foo bar: x" is
    // not, as "b" follows the blank. *vNameEnd is set even when the result is -1.
    const int colon = skipBlanks(vLine, *vNameEnd);
    if (*vNameEnd == vFrom || colon >= vLine.size() || vLine.at(colon) != QLatin1Char(':'))
        return -1;
    return colon;
}

} // namespace

// What the reading of one line needs from the lines before it.
struct CommandScript::Scan
{
    // At most one of the two flags is set: a block comment opens only outside a command, and no
    // command starts inside a comment.
    bool inCommand = false;
    bool inBlockComment = false;
    Command current;
};

CommandScript::CommandScript(const QString& vText)
    : CommandScript(vText, cSettings.syntaxComment(), cSettings.syntaxKeywords(),
        cSettings.syntaxCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive)
{
}

CommandScript::CommandScript(const QString& vText, const QString& vCommentMarker,
    const QStringList& vKeywords, Qt::CaseSensitivity vCase)
    : marker(vCommentMarker), keywords(vKeywords), nameCase(vCase)
{
    // parse uses the marker, the keywords and the case rule, so it must run after they are set.
    parse(vText);
}

bool CommandScript::isComment(const QString& vLine, int vFrom) const
{
    // Any text starts with an empty string, so without the first test an empty marker would turn
    // every line into a comment.
    return !marker.isEmpty() && vLine.midRef(vFrom).startsWith(marker);
}

bool CommandScript::isLineComment(const QString& vLine) const
{
    return isComment(vLine, skipBlanks(vLine, 0));
}

void CommandScript::parse(const QString& vText)
{
    Scan scan;
    // Ends the open command just before vValueEnd, an index into the whole text. The value is cut
    // from vText and not gathered line by line, so it keeps its line breaks and comment lines, and
    // offsets in it match the document.
    auto close = [&](int vValueEnd, bool vTerminated) {
        Command& done = scan.current;
        done.valueLength = qMax(0, vValueEnd - done.valuePosition);
        done.value = vText.mid(done.valuePosition, done.valueLength);
        done.terminated = vTerminated;
        parsed.append(done);
        scan.inCommand = false;
    };

    int lineStart = 0;
    // The "<=" lets a last line without a line break, even an empty one, take its turn. lineStart
    // then becomes one more than the size and the loop ends.
    for (int lineNumber = 1; lineStart <= vText.size(); ++lineNumber) {
        int lineEnd = vText.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = vText.size();
        const QString line = vText.mid(lineStart, lineEnd - lineStart);
        int pos = 0;
        if (scan.inBlockComment) {
            const int end = line.indexOf(QLatin1String("*/"));
            scan.inBlockComment = end < 0;
            pos = end < 0 ? line.size() : end + 2;
        }
        // True only when the command was open before this line. Text after the colon on the
        // command's own line is therefore never tested as a comment or a new command.
        bool continuing = scan.inCommand;
        while ((pos = skipBlanks(line, pos)) < line.size()) {
            if (scan.inCommand && continuing) {
                // A value may span lines, but a line that starts a known command ends it: the
                // command before it lacks its ";".
                continuing = false;
                // The whole line is passed over, so a ";" in a comment does not end the value.
                if (isComment(line, pos))
                    break;
                int end = 0;
                const int colon = colonAfterName(line, pos, &end);
                // Only a known name ends the value; "foo: 1" on a continuation line stays part of
                // it. For "A: 1\nB: 2;" with B known, lineStart is 5, so A's value runs from 2 to
                // 4 and is " 1". The line is then read on as the start of B.
                if (colon >= 0 && keywords.contains(line.mid(pos, end - pos), nameCase))
                    close(lineStart - 1, false);
            }
            if (scan.inCommand) {
                const int semicolon = line.indexOf(QLatin1Char(';'), pos);
                if (semicolon < 0)
                    break;
                close(lineStart + semicolon, true);
                pos = semicolon + 1;
                continue;
            }
            if (isComment(line, pos))
                break;
            if (line.midRef(pos, 2) == QLatin1String("/*")) {
                const int end = line.indexOf(QLatin1String("*/"), pos + 2);
                scan.inBlockComment = end < 0;
                pos = end < 0 ? line.size() : end + 2;
                continue;
            }
            int end = 0;
            const int colon = colonAfterName(line, pos, &end);
            if (colon < 0) {
                // A stray piece runs through its ";" or to the end of the line, so in "foo; A: 1;"
                // the first four characters are stray and A is still read.
                const int semicolon = line.indexOf(QLatin1Char(';'), pos);
                const int strayEnd = semicolon < 0 ? line.size() : semicolon + 1;
                strayText.append({lineNumber, lineStart + pos, strayEnd - pos});
                pos = strayEnd;
                continue;
            }
            scan.current = Command();
            scan.current.name = line.mid(pos, end - pos);
            scan.current.line = lineNumber;
            scan.current.namePosition = lineStart + pos;
            scan.current.valuePosition = lineStart + colon + 1;
            scan.inCommand = true;
            pos = colon + 1;
        }
        lineStart = lineEnd + 1;
    }
    // A command still open at the end of the text is kept, with the rest as its value and marked
    // as unterminated.
    if (scan.inCommand)
        close(vText.size(), false);
}

const CommandScript::Command* CommandScript::command(const QString& vName) const
{
    for (const Command& command : parsed) {
        if (sameName(command.name, vName))
            return &command;
    }
    // A match is returned as a pointer into parsed, so it must not outlive this script.
    return nullptr;
}

QString CommandScript::valueText(const Command& vCommand) const
{
    if (!vCommand.value.contains(QLatin1Char('\n')))
        return vCommand.value.trimmed();
    QStringList kept;
    for (const QString& line : vCommand.value.split(QLatin1Char('\n'))) {
        if (!isLineComment(line))
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

QVector<CommandScript::Word> CommandScript::words(const Command& vCommand) const
{
    QVector<Word> found;
    const QString separator = cSettings.variablesSeparator();
    // A blank separator needs no test of its own, since white space splits words anyway.
    const bool ownSeparator = !separator.trimmed().isEmpty();
    const QString& value = vCommand.value;
    int i = 0;
    while (i < value.size()) {
        const int lineEnd = [&] {
            const int end = value.indexOf(QLatin1Char('\n'), i);
            return end < 0 ? int(value.size()) : end;
        }();
        // Only the first line of a value can hold a name right after the colon; the others are
        // skipped whole when they are comment lines.
        if (i > 0 && isLineComment(value.mid(i, lineEnd - i))) {
            i = lineEnd + 1;
            continue;
        }
        int start = -1;
        // i runs up to and including lineEnd so that a word touching the end of the line is closed
        // too. The end test comes first in boundary, which keeps value.at from being called past
        // the last character.
        for (; i <= lineEnd; ++i) {
            const bool atSeparator = ownSeparator && value.midRef(i).startsWith(separator);
            const bool boundary = i == lineEnd || value.at(i).isSpace() || atSeparator;
            if (boundary && start >= 0) {
                found.append({value.mid(start, i - start), vCommand.valuePosition + start});
                start = -1;
            } else if (!boundary && start < 0) {
                start = i;
            }
            // Steps over the rest of a separator longer than one character, so that its tail is
            // not taken for the start of a word.
            if (atSeparator)
                i += separator.size() - 1;
        }
    }
    return found;
}

QVector<CommandScript::Word> CommandScript::names(const Command& vCommand) const
{
    QVector<Word> expanded;
    QStringList range;
    for (const Word& word : words(vCommand)) {
        if (!mImport.expandRange(word.text, range)) {
            expanded.append(word);
            continue;
        }
        // The expanded names do not stand in the text themselves, so each points to the start of
        // the range it came from.
        for (const QString& name : qAsConst(range))
            expanded.append({name, word.position});
    }
    return expanded;
}

QStringList CommandScript::variables() const
{
    QStringList list;
    if (const Command* found = command(cSettings.variablesCommand())) {
        for (const Word& word : names(*found))
            list.append(word.text);
    }
    return list;
}
