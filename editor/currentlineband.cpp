#include "currentlineband.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextEdit>

namespace {

const QColor bandColour(232, 240, 254);

} // namespace

// Painted from the viewport's paint event rather than as an extra selection: a full-width
// extra selection makes every recoloured line of a long file cost a repaint calculation, which
// tripled the time to open one.
CurrentLineBand::CurrentLineBand(QTextEdit* vEditor) : QObject(vEditor), editor(vEditor)
{
    editor->viewport()->installEventFilter(this);
    connect(editor, &QTextEdit::cursorPositionChanged, this, &CurrentLineBand::cursorMoved);
}

CurrentLineBand::~CurrentLineBand() = default;

QRect CurrentLineBand::band() const
{
    const QRect line = editor->cursorRect();
    return QRect(0, line.top(), editor->viewport()->width(), line.height());
}

void CurrentLineBand::cursorMoved()
{
    const QRect now = band();
    if (now == drawn)
        return;
    editor->viewport()->update(drawn);
    editor->viewport()->update(now);
    drawn = now;
}

bool CurrentLineBand::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the viewport's Destroy event comes while the editor is half destroyed,
    // when asking it for its viewport is undefined.
    if (event->type() == QEvent::Paint && watched == editor->viewport()) {
        // The viewport has its background by now and the editor draws the text next, on top.
        drawn = band();
        const QRect area = drawn.intersected(static_cast<QPaintEvent*>(event)->rect());
        if (!area.isEmpty()) {
            QPainter painter(editor->viewport());
            painter.fillRect(area, bandColour);
        }
    }
    return QObject::eventFilter(watched, event);
}
