#include "msettings.h"

#include "text.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QUrl>

MSettings::MSettings(QObject* parent) : QObject(parent)
{
    // The identity decides where QSettings keeps its file, so it comes first.
    loadProjectInformation();
    settings = new QSettings(this);
}

void MSettings::loadProjectInformation()
{
    QFile file(":/strings/sProjectInformation");
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringList lines;
    for (int i = 0; i < 4; ++i)
        lines << textUpToNul(file.readLine().trimmed());
    QCoreApplication::setOrganizationName(lines.at(0));
    QCoreApplication::setOrganizationDomain(lines.at(1));
    QCoreApplication::setApplicationName(lines.at(2));
    QCoreApplication::setApplicationVersion(lines.at(3));
}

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

QVariant MSettings::stored(const char* vKey) const
{
    return settings->value(QLatin1String(vKey));
}

QString MSettings::stringOr(const char* vKey, const QString& vDefault) const
{
    const QVariant value = stored(vKey);
    return value.isValid() ? value.toString() : vDefault;
}

bool MSettings::boolOr(const char* vKey, bool vDefault) const
{
    const QVariant value = stored(vKey);
    return value.isValid() ? value.toBool() : vDefault;
}

QStringList MSettings::list(const char* vKey) const
{
    const QVariant value = stored(vKey);
    return value.isValid() ? value.toStringList() : QStringList();
}

void MSettings::store(const char* vKey, const QVariant& vValue)
{
    settings->setValue(QLatin1String(vKey), vValue);
}

QString MSettings::commandLineToolName() const
{
    return stringOr(keyCommandLineToolName, QString());
}

void MSettings::setCommandLineToolName(const QString& vName)
{
    store(keyCommandLineToolName, vName);
}

QStringList MSettings::commandLineToolParams() const
{
    QStringList params = list(keyCommandLineToolParams);
    const QString keyword = commandsFileKeyword();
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
    return stringOr(keyCommandsFileKeyword, defaultCommandsFileKeyword);
}

void MSettings::setCommandsFileKeyword(const QString& vKeyword)
{
    store(keyCommandsFileKeyword, vKeyword);
}

QStringList MSettings::applicationFont() const
{
    return list(keyApplicationFont);
}

void MSettings::setApplicationFont(const QStringList& vFont)
{
    store(keyApplicationFont, vFont);
}

QString MSettings::dataCommand() const
{
    return stringOr(keyDataCommand, defaultDataCommand);
}

void MSettings::setDataCommand(const QString& vCommand)
{
    store(keyDataCommand, vCommand);
}

QString MSettings::variablesCommand() const
{
    return stringOr(keyVariablesCommand, defaultVariablesCommand);
}

void MSettings::setVariablesCommand(const QString& vCommand)
{
    store(keyVariablesCommand, vCommand);
}

QString MSettings::variablesSeparator() const
{
    const QString separator = stringOr(keyVariablesSeparator, defaultVariablesSeparator);
    return separator.isEmpty() ? defaultVariablesSeparator : separator;
}

void MSettings::setVariablesSeparator(const QString& vSeparator)
{
    store(keyVariablesSeparator, vSeparator);
}

bool MSettings::variablesCaseSensitive() const
{
    return boolOr(keyVariablesCaseSensitive, defaultVariablesCaseSensitive);
}

void MSettings::setVariablesCaseSensitive(bool vCaseSensitive)
{
    store(keyVariablesCaseSensitive, vCaseSensitive);
}

bool MSettings::missingAsDefault() const
{
    return boolOr(keyMissingAsDefault, defaultMissingAsDefault);
}

void MSettings::setMissingAsDefault(bool vMissingAsDefault)
{
    store(keyMissingAsDefault, vMissingAsDefault);
}

bool MSettings::importEditable() const
{
    return boolOr(keyImportEditable, defaultImportEditable);
}

void MSettings::setImportEditable(bool vEditable)
{
    store(keyImportEditable, vEditable);
}

QString MSettings::missingCommand() const
{
    return stringOr(keyMissingCommand, defaultMissingCommand);
}

void MSettings::setMissingCommand(const QString& vCommand)
{
    store(keyMissingCommand, vCommand);
}

int MSettings::missingValue() const
{
    const QVariant value = stored(keyMissingValue);
    return value.isValid() ? value.toInt() : defaultMissingValue;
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
    const QStringList keywords = list(keySyntaxKeywords);
    return keywords.isEmpty() ? defaultSyntaxKeywords() : keywords;
}

void MSettings::setSyntaxKeywords(const QStringList& vKeywords)
{
    store(keySyntaxKeywords, vKeywords);
}

QString MSettings::syntaxComment() const
{
    const QString comment = stringOr(keySyntaxComment, defaultSyntaxComment);
    return comment.trimmed().isEmpty() ? defaultSyntaxComment : comment;
}

void MSettings::setSyntaxComment(const QString& vComment)
{
    store(keySyntaxComment, vComment);
}

bool MSettings::syntaxCaseSensitive() const
{
    return boolOr(keySyntaxCaseSensitive, defaultSyntaxCaseSensitive);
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
    return boolOr(keyCleanBeforeRun, defaultCleanBeforeRun);
}

void MSettings::setCleanBeforeRun(bool vClean)
{
    store(keyCleanBeforeRun, vClean);
}

ClusterSettings MSettings::cluster() const
{
    ClusterSettings cluster;
    settings->beginGroup(QStringLiteral("Cluster"));
    cluster.loginHost = settings->value(QStringLiteral("LoginHost")).toString();
    cluster.workFolder
        = settings->value(QStringLiteral("WorkFolder"), QStringLiteral("quarn-jobs")).toString();
    cluster.toolPath = settings->value(QStringLiteral("ToolPath")).toString();
    cluster.partition = settings->value(QStringLiteral("Partition")).toString();
    cluster.timeLimit = settings->value(QStringLiteral("TimeLimit")).toString();
    cluster.cpusPerTask = settings->value(QStringLiteral("CpusPerTask"), 1).toInt();
    cluster.memory = settings->value(QStringLiteral("Memory")).toString();
    cluster.extraOptions = settings->value(QStringLiteral("ExtraOptions")).toString();
    settings->endGroup();
    return cluster;
}

void MSettings::setCluster(const ClusterSettings& vCluster)
{
    settings->beginGroup(QStringLiteral("Cluster"));
    settings->setValue(QStringLiteral("LoginHost"), vCluster.loginHost);
    settings->setValue(QStringLiteral("WorkFolder"), vCluster.workFolder);
    settings->setValue(QStringLiteral("ToolPath"), vCluster.toolPath);
    settings->setValue(QStringLiteral("Partition"), vCluster.partition);
    settings->setValue(QStringLiteral("TimeLimit"), vCluster.timeLimit);
    settings->setValue(QStringLiteral("CpusPerTask"), vCluster.cpusPerTask);
    settings->setValue(QStringLiteral("Memory"), vCluster.memory);
    settings->setValue(QStringLiteral("ExtraOptions"), vCluster.extraOptions);
    settings->endGroup();
    settings->sync();
}

// A path holds the group separator, so it becomes a key of its own only encoded.
static QString pathKey(const char* vGroup, const QString& vPath)
{
    return QLatin1String(vGroup) + QString::fromLatin1(QUrl::toPercentEncoding(vPath));
}

QString MSettings::runTarget(const QString& vCommandFile) const
{
    return settings->value(pathKey("Cluster/Targets/", vCommandFile)).toString();
}

void MSettings::setRunTarget(const QString& vCommandFile, const QString& vTarget)
{
    if (vTarget.isEmpty())
        settings->remove(pathKey("Cluster/Targets/", vCommandFile));
    else
        settings->setValue(pathKey("Cluster/Targets/", vCommandFile), vTarget);
    settings->sync();
}

QStringList MSettings::leftJob(const QString& vCommandFile) const
{
    return settings->value(pathKey("Cluster/Jobs/", vCommandFile)).toStringList();
}

void MSettings::setLeftJob(const QString& vCommandFile, const QStringList& vJob)
{
    if (vJob.isEmpty())
        settings->remove(pathKey("Cluster/Jobs/", vCommandFile));
    else
        settings->setValue(pathKey("Cluster/Jobs/", vCommandFile), vJob);
    settings->sync();
}

QString MSettings::lastFolder(const QString& vKind) const
{
    return settings->value(QLatin1String(groupFolders) + "/" + vKind).toString();
}

void MSettings::setLastFolder(const QString& vKind, const QString& vFolder)
{
    settings->setValue(QLatin1String(groupFolders) + "/" + vKind, vFolder);
}

QByteArray MSettings::mainWindowGeometry() const
{
    return stored(keyMainWindowGeometry).toByteArray();
}

void MSettings::setMainWindowGeometry(const QByteArray& vGeometry)
{
    store(keyMainWindowGeometry, vGeometry);
}

QByteArray MSettings::mainWindowState() const
{
    return stored(keyMainWindowState).toByteArray();
}

void MSettings::setMainWindowState(const QByteArray& vState)
{
    store(keyMainWindowState, vState);
}

QStringList MSettings::recentFiles() const
{
    return list(keyRecentFiles);
}

void MSettings::setRecentFiles(const QStringList& vFiles)
{
    store(keyRecentFiles, vFiles);
}

int MSettings::backupInterval(int vDefault) const
{
    bool ok = false;
    const int value = stored(keyBackupInterval).toInt(&ok);
    return ok && value > 0 ? value : vDefault;
}

void MSettings::setBackupInterval(int vMilliseconds)
{
    store(keyBackupInterval, vMilliseconds);
}
