#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "cimport.h"
#include "cstatsimport.h"

class DocumentFill;
class VMissingData;
class WTextLinesView;

namespace Ui {
class UiImport;
}

// The Import Data screen: a data file's text above, its table below, and a new project from it.
class VImport : public QWidget
{
    Q_OBJECT

public:
    explicit VImport(QWidget* parent = nullptr);
    ~VImport() override;

    // Opens and reads a data file as the Open button does, without the dialog.
    bool openFile(const QString& vFileName);

    // A text longer than this (characters) is shown read-only by a view that lays out only the
    // lines in sight, instead of the editable text view; tests lower it.
    static void setLargeTextChars(qsizetype vChars);
    static qsizetype largeTextChars();

signals:
    void do_NewProject(
        const QString& vDataFileName, const QString& vDataHeaders, const QString& vMissingValue);

protected slots:
    void openHeaderEditor(int column);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_tb_Open_clicked();
    void on_tb_Read_clicked();
    void on_tb_Save_clicked();
    void on_pb_Import_clicked();
    void on_pbHeaderNames_clicked();
    void on_pb_NewProject_clicked();
    void resizeHeadersToContents();
    void on_clean();
    void setEditFocus();

private:
    bool showFile(const QString& vFileName, const CImport::Snapshot& vBefore);
    bool readData(bool vReimport);
    void reportReadFailure();
    void importData();
    void showText(const std::shared_ptr<DocumentFill>& vFill);
    void showLargeText(bool vLarge);
    void resizeColumns();
    bool saveText();
    bool checkFileDefined();
    bool checkModifiedSaved();
    bool checkImportSucceeded();
    bool checksBeforeImport();
    bool checksBeforeNewProject(QString* vDataFile);
    void applyEditable();
    void showTextSummary();

    // Statistics files: read whole, shown as the tool will read them, written as "<base>.dat".
    bool openStatsFile(const QString& vPath);
    bool fillStatsTable();
    void reportStatsFile() const;
    bool newStatsProject();
    bool checkStatsCode(double* vCode) const;
    bool checkCodeUnused(double vCode) const;
    bool checkReplaceToolData(const QString& vPath) const;
    QString cellToolTip(const QPoint& vPos) const;
    QString headerToolTip(const QPoint& vPos) const;

    // Sizing columns to their contents measures cells; a wide file samples fewer rows of each
    // column, and a file of more columns than anyone reads keeps the default widths.
    static constexpr int cellsSampled = 3000;
    static constexpr int maxColumnsSized = 100000;

    Ui::UiImport* ui;
    WTextLinesView* largeText;
    QString dataFileName;
    bool importOk = false;
    bool editable = false;
    CStatsImport stats; // holds a file while a statistics file is shown
    VMissingData* missingView;
};
