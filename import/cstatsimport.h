#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

#include "dataload.h"
#include "datasource.h"
#include "missingsummary.h"
#include "statstable.h"

// A statistics file or a spreadsheet on the Import Data screen: read off the GUI thread, its
// names made valid, its cells handed to the imported table with missing values as the code,
// shown as the tool will read it, and written as "<base>.dat" for a new project.
class CStatsImport : public DataSource
{
    Q_DECLARE_TR_FUNCTIONS(CStatsImport)

public:
    explicit CStatsImport(const QString& vPath) : path(vPath) { }

    QString fileName() const override { return path; }
    Status load(const QString& vCode, qsizetype vTextLimit) override;
    Status refill(const QString& vCode) override;
    QStringList notices() const override;
    QString tableText(const QString& vCode) const override;
    std::shared_ptr<const MissingSummary> summary(const QString& vCode) const override;

    bool hasLabels() const override { return true; }
    QString columnLabel(int vColumn) const override;
    QString valueLabel(int vRow, int vColumn) const override;

    ProjectCheck checkProject(const QString& vCode) const override;
    bool writeProject(const QString& vCode, QString* vDataFile) override;
    // The code typed, or the settings' missing value when none was.
    QString projectMissingValue(const QString& vCode) const override;
    MissingCodeGuess::Found codeGuess() const override { return guess; }

    QVector<CodedColumn> codedColumns() const override;
    QVector<int> labelledColumns() const override;
    QStringList sheetNames() const override;
    int sheet() const override { return shownSheet; }
    Status readSheet(int vSheet, const QString& vCode) override;

    // "<base name>.dat" beside the source.
    QString toolDataPath() const;
    static constexpr int previewRows = 1000;

private:
    DataLoad::Result read(Qt::CaseSensitivity vNameCase, int vSheet);
    QString failedRead() const;
    QString datesNotice() const;
    QString strayQuestion() const;
    // Why the code cannot stand for missing values: it is a value in the data.
    QString codeInUse(double vCode, const QString& vText) const;

    std::shared_ptr<const StatsTable> data;
    QString path;
    int shownSheet = 0;
    QStringList fixedNames;
    QStringList changes;
    std::shared_ptr<const MissingSummary> missing;
    MissingCodeGuess::Found guess;
};
