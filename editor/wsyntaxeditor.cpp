#include "wsyntaxeditor.h"

#include "commenttoggler.h"
#include "csettings.h"
#include "currentlineband.h"
#include "keywordcompleter.h"
#include "screenfulbudget.h"
#include "settingsobjects.h"
#include "syntaxhighlighter.h"
#include "wlinenumbergutter.h"

#include <QAction>
#include <QHelpEvent>
#include <QToolTip>

namespace {

const int problemProperty = QTextFormat::UserProperty + 23;

} // namespace

WSyntaxEditor::WSyntaxEditor(QWidget* parent) : QTextEdit(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WSyntaxEditor"));
    resize(400, 300);
    // Fixed colours keep a selection readable on the highlighter's colours in any desktop theme.
    setStyleSheet(QStringLiteral("selection-background-color: darkblue;\n"
                                 "selection-color: white;\n"));
    setWindowTitle(tr("Syntax Editor"));
    setFont(cSettings.syntaxEditorFont());

    // The highlighter connects first, so on an apply the text is recoloured before the font
    // changes.
    highlighter = new SyntaxHighlighter(document());
    connect(&cSettings, &CSettings::did_apply, this, &WSyntaxEditor::applySettings);
    addComforts();
}

WSyntaxEditor::~WSyntaxEditor() = default;

void WSyntaxEditor::applySettings()
{
    // Also undoes any zooming: the configured size comes back.
    setFont(cSettings.syntaxEditorFont());
}

void WSyntaxEditor::addComforts()
{
    lineNumbers = new WLineNumberGutter(this);
    connect(lineNumbers, &WLineNumberGutter::did_changeWidth, this,
        [this](int vWidth) { setViewportMargins(vWidth, 0, 0, 0); });
    setViewportMargins(lineNumbers->sizeHint().width(), 0, 0, 0);

    new CurrentLineBand(this);
    new ScreenfulBudget(this, highlighter);

    // The editor owns these keys, so they work wherever it is placed and only while it has focus.
    auto* toggle = new QAction(tr("Toggle Comment"), this);
    toggle->setShortcut(QKeySequence(tr("Ctrl+/")));
    toggle->setShortcutContext(Qt::WidgetShortcut);
    connect(toggle, &QAction::triggered, this, &WSyntaxEditor::toggleComment);
    addAction(toggle);

    new KeywordCompleter(this);
}

void WSyntaxEditor::toggleComment()
{
    setTextCursor(CommentToggler::toggle(textCursor(), cSettings.syntaxComment()));
}

void WSyntaxEditor::setProblemSelections(const QList<QTextEdit::ExtraSelection>& vSelections)
{
    // Whatever else marks the text through extraSelections() keeps its marks: problem marks are
    // told apart by a property of their own.
    QList<QTextEdit::ExtraSelection> merged;
    for (const QTextEdit::ExtraSelection& selection : extraSelections()) {
        if (!selection.format.hasProperty(problemProperty))
            merged.append(selection);
    }
    problems = vSelections;
    for (QTextEdit::ExtraSelection& problem : problems)
        problem.format.setProperty(problemProperty, true);
    setExtraSelections(merged + problems);
}

QString WSyntaxEditor::problemAt(int vPosition) const
{
    for (const QTextEdit::ExtraSelection& problem : problems) {
        if (problem.cursor.selectionStart() <= vPosition
            && vPosition <= problem.cursor.selectionEnd())
            return problem.format.toolTip();
    }
    return QString();
}

bool WSyntaxEditor::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !problems.isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString message = problemAt(cursorForPosition(help->pos()).position());
        if (message.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), message, viewport());
        return true;
    }
    return QTextEdit::viewportEvent(event);
}
