/*
 * Paints a large text straight from its stored lines, decoding just the ones in sight. The
 * vertical bar counts lines and the horizontal one pixels, and together they are the only record
 * of the position. updateBars derives their ranges from the text, the font and the viewport, so it
 * runs again whenever one of these changes.
 */
#include "wtextlinesview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int margin = 4;
// A line longer than this is drawn only around what is in sight: shaping all of it on every
// paint would hold the window.
constexpr int wholeLineChars = 4096;

} // namespace

WTextLinesView::WTextLinesView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void WTextLinesView::setLines(const TextLines& vLines)
{
    shown = vLines;
    // In bytes: as wide as the line in characters, or wider where they are not ASCII.
    shown.longestLine(&longest);
    longest = qMax(0, longest);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateBars();
    viewport()->update();
}

int WTextLinesView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

int WTextLinesView::lineHeight() const
{
    // At least 1, since updateBars and paintEvent divide by it.
    return qMax(1, fontMetrics().lineSpacing());
}

int WTextLinesView::charWidth() const
{
    return qMax(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

void WTextLinesView::updateBars()
{
    // Whole lines only: 100 pixels with lines of 16 hold 6, so 10 lines give a range of 0 to 4 and
    // the last line can be seen in full.
    const int visible = (viewport()->height() - margin) / lineHeight();
    verticalScrollBar()->setRange(0, qMax(0, shown.count() - visible));
    verticalScrollBar()->setPageStep(qMax(1, visible));
    verticalScrollBar()->setSingleStep(1);
    // Multiplied in 64 bits, as a very long line could overflow an int; the range is then capped
    // for the scroll bar.
    const qint64 width = qint64(longest) * charWidth() + 2 * margin;
    horizontalScrollBar()->setRange(
        0, int(qMin<qint64>(INT_MAX / 2, qMax<qint64>(0, width - viewport()->width()))));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth() * 2);
}

void WTextLinesView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    const int step = charWidth();
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    const int first = verticalScrollBar()->value();
    // The 2 extra lines cover the rounding down and a line cut off at the bottom.
    const int last = qMin(shown.count(), first + viewport()->height() / height + 2);
    for (int i = first; i < last; ++i) {
        const char* bytes = shown.lineData(i);
        int from = 0;
        int count = shown.lineSize(i);
        if (count > wholeLineChars) {
            // Counted in bytes, and moved off the middle of a character.
            from = qBound(0, left / step - 16, count);
            // In UTF-8 a byte of the form 10xxxxxx continues a character, so the start moves back
            // and the end forward to whole ones.
            while (from > 0 && (static_cast<unsigned char>(bytes[from]) & 0xC0) == 0x80)
                --from;
            // 32 more than the width holds: 16 make up for the earlier start, 16 reach past the
            // right edge.
            int to = qMin(count, from + width / step + 32);
            while (to < count && (static_cast<unsigned char>(bytes[to]) & 0xC0) == 0x80)
                ++to;
            count = to - from;
        }
        const QString text = TextLines::decode(bytes + from, count);
        // Shifts a slice to where its first byte would stand if each byte took one step.
        const QRect box(margin + from * step - left, margin + (i - first) * height,
            qMax(width, int(text.size()) * step) + step, height);
        painter.drawText(
            box, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine, text);
    }
}

void WTextLinesView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateBars();
}

void WTextLinesView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateBars();
}

void WTextLinesView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // The document keys are tested first, because Ctrl+Home also reports Key_Home and would
    // otherwise only scroll sideways.
    if (event->matches(QKeySequence::MoveToStartOfDocument))
        bar->setValue(bar->minimum());
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        bar->setValue(bar->maximum());
    else if (event->key() == Qt::Key_Home)
        horizontalScrollBar()->setValue(0);
    else if (event->key() == Qt::Key_End)
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    else // arrows and pages scroll as in any scroll area
        QAbstractScrollArea::keyPressEvent(event);
}
