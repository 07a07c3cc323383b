#include "wlisteditor.h"
#include "ui_wlisteditor.h"

#include <QAbstractItemDelegate>
#include <QListWidgetItem>

WListEditor::WListEditor(QWidget* parent) : QWidget(parent), ui(new Ui::WListEditor)
{
    ui->setupUi(this);
}

WListEditor::~WListEditor()
{
    delete ui;
}

void WListEditor::setList(const QStringList& vList)
{
    ui->listWidget->clear();
    for (const QString& text : vList)
        ui->listWidget->addItem(text);
}

QStringList WListEditor::list() const
{
    QStringList result;
    for (int row = 0; row < ui->listWidget->count(); ++row)
        result << ui->listWidget->item(row)->text();
    return result;
}

void WListEditor::insertAtCurrent(QListWidgetItem* vItem, int vOffset)
{
    insertAt(vItem, ui->listWidget->currentRow() + vOffset);
}

void WListEditor::insertAt(QListWidgetItem* vItem, int vRow)
{
    if (!vItem)
        return;
    ui->listWidget->insertItem(qBound(0, vRow, ui->listWidget->count()), vItem);
    ui->listWidget->setCurrentItem(vItem);
}

QListWidgetItem* WListEditor::takeCurrent()
{
    const int row = ui->listWidget->currentRow();
    if (row < 0)
        return nullptr;
    // Typing still in the editor belongs to the item, wherever it goes next.
    closeEditor(ui->listWidget->item(row));
    return ui->listWidget->takeItem(row);
}

void WListEditor::moveCurrent(int vOffset)
{
    // The row is taken before the item leaves: afterwards the current row may be its
    // neighbour above, which would move the last item two rows.
    const int row = ui->listWidget->currentRow();
    if (row < 0)
        return;
    insertAt(takeCurrent(), row + vOffset);
}

void WListEditor::startEditing()
{
    QListWidgetItem* item = ui->listWidget->currentItem();
    if (!item)
        return;
    ui->listWidget->openPersistentEditor(item);
    ui->listWidget->editItem(item);
}

void WListEditor::stopEditing()
{
    closeEditor(ui->listWidget->currentItem());
}

void WListEditor::closeEditor(QListWidgetItem* vItem)
{
    if (!vItem || !ui->listWidget->isPersistentEditorOpen(vItem))
        return;
    // Closing a persistent editor drops what was typed unless it is handed to the item first.
    const QModelIndex index = ui->listWidget->model()->index(ui->listWidget->row(vItem), 0);
    if (QWidget* editor = ui->listWidget->indexWidget(index))
        ui->listWidget->itemDelegate(index)->setModelData(editor, ui->listWidget->model(), index);
    ui->listWidget->closePersistentEditor(vItem);
}

void WListEditor::on_tbInsert_clicked()
{
    auto* item = new QListWidgetItem(tr("New Item %1").arg(ui->listWidget->count() + 1));
    insertAtCurrent(item, 0);
}

void WListEditor::on_tbDelete_clicked()
{
    delete takeCurrent();
}

void WListEditor::on_tbUpdate_toggled(bool checked)
{
    if (!checked) {
        stopEditing();
        return;
    }
    // With nothing to edit the button does not stay pressed.
    if (!ui->listWidget->currentItem()) {
        ui->tbUpdate->setChecked(false);
        return;
    }
    startEditing();
}

void WListEditor::on_listWidget_currentItemChanged(
    QListWidgetItem* current, QListWidgetItem* previous)
{
    Q_UNUSED(current)
    closeEditor(previous);
    ui->tbUpdate->setChecked(false);
}

void WListEditor::on_tbUp_clicked()
{
    moveCurrent(-1);
}

void WListEditor::on_tbDown_clicked()
{
    moveCurrent(1);
}

void WListEditor::on_listWidget_doubleClicked(QModelIndex index)
{
    Q_UNUSED(index)
    ui->tbUpdate->setChecked(true);
    startEditing();
}
