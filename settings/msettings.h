/*
 * Gives typed access to a store that holds only keys and variants. A setting is made of a key
 * constant, a getter that converts the stored value and a setter; where a fallback exists, it is a
 * default member or comes from a static function. Setters emit no signal, so code that keeps
 * copies of the values has to learn of a change some other way.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

// The header holds only a pointer to it, so files that include this one do not pull in QSettings.
class QSettings;

// The persistent per-user settings: every key, its type, its default and how it is read back.
class MSettings : public QObject
{
    Q_OBJECT

public:
    // Also sets the application's names for the whole process. A QSettings built elsewhere without
    // arguments finds the same location only after this has run.
    explicit MSettings(QObject* parent = nullptr);

    // Empty until a name has been stored.
    QString commandLineToolName() const;
    void setCommandLineToolName(const QString& vName);
    // Contains the current commandsFileKeyword() even if the stored list does not, so it can
    // differ from what was last set.
    QStringList commandLineToolParams() const;
    void setCommandLineToolParams(const QStringList& vParams);
    QString commandsFileKeyword() const;
    void setCommandsFileKeyword(const QString& vKeyword);

    QStringList applicationFont() const;
    void setApplicationFont(const QStringList& vFont);

    QString dataCommand() const;
    void setDataCommand(const QString& vCommand);
    QString variablesCommand() const;
    void setVariablesCommand(const QString& vCommand);
    // Never empty, whatever was stored.
    QString variablesSeparator() const;
    void setVariablesSeparator(const QString& vSeparator);
    bool variablesCaseSensitive() const;
    void setVariablesCaseSensitive(bool vCaseSensitive);
    bool missingAsDefault() const;
    void setMissingAsDefault(bool vMissingAsDefault);
    bool importEditable() const;
    void setImportEditable(bool vEditable);
    // Cell texts that mean a missing value besides the empty cell and the code.
    QStringList importMissingTokens() const;
    // Empty texts are dropped. An empty list is remembered as the choice of no extra tokens,
    // unlike a setting never stored.
    void setImportMissingTokens(const QStringList& vTokens);

    QString missingCommand() const;
    void setMissingCommand(const QString& vCommand);
    int missingValue() const;
    void setMissingValue(int vValue);
    QStringList syntaxEditorFont() const;
    void setSyntaxEditorFont(const QStringList& vFont);
    QStringList syntaxKeywords() const;
    void setSyntaxKeywords(const QStringList& vKeywords);
    QString syntaxComment() const;
    void setSyntaxComment(const QString& vComment);
    bool syntaxCaseSensitive() const;
    void setSyntaxCaseSensitive(bool vCaseSensitive);
    QStringList syntaxEditorOutLogFont() const;
    void setSyntaxEditorOutLogFont(const QStringList& vFont);
    bool cleanBeforeRun() const;
    void setCleanBeforeRun(bool vClean);
    bool checkCommands() const;
    void setCheckCommands(bool vCheck);

    // Empty when the keyword resource cannot be opened, and then syntaxKeywords() has nothing to
    // fall back on either.
    static QStringList defaultSyntaxKeywords();
    static QStringList defaultImportMissingTokens();
    // Needs neither an MSettings nor an application object, since the names it sets are static
    // properties of QCoreApplication.
    static void loadProjectInformation();

private:
    // The stored value, or vDefault when the key is absent.
    QVariant storedOr(const char* vKey, const QVariant& vDefault = QVariant()) const;
    void store(const char* vKey, const QVariant& vValue);

    // Stored settings depend on these spellings, misspelt ones included.
    static constexpr const char* keyCommandLineToolName = "Quarn/CommandLineToolName";
    // The part before the slash is the group in the settings file. Changing either part of a key
    // leaves the stored value behind, and the getter then returns its fallback.
    static constexpr const char* keyCommandLineToolParams = "Quarn/CommandLineToolParams";
    static constexpr const char* keyCommandsFileKeyword = "Quarn/CommandsFileKeyword";
    static constexpr const char* keyApplicationFont = "Application/Font";
    static constexpr const char* keyDataCommand = "ImportData/DataCommand";
    static constexpr const char* keyVariablesCommand = "ImportData/VariablesCommand";
    static constexpr const char* keyVariablesSeparator = "ImportData/VariablesSeparator";
    static constexpr const char* keyVariablesCaseSensitive = "ImportData/VariablesCasesensetive";
    static constexpr const char* keyMissingAsDefault = "ImportData/MissingAsDefault";
    static constexpr const char* keyImportEditable = "ImportData/Editable";
    static constexpr const char* keyImportMissingTokens = "ImportData/MissingTokens";
    static constexpr const char* keyMissingCommand = "SyntaxEditor/MissingCommand";
    static constexpr const char* keyMissingValue = "SyntaxEditor/MissingValue";
    static constexpr const char* keySyntaxEditorFont = "SyntaxEditor/Font";
    static constexpr const char* keySyntaxKeywords = "SyntaxEditor/Keywords";
    static constexpr const char* keySyntaxComment = "SyntaxEditor/Comment";
    static constexpr const char* keySyntaxCaseSensitive = "SyntaxEditor/Casesensetive";
    static constexpr const char* keySyntaxEditorOutLogFont = "SyntaxEditor/OutLogFont";
    static constexpr const char* keyCleanBeforeRun = "SyntaxEditor/CleanBeforeRun";
    static constexpr const char* keyCheckCommands = "SyntaxEditor/CheckCommands";

    // The defaults are members of each object, set before the constructor's body runs. The static
    // functions cannot reach them. A changed default takes effect only where the key is absent or
    // the getter rejects the stored value.
    const QString defaultCommandsFileKeyword {"$COMMANDS"};
    const QStringList defaultSyntaxEditorFont {"Courier New", "10"};
    const QString defaultSyntaxComment {"#"};
    const bool defaultSyntaxCaseSensitive = false;
    const QStringList defaultSyntaxEditorOutLogFont {"Courier New", "10"};
    const bool defaultCleanBeforeRun = true;
    const bool defaultCheckCommands = true;
    const QString defaultDataCommand {"DATA"};
    const QString defaultVariablesCommand {"VARIABLES"};
    const QString defaultMissingCommand {"MISSING"};
    // A single space, so a check for an empty separator must not trim first.
    const QString defaultVariablesSeparator {" "};
    const bool defaultVariablesCaseSensitive = false;
    const int defaultMissingValue = -99;
    const bool defaultMissingAsDefault = false;
    const bool defaultImportEditable = false;

    // Created in the constructor as a child of this object, which deletes it; valid for every
    // getter and setter.
    QSettings* settings;
};
