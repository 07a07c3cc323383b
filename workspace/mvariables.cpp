/*
 * Serves a flat list of variables to a view, one row each, and takes back edits of the role column
 * alone. An accepted edit leaves the list untouched and only emits do_setRole; the new role shows
 * when setVariables() brings in a list that has it. That call either resets the model or refreshes
 * the cells in place, depending on whether the names are still the same. Figures are shown only
 * for measured variables.
 */
#include "mvariables.h"

MVariables::MVariables(QObject* parent) : QAbstractTableModel(parent)
{
}

int MVariables::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : list.size();
}

int MVariables::columnCount(const QModelIndex& parent) const
{
    // HintColumn has to stay the last of the enum, as the number of columns is derived from it.
    return parent.isValid() ? 0 : HintColumn + 1;
}

bool MVariables::needsHint(const Variable& vVariable)
{
    // A count of 0 gives no hint, as there are no values to judge by; 10 distinct whole values
    // still give one, 11 do not.
    const ColumnStats::Column& column = vVariable.figures;
    return vVariable.measured && vVariable.role == VariableRoles::Continuous && column.wholeNumbers
        && column.distinct > 0 && column.distinct <= fewValues;
}

QString MVariables::hintText()
{
    return tr("Few distinct whole values: maybe ordinal or nominal");
}

QVariant MVariables::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= list.size())
        return QVariant();
    const Variable& variable = list.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return display(variable, index.row(), index.column());
    case Qt::EditRole:
        // An editor gets the role as the number setData() expects back, not as the text on
        // display.
        if (index.column() == RoleColumn)
            return int(variable.role);
        return display(variable, index.row(), index.column());
    case Qt::ToolTipRole:
        if (index.column() == HintColumn && needsHint(variable))
            return hintText();
        if (index.column() == DistinctColumn && variable.measured
            && variable.figures.distinct > ColumnStats::distinctCap)
            return tr("Counted up to %1").arg(ColumnStats::distinctCap);
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == NumberColumn || index.column() == MissingColumn
            || index.column() == DistinctColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant MVariables::display(const Variable& vVariable, int vRow, int vColumn) const
{
    switch (vColumn) {
    case NameColumn:
        return vVariable.name;
    case NumberColumn:
        return vRow + 1;
    case RoleColumn:
        return VariableRoles::roleText(vVariable.role);
    case MissingColumn:
        // Left blank, since the default share would otherwise read as a measured 0.0 %. A measured
        // share of 0.125 shows as 12.5 %.
        if (!vVariable.measured)
            return QString();
        return tr("%1 %").arg(vVariable.missingShare * 100.0, 0, 'f', 1);
    case DistinctColumn:
        if (!vVariable.measured)
            return QString();
        if (vVariable.figures.distinct > ColumnStats::distinctCap)
            return tr("over %1").arg(ColumnStats::distinctCap);
        return vVariable.figures.distinct;
    case HintColumn:
        return needsHint(vVariable) ? hintText() : QString();
    default:
        return QVariant();
    }
}

QVariant MVariables::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return tr("Name");
    case NumberColumn:
        return tr("Column");
    case RoleColumn:
        return tr("Role");
    case MissingColumn:
        return tr("Missing");
    case DistinctColumn:
        return tr("Distinct");
    case HintColumn:
        return tr("Hint");
    default:
        return QVariant();
    }
}

Qt::ItemFlags MVariables::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    return index.column() == RoleColumn ? base | Qt::ItemIsEditable : base;
}

bool MVariables::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != RoleColumn || index.row() >= list.size())
        return false;
    bool ok = false;
    const int chosen = value.toInt(&ok);
    // The range test relies on the roles being numbered without gaps from Continuous to ClusterId.
    if (!ok || chosen < VariableRoles::Continuous || chosen > VariableRoles::ClusterId)
        return false;
    // Choosing the present role again is accepted, but sends no signal.
    if (chosen != int(list.at(index.row()).role))
        emit do_setRole(list.at(index.row()).name, chosen);
    return true;
}

void MVariables::setVariables(const QVector<Variable>& vVariables)
{
    // Names are compared row by row, so x, y turning into y, x is a reset too. Different sizes
    // skip the loop, which keeps at(i) within both lists.
    bool sameNames = vVariables.size() == list.size();
    for (int i = 0; sameNames && i < list.size(); ++i)
        sameNames = list.at(i).name == vVariables.at(i).name;
    if (!sameNames) {
        beginResetModel();
        list = vVariables;
        endResetModel();
        return;
    }
    list = vVariables;
    // An empty list has no last row to build an index from.
    if (!list.isEmpty())
        emit dataChanged(index(0, 0), index(list.size() - 1, HintColumn));
}
