/*
 * Helpers for tests that need files, import state or processes set up in a known way. File
 * failures come back as an empty result or a false flag, so the calling test has to check them.
 */
#include "fixtures.h"

#include "cimport.h"
#include "csettings.h"
#include "mimport.h"
#include "settingsobjects.h"
#include "importobjects.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

QString writeFixture(const QTemporaryDir& vDir, const QString& vName, const QByteArray& vBytes)
{
    const QString path = vDir.filePath(vName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(vBytes) != vBytes.size())
        return QString();
    return path;
}

void resetImportState()
{
    QSettings().clear();
    // The apply must follow the clear: it brings the emptied store over to the settings object in
    // memory.
    emit cSettings.do_apply();
    mImport.setRows(QList<QStringList>(), 0);
    mImport.resetHeader();
    cImport.importMissingValue(QString());
    cImport.setDecimalComma(false);
    cImport.setQuotedFields(false);
}

QByteArray readBytes(const QString& vPath)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString standInToolPath()
{
    return QStringLiteral(QUARN_STANDIN_PATH);
}

DefaultTool::DefaultTool(bool vPresent)
{
    QFile::remove(CSettings::defaultCommandLineToolName());
    if (vPresent) {
        QFile file(CSettings::defaultCommandLineToolName());
        created = file.open(QIODevice::WriteOnly);
    }
}

DefaultTool::~DefaultTool()
{
    QFile::remove(CSettings::defaultCommandLineToolName());
}

bool processGone(qint64 vPid)
{
    // Signal 0 is not delivered; it only asks whether the process can be signalled.
    if (::kill(pid_t(vPid), 0) != 0)
        return true;
    // "pid (name) S ...": the state follows the last parenthesis.
    const QByteArray stat = readBytes(QStringLiteral("/proc/%1/stat").arg(vPid));
    // The name may hold parentheses itself: in "7 (a) b) Z 1" the last one is followed by a space
    // and then Z. An unreadable stat file gives -1, which counts as gone.
    const int close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) == "Z";
}
