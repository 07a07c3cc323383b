#include "msessionstore.h"

namespace {

// Groups of their own, beside the user's settings.
const QLatin1String keyMainWindowGeometry("MainWindow/Geometry");
const QLatin1String keyMainWindowState("MainWindow/State");
const QLatin1String keyRecentFiles("RecentFiles/Files");
const QLatin1String keyBackupInterval("Backup/Interval");

} // namespace

QString MSessionStore::lastFolder(const QString& vKind) const
{
    return settings.value(QStringLiteral("Folders/") + vKind).toString();
}

void MSessionStore::setLastFolder(const QString& vKind, const QString& vFolder)
{
    settings.setValue(QStringLiteral("Folders/") + vKind, vFolder);
}

QByteArray MSessionStore::mainWindowGeometry() const
{
    return settings.value(keyMainWindowGeometry).toByteArray();
}

void MSessionStore::setMainWindowGeometry(const QByteArray& vGeometry)
{
    settings.setValue(keyMainWindowGeometry, vGeometry);
}

QByteArray MSessionStore::mainWindowState() const
{
    return settings.value(keyMainWindowState).toByteArray();
}

void MSessionStore::setMainWindowState(const QByteArray& vState)
{
    settings.setValue(keyMainWindowState, vState);
}

QStringList MSessionStore::recentFiles() const
{
    // An absent key reads back invalid, which converts to the empty list.
    return settings.value(keyRecentFiles).toStringList();
}

void MSessionStore::setRecentFiles(const QStringList& vFiles)
{
    settings.setValue(keyRecentFiles, vFiles);
}

int MSessionStore::backupInterval(int vDefault) const
{
    bool ok = false;
    const int value = settings.value(keyBackupInterval).toInt(&ok);
    return ok && value > 0 ? value : vDefault;
}

void MSessionStore::setBackupInterval(int vMilliseconds)
{
    settings.setValue(keyBackupInterval, vMilliseconds);
}
