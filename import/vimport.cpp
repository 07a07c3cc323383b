#include "vimport.h"
#include "ui_vimport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>

#include "cimport.h"
#include "csettings.h"
#include "dataload.h"
#include "dtitleeditor.h"
#include "mimport.h"
#include "processobjects.h"

namespace {

QMessageBox::StandardButton critical(
    const QString& vText, QMessageBox::StandardButtons vButtons = QMessageBox::Ok)
{
    return QMessageBox::critical(nullptr, VImport::tr("Import Data"), vText, vButtons);
}

} // namespace

VImport::VImport(QWidget* parent) : QWidget(parent), ui(new Ui::UiImport)
{
    ui->setupUi(this);
    ui->tv_DataFrame->setModel(&mImport);
    connect(ui->tv_DataFrame->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &VImport::openHeaderEditor);
    connect(&cImport, &CImport::did_clean, this, &VImport::on_clean);
    connect(ui->leImportMissingValue, &QLineEdit::textChanged, &cImport,
        qOverload<const QString&>(&CImport::importMissingValue));
    connect(
        ui->leImportMissingValue, &QLineEdit::returnPressed, ui->pb_Import, &QPushButton::click);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &VImport::setEditFocus);
    applyEditable();
}

VImport::~VImport()
{
    delete ui;
}

// Read once: a screen that already exists keeps its buttons when the setting changes.
void VImport::applyEditable()
{
    const bool editable = cSettings.importEditable();
    ui->tb_Read->setVisible(editable);
    ui->tb_Save->setVisible(editable);
    ui->te_FileContent->setReadOnly(!editable);
}

void VImport::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void VImport::showEvent(QShowEvent* event)
{
    if (cSettings.missingAsDefault())
        ui->leImportMissingValue->setText(QString::number(cSettings.missingValue(), 10));
    event->accept();
}

void VImport::hideEvent(QHideEvent* event)
{
    if (parentWidget())
        parentWidget()->hide();
    event->accept();
}

// A cancelled or refused load puts the file back as it was, and the table and text stay.
bool VImport::readData(bool vReimport)
{
    const CImport::Snapshot before = cImport.snapshot();
    std::shared_ptr<DocumentFill> document;
    bool ok = cImport.readText(nullptr, &document);
    if (ok && vReimport) {
        const bool imported = cImport.importData();
        if (cImport.cancelled() || !cImport.failure().isEmpty()) {
            cImport.restore(before);
            ok = false;
        } else {
            importOk = imported;
        }
    }
    if (ok) {
        showText(document);
        if (vReimport) {
            // Each step holds the window for a moment; together they would hold it for long.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            resizeColumns();
        }
    } else {
        reportReadFailure();
    }
    return ok;
}

void VImport::reportReadFailure()
{
    if (cImport.cancelled() || !cImport.file().isValid(false))
        return;
    QString message = tr("Data file could not be read:\n%1").arg(cImport.file().fileName);
    if (!cImport.failure().isEmpty())
        message += QLatin1Char('\n') + cImport.failure();
    else // the table no longer stands for the file, so no project may be made from it
        importOk = false;
    critical(message);
}

// The document is filled off the GUI thread, while the table is parsed; the view only takes
// it over.
void VImport::showText(const std::shared_ptr<DocumentFill>& vFill)
{
    if (!vFill->isDone()) {
        DocumentWait wait(vFill);
        DataLoad load;
        load.run(wait, tr("Showing the text"), false);
    }
    std::unique_ptr<QTextDocument> filled = vFill->take();
    if (!filled) // the program is quitting
        return;
    QPlainTextEdit* view = ui->te_FileContent;
    filled->setDefaultFont(view->font());
    filled->setDocumentLayout(new QPlainTextDocumentLayout(filled.get()));
    QPointer<QTextDocument> previous = view->document();
    QTextDocument* document = filled.release();
    document->setParent(view);
    view->setDocument(document);
    // Freeing a large document takes a moment of its own.
    if (previous && previous != document)
        previous->deleteLater();
}

void VImport::importData()
{
    const bool imported = cImport.importData();
    if (cImport.cancelled() || !cImport.failure().isEmpty()) {
        reportReadFailure();
        return;
    }
    importOk = imported;
    resizeColumns();
}

void VImport::resizeColumns()
{
    const int columns = mImport.columnCount();
    if (columns > maxColumnsSized)
        return;
    const int rows = qBound(1, cellsSampled / qMax(1, columns), 1000);
    ui->tv_DataFrame->verticalHeader()->setResizeContentsPrecision(rows);
    ui->tv_DataFrame->horizontalHeader()->setResizeContentsPrecision(rows);
    ui->tv_DataFrame->resizeColumnsToContents();
}

bool VImport::saveText()
{
    const bool ok = cImport.save(ui->te_FileContent->toPlainText());
    ui->te_FileContent->document()->setModified(!ok);
    return ok;
}

bool VImport::checkFileDefined()
{
    if (!ui->le_FileName->text().isEmpty())
        return true;
    critical(tr("No Data file has been defined"));
    return false;
}

bool VImport::checkModifiedSaved()
{
    if (!ui->te_FileContent->document()->isModified())
        return true;
    if (critical(tr("Data file has been modified. Save?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    return saveText();
}

bool VImport::checkImportSucceeded()
{
    if (importOk)
        return true;
    critical(tr("Data file import was not successful.\nPlease ensure Data file Content is valid"));
    return false;
}

bool VImport::checksBeforeImport()
{
    return checkFileDefined() && checkModifiedSaved();
}

bool VImport::checksBeforeNewProject(QString* vDataFile)
{
    return checkFileDefined() && checkModifiedSaved() && checkImportSucceeded()
        && mImport.checkNamesCount() && cImport.checkHeader(vDataFile);
}

void VImport::on_tb_Open_clicked()
{
    const CImport::Snapshot before = cImport.snapshot();
    bool ok = false;
    const QString fileName = cImport.open(&ok);
    if (ok)
        showFile(fileName, before);
}

bool VImport::openFile(const QString& vFileName)
{
    const CImport::Snapshot before = cImport.snapshot();
    if (!cImport.setFile(vFileName))
        return false;
    return showFile(vFileName, before);
}

// Only a file that could not be opened at all takes the place of the one shown; a cancelled
// or refused one leaves the screen as it was.
bool VImport::showFile(const QString& vFileName, const CImport::Snapshot& vBefore)
{
    const bool ok = readData(true);
    if (!ok && (cImport.cancelled() || !cImport.failure().isEmpty())) {
        cImport.restore(vBefore);
        return false;
    }
    dataFileName = vFileName;
    ui->le_FileName->setText(vFileName);
    return ok;
}

void VImport::on_tb_Read_clicked()
{
    readData(true);
}

void VImport::on_tb_Save_clicked()
{
    saveText();
}

void VImport::on_pb_Import_clicked()
{
    if (checksBeforeImport())
        importData();
}

void VImport::on_pbHeaderNames_clicked()
{
    DTitleEditor editor(this);
    editor.validator = DTitleEditor::namesTextValidator();
    editor.setTitle(mImport.headersText());
    if (editor.exec() == QDialog::Accepted)
        mImport.setHeader(editor.title());
}

void VImport::openHeaderEditor(int column)
{
    DTitleEditor editor(this);
    editor.validator = DTitleEditor::singleNameValidator(column);
    editor.setTitle(mImport.header(column));
    if (editor.exec() == QDialog::Accepted)
        mImport.setHeaderAt(column, editor.title());
}

void VImport::on_pb_NewProject_clicked()
{
    // The file shown stays as it is; the project may name a copy of it without the header.
    QString projectData = dataFileName;
    if (!checksBeforeNewProject(&projectData))
        return;
    emit do_NewProject(projectData, mImport.headersText(), cImport.importMissingValue());
    hide();
}

void VImport::resizeHeadersToContents()
{
    ui->tv_DataFrame->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

void VImport::on_clean()
{
    readData(false);
}

void VImport::setEditFocus()
{
    ui->te_FileContent->setFocus(Qt::OtherFocusReason);
}
