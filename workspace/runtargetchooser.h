#pragma once

#include "runcontroller.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QToolBar;

// Where Start runs the tool: the Run menu's two choices and the tool bar's list, kept in step
// with the run controller and remembered for the command file.
class RunTargetChooser : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        QAction* local = nullptr;
        QAction* cluster = nullptr;
        QAction* fetch = nullptr;
        QAction* listAfter = nullptr; // the tool bar's list follows this action
    };
    // vFile names the command file a choice is remembered for; empty when there is none.
    RunTargetChooser(RunController& vRuns, const Actions& vActions, QToolBar* vBar,
        std::function<QString()> vFile, QWidget* vParent);

    void choose(RunController::Target vTarget, bool vRemember);
    // Off while a run runs: its target is fixed until it ends.
    void setEnabled(bool vEnabled);

private:
    RunController& runs;
    Actions actions;
    QComboBox* list = nullptr;
    std::function<QString()> file;
};
