/*
 * Shows the command file's variables in a table and feeds a role chosen there back into the text.
 * The editor's text is the source of names and roles: refresh parses it afresh, adds the column
 * figures known so far and hands the list to the model. Refreshes follow a pause in typing, the
 * pane being shown, newly read figures, applied settings and a role change. While the pane is
 * hidden, edits only have the data file looked at, which serves the name completion.
 */
#include "wvariablespane.h"

#include "columnstats.h"
#include "commandscript.h"
#include "csettings.h"
#include "datafileglance.h"
#include "keywordcompleter.h"
#include "mvariables.h"
#include "settingsobjects.h"
#include "variableroles.h"
#include "wroledelegate.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Long enough to wait out a word being typed, short enough to feel immediate.
constexpr int typingPauseMs = 400;

// VARIABLES is not among these: namesAt handles it first, as its value draws on the data file's
// header and not on names already declared.
bool takesVariableNames(const CommandScript& vScript, const QString& vCommand)
{
    for (const char* name : {"ORDINAL", "NOMINAL", "CLUSTERID", "MODEL", "FCS"}) {
        if (vScript.sameName(vCommand, QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

WVariablesPane::WVariablesPane(
    QTextEdit* vEditor, std::function<QString()> vFileName, QWidget* parent)
    : QDockWidget(tr("Variables"), parent), editor(vEditor), fileName(std::move(vFileName)),
      variables(new MVariables(this)), stats(new ColumnStats(this)),
      glance(new DataFileGlance(this))
{
    setObjectName(QStringLiteral("dockVariables"));
    toggleViewAction()->setObjectName(QStringLiteral("actionVariables"));
    buildContents();

    // Each start() begins the interval again, so changes at 0, 100 and 300 ms lead to one
    // followEdits at 700 ms.
    pause.setSingleShot(true);
    pause.setInterval(typingPauseMs);
    connect(&pause, &QTimer::timeout, this, &WVariablesPane::followEdits);
    connect(editor->document(), &QTextDocument::contentsChange, this,
        [this](int, int vRemoved, int vAdded) {
            // Recolouring reports as many characters added as removed: no edit.
            if (vRemoved != vAdded)
                pause.start();
        });
    // Opened in a window not shown yet, the pane gets no show event.
    connect(toggleViewAction(), &QAction::toggled, this, [this](bool vOn) {
        if (vOn)
            refresh();
    });
    // figures() may answer Pending, so the table is filled again once the reading is reported.
    connect(stats, &ColumnStats::did_read, this, &WVariablesPane::refresh);
    connect(variables, &MVariables::do_setRole, this, &WVariablesPane::setRole);
    connect(&cSettings, &CSettings::did_apply, this, [this] {
        // An open pane in a window not yet shown is not visible, but isHidden() is false for it,
        // so it is still kept up to date.
        if (!isHidden())
            refresh();
    });
    // The completer must already be a child of the editor when the pane is built; otherwise it is
    // never given these names.
    if (auto* completer = editor->findChild<KeywordCompleter*>())
        completer->setValueWords([this](int vPosition) { return namesAt(vPosition); });
}

WVariablesPane::~WVariablesPane() = default;

void WVariablesPane::buildContents()
{
    auto* contents = new QWidget(this);
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    status = new QLabel(contents);
    status->setObjectName(QStringLiteral("lblVariables"));
    status->setWordWrap(true);
    table = new QTableView(contents);
    table->setObjectName(QStringLiteral("tv_Variables"));
    table->setModel(variables);
    // The view owns neither its model nor its delegates; the parents given at construction delete
    // them.
    table->setItemDelegateForColumn(MVariables::RoleColumn, new WRoleDelegate(table));
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // New names are fitted; widths the user set stay while only roles and figures change.
    connect(
        variables, &QAbstractItemModel::modelReset, table, &QTableView::resizeColumnsToContents);
    layout->addWidget(status);
    layout->addWidget(table);
    setWidget(contents);
}

// Edits made while the pane was hidden never reached the table, so it is filled again here.
void WVariablesPane::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    refresh();
}

// Empty when the text has no data command. fileName() is asked on each call, so a relative path
// follows the command file when that is saved elsewhere.
QString WVariablesPane::dataPath(const CommandScript& vScript) const
{
    const CommandScript::Command* data = vScript.command(cSettings.dataCommand());
    return data ? DataFileGlance::resolve(vScript.valueText(*data), fileName()) : QString();
}

void WVariablesPane::followEdits()
{
    if (!isHidden()) {
        refresh();
        return;
    }
    // The header names for completion in VARIABLES are ready before they are asked for.
    const QString path = dataPath(CommandScript(editor->toPlainText()));
    if (!path.isEmpty())
        glance->look(path);
}

void WVariablesPane::refresh()
{
    // The current text is read now, so a waiting timeout would only repeat the work. This also
    // drops the one that setRole's own edits start.
    pause.stop();
    const CommandScript script(editor->toPlainText());
    const QStringList names = script.variables();
    const QHash<QString, VariableRoles::Role> roles = VariableRoles::read(script);
    const QString path = dataPath(script);
    if (!path.isEmpty())
        glance->look(path);
    const CommandScript::Command* missing = script.command(cSettings.missingCommand());
    const ColumnStats::Figures figures
        = stats->figures(path, missing ? script.valueText(*missing) : QString());

    QVector<MVariables::Variable> list;
    for (int i = 0; i < names.size(); ++i) {
        MVariables::Variable variable;
        variable.name = names.at(i);
        variable.role = roles.value(variable.name, VariableRoles::Continuous);
        // Names and columns are paired by position, not by header text: with 5 names and 3
        // columns, the first three get figures and the last two stay unmeasured.
        variable.measured
            = figures.state == ColumnStats::Figures::Read && i < figures.columns.size();
        if (variable.measured) {
            variable.figures = figures.columns.at(i);
            variable.missingShare = figures.missingShare(i);
        }
        list.append(variable);
    }
    // Has to be worked out before setVariables replaces the old list. It is true when names were
    // on show without figures and these have now arrived; the next refresh finds the first
    // variable measured and leaves the widths alone.
    const bool firstFigures = figures.state == ColumnStats::Figures::Read
        && !variables->variables().isEmpty() && !variables->variables().first().measured;
    variables->setVariables(list);
    if (firstFigures)
        table->resizeColumnsToContents();
    status->setText(statusText(path, figures.state, figures.rows, figures.columns.size()));
}

// vState carries a ColumnStats::Figures state as an int, because the header only forward-declares
// ColumnStats and cannot name its nested types.
QString WVariablesPane::statusText(
    const QString& vPath, int vState, qint64 vRows, int vColumns) const
{
    if (vPath.isEmpty())
        return tr("Name a data file in DATA to see its columns here.");
    const QString name = QFileInfo(vPath).fileName();
    if (vState == ColumnStats::Figures::Pending)
        return tr("Reading %1 …").arg(name);
    if (vState != ColumnStats::Figures::Read)
        return tr("%1 cannot be read as a data file.").arg(name);
    return tr("%1: %2 rows, %3 columns").arg(name).arg(vRows).arg(vColumns);
}

// Changes the text and not the model; the closing refresh brings the new role into the table. When
// there is nothing to edit, the document and its undo stack stay untouched.
void WVariablesPane::setRole(const QString& vName, int vRole)
{
    const QVector<VariableRoles::Edit> edits = VariableRoles::edits(
        editor->toPlainText(), vName, static_cast<VariableRoles::Role>(vRole));
    if (edits.isEmpty())
        return;
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    for (const VariableRoles::Edit& edit : edits) {
        // Positions are used as given, without allowing for earlier replacements in this loop.
        // Putting 5 characters in place of 3 at position 10 moves all later text by 2, so the
        // order of the edits matters.
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.length, QTextCursor::KeepAnchor);
        cursor.insertText(edit.text);
    }
    cursor.endEditBlock();
    refresh();
}

QStringList WVariablesPane::namesAt(int vPosition)
{
    const CommandScript script(editor->toPlainText());
    for (const CommandScript::Command& command : script.commands()) {
        // Both ends count as inside, so a caret right behind the last character still gets names:
        // a value at 20 with length 5 covers 20 to 25. An empty value still matches at its one
        // position. The first command that matches decides the answer.
        if (vPosition < command.valuePosition
            || vPosition > command.valuePosition + command.valueLength)
            continue;
        if (script.sameName(command.name, cSettings.variablesCommand())) {
            const QString path = dataPath(script);
            return path.isEmpty() ? QStringList() : glance->look(path).names;
        }
        return takesVariableNames(script, command.name) ? script.variables() : QStringList();
    }
    return QStringList();
}
