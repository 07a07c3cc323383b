#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A command file's text read as the tool reads it: commands "NAME: value;" (a value may span
// lines), comment lines that start with the comment marker (a comment may also follow a
// command's ";"), and block comments. Each command knows where its name and value stand in the
// text, so a view can underline them or rewrite a value in place. Positions are indexes into
// the text parsed, which for a QTextDocument's toPlainText() are document positions.
class CommandScript
{
public:
    struct Command
    {
        QString name;
        // Everything between the colon and the ";" (or the end of what the command took when
        // the ";" is missing), untrimmed, comment lines included.
        QString value;
        int line = 0; // of the name, counted from 1
        int namePosition = 0;
        int valuePosition = 0;
        int valueLength = 0;
        // Whether the command ended with its ";".
        bool terminated = false;
    };

    // A name in a command's value and where it stands in the text.
    struct Word
    {
        QString text;
        int position = 0;
    };

    // Text that is neither a command nor a comment, such as a line without a colon.
    struct Stray
    {
        int line = 0;
        int position = 0;
        int length = 0;
    };

    CommandScript() = default;
    // Reads vText with the settings' comment marker, keywords and case rule.
    explicit CommandScript(const QString& vText);
    // vKeywords tell a line that starts a command from one that continues a value.
    CommandScript(const QString& vText, const QString& vCommentMarker, const QStringList& vKeywords,
        Qt::CaseSensitivity vCase);

    const QVector<Command>& commands() const { return parsed; }
    const QVector<Stray>& strays() const { return strayText; }
    // The first command of that name, compared as the highlighter compares keywords; null when
    // there is none.
    const Command* command(const QString& vName) const;
    bool sameName(const QString& vA, const QString& vB) const
    {
        return QString::compare(vA, vB, nameCase) == 0;
    }
    // How command names compare, and the names the file was read against.
    Qt::CaseSensitivity nameCaseSensitivity() const { return nameCase; }
    const QStringList& knownNames() const { return keywords; }

    // A value without its comment lines, trimmed.
    QString valueText(const Command& vCommand) const;
    // The names in a value: split at the settings' variables separator and at white space,
    // comment lines left out; ranges such as x1-x10 are kept as written.
    QVector<Word> words(const Command& vCommand) const;
    // The names of a value with ranges expanded, each carrying its range's position.
    QVector<Word> names(const Command& vCommand) const;
    // The names of the VARIABLES command in order, ranges expanded; empty without one.
    QStringList variables() const;

private:
    struct Scan;
    void parse(const QString& vText);
    bool isComment(const QString& vLine, int vFrom) const;
    bool isLineComment(const QString& vLine) const;

    QVector<Command> parsed;
    QVector<Stray> strayText;
    QString marker;
    QStringList keywords;
    Qt::CaseSensitivity nameCase = Qt::CaseInsensitive;
};
