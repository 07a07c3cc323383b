#pragma once

#include <QMainWindow>

namespace Ui {
class MainWindow;
}

class QMdiSubWindow;

// The program's only top-level window: menus, tool bar and the MDI area that hosts every screen.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool isAnotherInstanceRunning();

signals:
    void do_new();
    void do_open(QString vImpFile);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_open(QString vImpFile);
    void on_help();
    void on_notifyQuarnCheckFailed();
    void on_actionHelp_triggered();
    void on_actionMaximizeAll_triggered();
    void on_actionMinimizeAll_triggered();
    void on_actionCascadeAll_triggered();
    void on_actionTileAll_triggered();

private:
    static bool hostsWorkspace(const QMdiSubWindow* vSubWindow);
    void setSubWindowStates(Qt::WindowState vState);

    Ui::MainWindow* ui;
};
