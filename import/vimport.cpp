#include "vimport.h"
#include "ui_vimport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QHideEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolTip>

#include <atomic>

#include "cerror.h"
#include "cimport.h"
#include "csettings.h"
#include "dataload.h"
#include "datasource.h"
#include "dtitleeditor.h"
#include "importobjects.h"
#include "mimport.h"
#include "missingsummary.h"
#include "settingsobjects.h"
#include "vmissingdata.h"
#include "waitcursor.h"
#include "wmissingpicture.h"
#include "wtextlinesview.h"

namespace {

QMessageBox::StandardButton critical(
    const QString& vText, QMessageBox::StandardButtons vButtons = QMessageBox::Ok)
{
    return QMessageBox::critical(nullptr, VImport::tr("Import Data"), vText, vButtons);
}

// The controller finds what is wrong with the data file; the screen says it.
// Shown once: a statistics file read after a text file must not bring back its warning.
void showDataFileWarning()
{
    const QString warning = cImport.takeWarning();
    if (!warning.isEmpty())
        CError::warning(warning);
}

std::atomic<qsizetype> largeChars {qsizetype(4) * 1024 * 1024};

} // namespace

void VImport::setLargeTextChars(qsizetype vChars)
{
    largeChars = vChars;
}

qsizetype VImport::largeTextChars()
{
    return largeChars;
}

VImport::VImport(QWidget* parent)
    : QWidget(parent), ui(new Ui::UiImport), source(DataSource::forFile(QString())),
      missingView(new VMissingData)
{
    ui->setupUi(this);
    ui->splitter->addWidget(missingView);
    ui->tv_DataFrame->viewport()->installEventFilter(this);
    ui->tv_DataFrame->horizontalHeader()->viewport()->installEventFilter(this);
    // The picture names the columns as the table does, also after a rename.
    connect(&mImport, &MImport::headerDataChanged, missingView,
        [this] { missingView->picture()->setNames(mImport.headers()); });
    // Takes the text view's place, and its place in the tab order, while it shows a large text.
    largeText = new WTextLinesView(ui->te_FileContent->parentWidget());
    largeText->setObjectName(QStringLiteral("te_FileLines"));
    largeText->setFont(ui->te_FileContent->font());
    largeText->hide();
    auto* layout = ui->te_FileContent->parentWidget()->layout();
    layout->addWidget(largeText);
    setTabOrder(ui->te_FileContent, largeText);
    ui->tv_DataFrame->setModel(&mImport);
    connect(ui->tv_DataFrame->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &VImport::openHeaderEditor);
    connect(ui->leImportMissingValue, &QLineEdit::textChanged, &cImport,
        qOverload<const QString&>(&CImport::importMissingValue));
    connect(
        ui->leImportMissingValue, &QLineEdit::returnPressed, ui->pb_Import, &QPushButton::click);
    shownTokens = cSettings.importMissingTokens();
    connect(&cSettings, &CSettings::do_apply, this, &VImport::applyMissingTokens);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &VImport::setEditFocus);
    applyEditable();
    showSheets();
}

VImport::~VImport()
{
    delete ui;
}

// Read once: a screen that already exists keeps its buttons when the setting changes.
void VImport::applyEditable()
{
    editable = cSettings.importEditable();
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

// Only a file that could not be opened at all takes the place of the one shown; a cancelled
// or refused one leaves the screen as it was.
bool VImport::showFile(const QString& vFileName, const CImport::Snapshot& vBefore)
{
    std::unique_ptr<DataSource> next = DataSource::forFile(vFileName);
    const DataSource::Status status = next->load(cImport.importMissingValue(), largeChars);
    showDataFileWarning();
    if (!next->failure().isEmpty())
        critical(next->failure());
    if (status == DataSource::Cancelled || status == DataSource::Failed) {
        cImport.restore(vBefore);
        return false;
    }
    source = std::move(next);
    dataFileName = vFileName;
    ui->le_FileName->setText(vFileName);
    showSheets();
    missingView->setSourceFile(vFileName);
    if (status == DataSource::Unreadable) {
        // The table no longer stands for the file, so no project may be made from it.
        importOk = false;
        showSourceText(false);
        return false;
    }
    showTable(true);
    showNotices();
    offerMissingCode();
    return true;
}

// A file that came with its own code, such as -99, is offered it once, when none was typed.
void VImport::offerMissingCode()
{
    if (!ui->leImportMissingValue->text().trimmed().isEmpty())
        return;
    const MissingCodeGuess::Found found = source->codeGuess();
    if (!found.isValid())
        return;
    const QString asked = dataFileName + QLatin1Char('\n') + QString::number(found.code);
    if (codesOffered.contains(asked))
        return;
    codesOffered.insert(asked);
    if (QMessageBox::question(nullptr, tr("Import Data"),
            MissingCodeGuess::question(found, mImport.headers()),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    ui->leImportMissingValue->setText(QString::number(found.code));
    on_pb_Import_clicked();
}

// After the table was filled: the text pane, the columns and the missing-data summary.
void VImport::showTable(bool vRead)
{
    importOk = source->tableValid();
    // Only a text file's numbers may be written either way; the box shows what the import used.
    ui->chkDecimalComma->setEnabled(source->ownsText());
    ui->chkDecimalComma->setChecked(source->ownsText() && cImport.decimalComma());
    QVector<CategoryCodes> categories(mImport.dataColumns());
    for (const CodedColumn& coded : source->codedColumns())
        if (coded.column < categories.size())
            categories[coded.column] = coded.codes;
    mImport.setCategories(categories);
    showSourceText(vRead);
    // Each step holds the window for a moment; together they would hold it for long.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    {
        const WaitCursor wait;
        resizeColumns();
    }
    showSummary();
}

void VImport::showSummary()
{
    missingView->setSummary(source->summary(cImport.importMissingValue()), mImport.headers());
}

// The table reads the words that mean missing as they are now; the counts are made again.
void VImport::applyMissingTokens()
{
    if (cSettings.importMissingTokens() == shownTokens)
        return;
    shownTokens = cSettings.importMissingTokens();
    ui->tv_DataFrame->viewport()->update();
    if (mImport.rowCount() > 0)
        showSummary();
}

// A file's own text may be edited and saved; a table's text is rewritten with each code, and
// saving it would write it over the file it came from.
void VImport::showSourceText(bool vRead)
{
    QPlainTextEdit* view = ui->te_FileContent;
    if (source->ownsText()) {
        if (vRead)
            showText(source->takeDocument());
        view->setReadOnly(!editable);
        ui->tb_Save->setEnabled(true);
        return;
    }
    showLargeText(false); // a large text file may have been shown before
    view->setPlainText(source->tableText(cImport.importMissingValue()));
    view->setReadOnly(true);
    view->document()->setModified(false);
    ui->tb_Save->setEnabled(false);
}

// A workbook of several sheets offers them; any other file hides the choice.
void VImport::showSheets()
{
    const QStringList sheets = source->sheetNames();
    const QSignalBlocker quiet(ui->cmbSheet);
    ui->cmbSheet->clear();
    ui->cmbSheet->addItems(sheets);
    ui->cmbSheet->setCurrentIndex(source->sheet());
    ui->cmbSheet->setVisible(sheets.size() > 1);
    ui->lblSheet->setVisible(sheets.size() > 1);
}

// Another sheet of the workbook shown; a failed or cancelled read leaves the shown one.
void VImport::on_cmbSheet_activated(int index)
{
    if (index == source->sheet())
        return;
    const DataSource::Status status = source->readSheet(index, cImport.importMissingValue());
    if (!source->failure().isEmpty())
        critical(source->failure());
    if (status != DataSource::Loaded) {
        const QSignalBlocker quiet(ui->cmbSheet);
        ui->cmbSheet->setCurrentIndex(source->sheet());
        return;
    }
    showTable(true);
    showNotices();
}

void VImport::showNotices() const
{
    for (const QString& notice : source->notices())
        QMessageBox::warning(nullptr, tr("Import Data"), notice, QMessageBox::Ok);
}

// The document is filled off the GUI thread, while the table is parsed; the view only takes
// it over.
void VImport::showText(const std::shared_ptr<DocumentFill>& vFill)
{
    if (!vFill) {
        showLargeText(true);
        return;
    }
    if (!vFill->isDone()) {
        DataLoad load;
        load.wait(vFill->filling(), tr("Showing the text"));
    }
    std::unique_ptr<QTextDocument> filled = vFill->take();
    if (!filled) // taken already: nothing new to show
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
    showLargeText(false);
}

// The text view then holds an empty document: nothing in it to edit, change or save.
void VImport::showLargeText(bool vLarge)
{
    QPlainTextEdit* view = ui->te_FileContent;
    // Also while a dialog has the activation: the focus comes back to where it was.
    const bool focused = focusWidget() == view || focusWidget() == largeText;
    if (vLarge) {
        QPointer<QTextDocument> previous = view->document();
        auto* empty = new QTextDocument(view);
        empty->setDocumentLayout(new QPlainTextDocumentLayout(empty));
        empty->setDefaultFont(view->font());
        view->setDocument(empty);
        if (previous)
            previous->deleteLater();
        largeText->setLines(source->textLines());
    } else {
        largeText->setLines(TextLines());
    }
    view->setVisible(!vLarge);
    largeText->setVisible(vLarge);
    if (focused)
        setEditFocus();
}

// Labels the file gives its columns and values show as tips; without any, the table's own.
bool VImport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !source->hasLabels())
        return QWidget::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTip(watched, help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, static_cast<QWidget*>(watched));
    return true;
}

QString VImport::toolTip(QObject* vWatched, const QPoint& vPos) const
{
    if (vWatched == ui->tv_DataFrame->viewport()) {
        const QModelIndex index = ui->tv_DataFrame->indexAt(vPos);
        return index.isValid() ? source->valueLabel(index.row(), index.column()) : QString();
    }
    if (vWatched == ui->tv_DataFrame->horizontalHeader()->viewport())
        return source->columnLabel(ui->tv_DataFrame->horizontalHeader()->logicalIndexAt(vPos));
    return QString();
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
    const bool ok = cImport.save(largeText->isVisibleTo(this) ? largeText->toPlainText()
                                                              : ui->te_FileContent->toPlainText());
    showDataFileWarning();
    if (largeText->isVisibleTo(this))
        return ok;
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

bool VImport::checksBeforeNewProject()
{
    if (!checkFileDefined() || !checkModifiedSaved() || !checkImportSucceeded())
        return false;
    if (!mImport.checkNamesCount()) {
        critical(tr("Number Of Names Provided Doesn't Match The Number Of Columns"));
        return false;
    }
    const ProjectCheck check = source->checkProject(cImport.importMissingValue());
    if (!check.error.isEmpty()) {
        critical(check.error);
        return false;
    }
    if (!check.dataQuestion.isEmpty()
        && QMessageBox::question(
               nullptr, tr("Import Data"), check.dataQuestion, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return false;
    // The codes go with the question before the project is made, or with the project.
    const QString codes = codesText();
    codesAsked = !check.question.isEmpty();
    if (!codesAsked)
        return true;
    return QMessageBox::question(nullptr, tr("Import Data"),
               codes.isEmpty() ? check.question : codes + QStringLiteral("\n\n") + check.question,
               QMessageBox::Yes | QMessageBox::No,
               check.yesByDefault ? QMessageBox::Yes : QMessageBox::NoButton)
        == QMessageBox::Yes;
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

void VImport::on_tb_Read_clicked()
{
    showFile(source->fileName(), cImport.snapshot());
}

void VImport::on_tb_Save_clicked()
{
    saveText();
}

void VImport::on_pb_Import_clicked()
{
    if (!checksBeforeImport())
        return;
    const DataSource::Status status = source->refill(cImport.importMissingValue());
    showDataFileWarning();
    if (status == DataSource::Loaded)
        showTable(false);
    else if (!source->failure().isEmpty())
        critical(source->failure());
}

// The user's choice holds for this file, through every refresh, until another file is read.
void VImport::on_chkDecimalComma_clicked(bool vChecked)
{
    cImport.chooseDecimalComma(vChecked);
    on_pb_Import_clicked();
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
    if (!checksBeforeNewProject())
        return;
    const QString code = cImport.importMissingValue();
    QString dataFile = dataFileName;
    const bool written = source->writeProject(code, &dataFile);
    showDataFileWarning();
    if (!written) {
        if (!source->failure().isEmpty())
            critical(source->failure());
        return;
    }
    QStringList nominal;
    QStringList comments;
    for (const CodedColumn& coded : source->codedColumns()) {
        nominal.append(mImport.header(coded.column));
        comments.append(coded.codes.describe(mImport.header(coded.column)));
    }
    for (int column : source->labelledColumns()) {
        if (!nominal.contains(mImport.header(column)))
            nominal.append(mImport.header(column));
    }
    emit do_NewProject(
        dataFile, mImport.headersText(), source->projectMissingValue(code), nominal, comments);
    hide();
    if (!codesAsked && !comments.isEmpty())
        QMessageBox::information(nullptr, tr("Import Data"), codesText(), QMessageBox::Ok);
}

// "The columns of words get numbers for the tool:\nsex: 1 = female, 2 = male"
QString VImport::codesText() const
{
    QStringList lines;
    for (const CodedColumn& coded : source->codedColumns())
        lines.append(coded.codes.describe(mImport.header(coded.column)));
    if (lines.isEmpty())
        return QString();
    return tr("The columns of words get numbers for the tool:\n%1")
        .arg(lines.join(QLatin1Char('\n')));
}

void VImport::setEditFocus()
{
    if (largeText->isVisibleTo(this))
        largeText->setFocus(Qt::OtherFocusReason);
    else
        ui->te_FileContent->setFocus(Qt::OtherFocusReason);
}
