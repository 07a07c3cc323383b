/*
 * Turns the editor's text into a list of problems and keeps three views of it in step: marks in
 * the editor, rows in the pane and a count in the label. Edits restart a single-shot timer; its
 * timeout, the glance's did_look and applied settings all lead to check(), which hands its result
 * to show(). The last result stays in shown, against which show() decides whether to redraw and
 * whether to open the pane. goToProblem() relies on pane rows and editor marks being in the same
 * order.
 */
#include "livechecker.h"

#include "commandscript.h"
#include "csettings.h"
#include "settingsobjects.h"
#include "wsyntaxeditor.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QTextDocument>

namespace {

const QColor warningColour(230, 120, 0);

} // namespace

LiveChecker::LiveChecker(
    const Widgets& vWidgets, std::function<QString()> vCommandFile, QObject* parent)
    : QObject(parent), ui(vWidgets), commandFile(std::move(vCommandFile))
{
    pause.setSingleShot(true);
    pause.setInterval(pauseMs);
    connectWidgets();
    ui.count->clear();
    ui.pane->hide();
    ui.showPane->setChecked(false);
}

LiveChecker::~LiveChecker() = default;

void LiveChecker::connectWidgets()
{
    // A keystroke only restarts the pause.
    connect(ui.editor->document(), &QTextDocument::contentsChanged, &pause,
        qOverload<>(&QTimer::start));
    connect(&pause, &QTimer::timeout, this, &LiveChecker::check);
    connect(&glance, &DataFileGlance::did_look, this, &LiveChecker::check);
    connect(&cSettings, &CSettings::did_apply, this, &LiveChecker::check);

    connect(ui.showPane, &QAction::toggled, ui.pane, &QWidget::setVisible);
    // Only becoming visible is copied to the action. A dock also reports false when it is tabbed
    // behind another, and unchecking the action then would hide it altogether.
    connect(ui.pane, &QDockWidget::visibilityChanged, ui.showPane, [this](bool vVisible) {
        if (vVisible)
            ui.showPane->setChecked(true);
    });
    ui.pane->installEventFilter(this);
    // Where the platform activates items on a single click, one click raises both signals; the
    // second jump just goes to the same place.
    connect(ui.list, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* vItem) { goToProblem(ui.list->row(vItem)); });
    connect(ui.list, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* vItem) { goToProblem(ui.list->row(vItem)); });
}

bool LiveChecker::eventFilter(QObject* watched, QEvent* event)
{
    // Switching the action off hides the pane without a close event, so only a real close sets
    // paneClosedByUser. The event is still passed on, so the pane closes as usual.
    if (watched == ui.pane && event->type() == QEvent::Close) {
        ui.showPane->setChecked(false);
        paneClosedByUser = true;
    }
    return QObject::eventFilter(watched, event);
}

int LiveChecker::checkNow()
{
    pause.stop();
    check();
    return shown.size();
}

void LiveChecker::check()
{
    // When something other than the timer led here, a check still waiting would only read the same
    // text again.
    pause.stop();
    if (!cSettings.checkCommands()) {
        show({});
        return;
    }
    const CommandScript script(ui.editor->toPlainText());
    // Declared outside the block because data points to it until the checker returns. Without a
    // data command or a path, data stays null.
    DataFileGlance::Look look;
    const DataFileGlance::Look* data = nullptr;
    if (const CommandScript::Command* command = script.command(cSettings.dataCommand())) {
        const QString path = DataFileGlance::resolve(script.valueText(*command), commandFile());
        if (!path.isEmpty()) {
            look = glance.look(path);
            data = &look;
        }
    }
    show(CommandChecker::check(script, data));
}

void LiveChecker::show(const QVector<CommandChecker::Problem>& vProblems)
{
    // Unchanged problems are not redrawn: a check after every pause would otherwise repaint.
    if (vProblems == shown && ui.editor->problemSelections().size() == shown.size()) {
        emit did_check(shown.size());
        return;
    }
    // Must be worked out before shown is replaced. Going from 0 problems to 2 counts as appearing,
    // from 2 to 3 does not.
    const bool appeared = shown.isEmpty() && !vProblems.isEmpty();
    shown = vProblems;
    showInEditor(vProblems);
    showInPane(vProblems);
    const int count = vProblems.size();
    ui.count->setText(count == 0 ? QString()
            : count == 1         ? tr("1 problem")
                                 : tr("%1 problems").arg(count));
    if (appeared && !paneClosedByUser)
        ui.showPane->setChecked(true);
    emit did_check(count);
}

void LiveChecker::showInEditor(const QVector<CommandChecker::Problem>& vProblems)
{
    QTextDocument* document = ui.editor->document();
    // The document counts a final paragraph separator: "abc" has 4 characters, but the last cursor
    // position is 3. A problem at 1 with length 0 is then marked from 1 to 2.
    const int end = qMax(0, document->characterCount() - 1);
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(vProblems.size());
    for (const CommandChecker::Problem& problem : vProblems) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document);
        const int from = qBound(0, problem.position, end);
        mark.cursor.setPosition(from);
        // A mark of no width could not be seen or pointed at.
        mark.cursor.setPosition(
            qBound(0, from + qMax(1, problem.length), end), QTextCursor::KeepAnchor);
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(warningColour);
        mark.format.setToolTip(problem.message);
        marks.append(mark);
    }
    ui.editor->setProblemSelections(marks);
}

void LiveChecker::showInPane(const QVector<CommandChecker::Problem>& vProblems)
{
    ui.list->clear();
    for (const CommandChecker::Problem& problem : vProblems)
        ui.list->addItem(tr("Line %1: %2").arg(problem.line).arg(problem.message));
}

void LiveChecker::goToProblem(int vRow)
{
    // The marks follow the text as it is edited; the list's lines may be a pause behind.
    const QList<QTextEdit::ExtraSelection>& marks = ui.editor->problemSelections();
    if (vRow < 0 || vRow >= marks.size())
        return;
    QTextCursor cursor = ui.editor->textCursor();
    cursor.setPosition(marks.at(vRow).cursor.selectionStart());
    ui.editor->setTextCursor(cursor);
    ui.editor->ensureCursorVisible();
    ui.editor->setFocus(Qt::OtherFocusReason);
}
