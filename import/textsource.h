#pragma once

#include <QCoreApplication>

#include "datasource.h"

// A delimited text file, read and cut into the table by the process-wide CImport: the file it
// holds. The text pane shows the file's own text, which the user may edit and save.
class TextSource : public DataSource
{
    Q_DECLARE_TR_FUNCTIONS(TextSource)

public:
    QString fileName() const override;
    Status load(const QString& vCode, qsizetype vTextLimit) override;
    Status refill(const QString& vCode) override;
    bool tableValid() const override { return consistent; }
    QStringList notices() const override;

    bool ownsText() const override { return true; }
    std::shared_ptr<DocumentFill> takeDocument() override { return std::move(document); }
    TextLines textLines() const override;

    ProjectCheck checkProject(const QString& vCode) const override;
    bool writeProject(const QString& vCode, QString* vDataFile) override;

private:
    Status failed();

    std::shared_ptr<DocumentFill> document;
    bool consistent = false;
};
