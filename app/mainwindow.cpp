#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "application.h"
#include "backupkeeper.h"
#include "clusterjoblist.h"
#include "csettings.h"
#include "datafilekinds.h"
#include "dclusterjobs.h"
#include "drestorebackups.h"
#include "logging.h"
#include "msessionstore.h"
#include "recentfiles.h"
#include "settingsobjects.h"
#include "singleinstance.h"
#include "vabout.h"
#include "vimport.h"
#include "vsettings.h"
#include "windowgeometry.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    connect(
        ui->actionClose_All, &QAction::triggered, ui->centralWidget, &QMdiArea::closeAllSubWindows);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionFull_Screen, &QAction::triggered, this, &MainWindow::toggleFullScreen);
    connect(ui->actionMaximize, &QAction::triggered, this, &QWidget::showMaximized);
    connect(ui->actionMinimize, &QAction::triggered, this, &QWidget::showMinimized);
    urlOpener = [](const QUrl& vUrl) { return QDesktopServices::openUrl(vUrl); };

    connect(&cSettings, &CSettings::did_failToolCheck, this, &MainWindow::showToolCheckFailure);
    connect(&cSettings, &CSettings::notifyQuarnCheckFailed, this,
        &MainWindow::on_notifyQuarnCheckFailed);
    connect(this, &MainWindow::do_open, this, qOverload<QString>(&MainWindow::on_open));
    if (auto* app = qobject_cast<Application*>(QCoreApplication::instance()))
        connect(app, &Application::do_open, this, qOverload<QString>(&MainWindow::on_open));
    connect(this, &MainWindow::do_new, this, &MainWindow::on_new);

    ui->actionAbout->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Exclam));
    ui->actionHelp->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Question));
    // The standard Quit key beside the two-stroke one.
    ui->actionQuit->setShortcuts({ui->actionQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q)});

    recentFiles = new RecentFiles(ui->menuRecentFiles, this);
    connect(recentFiles, &RecentFiles::do_open, this, &MainWindow::openRecent);
    backupKeeper = new BackupKeeper(this);
    backupKeeper->setInterval(MSessionStore().backupInterval(BackupKeeper::defaultInterval));
    setAcceptDrops(true);
    WindowGeometry::restore(this);
}

MainWindow::~MainWindow()
{
    delete ui;
}

bool MainWindow::isAnotherInstanceRunning()
{
    const QString serverName = "quarn-gui-application-server";
    QString file = Application::fileArgument(QCoreApplication::arguments());
    // The running instance has a working folder of its own: only an absolute path means the
    // same file there.
    if (!file.trimmed().isEmpty())
        file = QFileInfo(file.trimmed()).absoluteFilePath();
    singleInstance = new SingleInstance(this);
    if (singleInstance->sendToRunningInstance(serverName, {file})) {
        qCDebug(lcQuarn) << "Another Instance Running";
        return true;
    }
    singleInstance->startListening(serverName);
    connect(singleInstance, &SingleInstance::readyRead, this, &MainWindow::on_handOff);
    return false;
}

Workspace* MainWindow::addWorkspace()
{
    auto* workspace = new Workspace;
    host(workspace);
    auto remember = [this, workspace] { recentFiles->add(workspace->fileName()); };
    connect(workspace, &Workspace::did_read, recentFiles, remember);
    connect(workspace, &Workspace::did_save, recentFiles, remember);
    backupKeeper->watch(workspace);
    connect(workspace, &Workspace::do_import, this, &MainWindow::openInImport);
    // Files dropped on the editor open as files here, instead of going in as their paths.
    workspace->filterEditorDrops(this);
    // A window's own File › Open may choose a file another window shows; once that open is
    // done, the window that just read it gives way. Its previous text was saved or discarded
    // before the open, so nothing of the user's goes with it.
    connect(
        workspace, &Workspace::did_read, workspace,
        [this, workspace] {
            if (QMdiSubWindow* showing = windowShowing(workspace->fileName(), workspace)) {
                workspace->on_close();
                activate(showing);
            }
        },
        Qt::QueuedConnection);
    return workspace;
}

static bool carriesFiles(const QMimeData* vMime)
{
    for (const QUrl& url : vMime->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
        && carriesFiles(static_cast<QDropEvent*>(event)->mimeData())) {
        // Ignored here, the event goes on to the parents, the main window among them.
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::restoreBackups()
{
    const QList<BackupKeeper::Backup> found = BackupKeeper::leftBehind();
    if (found.isEmpty())
        return;
    DRestoreBackups dialog(found, this);
    dialog.exec();
    const QList<int> chosen = dialog.chosen();
    Workspace* restored = nullptr;
    for (int row = 0; row < found.size(); ++row) {
        const BackupKeeper::Backup& backup = found.at(row);
        if (chosen.contains(row)) {
            restored = addWorkspace();
            restored->restore(backup.originalName, backup.text);
            // The old backup goes only once the restored window has one of its own.
            if (!backupKeeper->backUp(restored))
                continue;
        }
        QFile::remove(backup.path);
    }
    if (restored)
        ui->centralWidget->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(restored->parentWidget()));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (carriesFiles(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    openDropped(files);
}

void MainWindow::openDropped(const QStringList& vFiles)
{
    QString dataFile;
    for (const QString& file : vFiles) {
        if (!QFileInfo(file).isFile())
            continue;
        if (DataFileKinds::opensInImport(file)) {
            if (dataFile.isEmpty())
                dataFile = file;
        } else {
            on_open(file);
        }
    }
    // The Import Data screen holds one data file at a time: the first one dropped.
    if (!dataFile.isEmpty())
        openInImport(dataFile);
}

void MainWindow::openInImport(const QString& vDataFile)
{
    if (!QFileInfo(vDataFile).isFile()) {
        QMessageBox::warning(
            this, tr("Open"), tr("Cannot open '%1': there is no such file.").arg(vDataFile));
        return;
    }
    on_import();
    importScreen->openFile(vDataFile);
}

void MainWindow::toggleFullScreen()
{
    // Leaving full screen returns to the state before it, maximized included.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void MainWindow::on_new()
{
    addWorkspace()->on_new();
}

// The MDI area deletes a sub-window that closes, and the window inside with it. A window that
// closes by itself rather than through its sub-window leaves no empty frame behind either.
void MainWindow::host(QWidget* vWindow)
{
    QMdiSubWindow* frame = ui->centralWidget->addSubWindow(vWindow);
    connect(vWindow, &QObject::destroyed, frame, &QObject::deleteLater);
}

template <class Screen> bool MainWindow::showOnce(QPointer<Screen>& vScreen)
{
    if (vScreen) {
        vScreen->showNormal();
        vScreen->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The screen goes with its sub-window, and the guarded pointer forgets it then, so the next
    // request builds a fresh one. A handler on the sub-window's destroyed() would do the same but
    // could still run while this window's members are being torn down.
    vScreen = new Screen;
    host(vScreen);
    vScreen->showNormal();
    return true;
}

void MainWindow::on_import()
{
    if (showOnce(importScreen))
        connect(importScreen, &VImport::do_NewProject, this,
            qOverload<QString, QString, QString, QStringList, QStringList>(&MainWindow::on_import));
}

void MainWindow::on_import(QString vDataFileName, QString vDataHeaders, QString vMissingValue,
    QStringList vNominal, QStringList vComments)
{
    addWorkspace()->on_import(vDataFileName, vDataHeaders, vMissingValue, vNominal, vComments);
}

void MainWindow::on_actionImport_triggered()
{
    qCDebug(lcQuarn) << "Workspaces" << Workspace::workspaceCount;
    on_import();
    qCDebug(lcQuarn) << "Workspaces" << Workspace::workspaceCount;
}

void MainWindow::on_open(QString vImpFile)
{
    openPath(vImpFile.trimmed(), false);
}

void MainWindow::openRecent(QString vFileName)
{
    // The list holds only files that were command files, so an ambiguous ".txt" stays one.
    openPath(vFileName, true);
}

void MainWindow::openPath(const QString& vPath, bool vKnownCommandFile)
{
    if (vPath.isEmpty())
        return;
    if (DataFileKinds::opensInImport(vPath, vKnownCommandFile)) {
        openInImport(vPath);
        return;
    }
    if (QMdiSubWindow* showing = windowShowing(vPath)) {
        activate(showing);
        return;
    }
    Workspace* workspace = addWorkspace();
    if (!workspace->on_open(vPath))
        workspace->on_close();
}

void MainWindow::on_open()
{
    // A file another window shows is known only once chosen: the new window then gives way.
    Workspace* workspace = addWorkspace();
    if (!workspace->on_open(QString()))
        workspace->on_close();
}

// A second start: the user asked for this program, so it comes to the front, file or not.
void MainWindow::on_handOff(QString vImpFile)
{
    bringToFront();
    on_open(vImpFile);
}

void MainWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

QMdiSubWindow* MainWindow::windowShowing(const QString& vPath, const Workspace* vExcept) const
{
    // Canonical paths, so a link or a path spelt another way still finds the window.
    const QString wanted = QFileInfo(vPath).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder)) {
        const Workspace* workspace = hostedWorkspace(sub);
        if (workspace && workspace != vExcept && !workspace->fileName().isEmpty()
            && QFileInfo(workspace->fileName()).canonicalFilePath() == wanted)
            return sub;
    }
    return nullptr;
}

void MainWindow::activate(QMdiSubWindow* vSubWindow)
{
    if (vSubWindow->isMinimized())
        vSubWindow->showNormal();
    ui->centralWidget->setActiveSubWindow(vSubWindow);
    vSubWindow->widget()->setFocus(Qt::OtherFocusReason);
    // Opened again, if only by coming to the front: the newest in the recent list.
    if (Workspace* workspace = hostedWorkspace(vSubWindow))
        recentFiles->add(workspace->fileName());
}

void MainWindow::on_saveAll()
{
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder)) {
        Workspace* workspace = hostedWorkspace(sub);
        if (!workspace)
            continue;
        workspace->setFocus(Qt::OtherFocusReason);
        if (!workspace->on_save())
            return;
    }
}

void MainWindow::on_actionNew_triggered()
{
    qCDebug(lcQuarn) << "Workspaces" << Workspace::workspaceCount;
    on_new();
    qCDebug(lcQuarn) << "Workspaces" << Workspace::workspaceCount;
}

void MainWindow::on_actionOpen_triggered()
{
    qCDebug(lcQuarn) << "Workspaces" << Workspace::workspaceCount;
    on_open();
    qCDebug(lcQuarn) << "Workspaces" << Workspace::workspaceCount;
}

void MainWindow::on_actionSave_All_triggered()
{
    on_saveAll();
}

void MainWindow::on_settings()
{
    showOnce(settingsScreen);
}

void MainWindow::showToolCheckFailure(QString vMessage)
{
    // Before the main window shows, at start-up, the box stands alone.
    QMessageBox box;
    box.setWindowTitle(tr("Quarn Command Tool"));
    box.setTextFormat(Qt::RichText);
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    box.setText(vMessage);
    box.exec();
}

void MainWindow::on_notifyQuarnCheckFailed()
{
    on_settings();
    settingsScreen->on_notifyQuarnCheckFailed();
}

void MainWindow::on_actionSettings_triggered()
{
    on_settings();
}

void MainWindow::on_actionClusterJobs_triggered()
{
    if (!showOnce(jobsScreen))
        return;
    connect(jobsScreen, &DClusterJobs::do_follow, this, &MainWindow::followJob);
    connect(jobsScreen, &DClusterJobs::do_open, this, qOverload<QString>(&MainWindow::on_open));
    connect(jobsScreen, &DClusterJobs::do_resubmit, this, &MainWindow::resubmit);
}

Workspace* MainWindow::projectFor(const QString& vPath)
{
    if (QMdiSubWindow* showing = windowShowing(vPath)) {
        activate(showing);
        return hostedWorkspace(showing);
    }
    Workspace* workspace = addWorkspace();
    workspace->setOffersJobs(false);
    if (!workspace->on_open(vPath)) {
        workspace->on_close();
        return nullptr;
    }
    workspace->setOffersJobs(true);
    return workspace;
}

void MainWindow::followJob(const ClusterJobRecord& vJob)
{
    if (Workspace* workspace = projectFor(vJob.commandFile))
        workspace->follow(vJob);
}

void MainWindow::resubmit(const QString& vCommandFile)
{
    if (Workspace* workspace = projectFor(vCommandFile))
        workspace->resubmit();
}

bool MainWindow::agreeToLeaveResults()
{
    QStringList jobs;
    for (const ClusterJobRecord& job : ClusterJobList::instance().jobs())
        if (job.hasUnfetchedResults())
            jobs << tr("job %1 of %2").arg(job.id, QDir::toNativeSeparators(job.commandFile));
    if (jobs.isEmpty())
        return true;
    const QString text = jobs.size() == 1
        ? tr("The results of %1 were never fetched.").arg(jobs.first())
        : tr("The results of these jobs were never fetched:\n%1").arg(jobs.join(QLatin1Char('\n')));
    QMessageBox box(
        QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("Quit anyway"));
    box.button(QMessageBox::Cancel)->setText(tr("Fetch them first"));
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() == QMessageBox::Yes)
        return true;
    on_actionClusterJobs_triggered(); // where they are fetched from
    return false;
}

void MainWindow::on_about()
{
    VAbout about;
    about.exec();
}

void MainWindow::on_actionAbout_triggered()
{
    on_about();
}

void MainWindow::on_help()
{
    const QString manual = "QuarnUserManual.pdf";
    const QString path = QCoreApplication::applicationDirPath() + "/resources/" + manual;
    if (!urlOpener(QUrl::fromLocalFile(path)))
        showManualNotOpened(path);
}

// The opener fails when the desktop has no viewer for PDF files as well as when the manual is
// gone: either way the user learns where the manual is and can get there in one step.
void MainWindow::showManualNotOpened(const QString& vPath)
{
    const QString shown = QDir::toNativeSeparators(vPath);
    const QString text = QFileInfo::exists(vPath)
        ? tr("The user manual could not be shown: no program on this computer opened it.\n\n"
             "The manual is the PDF file %1. Open it with a PDF viewer, or open its folder.")
              .arg(shown)
        : tr("The user manual is missing.\n\nIt should be the file %1. Installing Quarn GUI "
             "again puts it back.")
              .arg(shown);
    QMessageBox box(
        QMessageBox::Warning, windowTitle(), text, QMessageBox::Open | QMessageBox::Close, this);
    box.button(QMessageBox::Open)->setText(tr("Open Folder"));
    box.setDefaultButton(QMessageBox::Close);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (box.exec() != QMessageBox::Open)
        return;
    const QString folder = QFileInfo(vPath).absolutePath();
    if (!urlOpener(QUrl::fromLocalFile(folder)))
        QMessageBox::warning(this, windowTitle(),
            tr("The folder %1 could not be opened either.").arg(QDir::toNativeSeparators(folder)));
}

void MainWindow::on_actionHelp_triggered()
{
    on_help();
}

void MainWindow::setSubWindowStates(Qt::WindowState vState)
{
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder))
        sub->setWindowState(vState);
}

void MainWindow::on_actionMaximizeAll_triggered()
{
    setSubWindowStates(Qt::WindowMaximized);
}

void MainWindow::on_actionMinimizeAll_triggered()
{
    setSubWindowStates(Qt::WindowNoState);
    setSubWindowStates(Qt::WindowMinimized);
}

void MainWindow::on_actionCascadeAll_triggered()
{
    setSubWindowStates(Qt::WindowNoState);
    ui->centralWidget->cascadeSubWindows();
}

void MainWindow::on_actionTileAll_triggered()
{
    setSubWindowStates(Qt::WindowNoState);
    ui->centralWidget->tileSubWindows();
}

void MainWindow::on_actionSubmitAll_triggered()
{
    int started = 0;
    int skipped = 0;
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder))
        if (Workspace* workspace = hostedWorkspace(sub))
            ++(workspace->submitToCluster() ? started : skipped);
    QString text = started == 1 ? tr("Started 1 project on the cluster")
                                : tr("Started %1 projects on the cluster").arg(started);
    if (skipped > 0)
        text += tr("; %1 not started (running, unsaved or refused)").arg(skipped);
    ui->statusBar->showMessage(text);
}

Workspace* MainWindow::hostedWorkspace(const QMdiSubWindow* vSubWindow)
{
    return qobject_cast<Workspace*>(vSubWindow->widget());
}

QList<Workspace*> MainWindow::locallyRunning() const
{
    QList<Workspace*> running;
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder))
        if (Workspace* workspace = hostedWorkspace(sub))
            if (workspace->isRunningLocally())
                running << workspace;
    return running;
}

// One question for every run that quitting would end, so the user is not asked per window.
bool MainWindow::agreeToStopRuns(const QList<Workspace*>& vRunning)
{
    QStringList files;
    for (const Workspace* workspace : vRunning)
        files << QDir::toNativeSeparators(workspace->fileName());
    const bool one = files.size() == 1;
    const QString text = one
        ? tr("The tool is still running on %1.\nQuitting stops the run.").arg(files.first())
        : tr("The tool is still running on these command files:\n%1\nQuitting stops every run.")
              .arg(files.join(QLatin1Char('\n')));
    QMessageBox box(
        QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)
        ->setText(one ? tr("Stop the run and quit") : tr("Stop the runs and quit"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!agreeToLeaveResults()) {
        event->ignore();
        return;
    }
    const QList<Workspace*> running = locallyRunning();
    if (!running.isEmpty() && !agreeToStopRuns(running)) {
        event->ignore();
        return;
    }
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder)) {
        Workspace* workspace = hostedWorkspace(sub);
        const bool agreed = running.contains(workspace);
        if (agreed)
            workspace->setStopRunAgreed(true);
        // Only a project window whose user cancelled its save prompt may stop the quit.
        if (!sub->close() && workspace) {
            // The answer was for this quit; closing the window later asks again.
            if (agreed)
                workspace->setStopRunAgreed(false);
            event->ignore();
            return;
        }
    }
    WindowGeometry::save(this);
    event->accept();
}
