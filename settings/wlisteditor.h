/*
 * Keeps the strings in a list widget, filled by setList() and read back by list(), while slots
 * that setupUi() connects by name turn clicks into edits. Moving and deleting both go through
 * takeCurrent(), which first commits any open editor.
 */
#pragma once

#include <QModelIndex>
#include <QStringList>
#include <QWidget>

namespace Ui {
class WListEditor;
}

class QListWidgetItem;

// Edits an ordered list of strings in place: insert, edit, delete and reorder its items.
class WListEditor : public QWidget
{
    Q_OBJECT

public:
    explicit WListEditor(QWidget* parent = nullptr);
    ~WListEditor() override;

    void setList(const QStringList& vList);
    QStringList list() const;

private slots:
    void on_tbInsert_clicked();
    void on_tbDelete_clicked();
    void on_tbUpdate_toggled(bool checked);
    void on_listWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_tbUp_clicked();
    void on_tbDown_clicked();
    void on_listWidget_doubleClicked(QModelIndex index);

private:
    void insertAtCurrent(QListWidgetItem* vItem, int vOffset);
    void insertAt(QListWidgetItem* vItem, int vRow);
    // The caller owns the returned item; null when no row is current.
    QListWidgetItem* takeCurrent();
    void moveCurrent(int vOffset);
    void startEditing();
    void stopEditing();
    void closeEditor(QListWidgetItem* vItem);

    Ui::WListEditor* ui;
};
