/*
 * Sits between the settings store and the rest of the program. Values used often are copied from
 * the store into cached members by loadSettings(), which runs when do_apply() is emitted;
 * did_apply() then tells listeners that they can read them again. The plain setters write only to
 * the store, so a change shows in its cached getter after the next apply, while the font setters
 * also take effect at once. The tool check reads the stored path directly and may replace it with
 * the bundled tool's.
 */
#include "csettings.h"

#include "msettings.h"
#include "settingsobjects.h"
#include "tooldownload.h"

#include <QApplication>
#include <QFileInfo>

CSettings::CSettings(QObject* parent) : QObject(parent)
{
    connect(this, &CSettings::do_apply, this, &CSettings::apply);
    // The slot has two overloads; the empty qOverload picks the one without arguments to match the
    // signal.
    connect(this, &CSettings::do_checkCommandLineTool, this,
        qOverload<>(&CSettings::checkCommandLineTool));
}

// Expects exactly a family and a size; another count leaves vOk false. Within a pair, an unusable
// half is skipped and vOk is still true: {"Arial", "0"} gives Arial at the default size, and an
// empty family with "12" gives the default family at 12 points.
QFont CSettings::fontFromList(const QStringList& vList, bool* vOk)
{
    QFont font;
    *vOk = false;
    if (vList.size() != 2)
        return font;
    const QString family = vList.at(0).trimmed();
    if (!family.isEmpty())
        font.setFamily(family);
    bool sizeOk = false;
    const int size = vList.at(1).trimmed().toInt(&sizeOk, 10);
    // No size of 0 or below exists; the font keeps its own rather than a warning.
    if (sizeOk && size > 0)
        font.setPointSize(size);
    *vOk = true;
    return font;
}

namespace {

// The stored list of a font chosen on the Settings screen, and the font it stands for.
QFont fontFromParts(const QString& vFamily, int vSize, QStringList* vList)
{
    *vList = QStringList {vFamily, QString::number(vSize, 10)};
    bool ok = false;
    return CSettings::fontFromList(*vList, &ok);
}

// A stored editor font into its cache: empty is the application font, a bad list keeps the old.
void loadFont(const QStringList& vList, QFont* vCached)
{
    if (vList.isEmpty()) {
        *vCached = QApplication::font();
        return;
    }
    bool ok = false;
    const QFont font = CSettings::fontFromList(vList, &ok);
    if (ok)
        *vCached = font;
}

} // namespace

void CSettings::setApplicationFont(const QString& vFamily, int vSize)
{
    QStringList list;
    // Changes the running program before storing. The list keeps the size as given, so a 0 is
    // stored as "0" and ignored when read back.
    QApplication::setFont(fontFromParts(vFamily, vSize, &list));
    mSettings.setApplicationFont(list);
}

void CSettings::setSyntaxEditorFont(const QString& vFamily, int vSize)
{
    QStringList list;
    cachedSyntaxEditorFont = fontFromParts(vFamily, vSize, &list);
    mSettings.setSyntaxEditorFont(list);
}

void CSettings::setSyntaxEditorOutLogFont(const QString& vFamily, int vSize)
{
    QStringList list;
    cachedSyntaxEditorOutLogFont = fontFromParts(vFamily, vSize, &list);
    mSettings.setSyntaxEditorOutLogFont(list);
}

void CSettings::loadSettings()
{
    const QStringList applicationFont = mSettings.applicationFont();
    // The application font comes first, since loadFont() copies it for an editor whose stored list
    // is empty; loading the editors first would give them the old one. An empty or malformed list
    // leaves the running font as it is.
    if (!applicationFont.isEmpty()) {
        bool ok = false;
        const QFont font = fontFromList(applicationFont, &ok);
        if (ok)
            QApplication::setFont(font);
    }
    loadFont(mSettings.syntaxEditorFont(), &cachedSyntaxEditorFont);
    loadFont(mSettings.syntaxEditorOutLogFont(), &cachedSyntaxEditorOutLogFont);

    cachedSyntaxKeywords = mSettings.syntaxKeywords();
    cachedSyntaxComment = mSettings.syntaxComment();
    cachedSyntaxCaseSensitive = mSettings.syntaxCaseSensitive();
    cachedCleanBeforeRun = mSettings.cleanBeforeRun();
    cachedCheckCommands = mSettings.checkCommands();
    cachedDataCommand = mSettings.dataCommand();
    cachedVariablesCommand = mSettings.variablesCommand();
    cachedVariablesSeparator = mSettings.variablesSeparator();
    cachedVariablesCaseSensitive = mSettings.variablesCaseSensitive();
    cachedMissingCommand = mSettings.missingCommand();
    cachedMissingValue = mSettings.missingValue();
    cachedMissingAsDefault = mSettings.missingAsDefault();
    cachedImportEditable = mSettings.importEditable();
    cachedImportMissingTokens = mSettings.importMissingTokens();
}

void CSettings::apply()
{
    // The caches must be filled before the signal goes out, or listeners would read the old
    // values.
    loadSettings();
    emit did_apply();
}

QString CSettings::commandLineToolName() const
{
    return mSettings.commandLineToolName();
}

QStringList CSettings::commandLineToolParams() const
{
    return mSettings.commandLineToolParams();
}

QString CSettings::commandsFileKeyword() const
{
    return mSettings.commandsFileKeyword();
}

void CSettings::setCommandLineToolName(const QString& vName)
{
    mSettings.setCommandLineToolName(vName);
}

void CSettings::setCommandLineToolParams(const QStringList& vParams)
{
    mSettings.setCommandLineToolParams(vParams);
}

void CSettings::setCommandsFileKeyword(const QString& vKeyword)
{
    mSettings.setCommandsFileKeyword(vKeyword);
}

void CSettings::setSyntaxKeywords(const QStringList& vKeywords)
{
    mSettings.setSyntaxKeywords(vKeywords);
}

void CSettings::setSyntaxComment(const QString& vComment)
{
    mSettings.setSyntaxComment(vComment);
}

void CSettings::setSyntaxCaseSensitive(bool vCaseSensitive)
{
    mSettings.setSyntaxCaseSensitive(vCaseSensitive);
}

void CSettings::setCleanBeforeRun(bool vClean)
{
    mSettings.setCleanBeforeRun(vClean);
}

void CSettings::setCheckCommands(bool vCheck)
{
    mSettings.setCheckCommands(vCheck);
}

void CSettings::setDataCommand(const QString& vCommand)
{
    mSettings.setDataCommand(vCommand);
}

void CSettings::setVariablesCommand(const QString& vCommand)
{
    mSettings.setVariablesCommand(vCommand);
}

void CSettings::setVariablesSeparator(const QString& vSeparator)
{
    mSettings.setVariablesSeparator(vSeparator);
}

void CSettings::setVariablesCaseSensitive(bool vCaseSensitive)
{
    mSettings.setVariablesCaseSensitive(vCaseSensitive);
}

void CSettings::setMissingCommand(const QString& vCommand)
{
    mSettings.setMissingCommand(vCommand);
}

void CSettings::setMissingValue(int vValue)
{
    mSettings.setMissingValue(vValue);
}

void CSettings::setMissingAsDefault(bool vMissingAsDefault)
{
    mSettings.setMissingAsDefault(vMissingAsDefault);
}

void CSettings::setImportEditable(bool vEditable)
{
    mSettings.setImportEditable(vEditable);
}

void CSettings::setImportMissingTokens(const QStringList& vTokens)
{
    mSettings.setImportMissingTokens(vTokens);
}

QString CSettings::defaultCommandLineToolName()
{
    return QCoreApplication::applicationDirPath() + "/quarn.exe";
}

bool CSettings::commandLineToolExists() const
{
    // Looks the name up as a file path, relative to the current directory if not absolute; PATH is
    // not searched.
    return QFileInfo(commandLineToolName()).exists();
}

bool CSettings::defaultCommandLineToolExists()
{
    return QFileInfo(defaultCommandLineToolName()).exists();
}

bool CSettings::isDefaultCommandLineTool() const
{
    // Compares the text, so another spelling of the same path counts as a different tool.
    return commandLineToolName() == defaultCommandLineToolName();
}

void CSettings::checkCommandLineTool()
{
    checkCommandLineTool(false);
}

// Keeps a tool that is found unless vCheckDefault asks for the bundled one. Past that, an existing
// bundled tool is written to the store as the one to use, even over a stored tool that exists;
// with no bundled tool the stored name stays and the failure signals go out.
void CSettings::checkCommandLineTool(bool vCheckDefault)
{
    const bool found = commandLineToolExists();
    if (found && !vCheckDefault)
        return;
    if (defaultCommandLineToolExists()) {
        setCommandLineToolName(defaultCommandLineToolName());
        return;
    }
    // Here found can be true only with vCheckDefault set, so the first text means that just the
    // bundled tool is missing.
    emit did_failToolCheck(found ? tr("Cannot find Bundled Quarn Command Tool")
                                 : tr("Cannot find Quarn Command Tool<br>Please download and "
                                      "install from %1<br>And set the path to Quarn Executable "
                                      "in Settings/Quarn")
                                       .arg(ToolDownload::link()));
    emit notifyQuarnCheckFailed();
}
