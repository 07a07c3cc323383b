#pragma once

#include "columnstats.h"
#include "variableroles.h"

#include <QAbstractTableModel>
#include <QVector>

// The variables pane's table: each name of VARIABLES with its column, its role (editable) and,
// when the data file could be read, the figures of its column and a hint about its role.
class MVariables : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, NumberColumn, RoleColumn, MissingColumn, DistinctColumn, HintColumn };

    struct Variable
    {
        QString name;
        VariableRoles::Role role = VariableRoles::Continuous;
        bool measured = false; // the figures below come from the data file
        double missingShare = 0.0;
        ColumnStats::Column figures;
    };

    explicit MVariables(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A new role goes out as do_setRole; the table changes once the command file has.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Keeps the rows (and an open editor) when only roles or figures changed.
    void setVariables(const QVector<Variable>& vVariables);
    const QVector<Variable>& variables() const { return list; }

    // A continuous variable with few distinct whole values may be a category.
    static bool needsHint(const Variable& vVariable);
    static QString hintText();
    static constexpr int fewValues = 10;

signals:
    // vRole: a VariableRoles::Role.
    void do_setRole(QString vName, int vRole);

private:
    QVariant display(const Variable& vVariable, int vRow, int vColumn) const;

    QVector<Variable> list;
};
