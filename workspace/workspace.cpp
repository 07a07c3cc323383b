/*
 * Ties one command file's editor to its document, its checker, its output panes and the controller
 * that runs the tool on it. Opening, importing or starting a project fills the editor and then
 * sets the document's edited state; later text changes update that state. Start passes through the
 * save prompt and the problem question to the run controller, whose signals then drive the status
 * label, the buttons and the two output feeds. Closing asks about a local run, unsaved changes and
 * a cluster job, in that order, before the window may go.
 */
#include "workspace.h"
#include "ui_workspace.h"

#include "cerror.h"
#include "clusterjoblist.h"
#include "csettings.h"
#include "datafilekinds.h"
#include "dclusterresources.h"
#include "livechecker.h"
#include "logging.h"
#include "mclusterstore.h"
#include "outputfeed.h"
#include "runstatus.h"
#include "runtargetchooser.h"
#include "settingsobjects.h"
#include "wvariablespane.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>

// Goes down in the destructor, so a closed window still counts until it is deleted.
int Workspace::workspaceCount = 0;

// The form must be set up before anything else, since the connections and helper objects below all
// use its widgets.
Workspace::Workspace(QWidget* parent) : QMainWindow(parent), ui(new Ui::Workspace)
{
    ++workspaceCount;
    // Closed for good, the window goes; hosted, its frame goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    connect(ui->actionFind_Replace, &QAction::toggled, ui->wFind, &QWidget::setVisible);
    connect(ui->actionZoomIn, &QAction::triggered, ui->te_SyntaxEditor,
        [this] { ui->te_SyntaxEditor->zoomIn(); });
    connect(ui->actionZoomOut, &QAction::triggered, ui->te_SyntaxEditor,
        [this] { ui->te_SyntaxEditor->zoomOut(); });
    connectPanes();
    connectEditActions();
    addVariablesPane();

    ui->menubar->setNativeMenuBar(false);
    // In the status bar the run's state shows whichever panes are open.
    ui->statusbar->addPermanentWidget(ui->lblRunStatus);
    // The docks follow through the connections made in connectPanes(), so unchecking an action
    // here also hides its pane.
    ui->actionOutput->setChecked(false);
    ui->actionLog->setChecked(false);
    ui->actionStop->setEnabled(false);
    // The second shortcut serves keyboards where + is typed as Shift and =.
    ui->actionZoomIn->setShortcuts({QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
    ui->actionRun->setShortcuts({QKeySequence("Ctrl+R"), QKeySequence("F5")});
    ui->tb_CleanBeforeRun->setChecked(cSettings.cleanBeforeRun());

    connectRunner();
    // The actions are given in the order of RunTargetChooser::Actions. The file is passed as a
    // function because its name changes when another file is opened or saved under a new name.
    targets = new RunTargetChooser(
        runs,
        {ui->actionTargetLocal, ui->actionTargetCluster, ui->actionFetchResults, ui->actionStop},
        ui->toolBar, [this] { return document.isUntitled() ? QString() : document.fileName(); },
        this);

    connect(&document, &CommandDocument::did_open, this, &Workspace::did_open);
    connect(&document, &CommandDocument::did_read, this, &Workspace::did_read);
    connect(&document, &CommandDocument::did_save, this, &Workspace::did_save);
    connect(&document, &CommandDocument::did_changeModified, this, &Workspace::showModifiedState);
    // The braces form a list of member pointers that must all have the same type, so a signal with
    // other parameters needs a connect of its own.
    for (auto saved :
        {&CommandDocument::did_open, &CommandDocument::did_read, &CommandDocument::did_save})
        connect(&document, saved, this, &Workspace::enableFileActions);

    ui->wFind->hide();
    ui->wFind->textEdit = ui->te_SyntaxEditor;
    // Closing the finder goes through the action, which in turn sets the finder's visibility, so
    // the check mark and the finder stay in step.
    connect(ui->wFind, &WTextFinder::do_close, ui->actionFind_Replace, &QAction::setChecked);

    setOutLogFont();
    connect(&cSettings, &CSettings::did_apply, this, &Workspace::setOutLogFont);
    checker = new LiveChecker(
        {ui->te_SyntaxEditor, ui->lv_Problems, ui->lblProblems, ui->dockProblems,
            ui->actionProblems},
        [this] { return document.isUntitled() ? QString() : document.fileName(); }, this);
    // A relative data file is read from beside the command file, wherever that now is.
    connect(&document, &CommandDocument::did_save, checker, [this] { checker->checkNow(); });
    ui->te_SyntaxEditor->setFocus(Qt::OtherFocusReason);
}

Workspace::~Workspace()
{
    // Frees only the struct of pointers; the widgets are children of this window and are deleted
    // by the base class afterwards.
    delete ui;
    --workspaceCount;
}

// Links each output pane with its menu action in both directions. This does not loop, because
// setting an action to the state it already has emits no toggled signal.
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
    // The filter is how eventFilter() sees a pane being closed, as opposed to merely hidden.
    ui->dockOut->installEventFilter(this);
    ui->dockLog->installEventFilter(this);

    outFeed = new OutputFeed(ui->te_Out, this);
    outFeed->setObjectName("outputFeed");
    // Only the tool's output is spooled, as on_tb_Save_Out_clicked() saves it from there.
    outFeed->setSpooled(true);
    logFeed = new OutputFeed(ui->te_Log, this);
    connect(ui->tb_Clear_Out, &QToolButton::clicked, outFeed, &OutputFeed::clear);
    connect(ui->tb_Clear_Log, &QToolButton::clicked, logFeed, &OutputFeed::clear);
    // Arriving text opens the pane by checking its action, so the menu shows the same state.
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
    connect(&runs, &RunController::did_refuse, this, &Workspace::processRefused);
    connect(&runs, &RunController::did_start, this, &Workspace::processStarted);
    connect(&runs, &RunController::did_sendOut, this, &Workspace::processSendOut);
    connect(&runs, &RunController::did_sendErr, this, &Workspace::processSendErr);
    connect(&runs, &RunController::did_status, this, &Workspace::processStatus);
    connect(&runs, &RunController::did_end, this, &Workspace::processEnded);
    // The job list is shared by the whole program, so a change made from another window arrives
    // here too.
    connect(
        &ClusterJobList::instance(), &ClusterJobList::did_change, this, &Workspace::updateFetch);
    connect(&runs, &RunController::did_fetch, this, [this](const QStringList& vFiles) {
        updateFetch();
        ui->statusbar->showMessage(
            vFiles.size() == 1 ? tr("Fetched 1 file") : tr("Fetched %1 files").arg(vFiles.size()));
    });
    connect(&runningTime, &QTimer::timeout, this, &Workspace::showRunningTime);
}

// The editor's signals report changes only, so the actions are switched off by hand to match an
// editor with no selection and nothing to undo.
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

// Minimizing hides a pane without a Close event, so only a real close unchecks its action. The
// event is passed on, and the dock still closes by itself.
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

// The pane and its action are made here rather than in the form: a pane of its own.
void Workspace::addVariablesPane()
{
    variablesPane = new WVariablesPane(
        ui->te_SyntaxEditor,
        [this] { return document.isUntitled() ? QString() : document.fileName(); }, this);
    addDockWidget(Qt::RightDockWidgetArea, variablesPane);
    variablesPane->hide();
    // This is the dock's own action, which Qt keeps in step with the pane, so it needs none of the
    // wiring in connectPanes().
    ui->menuConsole->addAction(variablesPane->toggleViewAction());
}

// ---- modified state and the save prompt

void Workspace::showModifiedState(bool vModified)
{
    // Without a file name the title falls back to a fixed word and Save As is off. An edited a.txt
    // shows as *a.txt.
    const QString path = document.fileName().trimmed();
    const QString name = path.isEmpty() ? QStringLiteral("Workspace") : path;
    setWindowTitle(vModified ? "*" + name : name);
    ui->actionSaveAs->setEnabled(!path.isEmpty());
    ui->actionSave->setEnabled(vModified);
    emit did_changeModified(vModified);
}

QString Workspace::editorText() const
{
    return ui->te_SyntaxEditor->toPlainText();
}

// setEditorText() reports no change to the document, so the edited state is set by hand after it.
void Workspace::restore(QString vFileName, QString vText)
{
    document.restore(vFileName);
    setEditorText(vText);
    document.setEdited(true);
    show();
}

void Workspace::filterEditorDrops(QObject* vFilter)
{
    ui->te_SyntaxEditor->viewport()->installEventFilter(vFilter);
}

// Loading text must not count as an edit, so the change signal is off meanwhile. The first call
// finds nothing to disconnect and makes the first connection; disconnecting each time also keeps
// later calls from adding a second one. Callers set the edited state themselves afterwards.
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
        qCDebug(lcQuarn) << "Modified" << document.fileName();
    document.setEdited(documentModified);
}

// True means the caller must not go on. Unmodified text passes without a question; vAllowDiscard
// is false before a run, which works from the saved file.
bool Workspace::saveCancelled(bool vAllowDiscard)
{
    if (!document.isModified())
        return false;
    const QMessageBox::StandardButtons buttons = vAllowDiscard
        ? QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel
        : QMessageBox::Save | QMessageBox::Cancel;
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, tr("Workspace"), CommandDocument::savePromptText(), buttons, QMessageBox::NoButton);
    // A save that fails or is called off counts as a cancel, so the caller does not replace or
    // close unsaved text.
    if (answer == QMessageBox::Save)
        return !saveDocument(false);
    // Closing the box without a choice gives Cancel, so only an explicit Discard lets the caller
    // go on without saving.
    return answer != QMessageBox::Discard;
}

// Returns true only when the text was written. The editor's and the document's flags are both
// cleared then, as documentWasModified() copies the first into the second.
bool Workspace::saveDocument(bool vSaveAs)
{
    if (!document.save(editorText(), vSaveAs,
            [this](const QString& vQuestion) { return overwriteAccepted(vQuestion); })) {
        if (!document.warning().isEmpty())
            CError::warning(document.warning());
        return false;
    }
    // The saved text is the document's clean state: a later re-highlight (which also
    // reports a text change) must not take an edit made before the save for a new one.
    ui->te_SyntaxEditor->document()->setModified(false);
    document.setEdited(false);
    // The save may have given the file a new name, so the current target is remembered again, now
    // for that name.
    targets->choose(runs.target(), true);
    return true;
}

bool Workspace::overwriteAccepted(const QString& vQuestion)
{
    QMessageBox box(
        QMessageBox::Warning, tr("Save"), vQuestion, QMessageBox::Save | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(tr("Save anyway"));
    // Enter alone must not overwrite anything, so Cancel is the default.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

// True also when there was nothing to save; false only when a needed save did not happen.
bool Workspace::on_save()
{
    return !document.isModified() || saveDocument(false);
}

// ---- opening and new projects

bool Workspace::on_open(QString vImpFile)
{
    // A blank path brings up the open dialog. Only a path chosen there is checked for being a data
    // file.
    QString path = vImpFile.trimmed();
    if (path.isEmpty()) {
        path = document.chooseOpenName();
        if (path.isEmpty())
            return false;
        // Chosen in a dialog for command files, yet a data file is never opened as one.
        if (DataFileKinds::opensInImport(path)) {
            // The import is handed on by signal, and false tells the caller that this window
            // opened nothing.
            emit do_import(path);
            return false;
        }
    }
    QString error;
    // The editor is filled only after the read succeeded, so a failed one leaves the text on
    // screen untouched.
    if (!document.read(path, &error)) {
        QMessageBox::warning(this, tr("Open"), error);
        return false;
    }
    setEditorText(document.content());
    // The text is read back from the editor because this form, not the file's raw content, is what
    // a later save passes on; QTextEdit may, for one, change line ends.
    document.setShownText(editorText());
    document.setEdited(false);
    // Anything stored other than "cluster", or nothing at all, means this machine. The choice has
    // just come from the store, so it is not remembered again.
    targets->choose(MClusterStore().runTarget(document.fileName()) == QLatin1String("cluster")
            ? RunController::Cluster
            : RunController::Local,
        false);
    show();
    updateFetch();
    offerLeftJob();
    return true;
}

// Leaves the project unedited, so a window with only the generated text closes without a save
// prompt.
void Workspace::newProject(const QString& vDataFileName, const QString& vDataHeaders,
    const QString& vMissingValue, const QStringList& vNominal, const QStringList& vComments)
{
    document.startNew(false);
    enableFileActions();
    setEditorText(CommandDocument::newProjectText(
        vDataFileName, vDataHeaders, vMissingValue, vNominal, vComments));
    document.setEdited(false);
    show();
}

void Workspace::on_new()
{
    // Stays empty unless the settings ask for a default missing value.
    const QString missing
        = cSettings.missingAsDefault() ? QString::number(cSettings.missingValue()) : QString();
    newProject(QString(), QString(), missing);
}

void Workspace::on_import(QString vDataFileName, QString vDataHeaders, QString vMissingValue,
    QStringList vNominal, QStringList vComments)
{
    newProject(vDataFileName, vDataHeaders, vMissingValue, vNominal, vComments);
    // Must follow newProject(), which starts the document with false and clears the edited state;
    // called before it, both settings would be lost.
    document.startNew(true);
    document.setEdited(true);
}

// ---- closing

bool Workspace::on_close()
{
    // Hosted, the window closes with its frame: the frame asks the window, and both go.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return frame->close();
    // Standing alone, the window closes itself. close() returns false when closeEvent() ignores
    // the event.
    return close();
}

// Both answers are given beforehand: giving up the changes settles the save prompt, and
// stopRunAgreed makes agreeToStopRun() return true at once.
void Workspace::closeWithoutPrompt()
{
    document.giveUpChanges();
    stopRunAgreed = true;
    on_close();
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
        // The first refusal ends the chain and keeps the window. The cluster question comes last
        // because its answer takes effect at once: a later Cancel could not bring back a job
        // already cancelled or left.
        event->ignore();
        return;
    }
    // The window is deleted only later, from the event loop. Until then a second close passes
    // without questions and submitToCluster() refuses.
    closed = true;
    event->accept();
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
    // Removing the text through a cursor keeps it undoable; QTextEdit::clear() would also drop the
    // undo history.
    QTextCursor cursor = ui->te_SyntaxEditor->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

// ---- actions

void Workspace::on_actionNew_triggered()
{
    // Asked first, as on_new() replaces the editor's text.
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
    on_close();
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
    // With the finder gone, typing goes to the command file again.
    if (!vChecked)
        ui->te_SyntaxEditor->setFocus(Qt::OtherFocusReason);
}

// ---- running the tool

void Workspace::on_actionRun_triggered()
{
    // Sent before any question, so it tells of the wish to run and not of a run that has begun.
    emit did_startRun();
    // No Discard is offered: the run gets the file's name, not the editor's text, so the edits
    // must be on disk.
    if (saveCancelled(false))
        return;
    // A run that would be refused anyway is not worth a question first.
    if (runs.refusal(document.fileName()).isEmpty() && !problemsAccepted())
        return;
    startRun();
}

// Asks nothing; on_actionRun_triggered() has put its questions before, and submitToCluster()
// checks its conditions itself. The run may already be over when run() returns, with
// processEnded() called, so isRunning() is checked again before Stop is switched on.
void Workspace::startRun()
{
    cleanOutputBeforeRun();
    ui->lblCommandLineTool->setText(cSettings.isDefaultCommandLineTool()
            ? QString()
            : tr("External : %1").arg(cSettings.commandLineToolName()));
    // Running from here on, though a job may take a while to be submitted: Start and the target
    // wait for its end, and Stop is there to end it.
    if (runs.run(document.fileName()) && runs.isRunning())
        showRunning(true);
}

// Start, Stop and the target choice change together. A second call with the same value does no
// harm, as happens when processStarted() follows startRun().
void Workspace::showRunning(bool vRunning)
{
    ui->actionRun->setEnabled(!vRunning);
    ui->actionStop->setEnabled(vRunning);
    targets->setEnabled(!vRunning);
}

// During a run the target must stay fixed, so nothing is switched on here; processEnded() does
// that when the run is over.
void Workspace::updateFetch()
{
    if (!runs.isRunning())
        targets->setEnabled(true);
}

// Takes the same way as Start, so the save prompt and the problem question come up here too.
void Workspace::resubmit()
{
    targets->choose(RunController::Cluster, true);
    on_actionRun_triggered();
}

// Starts a job without a question, so whatever would need one is turned down: an untitled or
// modified file, a closed window or a run already going on.
bool Workspace::submitToCluster()
{
    if (closed || document.isUntitled() || document.isModified() || runs.isRunning())
        return false;
    targets->choose(RunController::Cluster, true);
    startRun();
    // False also when the controller refused the run or it ended at once.
    return runs.isRunning();
}

// A run may take hours: a mistake the checker sees is worth one question before it starts.
bool Workspace::problemsAccepted()
{
    // Checks afresh, so the count belongs to the text that is about to run.
    const int count = checker->checkNow();
    if (count == 0)
        return true;
    const QString text = count == 1
        ? tr("The command file has 1 problem. Run anyway?")
        : tr("The command file has %1 problems. Run anyway?").arg(count);
    QMessageBox box(
        QMessageBox::Warning, tr("Start"), text, QMessageBox::Ok | QMessageBox::Cancel, this);
    box.button(QMessageBox::Ok)->setText(tr("Run anyway"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void Workspace::on_actionStop_triggered()
{
    // The buttons are left alone here: they change when did_end arrives and processEnded() runs.
    runs.stop();
}

void Workspace::processStarted()
{
    qCDebug(lcQuarn) << "Started";
    showRunning(true);
    // Takes away the red that an alarming end of the run before may have left.
    ui->lblRunStatus->setPalette(QPalette());
    // The clock must run before showRunningTime() reads it, so the label starts from zero.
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
    // Stopped first, so that no late tick writes a running time over the final status.
    runningTime.stop();
    showRunning(false);
    const QString status = RunStatus::ended(vOutcome);
    ui->lblRunStatus->setText(status);
    // A default palette gives the label its normal colour back unless the outcome is alarming.
    QPalette palette;
    if (RunStatus::isAlarming(vOutcome))
        palette.setColor(QPalette::WindowText, Qt::red);
    ui->lblRunStatus->setPalette(palette);
    // The log keeps the reason after the next run has changed the label.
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
    logFeed->append(vData);
}

void Workspace::processRefused(QString vMessage)
{
    logFeed->appendLine(vMessage);
}

void Workspace::setOutLogFont()
{
    ui->te_Out->setFont(cSettings.syntaxEditorOutLogFont());
    ui->te_Log->setFont(cSettings.syntaxEditorOutLogFont());
}

// Only the output pane is emptied, and only if the user wants it; the log is kept from run to run.
// Both then begin a new line, so new text does not run on from the old.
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
    // A save that did not happen but left no warning text ends without a message.
    if (!output.saveBytesAs(outFeed->spooled()) && !output.warning().isEmpty())
        CError::warning(output.warning());
}

// ---- where the tool runs

void Workspace::on_actionFetchResults_triggered()
{
    if (document.isUntitled())
        return;
    // An empty job number means there is no job whose results could be fetched.
    const ClusterJobRecord job = RunController::fetchableJob(document.fileName());
    if (job.id.isEmpty())
        return;
    // Off while the results are on their way, so a second click cannot start another fetch.
    ui->actionFetchResults->setEnabled(false);
    runs.fetchResults(
        job, QFileInfo(document.fileName()).absolutePath(), [this](const QString& vPath) {
            // No is the default button, so pressing Enter does not agree to a replacement.
            return QMessageBox::question(this, tr("Fetch results"),
                       tr("%1 exists already.\nReplace it?").arg(vPath),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::Yes;
        });
}

void Workspace::enableFileActions()
{
    ui->actionClusterResources->setEnabled(!document.isUntitled());
}

void Workspace::on_actionClusterResources_triggered()
{
    if (document.isUntitled())
        return;
    // open() returns at once, so the dialog has to outlive this method; it deletes itself when
    // closed.
    auto* dialog = new DClusterResources(document.fileName(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// A run on this machine ends with its window, and its output with it: the user decides.
bool Workspace::agreeToStopRun()
{
    // Only asks and stops nothing itself. A cluster job passes here and is dealt with by
    // settleRunningJob().
    if (stopRunAgreed || !runs.isRunningLocally())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Workspace"),
        tr("The tool is still running on %1.\nClosing this window stops the run.")
            .arg(QDir::toNativeSeparators(document.fileName())),
        QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("Stop the run and close"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

// A job on the cluster does not need this window: the user may leave it running.
bool Workspace::settleRunningJob()
{
    if (!runs.isRunningOnCluster())
        return true;
    // Taken before the box opens, so the text and the choice of wording rest on the same state of
    // the job.
    const ClusterRunner::Job job = runs.job();
    // Before the scheduler answers there is no number to show.
    const QString text = job.id.isEmpty()
        ? tr("This command file is still being submitted to the cluster.\nCancel it, or leave it "
             "running and follow it again when this command file is opened next?")
        : tr("Job %1 is still running on the cluster.\nCancel it, or leave it running and follow "
             "it again when this command file is opened next?")
              .arg(job.id);
    // Yes cancels the job and No leaves it running, and both let the window close. Cancel keeps
    // the window open and the job as it was.
    QMessageBox box(QMessageBox::Question, tr("Workspace"), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("Cancel the job"));
    box.button(QMessageBox::No)->setText(tr("Leave it running"));
    box.setDefaultButton(QMessageBox::No);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) {
        runs.cancelJob();
        return true;
    }
    if (answer != QMessageBox::No)
        return false;
    runs.leaveJob(); // its record stays in the job list
    return true;
}

// Called after a file is opened. It asks about the newest job of this file that has not ended,
// unless this window is already following one.
void Workspace::offerLeftJob()
{
    if (!offersJobs || runs.isRunningOnCluster())
        return;
    const ClusterJobRecord left = ClusterJobList::instance().newest(
        document.fileName(), [](const ClusterJobRecord& vJob) { return !vJob.hasEnded(); });
    // An empty number means the job list has no such job.
    if (left.id.isEmpty())
        return;
    // "No" keeps the record: the job list still has the job.
    if (QMessageBox::question(this, tr("Workspace"),
            tr("Job %1 of this command file was left running on the cluster.\nFollow it again?")
                .arg(left.id),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    follow(left);
}

// Attaches this window to a job submitted earlier, without submitting anything. The target is set
// to the cluster and remembered, so the choice shown fits the job.
void Workspace::follow(const ClusterJobRecord& vJob)
{
    if (runs.isRunning())
        return;
    targets->choose(RunController::Cluster, true);
    // Unlike startRun(), this never clears the output: the job's text goes below what the pane
    // already shows.
    outFeed->startLine();
    logFeed->startLine();
    runs.follow(vJob);
}
