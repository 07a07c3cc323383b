#include "csettings.h"

#include "msettings.h"
#include "settingsobjects.h"

#include <QApplication>
#include <QFileInfo>

CSettings::CSettings(QObject* parent) : QObject(parent)
{
    connect(this, &CSettings::do_apply, this, &CSettings::apply);
    connect(this, &CSettings::do_checkCommandLineTool, this,
        qOverload<>(&CSettings::checkCommandLineTool));
}

QString CSettings::downloadPageUrl()
{
    return QStringLiteral("https://www.quarn-gui-project.org/multilevel-imputation");
}

QString CSettings::downloadLink()
{
    return QStringLiteral("<a href=\"%1\">multilevel-imputation</a>").arg(downloadPageUrl());
}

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

QFont CSettings::fontFromParts(const QString& vFamily, int vSize, QStringList* vList)
{
    *vList = QStringList {vFamily, QString::number(vSize, 10)};
    bool ok = false;
    return fontFromList(*vList, &ok);
}

void CSettings::setApplicationFont(const QString& vFamily, int vSize)
{
    QStringList list;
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

void CSettings::loadFont(const QStringList& vList, QFont* vCached)
{
    if (vList.isEmpty()) {
        *vCached = QApplication::font();
        return;
    }
    bool ok = false;
    const QFont font = fontFromList(vList, &ok);
    if (ok)
        *vCached = font;
}

void CSettings::loadSettings()
{
    const QStringList applicationFont = mSettings.applicationFont();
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
    cachedDataCommand = mSettings.dataCommand();
    cachedVariablesCommand = mSettings.variablesCommand();
    cachedVariablesSeparator = mSettings.variablesSeparator();
    cachedVariablesCaseSensitive = mSettings.variablesCaseSensitive();
    cachedMissingCommand = mSettings.missingCommand();
    cachedMissingValue = mSettings.missingValue();
    cachedMissingAsDefault = mSettings.missingAsDefault();
    cachedImportEditable = mSettings.importEditable();
}

void CSettings::apply()
{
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

QString CSettings::defaultCommandLineToolName()
{
    return QCoreApplication::applicationDirPath() + "/quarn.exe";
}

bool CSettings::commandLineToolExists() const
{
    return QFileInfo(commandLineToolName()).exists();
}

bool CSettings::defaultCommandLineToolExists()
{
    return QFileInfo(defaultCommandLineToolName()).exists();
}

bool CSettings::isDefaultCommandLineTool() const
{
    return commandLineToolName() == defaultCommandLineToolName();
}

void CSettings::checkCommandLineTool()
{
    checkCommandLineTool(false);
}

void CSettings::checkCommandLineTool(bool vCheckDefault)
{
    const bool found = commandLineToolExists();
    if (found && !vCheckDefault)
        return;
    if (defaultCommandLineToolExists()) {
        setCommandLineToolName(defaultCommandLineToolName());
        return;
    }
    emit did_failToolCheck(found ? tr("Cannot find Bundled Quarn Command Tool")
                                 : tr("Cannot find Quarn Command Tool<br>Please download and "
                                      "install from %1<br>And set the path to Quarn Executable "
                                      "in Settings/Quarn")
                                       .arg(downloadLink()));
    emit notifyQuarnCheckFailed();
}

ClusterSettings CSettings::cluster() const
{
    return mSettings.cluster();
}

void CSettings::setCluster(const ClusterSettings& vCluster)
{
    mSettings.setCluster(vCluster);
}

QString CSettings::runTarget(const QString& vCommandFile) const
{
    return mSettings.runTarget(vCommandFile);
}

void CSettings::setRunTarget(const QString& vCommandFile, const QString& vTarget)
{
    mSettings.setRunTarget(vCommandFile, vTarget);
}

QStringList CSettings::leftJob(const QString& vCommandFile) const
{
    return mSettings.leftJob(vCommandFile);
}

void CSettings::setLeftJob(const QString& vCommandFile, const QStringList& vJob)
{
    mSettings.setLeftJob(vCommandFile, vJob);
}

QString CSettings::lastFolder(const QString& vKind) const
{
    return mSettings.lastFolder(vKind);
}

void CSettings::setLastFolder(const QString& vKind, const QString& vFolder)
{
    mSettings.setLastFolder(vKind, vFolder);
}

QByteArray CSettings::mainWindowGeometry() const
{
    return mSettings.mainWindowGeometry();
}

void CSettings::setMainWindowGeometry(const QByteArray& vGeometry)
{
    mSettings.setMainWindowGeometry(vGeometry);
}

QByteArray CSettings::mainWindowState() const
{
    return mSettings.mainWindowState();
}

void CSettings::setMainWindowState(const QByteArray& vState)
{
    mSettings.setMainWindowState(vState);
}

QStringList CSettings::recentFiles() const
{
    return mSettings.recentFiles();
}

void CSettings::setRecentFiles(const QStringList& vFiles)
{
    mSettings.setRecentFiles(vFiles);
}

int CSettings::backupInterval(int vDefault) const
{
    return mSettings.backupInterval(vDefault);
}

void CSettings::setBackupInterval(int vMilliseconds)
{
    mSettings.setBackupInterval(vMilliseconds);
}
