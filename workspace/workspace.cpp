#include "workspace.h"
#include "ui_workspace.h"

#include "csettings.h"
#include "datafilekinds.h"
#include "logging.h"
#include "mclusterstore.h"
#include "outputfeed.h"
#include "settingsobjects.h"
#include "runstatus.h"
#include "text.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

int Workspace::workspaceCount = 0;

namespace {

// Far beyond any command file written by hand or by this program, small enough to edit.
constexpr qint64 commandFileLimit = qint64(64) * 1024 * 1024;

} // namespace

Workspace::Workspace(QWidget* parent) : QMainWindow(parent), ui(new Ui::Workspace)
{
    ++workspaceCount;
    ui->setupUi(this);
    connect(ui->actionFind_Replace, &QAction::toggled, ui->wFind, &QWidget::setVisible);
    connect(ui->actionZoomIn, &QAction::triggered, ui->te_SyntaxEditor,
        [this] { ui->te_SyntaxEditor->zoomIn(); });
    connect(ui->actionZoomOut, &QAction::triggered, ui->te_SyntaxEditor,
        [this] { ui->te_SyntaxEditor->zoomOut(); });
    connectPanes();
    connectEditActions();

    ui->menubar->setNativeMenuBar(false);
    ui->actionOutput->setChecked(false);
    ui->actionLog->setChecked(false);
    ui->actionStop->setEnabled(false);
    ui->actionZoomIn->setShortcuts({QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
    ui->actionRun->setShortcuts({QKeySequence("Ctrl+R"), QKeySequence("F5")});
    ui->tb_CleanBeforeRun->setChecked(cSettings.cleanBeforeRun());

    connectRunner();
    setUpRunTargets();

    fileHandling.openCaption = tr("Select Syntax File to Open");
    fileHandling.filePatterns = "*.imp";
    fileHandling.defaultSuffix = "imp";
    fileHandling.folderKind = "Commands";
    fileHandling.sizeLimit = commandFileLimit;
    fileHandling.textOnly = true;
    connect(&fileHandling, &FileHandling::did_open, this, &Workspace::did_open);
    connect(&fileHandling, &FileHandling::did_read, this, &Workspace::did_read);
    connect(&fileHandling, &FileHandling::did_save, this, &Workspace::did_save);

    ui->wFind->hide();
    ui->wFind->textEdit = ui->te_SyntaxEditor;
    connect(ui->wFind, &WTextFinder::do_close, ui->actionFind_Replace, &QAction::setChecked);

    setOutLogFont();
    connect(&cSettings, &CSettings::did_apply, this, &Workspace::setOutLogFont);
    ui->te_SyntaxEditor->setFocus(Qt::OtherFocusReason);
}

Workspace::~Workspace()
{
    delete ui;
    --workspaceCount;
}

void Workspace::connectPanes()
{
    connect(ui->actionOutput, &QAction::toggled, ui->dockOut, &QWidget::setVisible);
    connect(ui->actionLog, &QAction::toggled, ui->dockLog, &QWidget::setVisible);
    // A pane also goes out of sight while its window is minimized; only the user closing the pane
    // itself may uncheck its action, or the pane would stay hidden once the window is back.
    connect(ui->dockOut, &QDockWidget::visibilityChanged, ui->actionOutput, [this](bool vVisible) {
        if (vVisible)
            ui->actionOutput->setChecked(true);
    });
    connect(ui->dockLog, &QDockWidget::visibilityChanged, ui->actionLog, [this](bool vVisible) {
        if (vVisible)
            ui->actionLog->setChecked(true);
    });
    ui->dockOut->installEventFilter(this);
    ui->dockLog->installEventFilter(this);

    outFeed = new OutputFeed(ui->te_Out, this);
    outFeed->setObjectName("outputFeed");
    outFeed->setSpooled(true);
    logFeed = new OutputFeed(ui->te_Log, this);
    connect(ui->tb_Clear_Out, &QToolButton::clicked, outFeed, &OutputFeed::clear);
    connect(ui->tb_Clear_Log, &QToolButton::clicked, logFeed, &OutputFeed::clear);
    connect(outFeed, &OutputFeed::did_receive, ui->actionOutput, [this] {
        if (!ui->actionOutput->isChecked())
            ui->actionOutput->setChecked(true);
    });
    connect(logFeed, &OutputFeed::did_receive, ui->actionLog, [this] {
        if (!ui->actionLog->isChecked())
            ui->actionLog->setChecked(true);
    });
}

void Workspace::connectRunner()
{
    // Only the chosen runner ever runs, so both may speak to the window.
    for (Runner* each :
        {static_cast<Runner*>(&processHandling), static_cast<Runner*>(&clusterRunner)}) {
        connect(each, &Runner::did_start, this, &Workspace::processStarted);
        connect(each, &Runner::did_sendOut, this, &Workspace::processSendOut);
        connect(each, &Runner::did_sendErr, this, &Workspace::processSendErr);
        connect(each, &Runner::did_status, this, &Workspace::processStatus);
        connect(each, &Runner::did_end, this, &Workspace::processEnded);
    }
    connect(&clusterRunner, &Runner::did_start, this, [this] { lastJob = clusterRunner.job(); });
    connect(&clusterRunner, &ClusterRunner::did_fetch, this, [this](const QStringList& vFiles) {
        ui->actionFetchResults->setEnabled(!runner->isRunning());
        ui->statusbar->showMessage(
            vFiles.size() == 1 ? tr("Fetched 1 file") : tr("Fetched %1 files").arg(vFiles.size()));
    });
    connect(&runningTime, &QTimer::timeout, this, &Workspace::showRunningTime);
}

void Workspace::connectEditActions()
{
    // Undo, Redo, Cut and Copy are offered only when they would do something.
    for (QAction* action : {ui->actionUndo, ui->actionRedo, ui->actionCut, ui->actionCopy})
        action->setEnabled(false);
    QTextEdit* editor = ui->te_SyntaxEditor;
    connect(editor, &QTextEdit::undoAvailable, ui->actionUndo, &QAction::setEnabled);
    connect(editor, &QTextEdit::redoAvailable, ui->actionRedo, &QAction::setEnabled);
    connect(editor, &QTextEdit::copyAvailable, ui->actionCut, &QAction::setEnabled);
    connect(editor, &QTextEdit::copyAvailable, ui->actionCopy, &QAction::setEnabled);
}

bool Workspace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (watched == ui->dockOut)
            ui->actionOutput->setChecked(false);
        else if (watched == ui->dockLog)
            ui->actionLog->setChecked(false);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- modified state and the save prompt

void Workspace::setModifiedState(bool vModified)
{
    const QString path = fileHandling.fileName.trimmed();
    const QString name = path.isEmpty() ? QStringLiteral("Workspace") : path;
    modified = vModified;
    setWindowTitle(vModified ? "*" + name : name);
    ui->actionSaveAs->setEnabled(!path.isEmpty());
    ui->actionSave->setEnabled(vModified);
    emit did_changeModified(vModified);
}

QString Workspace::editorText() const
{
    return ui->te_SyntaxEditor->toPlainText();
}

void Workspace::restore(QString vFileName, QString vText)
{
    fileHandling.clear();
    fileHandling.fileName = vFileName;
    // Saving writes to the original path even when the file has gone since.
    fileHandling.valid = !vFileName.isEmpty();
    readChanges.clear();
    setEditorText(vText);
    unsavedOrigin = true;
    setModifiedState(true);
    show();
}

void Workspace::setEditorText(QString vText)
{
    disconnect(ui->te_SyntaxEditor, &QTextEdit::textChanged, this, &Workspace::documentWasModified);
    ui->te_SyntaxEditor->setPlainText(vText);
    connect(ui->te_SyntaxEditor, &QTextEdit::textChanged, this, &Workspace::documentWasModified);
}

void Workspace::documentWasModified()
{
    // Re-highlighting also reports a text change; only the document's own flag means an edit.
    const bool documentModified = ui->te_SyntaxEditor->document()->isModified();
    if (documentModified)
        qCDebug(lcQuarn) << "Modified" << fileHandling.fileName;
    setModifiedState(documentModified || unsavedOrigin);
}

bool Workspace::saveCancelled(bool vAllowDiscard)
{
    if (!modified)
        return false;
    const QMessageBox::StandardButtons buttons = vAllowDiscard
        ? QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel
        : QMessageBox::Save | QMessageBox::Cancel;
    const QMessageBox::StandardButton answer = QMessageBox::warning(this, tr("Workspace"),
        tr("The document has been modified.") + "\n" + tr("Do you want to save your changes?"),
        buttons, QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        return !saveDocument(false);
    return answer != QMessageBox::Discard;
}

bool Workspace::saveDocument(bool vSaveAs)
{
    const QString text = ui->te_SyntaxEditor->toPlainText();
    const QString previousName = fileHandling.fileName;
    const bool previousValid = fileHandling.valid;
    if (!chooseSaveTarget(vSaveAs) || !changesAccepted()) {
        fileHandling.fileName = previousName;
        fileHandling.valid = previousValid;
        return false;
    }
    const bool saved = fileHandling.save(text);
    if (saved) {
        unsavedOrigin = false;
        readChanges.clear();
        // The saved text is the document's clean state: a later re-highlight (which also
        // reports a text change) must not take an edit made before the save for a new one.
        ui->te_SyntaxEditor->document()->setModified(false);
        setModifiedState(false);
        setRunTarget(runner == &clusterRunner, true);
    }
    return saved;
}

bool Workspace::chooseSaveTarget(bool vSaveAs)
{
    return (!vSaveAs && !fileHandling.fileName.trimmed().isEmpty())
        || fileHandling.chooseSaveName();
}

// A file that did not read back exactly is not written over without the user's word.
bool Workspace::changesAccepted()
{
    if (readChanges.isEmpty() || readFrom.isEmpty()
        || QFileInfo(fileHandling.fileName).canonicalFilePath() != readFrom)
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Save"),
        tr("Saving over '%1' changes more than your edits:").arg(fileHandling.fileName) + "\n\n"
            + readChanges.join(QLatin1Char('\n')) + "\n\n" + tr("Save anyway?"),
        QMessageBox::Save | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(tr("Save anyway"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

bool Workspace::on_save()
{
    return !modified || saveDocument(false);
}

// ---- opening and new projects

bool Workspace::on_open(QString vImpFile)
{
    // A failed or cancelled open must not leave the window naming a file it does not show.
    const QString previousName = fileHandling.fileName;
    const bool previousValid = fileHandling.valid;
    QString path = vImpFile.trimmed();
    if (path.isEmpty()) {
        path = fileHandling.chooseOpenName();
        if (path.isEmpty())
            return false;
        // Chosen in a dialog for command files, yet a data file is never opened as one.
        if (DataFileKinds::opensInImport(path)) {
            emit do_import(path);
            return false;
        }
    }
    bool ok = fileHandling.setFile(path);
    if (!ok)
        QMessageBox::warning(
            this, tr("Open"), tr("Cannot open '%1': there is no such file.").arg(path));
    if (ok && !fileHandling.read()) {
        ok = false;
        QMessageBox::warning(this, tr("Open"),
            tr("Cannot open '%1':\n%2").arg(fileHandling.fileName, fileHandling.errorString()));
    }
    if (!ok) {
        fileHandling.fileName = previousName;
        fileHandling.valid = previousValid;
        return false;
    }
    unsavedOrigin = false;
    setEditorText(fileHandling.content());
    // What the editor holds is what a save would write; compared with the bytes on disk.
    readChanges = fileHandling.bytesRead().changesBy(editorText());
    readFrom = QFileInfo(fileHandling.fileName).canonicalFilePath();
    setModifiedState(false);
    setRunTarget(
        MClusterStore().runTarget(fileHandling.fileName) == QLatin1String("cluster"), false);
    show();
    offerLeftJob();
    return true;
}

QString Workspace::defaultCommandSet()
{
    // Read as it is, so its CR LF line ends stay in the text.
    QString text;
    readResourceText(":/strings/sDefaultCommandSet", &text);
    return text;
}

void Workspace::fillCommand(QString& vText, QString vCommand, QString vValue)
{
    if (vCommand.trimmed().isEmpty() || vValue.trimmed().isEmpty())
        return;
    const QString replacement = vCommand + QStringLiteral(": %1;").arg(vValue);
    // The command is a name from the settings, matched as written.
    QRegularExpression pattern(QRegularExpression::escape(vCommand) + "\\s*:\\s*;");
    if (!cSettings.syntaxCaseSensitive())
        pattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return;
    // The value is literal text: backslashes in a path must not act as back-references.
    QString result;
    int last = 0;
    auto matches = pattern.globalMatch(vText);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += vText.midRef(last, match.capturedStart() - last) + replacement;
        last = match.capturedEnd();
    }
    result += vText.midRef(last);
    vText = result;
}

void Workspace::newProject(QString vDataFileName, QString vDataHeaders, QString vMissingValue)
{
    fileHandling.clear();
    unsavedOrigin = false;
    readChanges.clear();
    dataFileName = vDataFileName;
    dataHeaders = vDataHeaders;
    QString text = defaultCommandSet();
    fillCommand(text, cSettings.missingCommand(), vMissingValue);
    fillCommand(text, cSettings.dataCommand(), vDataFileName);
    fillCommand(text, cSettings.variablesCommand(), vDataHeaders);
    setEditorText(text);
    setModifiedState(false);
    show();
}

void Workspace::on_new()
{
    const QString missing
        = cSettings.missingAsDefault() ? QString::number(cSettings.missingValue()) : QString();
    newProject(QString(), QString(), missing);
}

void Workspace::on_import(QString vDataFileName, QString vDataHeaders, QString vMissingValue)
{
    newProject(vDataFileName, vDataHeaders, vMissingValue);
    unsavedOrigin = true;
    setModifiedState(true);
}

// ---- closing

bool Workspace::on_close()
{
    return close();
}

void Workspace::closeWithoutPrompt()
{
    modified = false;
    stopRunAgreed = true;
    close();
}

void Workspace::closeEvent(QCloseEvent* event)
{
    // Closed already, as when the main window closes what is left after a quit signal.
    if (closed) {
        event->accept();
        return;
    }
    // Asked before the save prompt, so a Cancel here leaves the file as it was.
    if (!agreeToStopRun() || saveCancelled(true) || !settleRunningJob()) {
        event->ignore();
        return;
    }
    closed = true;
    event->accept();
    if (parentWidget())
        parentWidget()->deleteLater();
    deleteLater();
}

// ---- edit operations

void Workspace::on_selectAll()
{
    ui->te_SyntaxEditor->selectAll();
}

void Workspace::on_cut()
{
    ui->te_SyntaxEditor->cut();
}

void Workspace::on_copy()
{
    ui->te_SyntaxEditor->copy();
}

void Workspace::on_paste()
{
    ui->te_SyntaxEditor->paste();
}

void Workspace::on_undo()
{
    ui->te_SyntaxEditor->undo();
}

void Workspace::on_redo()
{
    ui->te_SyntaxEditor->redo();
}

void Workspace::on_clear()
{
    QTextCursor cursor = ui->te_SyntaxEditor->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

// ---- actions

void Workspace::on_actionNew_triggered()
{
    if (!saveCancelled(true))
        on_new();
}

void Workspace::on_actionOpen_triggered()
{
    if (!saveCancelled(true))
        on_open(QString());
}

void Workspace::on_actionSave_triggered()
{
    saveDocument(false);
}

void Workspace::on_actionSaveAs_triggered()
{
    saveDocument(true);
}

void Workspace::on_actionClose_triggered()
{
    close();
}

void Workspace::on_actionSelect_All_triggered()
{
    on_selectAll();
}

void Workspace::on_actionCut_triggered()
{
    on_cut();
}

void Workspace::on_actionCopy_triggered()
{
    on_copy();
}

void Workspace::on_actionPaste_triggered()
{
    on_paste();
}

void Workspace::on_actionUndo_triggered()
{
    on_undo();
}

void Workspace::on_actionRedo_triggered()
{
    on_redo();
}

void Workspace::on_actionClear_triggered()
{
    on_clear();
}

void Workspace::on_actionFind_Replace_triggered(bool vChecked)
{
    if (!vChecked)
        ui->te_SyntaxEditor->setFocus(Qt::OtherFocusReason);
}

// ---- running the tool

void Workspace::on_actionRun_triggered()
{
    if (saveCancelled(false))
        return;
    cleanOutputBeforeRun();
    ui->lblCommandLineTool->setText(cSettings.isDefaultCommandLineTool()
            ? QString()
            : tr("External : %1").arg(cSettings.commandLineToolName()));
    checkingRun = true;
    runner->run(fileHandling.fileName);
    checkingRun = false;
}

void Workspace::on_actionStop_triggered()
{
    runner->stop();
}

void Workspace::processStarted()
{
    qCDebug(lcQuarn) << "Started";
    ui->actionRun->setEnabled(false);
    ui->actionStop->setEnabled(true);
    enableRunTargets(false);
    ui->lblRunStatus->setPalette(QPalette());
    runClock.start();
    showRunningTime();
    runningTime.start(250); // often enough that no second is skipped
}

void Workspace::showRunningTime()
{
    ui->lblRunStatus->setText(RunStatus::running(runClock.elapsed()));
}

void Workspace::processStatus(QString vText)
{
    runningTime.stop(); // a runner that reports its own state owns the label
    ui->lblRunStatus->setText(vText);
}

void Workspace::processEnded(RunOutcome vOutcome)
{
    runningTime.stop();
    ui->actionRun->setEnabled(true);
    ui->actionStop->setEnabled(false);
    enableRunTargets(true);
    const QString status = RunStatus::ended(vOutcome);
    ui->lblRunStatus->setText(status);
    QPalette palette;
    if (RunStatus::isAlarming(vOutcome))
        palette.setColor(QPalette::WindowText, Qt::red);
    ui->lblRunStatus->setPalette(palette);
    if (vOutcome.kind == RunOutcome::FailedToStart)
        logFeed->appendLine(status);
    qCDebug(lcQuarn).nospace() << "Finished(" << vOutcome.exitCode << ")";
}

// ---- the output panes

void Workspace::processSendOut(QString vData)
{
    outFeed->append(vData);
}

void Workspace::processSendErr(QString vData)
{
    if (checkingRun)
        logFeed->appendLine(vData);
    else
        logFeed->append(vData);
}

void Workspace::setOutLogFont()
{
    ui->te_Out->setFont(cSettings.syntaxEditorOutLogFont());
    ui->te_Log->setFont(cSettings.syntaxEditorOutLogFont());
}

void Workspace::cleanOutputBeforeRun()
{
    if (ui->tb_CleanBeforeRun->isChecked())
        outFeed->clear();
    // Asked for before the run starts: its first output may come before word of its start.
    outFeed->startLine();
    logFeed->startLine();
}

void Workspace::on_tb_CleanBeforeRun_toggled(bool vChecked)
{
    cSettings.setCleanBeforeRun(vChecked);
}

void Workspace::on_tb_Save_Out_clicked()
{
    // The whole output, also what the pane no longer shows or has not shown yet.
    FileHandling output;
    output.folderKind = "Output";
    output.filePatterns = QStringLiteral("*.txt *.out *.log");
    output.filterFormat = tr("Text files (%1);;All files (*)");
    output.saveBytesAs(outFeed->spooled());
}

// ---- where the tool runs

void Workspace::setUpRunTargets()
{
    auto* targets = new QActionGroup(this);
    targets->addAction(ui->actionTargetLocal);
    targets->addAction(ui->actionTargetCluster);
    runTargetBox = new QComboBox(this);
    runTargetBox->setObjectName("cmbRunTarget");
    runTargetBox->addItems({ui->actionTargetLocal->text(), ui->actionTargetCluster->text()});
    runTargetBox->setToolTip(tr("Where Start runs the tool"));
    const QList<QAction*> bar = ui->toolBar->actions();
    const int stop = bar.indexOf(ui->actionStop);
    ui->toolBar->insertWidget(bar.value(stop + 1), runTargetBox);
    connect(runTargetBox, qOverload<int>(&QComboBox::activated), this,
        [this](int vIndex) { setRunTarget(vIndex == 1, true); });
}

void Workspace::setRunTarget(bool vCluster, bool vRemember)
{
    runner = vCluster ? static_cast<Runner*>(&clusterRunner) : &processHandling;
    ui->actionTargetCluster->setChecked(vCluster);
    ui->actionTargetLocal->setChecked(!vCluster);
    runTargetBox->setCurrentIndex(vCluster ? 1 : 0);
    if (vRemember && !fileHandling.fileName.trimmed().isEmpty())
        MClusterStore().setRunTarget(
            fileHandling.fileName, vCluster ? QStringLiteral("cluster") : QString());
}

void Workspace::enableRunTargets(bool vEnabled)
{
    ui->actionTargetLocal->setEnabled(vEnabled);
    ui->actionTargetCluster->setEnabled(vEnabled);
    runTargetBox->setEnabled(vEnabled);
    ui->actionFetchResults->setEnabled(vEnabled && !lastJob.id.isEmpty());
}

void Workspace::on_actionTargetLocal_triggered()
{
    setRunTarget(false, true);
}

void Workspace::on_actionTargetCluster_triggered()
{
    setRunTarget(true, true);
}

void Workspace::on_actionFetchResults_triggered()
{
    if (lastJob.id.isEmpty() || fileHandling.fileName.trimmed().isEmpty())
        return;
    ui->actionFetchResults->setEnabled(false);
    clusterRunner.fetchResults(
        lastJob, QFileInfo(fileHandling.fileName).absolutePath(), [this](const QString& vPath) {
            return QMessageBox::question(this, tr("Fetch results"),
                       tr("%1 exists already.\nReplace it?").arg(vPath),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::Yes;
        });
}

// A run on this machine ends with its window, and its output with it: the user decides.
bool Workspace::agreeToStopRun()
{
    if (stopRunAgreed || !processHandling.isRunning())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Workspace"),
        tr("The tool is still running on %1.\nClosing this window stops the run.")
            .arg(QDir::toNativeSeparators(fileHandling.fileName)),
        QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("Stop the run and close"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

// A job on the cluster does not need this window: the user may leave it running.
bool Workspace::settleRunningJob()
{
    if (!clusterRunner.isRunning())
        return true;
    const ClusterRunner::Job job = clusterRunner.job();
    QMessageBox box(QMessageBox::Question, tr("Workspace"),
        tr("Job %1 is still running on the cluster.\nCancel it, or leave it running and follow "
           "it again when this command file is opened next?")
            .arg(job.id),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("Cancel the job"));
    box.button(QMessageBox::No)->setText(tr("Leave it running"));
    box.setDefaultButton(QMessageBox::No);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) {
        clusterRunner.cancelNow();
        return true;
    }
    if (answer != QMessageBox::No)
        return false;
    if (!job.id.isEmpty() && !fileHandling.fileName.trimmed().isEmpty())
        MClusterStore().setLeftJob(
            fileHandling.fileName, QStringList {job.id, job.folder, job.loginHost} + job.inputs);
    clusterRunner.leave();
    return true;
}

void Workspace::offerLeftJob()
{
    const QStringList left = MClusterStore().leftJob(fileHandling.fileName);
    if (left.size() < 3 || clusterRunner.isRunning())
        return;
    MClusterStore().setLeftJob(fileHandling.fileName, {});
    if (QMessageBox::question(this, tr("Workspace"),
            tr("Job %1 of this command file was left running on the cluster.\nFollow it again?")
                .arg(left[0]),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    setRunTarget(true, true);
    outFeed->startLine();
    logFeed->startLine();
    clusterRunner.follow({left[0], left[1], left[2], left.mid(3)});
}
