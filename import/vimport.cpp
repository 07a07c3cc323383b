#include "vimport.h"
#include "ui_vimport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QShowEvent>

#include "cimport.h"
#include "csettings.h"
#include "dtitleeditor.h"
#include "mimport.h"
#include "processobjects.h"
#include "waitcursor.h"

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

bool VImport::readData(bool vReimport)
{
    bool ok = false;
    {
        // With a file set, reading shows no box, so the cursor can say that it takes a moment.
        const WaitCursor wait(cImport.file().isValid(false));
        // Let go of the text before the import: for a large file, that copy is most of what
        // the import needs.
        const QString text = cImport.read(&ok);
        if (ok)
            ui->te_FileContent->setPlainText(text);
    }
    if (ok) {
        if (vReimport)
            importData();
    } else if (cImport.file().isValid(false)) {
        // The table no longer stands for the file, so no project may be made from it.
        importOk = false;
        critical(tr("Data file could not be read:\n%1").arg(cImport.file().fileName));
    }
    return ok;
}

void VImport::importData()
{
    importOk = cImport.importData();
    const WaitCursor wait;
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
    bool ok = false;
    const QString fileName = cImport.open(&ok);
    if (!ok)
        return;
    dataFileName = fileName;
    ui->le_FileName->setText(fileName);
    readData(true);
}

bool VImport::openFile(const QString& vFileName)
{
    if (!cImport.setFile(vFileName))
        return false;
    dataFileName = vFileName;
    ui->le_FileName->setText(vFileName);
    return readData(true);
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
