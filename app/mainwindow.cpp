#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "application.h"
#include "csettings.h"
#include "processobjects.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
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
    connect(this, &MainWindow::do_open, this, &MainWindow::on_open);
    if (auto* app = qobject_cast<Application*>(QCoreApplication::instance()))
        connect(app, &Application::do_open, this, &MainWindow::on_open);

    ui->actionAbout->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Exclam));
    ui->actionHelp->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Question));
}

MainWindow::~MainWindow()
{
    delete ui;
}

bool MainWindow::isAnotherInstanceRunning()
{
    // The hand-off to a running instance arrives with the single-instance server.
    return false;
}

void MainWindow::on_open(QString vImpFile)
{
    if (vImpFile.trimmed().isEmpty())
        return;
    // Project windows, which open the file, arrive with the workspace.
}

void MainWindow::on_notifyQuarnCheckFailed()
{
    // The answer, the Settings screen on its tool page, arrives with that screen.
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

bool MainWindow::hostsWorkspace(const QMdiSubWindow* vSubWindow)
{
    const QWidget* widget = vSubWindow->widget();
    return widget && qstrcmp(widget->metaObject()->className(), "Workspace") == 0;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    for (QMdiSubWindow* sub : ui->centralWidget->subWindowList(QMdiArea::CreationOrder)) {
        const bool workspace = hostsWorkspace(sub);
        // Only a project window whose user cancelled its save prompt may stop the quit.
        if (!sub->close() && workspace) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
