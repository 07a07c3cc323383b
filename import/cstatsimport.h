#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

#include "dataload.h"
#include "missingsummary.h"
#include "statstable.h"

class DataRows;

// The statistics file on the Import Data screen: read off the GUI thread, its names made
// valid, its cells handed to the imported table with missing values as the code, and the
// tool-ready data file written from it.
class CStatsImport
{
    Q_DECLARE_TR_FUNCTIONS(CStatsImport)

public:
    // On success the file takes the place of the one held; otherwise nothing changes.
    DataLoad::Result load(const QString& vPath, Qt::CaseSensitivity vNameCase);
    QString failure() const { return lastFailure; }

    bool isLoaded() const { return data != nullptr; }
    void clear();
    QString fileName() const { return path; }
    const StatsTable& table() const { return *data; }
    QStringList names() const { return fixedNames; }
    QStringList nameChanges() const { return changes; }
    const MissingSummary& summary() const { return missing; }

    // The imported table's cells, missing values written as the code.
    bool fillTable(const QString& vCode) const;
    // "<base name>.dat" beside the source.
    QString toolDataPath() const;
    static constexpr int previewRows = 1000;

private:
    std::shared_ptr<const StatsTable> data;
    QString path;
    QStringList fixedNames;
    QStringList changes;
    MissingSummary missing;
    QString lastFailure;
};
