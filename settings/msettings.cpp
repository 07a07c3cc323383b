/*
 * Reads and writes the program's settings through one QSettings object, with a fallback for keys
 * never stored. The constructor sets the application's identity from a resource, then opens the
 * store; after that each getter looks its key up afresh and each setter writes through store(), so
 * no value is cached here. Some getters also repair what they read: an empty separator, comment
 * marker or keyword list gives way to its default.
 */
#include "msettings.h"

#include "text.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

MSettings::MSettings(QObject* parent) : QObject(parent)
{
    // The identity decides where QSettings keeps its file, so it comes first.
    loadProjectInformation();
    // QSettings takes the names when it is built, so a later change of identity would not move
    // this store. As a child of this object it is deleted with it.
    settings = new QSettings(this);
}

void MSettings::loadProjectInformation()
{
    QFile file(":/strings/sProjectInformation");
    // Without the resource the identity stays as it was, and the constructor still opens a store
    // under it.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringList lines;
    // The order of the lines is the format. Past the end readLine() gives an empty array, so a
    // short file still makes four entries and at(3) stays in range.
    for (int i = 0; i < 4; ++i)
        lines << textUpToNul(file.readLine().trimmed());
    QCoreApplication::setOrganizationName(lines.at(0));
    QCoreApplication::setOrganizationDomain(lines.at(1));
    QCoreApplication::setApplicationName(lines.at(2));
    QCoreApplication::setApplicationVersion(lines.at(3));
}

// Reads the resource on each call, one keyword to a line, skipping blank lines and keeping order
// and duplicates.
QStringList MSettings::defaultSyntaxKeywords()
{
    QStringList keywords;
    QFile file(":/strings/sDefaultKeyowrds");
    if (!file.open(QIODevice::ReadOnly))
        return keywords;
    while (!file.atEnd()) {
        const QString keyword = textUpToNul(file.readLine().trimmed());
        if (!keyword.isEmpty())
            keywords << keyword;
    }
    return keywords;
}

// Only an absent value brings the default. A stored empty text is valid and comes back empty, so
// getters that cannot use one test for it themselves.
QVariant MSettings::storedOr(const char* vKey, const QVariant& vDefault) const
{
    const QVariant value = settings->value(QLatin1String(vKey));
    return value.isValid() ? value : vDefault;
}

// QSettings holds the new value in memory at once and writes it to disk later, so a getter called
// next already sees it.
void MSettings::store(const char* vKey, const QVariant& vValue)
{
    settings->setValue(QLatin1String(vKey), vValue);
}

QString MSettings::commandLineToolName() const
{
    return storedOr(keyCommandLineToolName).toString();
}

void MSettings::setCommandLineToolName(const QString& vName)
{
    store(keyCommandLineToolName, vName);
}

QStringList MSettings::commandLineToolParams() const
{
    QStringList params = storedOr(keyCommandLineToolParams).toStringList();
    const QString keyword = commandsFileKeyword();
    // Only a whole entry counts as the keyword: with "$COMMANDS", a stored {"-f=$COMMANDS"}
    // becomes {"$COMMANDS", "-f=$COMMANDS"}. The addition is made to the returned list and not
    // stored.
    if (!params.contains(keyword, Qt::CaseSensitive))
        params.prepend(keyword);
    return params;
}

void MSettings::setCommandLineToolParams(const QStringList& vParams)
{
    store(keyCommandLineToolParams, vParams);
}

QString MSettings::commandsFileKeyword() const
{
    return storedOr(keyCommandsFileKeyword, defaultCommandsFileKeyword).toString();
}

void MSettings::setCommandsFileKeyword(const QString& vKeyword)
{
    store(keyCommandsFileKeyword, vKeyword);
}

QStringList MSettings::applicationFont() const
{
    // There is no default here: an empty list tells the caller that no font was stored.
    return storedOr(keyApplicationFont).toStringList();
}

void MSettings::setApplicationFont(const QStringList& vFont)
{
    store(keyApplicationFont, vFont);
}

QString MSettings::dataCommand() const
{
    return storedOr(keyDataCommand, defaultDataCommand).toString();
}

void MSettings::setDataCommand(const QString& vCommand)
{
    store(keyDataCommand, vCommand);
}

QString MSettings::variablesCommand() const
{
    return storedOr(keyVariablesCommand, defaultVariablesCommand).toString();
}

void MSettings::setVariablesCommand(const QString& vCommand)
{
    store(keyVariablesCommand, vCommand);
}

QString MSettings::variablesSeparator() const
{
    const QString separator = storedOr(keyVariablesSeparator, defaultVariablesSeparator).toString();
    // Not trimmed before the test, because a single space is a valid separator and the default
    // itself.
    return separator.isEmpty() ? defaultVariablesSeparator : separator;
}

void MSettings::setVariablesSeparator(const QString& vSeparator)
{
    store(keyVariablesSeparator, vSeparator);
}

bool MSettings::variablesCaseSensitive() const
{
    // A text-based settings file gives a boolean back as "true" or "false", which toBool() reads
    // correctly.
    return storedOr(keyVariablesCaseSensitive, defaultVariablesCaseSensitive).toBool();
}

void MSettings::setVariablesCaseSensitive(bool vCaseSensitive)
{
    store(keyVariablesCaseSensitive, vCaseSensitive);
}

bool MSettings::missingAsDefault() const
{
    return storedOr(keyMissingAsDefault, defaultMissingAsDefault).toBool();
}

void MSettings::setMissingAsDefault(bool vMissingAsDefault)
{
    store(keyMissingAsDefault, vMissingAsDefault);
}

bool MSettings::importEditable() const
{
    return storedOr(keyImportEditable, defaultImportEditable).toBool();
}

void MSettings::setImportEditable(bool vEditable)
{
    store(keyImportEditable, vEditable);
}

QStringList MSettings::defaultImportMissingTokens()
{
    return {
        QStringLiteral("NA"), QStringLiteral("."), QStringLiteral("NaN"), QStringLiteral("N/A")};
}

QStringList MSettings::importMissingTokens() const
{
    const QVariant stored = settings->value(QLatin1String(keyImportMissingTokens));
    if (!stored.isValid())
        return defaultImportMissingTokens();
    QStringList tokens = stored.toStringList();
    // Drops the empty text that stands for an empty list, so a stored {""} comes back as no
    // tokens, not as the defaults.
    tokens.removeAll(QString());
    return tokens;
}

// An empty list is stored as one empty text: the store reads an empty list back as no value,
// which would bring the defaults back.
void MSettings::setImportMissingTokens(const QStringList& vTokens)
{
    QStringList tokens = vTokens;
    // Comes before the emptiness test, so {"", ""} also counts as empty and is stored as {""},
    // while {"NA", ""} is stored as {"NA"}.
    tokens.removeAll(QString());
    store(keyImportMissingTokens, tokens.isEmpty() ? QStringList {QString()} : tokens);
}

QString MSettings::missingCommand() const
{
    return storedOr(keyMissingCommand, defaultMissingCommand).toString();
}

void MSettings::setMissingCommand(const QString& vCommand)
{
    store(keyMissingCommand, vCommand);
}

int MSettings::missingValue() const
{
    return storedOr(keyMissingValue, defaultMissingValue).toInt();
}

void MSettings::setMissingValue(int vValue)
{
    store(keyMissingValue, vValue);
}

QStringList MSettings::syntaxEditorFont() const
{
    return settings->value(QLatin1String(keySyntaxEditorFont), defaultSyntaxEditorFont)
        .toStringList();
}

void MSettings::setSyntaxEditorFont(const QStringList& vFont)
{
    store(keySyntaxEditorFont, vFont);
}

QStringList MSettings::syntaxKeywords() const
{
    const QStringList keywords = storedOr(keySyntaxKeywords).toStringList();
    // Tested after the conversion, so an absent key and a stored empty list both bring the
    // defaults; storing an empty list is thus the way back to them.
    return keywords.isEmpty() ? defaultSyntaxKeywords() : keywords;
}

void MSettings::setSyntaxKeywords(const QStringList& vKeywords)
{
    store(keySyntaxKeywords, vKeywords);
}

QString MSettings::syntaxComment() const
{
    const QString comment = storedOr(keySyntaxComment, defaultSyntaxComment).toString();
    // Spaces alone count as no marker, but a usable one is returned untrimmed: " #" stays " #".
    return comment.trimmed().isEmpty() ? defaultSyntaxComment : comment;
}

void MSettings::setSyntaxComment(const QString& vComment)
{
    store(keySyntaxComment, vComment);
}

bool MSettings::syntaxCaseSensitive() const
{
    return storedOr(keySyntaxCaseSensitive, defaultSyntaxCaseSensitive).toBool();
}

void MSettings::setSyntaxCaseSensitive(bool vCaseSensitive)
{
    store(keySyntaxCaseSensitive, vCaseSensitive);
}

QStringList MSettings::syntaxEditorOutLogFont() const
{
    return settings->value(QLatin1String(keySyntaxEditorOutLogFont), defaultSyntaxEditorOutLogFont)
        .toStringList();
}

void MSettings::setSyntaxEditorOutLogFont(const QStringList& vFont)
{
    store(keySyntaxEditorOutLogFont, vFont);
}

bool MSettings::cleanBeforeRun() const
{
    return storedOr(keyCleanBeforeRun, defaultCleanBeforeRun).toBool();
}

void MSettings::setCleanBeforeRun(bool vClean)
{
    store(keyCleanBeforeRun, vClean);
}

bool MSettings::checkCommands() const
{
    return storedOr(keyCheckCommands, defaultCheckCommands).toBool();
}

void MSettings::setCheckCommands(bool vCheck)
{
    store(keyCheckCommands, vCheck);
}
