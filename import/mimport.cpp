#include "mimport.h"

MImport::MImport(QObject* parent) : QAbstractTableModel(parent)
{
}

int MImport::rowCount(const QModelIndex&) const
{
    return 0;
}

int MImport::columnCount(const QModelIndex&) const
{
    return 0;
}

QVariant MImport::data(const QModelIndex&, int) const
{
    return QVariant();
}
