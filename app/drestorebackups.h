#pragma once

#include "backupkeeper.h"

#include <QDialog>

namespace Ui {
class DRestoreBackups;
}

class QPushButton;

// Offers the crash backups found at start-up in one list: the checked ones are restored.
class DRestoreBackups : public QDialog
{
    Q_OBJECT

public:
    explicit DRestoreBackups(
        const QList<BackupKeeper::Backup>& vBackups, QWidget* parent = nullptr);
    ~DRestoreBackups() override;

    // The rows the user wants back; none when the dialog was declined.
    QList<int> chosen() const;
    void setChecked(int vRow, bool vChecked);

private:
    Ui::DRestoreBackups* ui;
};
