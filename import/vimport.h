#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "cimport.h"
#include "datasource.h"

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
    // vNominal: the columns coded as categories; vComments: their codes, one line each.
    void do_NewProject(const QString& vDataFileName, const QString& vDataHeaders,
        const QString& vMissingValue, const QStringList& vNominal = QStringList(),
        const QStringList& vComments = QStringList());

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
    void on_cmbSheet_activated(int index);
    void on_chkDecimalComma_clicked(bool vChecked);
    void setEditFocus();

private:
    // Every kind of data file comes in through here, read by the reader its kind needs.
    bool showFile(const QString& vFileName, const CImport::Snapshot& vBefore);
    void showTable(bool vRead);
    void showSummary();
    void applyMissingTokens();
    void showSourceText(bool vRead);
    void showText(const std::shared_ptr<DocumentFill>& vFill);
    void showLargeText(bool vLarge);
    void showNotices() const;
    void showSheets();
    void offerMissingCode();
    QString codesText() const;
    void resizeColumns();
    QString toolTip(QObject* vWatched, const QPoint& vPos) const;
    bool saveText();
    bool checkFileDefined();
    bool checkModifiedSaved();
    bool checkImportSucceeded();
    bool checksBeforeImport();
    bool checksBeforeNewProject();
    void applyEditable();

    // Sizing columns to their contents measures cells; a wide file samples fewer rows of each
    // column, and a file of more columns than anyone reads keeps the default widths.
    static constexpr int cellsSampled = 3000;
    static constexpr int maxColumnsSized = 100000;

    Ui::UiImport* ui;
    WTextLinesView* largeText;
    QString dataFileName;
    bool importOk = false;
    bool editable = false;
    QStringList shownTokens;
    bool codesAsked = false; // the question before the new project listed the codes
    std::unique_ptr<DataSource> source; // the file shown, or CImport's until one is
    VMissingData* missingView;
    QSet<QString> codesOffered; // file and code: asked once
};
