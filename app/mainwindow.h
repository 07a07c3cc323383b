#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

namespace Ui {
class MainWindow;
}

class BackupKeeper;
class DClusterJobs;
struct ClusterJobRecord;
class QMdiSubWindow;
class QUrl;
class RecentFiles;
class SingleInstance;
class VImport;
class VSettings;
class Workspace;

// The program's only top-level window: menus, tool bar and the MDI area that hosts every screen.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool isAnotherInstanceRunning();
    // Offers what a crash left behind; called once at start-up.
    void restoreBackups();
    BackupKeeper* backups() const { return backupKeeper; }
    RecentFiles* recent() const { return recentFiles; }
    // What a drop of these files does: command files open as projects, data files in Import Data.
    void openDropped(const QStringList& vFiles);
    // Opens a data or statistics file on the Import Data screen.
    void openInImport(const QString& vDataFile);
    // What hands the manual and its folder to the desktop; true when that worked.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener vOpener) { urlOpener = std::move(vOpener); }

public slots:
    // A file handed over by a second start of the program.
    void on_handOff(QString vImpFile);

signals:
    void do_new();
    void do_open(QString vImpFile);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_new();
    void on_import();
    void on_import(QString vDataFileName, QString vDataHeaders, QString vMissingValue,
        QStringList vNominal = QStringList(), QStringList vComments = QStringList());
    void on_actionImport_triggered();
    void on_open();
    void on_open(QString vImpFile);
    // An entry of Open Recent: a file once opened or saved as a command file.
    void openRecent(QString vFileName);
    void on_saveAll();
    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    void on_actionSave_All_triggered();
    void on_help();
    void on_about();
    void on_actionAbout_triggered();
    void on_settings();
    void showToolCheckFailure(QString vMessage);
    void on_notifyQuarnCheckFailed();
    void on_actionSettings_triggered();
    void on_actionClusterJobs_triggered();
    void on_actionHelp_triggered();
    void on_actionMaximizeAll_triggered();
    void on_actionMinimizeAll_triggered();
    void on_actionCascadeAll_triggered();
    void on_actionTileAll_triggered();
    void on_actionSubmitAll_triggered();

private:
    static Workspace* hostedWorkspace(const QMdiSubWindow* vSubWindow);
    void host(QWidget* vWindow);
    Workspace* addWorkspace();
    // Opens a file handed to the program: data files in Import Data, the rest as projects.
    void openPath(const QString& vPath, bool vKnownCommandFile);
    // The sub-window that already shows this command file, other than the one excepted.
    QMdiSubWindow* windowShowing(const QString& vPath, const Workspace* vExcept = nullptr) const;
    void activate(QMdiSubWindow* vSubWindow);
    void bringToFront();
    // Shows a screen that exists at most once, building it and its sub-window on first use.
    template <class Screen> bool showOnce(QPointer<Screen>& vScreen);
    void setSubWindowStates(Qt::WindowState vState);
    void toggleFullScreen();
    QList<Workspace*> locallyRunning() const;
    bool agreeToStopRuns(const QList<Workspace*>& vRunning);
    void showManualNotOpened(const QString& vPath);
    // The project window of a command file, opened without its own offer to follow a job.
    Workspace* projectFor(const QString& vPath);
    void followJob(const ClusterJobRecord& vJob);
    void resubmit(const QString& vCommandFile);
    // Finished jobs whose results were never fetched: quitting first gives the user a chance.
    bool agreeToLeaveResults();

    Ui::MainWindow* ui;
    SingleInstance* singleInstance = nullptr;
    RecentFiles* recentFiles = nullptr;
    BackupKeeper* backupKeeper = nullptr;
    // Null while the screen does not exist.
    QPointer<VImport> importScreen;
    QPointer<VSettings> settingsScreen;
    QPointer<DClusterJobs> jobsScreen;
    UrlOpener urlOpener;
};
