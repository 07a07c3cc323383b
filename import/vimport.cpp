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
#include <QToolTip>

#include <cmath>

#include <atomic>

#include "cimport.h"
#include "csettings.h"
#include "dataload.h"
#include "dtitleeditor.h"
#include "mimport.h"
#include "numbertext.h"
#include "settingsobjects.h"
#include "importobjects.h"
#include "statsreader.h"
#include "tooldata.h"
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
    : QWidget(parent), ui(new Ui::UiImport), missingView(new VMissingData)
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

// A cancelled or refused load puts the file back as it was, and the table and text stay.
bool VImport::readData(bool vReimport)
{
    const CImport::Snapshot before = cImport.snapshot();
    std::shared_ptr<DocumentFill> document;
    bool ok = cImport.readText(nullptr, &document, largeChars);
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
            showTextSummary();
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
    if (!vFill) {
        showLargeText(true);
        return;
    }
    if (!vFill->isDone()) {
        DataLoad load;
        load.wait(vFill->filling(), tr("Showing the text"));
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
        largeText->setLines(cImport.file().contentLines);
    } else {
        largeText->setLines(TextLines());
    }
    view->setVisible(!vLarge);
    largeText->setVisible(vLarge);
    if (focused)
        setEditFocus();
}

void VImport::importData()
{
    if (stats.isLoaded()) {
        fillStatsTable();
        return;
    }
    const bool imported = cImport.importData();
    if (cImport.cancelled() || !cImport.failure().isEmpty()) {
        reportReadFailure();
        return;
    }
    importOk = imported;
    resizeColumns();
    showTextSummary();
}

// A cell counts as missing when it holds the code or nothing at all.
void VImport::showTextSummary()
{
    const DataRows& rows = mImport.dataRows();
    const int columns = mImport.dataColumns();
    const QString code = cImport.importMissingValue();
    MissingMask mask;
    // The table is only read, and user input waits meanwhile, so a worker may read it.
    DataLoad counting;
    const DataLoad::Result result
        = counting.run(tr("Counting missing values"), [&](ReadProgress& vProgress) {
              return MissingMask::fromRows(rows, columns, code, mask, [&](int vRow) {
                  vProgress.report(int(qint64(vRow) * 1000 / qMax(1, rows.count())));
                  return !vProgress.cancelled();
              });
          });
    if (result == DataLoad::Done)
        missingView->setSummary(MissingSummary(mask), mImport.headers());
    else
        missingView->clear();
}

bool VImport::openStatsFile(const QString& vPath)
{
    CStatsImport next;
    const DataLoad::Result result = next.load(
        vPath, cSettings.variablesCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (result == DataLoad::Cancelled)
        return false;
    if (result == DataLoad::Failed) {
        critical(tr("The statistics file could not be read:\n%1\n%2").arg(vPath, next.failure()));
        return false;
    }
    std::swap(stats, next);
    if (!fillStatsTable()) {
        std::swap(stats, next);
        return false;
    }
    dataFileName = vPath;
    ui->le_FileName->setText(vPath);
    missingView->setSourceFile(vPath);
    reportStatsFile();
    return true;
}

// The table, the tool-ready text of the first rows and the picture, all with the current code.
bool VImport::fillStatsTable()
{
    const QString code = cImport.importMissingValue();
    if (!stats.fillTable(code))
        return false;
    importOk = true;
    showLargeText(false); // a large text file may have been shown before
    ui->te_FileContent->setPlainText(
        QString::fromUtf8(ToolData::text(stats.table(), code, CStatsImport::previewRows)));
    ui->te_FileContent->setReadOnly(true);
    ui->te_FileContent->document()->setModified(false);
    // Saving the text would write it over the statistics file.
    ui->tb_Save->setEnabled(false);
    {
        const WaitCursor wait;
        resizeColumns();
    }
    missingView->setSummary(stats.summary(), mImport.headers());
    return true;
}

void VImport::reportStatsFile() const
{
    const QString file = QFileInfo(stats.fileName()).fileName();
    const QStringList dropped = stats.table().droppedStrings;
    if (!dropped.isEmpty())
        QMessageBox::warning(nullptr, tr("Import Data"),
            tr("%1 holds text variables, which the tool cannot read. They were left out:\n%2")
                .arg(file, dropped.join(QStringLiteral(", "))),
            QMessageBox::Ok);
    QStringList changes = stats.nameChanges();
    if (changes.isEmpty())
        return;
    constexpr int listed = 40;
    if (changes.size() > listed) {
        const int more = changes.size() - listed;
        changes = changes.mid(0, listed);
        changes.append(tr("and %1 more").arg(more));
    }
    QMessageBox::warning(nullptr, tr("Import Data"),
        tr("Some variable names of %1 cannot be column names and were changed:\n%2")
            .arg(file, changes.join(QLatin1Char('\n'))),
        QMessageBox::Ok);
}

bool VImport::checkStatsCode(double* vCode) const
{
    if (NumberText::read(cImport.importMissingValue().trimmed(), vCode))
        return true;
    critical(tr("Please enter a number as the MISSING value: the data file for the tool "
                "writes it for every missing value."));
    return false;
}

bool VImport::checkCodeUnused(double vCode) const
{
    const QVector<qint64> counts = stats.table().countEqual(vCode);
    QStringList found;
    for (int c = 0; c < counts.size(); ++c)
        if (counts.at(c) > 0)
            found.append(counts.at(c) == 1
                    ? tr("%1: 1 value").arg(mImport.header(c))
                    : tr("%1: %2 values").arg(mImport.header(c)).arg(counts.at(c)));
    if (found.isEmpty())
        return true;
    critical(tr("The MISSING value %1 is also a real value in the data, so the tool would take "
                "those values for missing ones:\n%2\nPlease choose a MISSING value that does "
                "not occur in the data.")
                 .arg(cImport.importMissingValue().trimmed(), found.join(QLatin1Char('\n'))));
    return false;
}

bool VImport::checkReplaceToolData(const QString& vPath) const
{
    if (!QFileInfo::exists(vPath))
        return true;
    return QMessageBox::question(nullptr, tr("Import Data"),
               tr("%1 already exists.\nDo you want to replace it?").arg(vPath),
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

bool VImport::newStatsProject()
{
    double code = 0;
    if (!checkFileDefined() || !checkImportSucceeded() || !mImport.checkNamesCount()
        || !checkStatsCode(&code) || !checkCodeUnused(code))
        return false;
    const QString target = stats.toolDataPath();
    if (!checkReplaceToolData(target))
        return false;
    const QString text = cImport.importMissingValue().trimmed();
    QString reason;
    DataLoad writing;
    const DataLoad::Result written
        = writing.run(tr("Writing %1").arg(QFileInfo(target).fileName()), [&](ReadProgress&) {
              return ToolData::write(target, stats.table(), text, &reason);
          });
    if (written != DataLoad::Done) {
        critical(tr("The data file could not be written:\n%1\n%2").arg(target, reason));
        return false;
    }
    emit do_NewProject(target, mImport.headersText(), text);
    return true;
}

bool VImport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !stats.isLoaded())
        return QWidget::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    QString tip;
    if (watched == ui->tv_DataFrame->viewport())
        tip = cellToolTip(help->pos());
    else if (watched == ui->tv_DataFrame->horizontalHeader()->viewport())
        tip = headerToolTip(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, static_cast<QWidget*>(watched));
    return true;
}

// A value's label from the file, such as "female" for 2.
QString VImport::cellToolTip(const QPoint& vPos) const
{
    const QModelIndex index = ui->tv_DataFrame->indexAt(vPos);
    const StatsTable& table = stats.table();
    if (!index.isValid() || index.row() >= table.rows || index.column() >= table.columns()
        || table.isMissing(index.row(), index.column()))
        return QString();
    return table.valueLabels.value(index.column()).value(table.value(index.row(), index.column()));
}

QString VImport::headerToolTip(const QPoint& vPos) const
{
    const int column = ui->tv_DataFrame->horizontalHeader()->logicalIndexAt(vPos);
    return stats.table().labels.value(column);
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
    if (largeText->isVisibleTo(this))
        return cImport.save(largeText->toPlainText());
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
    if (StatsReader::isStatsFile(vFileName)) {
        if (openStatsFile(vFileName))
            return true;
        cImport.restore(vBefore);
        return false;
    }
    // A statistics file shown so far stays unless the text file takes its place.
    CStatsImport previous;
    std::swap(stats, previous);
    const bool ok = readData(true);
    if (!ok && (cImport.cancelled() || !cImport.failure().isEmpty())) {
        cImport.restore(vBefore);
        std::swap(stats, previous);
        return false;
    }
    ui->te_FileContent->setReadOnly(!editable);
    ui->tb_Save->setEnabled(true);
    dataFileName = vFileName;
    ui->le_FileName->setText(vFileName);
    missingView->setSourceFile(vFileName);
    return ok;
}

void VImport::on_tb_Read_clicked()
{
    if (stats.isLoaded()) {
        openStatsFile(stats.fileName());
        return;
    }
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
    if (stats.isLoaded()) {
        if (newStatsProject())
            hide();
        return;
    }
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
    if (largeText->isVisibleTo(this))
        largeText->setFocus(Qt::OtherFocusReason);
    else
        ui->te_FileContent->setFocus(Qt::OtherFocusReason);
}
