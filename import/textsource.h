#pragma once

#include <QCoreApplication>

#include "datasource.h"
#include "textcellscan.h"

// A delimited text file, read and cut into the table by the process-wide CImport: the file it
// holds. The text pane shows the file's own text, which the user may edit and save. A new
// project uses the file as it stands when the tool can read it so, and a copy it can read
// otherwise.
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

    QVector<CodedColumn> codedColumns() const override;
    MissingCodeGuess::Found codeGuess() const override { return cells.guess; }

    ProjectCheck checkProject(const QString& vCode) const override;
    bool writeProject(const QString& vCode, QString* vDataFile) override;
    QString projectMissingValue(const QString& vCode) const override;

protected:
    const MissingMask* markedMask(const QString& vCode) const override;

private:
    // What a new project gets: the file, the file without its header line, or a copy.
    struct Plan
    {
        enum Use { AsItStands, NoHeader, Copy } use = AsItStands;
        bool checked = false;
        QString code; // the copy's missing cells; empty when it has none
    };

    Status failed();
    // The pass over the cells, with the rules as they are now; false when it was cancelled.
    bool scanCells(bool vCancellable) const;
    bool scanCurrent() const;
    QStringList copyReasons(bool vHeader) const;
    QString strayText(const QString& vCode) const;
    QString codeInUse(int vCode) const;
    QString copyQuestion(const QStringList& vReasons, bool vSettingsCode) const;

    std::shared_ptr<DocumentFill> document;
    bool consistent = false;
    // Worked out again when what it depends on changed since.
    mutable TextCellScan cells;
    mutable QString scannedCode;
    mutable QStringList scannedTokens;
    mutable bool scannedComma = false;
    mutable int scannedSettingsCode = 0;
    mutable Plan plan;
};
