#pragma once

#include "commandchecker.h"
#include "datafileglance.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class QDockWidget;
class QLabel;
class QListWidget;
class WSyntaxEditor;

// Checks a project window's command file a moment after the user stops typing, and shows what it
// finds: wavy underlines in the editor, the Problems pane and the count beside the run status.
// Nothing of it runs in a keystroke; the data file is looked at off the GUI thread.
class LiveChecker : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        WSyntaxEditor* editor = nullptr;
        QListWidget* list = nullptr;
        QLabel* count = nullptr;
        QDockWidget* pane = nullptr;
        QAction* showPane = nullptr;
    };

    // vCommandFile: where the command file is saved, empty while untitled.
    LiveChecker(const Widgets& vWidgets, std::function<QString()> vCommandFile, QObject* parent);
    ~LiveChecker() override;

    // How long typing must pause before a check.
    static constexpr int pauseMs = 400;

    // Checks at once, as before a run; how many problems there are (none when checks are off).
    int checkNow();
    int problemCount() const { return shown.size(); }

signals:
    // Each finished check, with how many problems it found.
    void did_check(int vCount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void check();
    void goToProblem(int vRow);

private:
    void connectWidgets();
    void show(const QVector<CommandChecker::Problem>& vProblems);
    void showInEditor(const QVector<CommandChecker::Problem>& vProblems);
    void showInPane(const QVector<CommandChecker::Problem>& vProblems);

    Widgets ui;
    std::function<QString()> commandFile;
    DataFileGlance glance;
    QTimer pause;
    QVector<CommandChecker::Problem> shown;
    // The user closed the pane: problems appearing no longer open it.
    bool paneClosedByUser = false;
};
