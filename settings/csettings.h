/*
 * Splits settings access into cached getters, which answer without touching the store, a few
 * getters that ask it each time, and setters that write to it. Outside code asks for work through
 * the do_ signals, which the constructor ties to slots of the same object, and hears of the
 * outcome through other signals. To make changes visible, call the setters, emit do_apply(), and
 * read the getters again on did_apply().
 */
#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>

// The one object through which the program reads, applies and changes its settings: it caches
// what is read often, applies the fonts, and looks for the command-line tool.
class CSettings : public QObject
{
    Q_OBJECT

public:
    explicit CSettings(QObject* parent = nullptr);

    // vOk must point to a bool, as it is written without a test; it tells whether the list had the
    // two entries needed, not whether both were usable.
    static QFont fontFromList(const QStringList& vList, bool* vOk);

    // Until the first loadSettings() the cached getters answer with the initial values of the
    // members below, not with what is stored.
    QFont syntaxEditorFont() const { return cachedSyntaxEditorFont; }
    QStringList syntaxKeywords() const { return cachedSyntaxKeywords; }
    QString syntaxComment() const { return cachedSyntaxComment; }
    bool syntaxCaseSensitive() const { return cachedSyntaxCaseSensitive; }
    QFont syntaxEditorOutLogFont() const { return cachedSyntaxEditorOutLogFont; }
    bool cleanBeforeRun() const { return cachedCleanBeforeRun; }
    // Whether project windows check their command file as the user types.
    bool checkCommands() const { return cachedCheckCommands; }
    QString dataCommand() const { return cachedDataCommand; }
    QString variablesCommand() const { return cachedVariablesCommand; }
    QString missingCommand() const { return cachedMissingCommand; }
    QString variablesSeparator() const { return cachedVariablesSeparator; }
    bool variablesCaseSensitive() const { return cachedVariablesCaseSensitive; }
    int missingValue() const { return cachedMissingValue; }
    bool missingAsDefault() const { return cachedMissingAsDefault; }
    bool importEditable() const { return cachedImportEditable; }
    QStringList importMissingTokens() const { return cachedImportMissingTokens; }

    void setApplicationFont(const QString& vFamily, int vSize);
    // The two editor font setters update the cache as well, so their getters follow without an
    // apply.
    void setSyntaxEditorFont(const QString& vFamily, int vSize);
    void setSyntaxEditorOutLogFont(const QString& vFamily, int vSize);

    // Read fresh from the store at every call.
    QString commandLineToolName() const;
    QStringList commandLineToolParams() const;
    QString commandsFileKeyword() const;

    // Written at once; the cached value follows at the next apply.
    void setCommandLineToolName(const QString& vName);
    void setCommandLineToolParams(const QStringList& vParams);
    void setCommandsFileKeyword(const QString& vKeyword);
    void setSyntaxKeywords(const QStringList& vKeywords);
    void setSyntaxComment(const QString& vComment);
    void setSyntaxCaseSensitive(bool vCaseSensitive);
    void setCleanBeforeRun(bool vClean);
    void setCheckCommands(bool vCheck);
    void setDataCommand(const QString& vCommand);
    void setVariablesCommand(const QString& vCommand);
    void setVariablesSeparator(const QString& vSeparator);
    void setVariablesCaseSensitive(bool vCaseSensitive);
    void setMissingCommand(const QString& vCommand);
    void setMissingValue(int vValue);
    void setMissingAsDefault(bool vMissingAsDefault);
    void setImportEditable(bool vEditable);
    void setImportMissingTokens(const QStringList& vTokens);

    // Built from the program's own folder, so a QCoreApplication must exist before the call.
    static QString defaultCommandLineToolName();
    bool commandLineToolExists() const;
    static bool defaultCommandLineToolExists();
    bool isDefaultCommandLineTool() const;

signals:
    // A request to the object itself: emitting it is how outside code reaches the private apply()
    // slot.
    void do_apply();
    void did_apply();
    void do_checkCommandLineTool();
    // A failed tool check, with what to tell the user (rich text); notifyQuarnCheckFailed()
    // follows it.
    void did_failToolCheck(QString vMessage);
    void notifyQuarnCheckFailed();

public slots:
    // False accepts whichever stored tool exists; true switches to the bundled tool when there is
    // one. Either way the stored path may change.
    void checkCommandLineTool(bool vCheckDefault);
    void checkCommandLineTool();

private slots:
    void loadSettings();
    void apply();

private:
    QFont cachedSyntaxEditorFont;
    QStringList cachedSyntaxKeywords;
    QString cachedSyntaxComment;
    bool cachedSyntaxCaseSensitive = false;
    QFont cachedSyntaxEditorOutLogFont;
    bool cachedCleanBeforeRun = false;
    // The one flag here that starts as true, so checkCommands() answers true before the first
    // load.
    bool cachedCheckCommands = true;
    QString cachedDataCommand;
    QString cachedVariablesCommand;
    QString cachedMissingCommand;
    QString cachedVariablesSeparator;
    bool cachedVariablesCaseSensitive = false;
    int cachedMissingValue = 0;
    bool cachedMissingAsDefault = false;
    bool cachedImportEditable = false;
    QStringList cachedImportMissingTokens;
};
