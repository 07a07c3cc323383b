#pragma once

#include "commanddocument.h"
#include "runcontroller.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

class LiveChecker;
class OutputFeed;
class RunTargetChooser;
class WVariablesPane;

namespace Ui {
class Workspace;
}

// A project window: one command file in the syntax editor, the tool's runs and their output.
class Workspace : public QMainWindow
{
    Q_OBJECT

public:
    explicit Workspace(QWidget* parent = nullptr);
    ~Workspace() override;

    static int workspaceCount;

    // What the crash backups and the recent-file list read.
    QString fileName() const { return document.fileName(); }
    QString editorText() const;
    bool isModified() const { return document.isModified(); }
    // A run of the tool on this machine, which closing the window would end.
    bool isRunningLocally() const { return !closed && runs.isRunningLocally(); }
    // The user has already agreed to end this window's run (when quitting): closing asks no more.
    void setStopRunAgreed(bool vAgreed) { stopRunAgreed = vAgreed; }
    // Shows work restored from a crash backup: unsaved until saved, whatever the undo stack says.
    void restore(QString vFileName, QString vText);
    // Starts the saved command file on the cluster, as Start would with the cluster chosen, but
    // asks nothing: false when it is unsaved, modified, running, or the run was refused.
    bool submitToCluster();
    // Drag and drop on the editor goes through vFilter first, so a host can take dropped files.
    void filterEditorDrops(QObject* vFilter);
    // Whether opening a command file offers to follow a job of it still running; off when the
    // job list opens the window for a job of its own choice.
    void setOffersJobs(bool vOffers) { offersJobs = vOffers; }
    // Follows a job of this window's command file in the Output and Log panes.
    void follow(const ClusterJobRecord& vJob);
    // Runs the command file on the cluster again, as Start would.
    void resubmit();

signals:
    void did_open();
    void did_read();
    void did_save();
    void did_changeModified(bool vModified);
    // The open dialog chose a data or statistics file: it belongs on the Import Data screen.
    void do_import(QString vDataFile);
    // The user asked for a run; it may yet be refused or cancelled at the save prompt.
    void did_startRun();

public slots:
    void on_new();
    // vNominal: columns coded as categories; vComments: their codes, a comment line each.
    void on_import(QString vDataFileName, QString vDataHeaders, QString vMissingValue,
        QStringList vNominal = QStringList(), QStringList vComments = QStringList());
    bool on_open(QString vImpFile);
    bool on_save();
    bool on_close();
    // Closes without a question, as when the program is told to quit.
    void closeWithoutPrompt();
    void on_selectAll();
    void on_cut();
    void on_copy();
    void on_paste();
    void on_undo();
    void on_redo();
    void on_clear();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void documentWasModified();
    void processStarted();
    void processSendOut(QString vData);
    void processSendErr(QString vData);
    void processRefused(QString vMessage);
    void processStatus(QString vText);
    void processEnded(RunOutcome vOutcome);
    void showRunningTime();
    void setOutLogFont();

    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionClose_triggered();
    void on_actionRun_triggered();
    void on_actionStop_triggered();
    void on_actionSelect_All_triggered();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionPaste_triggered();
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionClear_triggered();
    void on_actionFind_Replace_triggered(bool vChecked);
    void on_tb_Save_Out_clicked();
    void on_tb_CleanBeforeRun_toggled(bool vChecked);
    void on_actionFetchResults_triggered();
    void on_actionClusterResources_triggered();

private:
    bool saveCancelled(bool vAllowDiscard);
    bool saveDocument(bool vSaveAs);
    bool overwriteAccepted(const QString& vQuestion);
    void showModifiedState(bool vModified);
    void setEditorText(QString vText);
    void newProject(const QString& vDataFileName, const QString& vDataHeaders,
        const QString& vMissingValue, const QStringList& vNominal = QStringList(),
        const QStringList& vComments = QStringList());
    void cleanOutputBeforeRun();
    void startRun();
    void enableFileActions();
    void connectPanes();
    void connectEditActions();
    void connectRunner();
    bool settleRunningJob();
    bool problemsAccepted();
    bool agreeToStopRun();
    void offerLeftJob();
    void showRunning(bool vRunning);
    void updateFetch();
    void addVariablesPane();

    Ui::Workspace* ui;
    RunController runs;
    RunTargetChooser* targets = nullptr;
    CommandDocument document;
    bool stopRunAgreed = false;
    bool offersJobs = true;
    bool closed = false; // the close was accepted; the window only waits to be deleted
    OutputFeed* outFeed = nullptr;
    OutputFeed* logFeed = nullptr;
    LiveChecker* checker = nullptr;
    QTimer runningTime;
    QElapsedTimer runClock;
    WVariablesPane* variablesPane = nullptr;
};
