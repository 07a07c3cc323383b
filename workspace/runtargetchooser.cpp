/*
 * Offers the run target in a combo box and two menu actions and keeps them in step. Both lead to
 * choose(), which asks the RunController and then shows the target it really has.
 */
#include "runtargetchooser.h"

#include "mclusterstore.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QToolBar>

RunTargetChooser::RunTargetChooser(RunController& vRuns, const Actions& vActions, QToolBar* vBar,
    std::function<QString()> vFile, QWidget* vParent)
    : QObject(vParent), runs(vRuns), actions(vActions), file(std::move(vFile))
{
    auto* group = new QActionGroup(this);
    group->addAction(actions.local);
    group->addAction(actions.cluster);
    list = new QComboBox(vParent);
    list->setObjectName("cmbRunTarget");
    // The order must match RunController::Target, as the index is cast to it below.
    list->addItems({actions.local->text(), actions.cluster->text()});
    list->setToolTip(tr("Where Start runs the tool"));
    const QList<QAction*> bar = vBar->actions();
    // If listAfter is last, value() gives null and the list is appended; if it is not on the bar,
    // -1 + 1 puts the list first.
    vBar->insertWidget(bar.value(bar.indexOf(actions.listAfter) + 1), list);
    // activated() comes only from the user, so setCurrentIndex() in choose() does not call back.
    connect(list, qOverload<int>(&QComboBox::activated), this,
        [this](int vIndex) { choose(RunController::Target(vIndex), true); });
    connect(
        actions.local, &QAction::triggered, this, [this] { choose(RunController::Local, true); });
    connect(actions.cluster, &QAction::triggered, this,
        [this] { choose(RunController::Cluster, true); });
}

void RunTargetChooser::choose(RunController::Target vTarget, bool vRemember)
{
    runs.setTarget(vTarget);
    // Read back because setTarget() is ignored during a run; the widgets then return to the old
    // target.
    const bool cluster = runs.target() == RunController::Cluster;
    actions.cluster->setChecked(cluster);
    actions.local->setChecked(!cluster);
    list->setCurrentIndex(cluster ? 1 : 0);
    const QString commandFile = file();
    // A choice that was not taken is not stored. Local is stored as an empty text.
    if (vRemember && !commandFile.isEmpty() && runs.target() == vTarget)
        MClusterStore().setRunTarget(commandFile, cluster ? QStringLiteral("cluster") : QString());
}

void RunTargetChooser::setEnabled(bool vEnabled)
{
    actions.local->setEnabled(vEnabled);
    actions.cluster->setEnabled(vEnabled);
    list->setEnabled(vEnabled);
    const QString commandFile = file();
    actions.fetch->setEnabled(vEnabled && !commandFile.isEmpty()
        && !RunController::fetchableJob(commandFile).id.isEmpty());
}
