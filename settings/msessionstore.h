#pragma once

#include <QByteArray>
#include <QSettings>
#include <QStringList>

// What the program keeps between sessions beside the user's choices: the main window's geometry
// and state, the recent files, the file dialogs' last folders and the backup interval. Built
// where it is needed, like MSettings().
class MSessionStore
{
public:
    MSessionStore() = default;

    // The folder a kind of file was last opened from or saved to; empty when none yet. It is
    // saved in the background, and read back at once.
    QString lastFolder(const QString& vKind) const;
    void setLastFolder(const QString& vKind, const QString& vFolder);
    // Waits until the folders set so far are in the settings file.
    static void finishSaving();
    QByteArray mainWindowGeometry() const;
    void setMainWindowGeometry(const QByteArray& vGeometry);
    QByteArray mainWindowState() const;
    void setMainWindowState(const QByteArray& vState);
    QStringList recentFiles() const;
    void setRecentFiles(const QStringList& vFiles);
    int backupInterval(int vDefault) const; // ms
    void setBackupInterval(int vMilliseconds);

private:
    // The process-wide MSettings has set the program's identity, so this is its location too.
    QSettings settings;
};
