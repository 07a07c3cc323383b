#include "wlinenumbergutter.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtMath>

namespace {

QFont currentLineFont(QFont vFont)
{
    vFont.setBold(true);
    return vFont;
}

// The last line that starts at or above vY, found by halving: the hit test behind
// cursorForPosition walks every line above the view, which in a long file costs more than the
// keystroke that asked for the paint.
QTextBlock lastStartingAbove(const QTextDocument* vDocument, qreal vY)
{
    QAbstractTextDocumentLayout* layout = vDocument->documentLayout();
    int low = 0;
    int high = vDocument->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        const QTextBlock block = vDocument->findBlockByNumber(middle);
        // A line not laid out yet lies below the view; asking for its box would lay it out.
        if (block.layout()->lineCount() > 0 && layout->blockBoundingRect(block).top() <= vY)
            low = middle;
        else
            high = middle - 1;
    }
    return vDocument->findBlockByNumber(low);
}

} // namespace

WLineNumberGutter::WLineNumberGutter(QTextEdit* vEditor) : QWidget(vEditor), editor(vEditor)
{
    setObjectName(QStringLiteral("wLineNumbers"));
    setFont(editor->font());
    setAutoFillBackground(false);

    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    QTextDocument* document = editor->document();
    connect(document, &QTextDocument::blockCountChanged, this, &WLineNumberGutter::updateWidth);
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, this,
        [this] { update(); });
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { update(); });

    gutterWidth = neededWidth();
    fitToViewport();
}

WLineNumberGutter::~WLineNumberGutter() = default;

QSize WLineNumberGutter::sizeHint() const
{
    return QSize(gutterWidth, 0);
}

int WLineNumberGutter::neededWidth() const
{
    const int lines = qMax(1, editor->document()->blockCount());
    // Room for two digits at least, so typing the tenth line does not shift the text.
    const int digits = qMax(2, QString::number(lines).size());
    const QFontMetrics metrics(currentLineFont(editor->font()));
    const int padding = metrics.horizontalAdvance(QLatin1Char(' '));
    return 2 * padding + digits * metrics.horizontalAdvance(QLatin1Char('9'));
}

void WLineNumberGutter::updateWidth()
{
    const int width = neededWidth();
    if (width == gutterWidth)
        return;
    gutterWidth = width;
    fitToViewport();
    emit did_changeWidth(gutterWidth);
}

void WLineNumberGutter::fitToViewport()
{
    // The viewport's own rectangle, so the gutter never covers the frame or a scroll bar.
    const QRect viewport = editor->viewport()->geometry();
    setGeometry(editor->contentsRect().left(), viewport.top(), gutterWidth, viewport.height());
    update();
}

bool WLineNumberGutter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor && event->type() == QEvent::FontChange) {
        // Zooming and applied settings both arrive as a new editor font.
        setFont(editor->font());
        updateWidth();
        update();
    } else if (event->type() == QEvent::Resize && watched == editor->viewport()) {
        // The type first: the viewport's Destroy event comes while the editor is half
        // destroyed, when asking it for its viewport is undefined.
        fitToViewport();
    }
    return QWidget::eventFilter(watched, event);
}

void WLineNumberGutter::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QPalette colours = editor->palette();
    painter.fillRect(event->rect(), colours.color(QPalette::Window));

    QAbstractTextDocumentLayout* layout = editor->document()->documentLayout();
    const int scrolled = editor->verticalScrollBar()->value();
    const int currentLine = editor->textCursor().blockNumber();
    const int padding = QFontMetrics(currentLineFont(font())).horizontalAdvance(QLatin1Char(' '));

    QTextBlock block = lastStartingAbove(editor->document(), scrolled);
    if (block.previous().isValid())
        block = block.previous();
    for (; block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block).translated(0, -scrolled);
        if (box.top() > event->rect().bottom())
            break;
        if (!block.isVisible() || box.bottom() < event->rect().top()
            || block.layout()->lineCount() == 0)
            continue;
        // The number sits on the block's first line, level with its text.
        const QTextLine line = block.layout()->lineAt(0);
        const QRect row(0, qRound(box.top() + line.y()), width() - padding, qCeil(line.height()));
        const bool current = block.blockNumber() == currentLine;
        painter.setFont(current ? currentLineFont(font()) : font());
        painter.setPen(current ? colours.color(QPalette::Text) : QColor(Qt::gray));
        painter.drawText(
            row, Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
    }
}
