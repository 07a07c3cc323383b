#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "application.h"
#include "csettings.h"
#include "processobjects.h"
#include "singleinstance.h"
#include "vabout.h"
#include "vimport.h"
#include "vsettings.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QUrl>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    connect(
        ui->actionClose_All, &QAction::triggered, ui->centralWidget, &QMdiArea::closeAllSubWindows);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionFull_Screen, &QAction::triggered, this, &QWidget::showFullScreen);
    connect(ui->actionMaximize, &QAction::triggered, this, &QWidget::showMaximized);
    connect(ui->actionMinimize, &QAction::triggered, this, &QWidget::showMinimized);

    connect(&cSettings, &CSettings::notifyQuarnCheckFailed, this,
        &MainWindow::on_notifyQuarnCheckFailed);
    connect(this, &MainWindow::do_open, this, qOverload<QString>(&MainWindow::on_open));
    if (auto* app = qobject_cast<Application*>(QCoreApplication::instance()))
        connect(app, &Application::do_open, this, qOverload<QString>(&MainWindow::on_open));
    connect(this, &MainWindow::do_new, this, &MainWindow::on_new);

    ui->actionAbout->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Exclam));
    ui->actionHelp->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Question));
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
        qDebug() << "Another Instance Running";
        return true;
    }
    singleInstance->startListening(serverName);
    connect(singleInstance, &SingleInstance::readyRead, this, &MainWindow::on_handOff);
    return false;
}

Workspace* MainWindow::addWorkspace()
{
    auto* workspace = new Workspace;
    ui->centralWidget->addSubWindow(workspace);
    return workspace;
}

void MainWindow::on_new()
{
    addWorkspace()->on_new();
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
    ui->centralWidget->addSubWindow(vScreen);
    vScreen->showNormal();
    return true;
}

void MainWindow::on_import()
{
    if (showOnce(importScreen))
        connect(importScreen, &VImport::do_NewProject, this,
            qOverload<QString, QString, QString>(&MainWindow::on_import));
}

void MainWindow::on_import(QString vDataFileName, QString vDataHeaders, QString vMissingValue)
{
    addWorkspace()->on_import(vDataFileName, vDataHeaders, vMissingValue);
}

void MainWindow::on_actionImport_triggered()
{
    qDebug() << "Workspaces" << Workspace::workspaceCount;
    on_import();
    qDebug() << "Workspaces" << Workspace::workspaceCount;
}

void MainWindow::on_open(QString vImpFile)
{
    if (vImpFile.trimmed().isEmpty())
        return;
    if (QMdiSubWindow* showing = windowShowing(vImpFile.trimmed())) {
        activate(showing);
        return;
    }
    Workspace* workspace = addWorkspace();
    if (!workspace->on_open(vImpFile))
        workspace->close();
}

void MainWindow::on_open()
{
    Workspace* workspace = addWorkspace();
    if (!workspace->on_open(QString())) {
        workspace->close();
        return;
    }
    // Known only once chosen; the fresh copy holds nothing of the user's yet.
    if (QMdiSubWindow* showing = windowShowing(workspace->filePath(), workspace)) {
        workspace->close();
        activate(showing);
    }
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
        if (workspace && workspace != vExcept && !workspace->filePath().isEmpty()
            && QFileInfo(workspace->filePath()).canonicalFilePath() == wanted)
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
    qDebug() << "Workspaces" << Workspace::workspaceCount;
    on_new();
    qDebug() << "Workspaces" << Workspace::workspaceCount;
}

void MainWindow::on_actionOpen_triggered()
{
    qDebug() << "Workspaces" << Workspace::workspaceCount;
    on_open();
    qDebug() << "Workspaces" << Workspace::workspaceCount;
}

void MainWindow::on_actionSave_All_triggered()
{
    on_saveAll();
}

void MainWindow::on_settings()
{
    showOnce(settingsScreen);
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
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        QMessageBox::warning(
            this, windowTitle(), tr("Help file '%1' cannot be opened").arg(manual));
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

Workspace* MainWindow::hostedWorkspace(const QMdiSubWindow* vSubWindow)
{
    return qobject_cast<Workspace*>(vSubWindow->widget());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder)) {
        const bool workspace = hostedWorkspace(sub) != nullptr;
        // Only a project window whose user cancelled its save prompt may stop the quit.
        if (!sub->close() && workspace) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
