#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>

class Workspace;

// Keeps a crash backup of every project window with unsaved changes in the per-user data
// folder, and removes it once that work is saved, discarded or closed.
class BackupKeeper : public QObject
{
    Q_OBJECT

public:
    struct Backup
    {
        QString path; // the backup file itself
        QString originalName; // the command file it belongs to; empty when untitled
        QDateTime time;
        QString text;
    };

    static constexpr int defaultInterval = 30000; // ms

    explicit BackupKeeper(QObject* parent = nullptr);
    ~BackupKeeper() override;

    static QString folder();
    // Backups nobody removed: what a crash left behind, oldest first.
    static QList<Backup> leftBehind();
    static bool readBackup(const QString& vPath, Backup* vBackup);

    void setInterval(int vMilliseconds);
    int interval() const { return timer.interval(); }

    void watch(Workspace* vWorkspace);
    // Writes a backup of every watched window that has unsaved changes.
    void backUpAll();
    bool backUp(Workspace* vWorkspace);
    // Backs up all unsaved work and keeps it from now on, for the next start to offer: the
    // program is ending where nobody can answer a save prompt.
    void keepForNextStart();
    QString backupOf(const Workspace* vWorkspace) const;

private:
    void forget(const Workspace* vWorkspace);

    struct Kept
    {
        QString path;
        uint written = 0; // hash of the text last written, so an idle window is not rewritten
    };
    bool keeping = false;
    QList<Workspace*> watched;
    QHash<const Workspace*, Kept> kept;
    QTimer timer;
};
