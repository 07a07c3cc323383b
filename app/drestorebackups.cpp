/*
 * Shows one checkable row per backup, in the order of the list passed in, so the numbers from
 * chosen() index that same list. The dialog touches no files itself; acting on the answer is left
 * to the caller.
 */
#include "drestorebackups.h"
#include "ui_drestorebackups.h"

#include <QLocale>
#include <QPushButton>

DRestoreBackups::DRestoreBackups(const QList<BackupKeeper::Backup>& vBackups, QWidget* parent)
    : QDialog(parent), ui(new Ui::DRestoreBackups)
{
    ui->setupUi(this);
    QPushButton* restore = ui->bb_Buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName("pb_Restore");
    restore->setDefault(true);
    ui->bb_Buttons->addButton(tr("Discard All"), QDialogButtonBox::RejectRole)
        ->setObjectName("pb_Discard");
    connect(ui->bb_Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->bb_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (const BackupKeeper::Backup& backup : vBackups) {
        const QString name = backup.originalName.isEmpty() ? tr("Untitled") : backup.originalName;
        // The two-argument arg() fills both places in one pass, so a file name that contains %2 is
        // not itself replaced.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1    %2")
                .arg(name, QLocale().toString(backup.time, QLocale::ShortFormat)),
            ui->lw_Backups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setToolTip(name);
    }
}

DRestoreBackups::~DRestoreBackups()
{
    delete ui;
}

QList<int> DRestoreBackups::chosen() const
{
    QList<int> rows;
    // Discard All and closing the dialog both end as Rejected, so boxes still checked then count
    // for nothing.
    if (result() != QDialog::Accepted)
        return rows;
    for (int row = 0; row < ui->lw_Backups->count(); ++row)
        if (ui->lw_Backups->item(row)->checkState() == Qt::Checked)
            rows << row;
    return rows;
}

void DRestoreBackups::setChecked(int vRow, bool vChecked)
{
    // vRow must be an existing row, because item() returns null outside 0 to count() - 1.
    ui->lw_Backups->item(vRow)->setCheckState(vChecked ? Qt::Checked : Qt::Unchecked);
}
