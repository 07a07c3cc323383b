/*
 * Writes the text of modified windows to files, on a timer and before a run, and finds and reads
 * such files again later. watch() ties a window in: its signals trigger backups and removals,
 * while kept maps it to its one file and the hash of the text last written. backUp() writes a
 * marker line, the encoded file name and the text, which readBackup() splits again. After
 * keepForNextStart(), forget() no longer removes anything.
 */
#include "backupkeeper.h"

#include "logging.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {

// First line of every backup, so a stray file in the folder is never taken for one.
const QByteArray magic = "Quarn GUI backup 1";
const QString suffix = ".imp-backup";

} // namespace

BackupKeeper::BackupKeeper(QObject* parent) : QObject(parent)
{
    timer.setInterval(defaultInterval);
    connect(&timer, &QTimer::timeout, this, &BackupKeeper::backUpAll);
    timer.start();
}

BackupKeeper::~BackupKeeper()
{
    // Ending without a crash: whatever is still watched was closed or kept by the user's choice.
    for (const Kept& backup : qAsConst(kept))
        QFile::remove(backup.path);
}

QString BackupKeeper::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/backup";
}

void BackupKeeper::setInterval(int vMilliseconds)
{
    timer.start(vMilliseconds);
}

void BackupKeeper::watch(Workspace* vWorkspace)
{
    connect(vWorkspace, &Workspace::did_changeModified, this, [this, vWorkspace](bool vModified) {
        if (!vModified)
            forget(vWorkspace);
    });
    // By the time destroyed() arrives the Workspace part is already gone, so the pointer serves
    // only as a key here. Left in watched, it would be dereferenced at the next backUpAll().
    connect(vWorkspace, &QObject::destroyed, this, [this, vWorkspace] {
        watched.removeOne(vWorkspace);
        forget(vWorkspace);
    });
    watched << vWorkspace;
    // Back up every window before a run, in case the tool takes the machine down with it.
    connect(vWorkspace, &Workspace::did_startRun, this, &BackupKeeper::backUpAll);
}

void BackupKeeper::backUpAll()
{
    for (Workspace* workspace : qAsConst(watched))
        if (workspace->isModified())
            backUp(workspace);
}

bool BackupKeeper::backUp(Workspace* vWorkspace)
{
    const QString text = vWorkspace->editorText();
    // The path is made on a window's first backup and then reused, so later backups replace the
    // same file.
    Kept& backup = kept[vWorkspace];
    if (backup.path.isEmpty())
        backup.path = folder() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
    else if (backup.written == qHash(text) && QFileInfo::exists(backup.path))
        return true;

    // Only the user may read unsaved work: the folder and every file in it are the user's own.
    if (!QDir().mkpath(folder()))
        return false;
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile puts the new file in place only at commit(), so a failed write leaves the previous
    // backup intact. Permissions are narrowed before any text goes in.
    QSaveFile file(backup.path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(magic + "\n");
    // Encoding turns a newline in the name into %0A, so the name stays on one line. An empty name
    // gives an empty line.
    file.write(QUrl::toPercentEncoding(vWorkspace->fileName()) + "\n");
    file.write(text.toUtf8());
    if (!file.commit())
        return false;
    // Recorded only after a commit, so a failed write is tried again at the next call.
    backup.written = qHash(text);
    qCDebug(lcQuarn) << "Backed up" << vWorkspace->fileName() << "to" << backup.path;
    return true;
}

QString BackupKeeper::backupOf(const Workspace* vWorkspace) const
{
    const auto found = kept.constFind(vWorkspace);
    return found == kept.constEnd() ? QString() : found->path;
}

void BackupKeeper::keepForNextStart()
{
    backUpAll();
    keeping = true;
}

void BackupKeeper::forget(const Workspace* vWorkspace)
{
    if (keeping)
        return;
    const auto found = kept.find(vWorkspace);
    if (found == kept.end())
        return;
    QFile::remove(found->path);
    kept.erase(found);
}

bool BackupKeeper::readBackup(const QString& vPath, Backup* vBackup)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const int first = bytes.indexOf('\n');
    const int second = bytes.indexOf('\n', first + 1);
    if (first < 0 || second < 0 || bytes.left(first) != magic)
        return false;
    vBackup->path = vPath;
    // With the 18-byte marker and the name a.imp, first is 18 and second is 24: the name is the 5
    // bytes from 19, and the text starts at 25 with its own newlines untouched.
    vBackup->originalName = QUrl::fromPercentEncoding(bytes.mid(first + 1, second - first - 1));
    vBackup->time = QFileInfo(vPath).lastModified();
    vBackup->text = QString::fromUtf8(bytes.mid(second + 1));
    return true;
}

QList<BackupKeeper::Backup> BackupKeeper::leftBehind()
{
    QList<Backup> backups;
    const QDir dir(folder());
    for (const QString& name : dir.entryList({"*" + suffix}, QDir::Files)) {
        Backup backup;
        if (readBackup(dir.filePath(name), &backup))
            backups << backup;
    }
    std::sort(backups.begin(), backups.end(),
        [](const Backup& a, const Backup& b) { return a.time < b.time; });
    return backups;
}
