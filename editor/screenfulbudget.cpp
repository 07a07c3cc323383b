#include "screenfulbudget.h"

#include "syntaxhighlighter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextEdit>

#include <algorithm>

ScreenfulBudget::ScreenfulBudget(QTextEdit* vEditor, SyntaxHighlighter* vHighlighter)
    : QObject(vEditor), editor(vEditor), highlighter(vHighlighter)
{
    editor->viewport()->installEventFilter(this);
    update();
}

ScreenfulBudget::~ScreenfulBudget() = default;

bool ScreenfulBudget::eventFilter(QObject* watched, QEvent* event)
{
    // Zooming and the settings' font reach the viewport as a font change.
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
        update();
    return QObject::eventFilter(watched, event);
}

void ScreenfulBudget::update()
{
    // A line or two more than fit, for the partly shown ones at both edges.
    const int spacing = std::max(QFontMetrics(editor->font()).lineSpacing(), 1);
    highlighter->setLinesPerEdit(editor->viewport()->height() / spacing + 2);
}
