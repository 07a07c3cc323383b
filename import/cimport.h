#pragma once

#include <QObject>

// Reads a data file, checks it and hands its rows to the imported table.
class CImport : public QObject
{
    Q_OBJECT

public:
    explicit CImport(QObject* parent = nullptr);
};
