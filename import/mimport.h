#pragma once

#include <QAbstractTableModel>

// The table of the last imported data file: its rows as text cells and its column names.
class MImport : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit MImport(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
