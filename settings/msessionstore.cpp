#include "msessionstore.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

namespace {

// Groups of their own, beside the user's settings.
const QLatin1String keyMainWindowGeometry("MainWindow/Geometry");
const QLatin1String keyMainWindowState("MainWindow/State");
const QLatin1String keyRecentFiles("RecentFiles/Files");
const QLatin1String keyBackupInterval("Backup/Interval");

// Folders on their way to the settings file, read back from here until they are there.
struct PendingFolders
{
    QMutex mutex;
    QHash<QString, QString> folders;
};

PendingFolders& pendingFolders()
{
    static PendingFolders pending;
    return pending;
}

// One thread, so that folders are saved in the order they were chosen; it belongs to the
// application, which waits for it as it ends.
QThreadPool* folderSaver()
{
    static QPointer<QThreadPool> pool;
    if (!pool && QCoreApplication::instance()) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return pool;
}

} // namespace

void MSessionStore::finishSaving()
{
    if (QThreadPool* saver = folderSaver())
        saver->waitForDone();
}

QString MSessionStore::lastFolder(const QString& vKind) const
{
    const QString key = QStringLiteral("Folders/") + vKind;
    {
        PendingFolders& pending = pendingFolders();
        const QMutexLocker lock(&pending.mutex);
        const auto found = pending.folders.constFind(key);
        if (found != pending.folders.cend())
            return *found;
    }
    return settings.value(key).toString();
}

// Saving the settings waits for the disk: a disk busy with a large file just written held the
// window for a third of a second as that file was chosen to be opened. The folder is saved on a
// worker instead.
void MSessionStore::setLastFolder(const QString& vKind, const QString& vFolder)
{
    const QString key = QStringLiteral("Folders/") + vKind;
    QThreadPool* saver = folderSaver();
    if (!saver) {
        settings.setValue(key, vFolder);
        return;
    }
    PendingFolders& pending = pendingFolders();
    {
        const QMutexLocker lock(&pending.mutex);
        pending.folders.insert(key, vFolder);
    }
    const QString file = settings.fileName();
    saver->start([file, key, vFolder, &pending] {
        QSettings(file, QSettings::NativeFormat).setValue(key, vFolder);
        const QMutexLocker lock(&pending.mutex);
        if (pending.folders.value(key) == vFolder)
            pending.folders.remove(key);
    });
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
