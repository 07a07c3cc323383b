/*
 * Lets a table cell holding a role number be edited through a combo box, whose row index stands
 * for that number in both directions, so the order of roleTexts must match the numbers the model
 * uses.
 */
#include "wroledelegate.h"

#include "variableroles.h"

#include <QComboBox>

QWidget* WRoleDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cb_Role"));
    combo->addItems(VariableRoles::roleTexts());
    // The delegate is const here; the signals it sends are not.
    auto* self = const_cast<WRoleDelegate*>(this);
    // commitData makes the view call setModelData, so it has to come before closeEditor, which
    // ends the editing.
    connect(combo, QOverload<int>::of(&QComboBox::activated), self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void WRoleDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void WRoleDelegate::setModelData(
    QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentIndex(), Qt::EditRole);
}
