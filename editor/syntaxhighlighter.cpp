#include "syntaxhighlighter.h"

#include "csettings.h"
#include "settingsobjects.h"

#include <QElapsedTimer>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// -1 is Qt's "never coloured": a pass over such a line always goes on to the next one.
enum BlockState { Uncoloured = -1, OutsideComment = 0, InsideComment = 1 };

// A slice gives the event loop back after this long, or after half as long as the layout took to
// take in the last slice's colours, up to a ceiling: in a long file that report walks every line
// below, and slices far shorter than it would spend most of their time on it.
const qint64 sliceNanoseconds = 4000000;
const qint64 longestSliceNanoseconds = 8000000;

QTextCharFormat colourFormat(Qt::GlobalColor vColour, bool vBold)
{
    QTextCharFormat format;
    format.setForeground(QBrush(vColour));
    if (vBold)
        format.setFontWeight(QFont::Bold);
    return format;
}

} // namespace

SyntaxHighlighter::SyntaxHighlighter(QTextDocument* parent)
    : QSyntaxHighlighter(static_cast<QObject*>(parent))
{
    // Hearing of a change before Qt colours it tells which lines are new text.
    if (parent)
        connect(parent, &QTextDocument::contentsChange, this, &SyntaxHighlighter::noteChange);
    setDocument(parent);
    if (parent)
        afterChange
            = connect(parent, &QTextDocument::contentsChange, this, &SyntaxHighlighter::endChange);
    sliceTimer.setSingleShot(true);
    sliceTimer.setInterval(0);
    connect(&sliceTimer, &QTimer::timeout, this, &SyntaxHighlighter::colourSlice);
    connect(&cSettings, &CSettings::did_apply, this, &SyntaxHighlighter::applySettings);
    setupHighlighter();
}

// The base class lets go of the document by changing it, which would call this object's own
// slots after this part of it is gone.
SyntaxHighlighter::~SyntaxHighlighter()
{
    if (QTextDocument* doc = document())
        disconnect(doc, nullptr, this, nullptr);
}

void SyntaxHighlighter::addRule(const QString& vPattern, const QTextCharFormat& vFormat,
    QRegularExpression::PatternOptions vOptions)
{
    QRegularExpression pattern(vPattern, vOptions);
    // A pattern that does not compile could never match; leaving it out also keeps the
    // matcher from warning once per line.
    if (!pattern.isValid())
        return;
    pattern.optimize();
    highlightingRules.append({pattern, vFormat});
}

void SyntaxHighlighter::setupHighlighter()
{
    highlightingRules.clear();

    // Later rules win where matches overlap, so the order below is the colouring's priority.
    numberFormat = colourFormat(Qt::darkMagenta, false);
    addRule(QStringLiteral("(:\\s*[+-]*\\d+([.]{0,1}\\d+){0,1}\\s*;)"), numberFormat);

    keywordFormat = colourFormat(Qt::blue, true);
    const QRegularExpression::PatternOptions keywordOptions = cSettings.syntaxCaseSensitive()
        ? QRegularExpression::NoPatternOption
        : QRegularExpression::CaseInsensitiveOption;
    // Keywords and the marker are what the user typed, never patterns: "|" or "+" stand for
    // themselves.
    for (const QString& keyword : cSettings.syntaxKeywords())
        addRule(
            QRegularExpression::escape(keyword) + QLatin1Char(':'), keywordFormat, keywordOptions);

    const QString marker = QRegularExpression::escape(cSettings.syntaxComment());
    commentFormat = colourFormat(Qt::darkGray, false);
    addRule(marker + QStringLiteral("[^\\n]*"), commentFormat);

    markedCommentFormat = colourFormat(Qt::darkYellow, true);
    addRule(marker + QStringLiteral("![^\\n]*"), markedCommentFormat);

    quotationFormat = colourFormat(Qt::darkGreen, false);
    addRule(QStringLiteral("\".*\""), quotationFormat);

    multiLineCommentFormat = colourFormat(Qt::darkGray, false);
    commentStartExpression = QRegularExpression(QStringLiteral("/\\*"));
    commentEndExpression = QRegularExpression(QStringLiteral("\\*/"));
    commentStartExpression.optimize();
    commentEndExpression.optimize();

    semicolonFormat = colourFormat(Qt::black, true);
    addRule(QStringLiteral(";"), semicolonFormat);
}

void SyntaxHighlighter::applySettings()
{
    setupHighlighter();
    rehighlightAll();
}

void SyntaxHighlighter::rehighlightAll()
{
    // rehighlight() reports every recoloured line to the document's layout, which then walks the
    // document from the top: seconds for a few thousand lines. A layout without a page size
    // ignores those reports; giving the size back lays the document out once.
    QTextDocument* doc = document();
    if (!doc)
        return;
    const QSizeF pageSize = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    budget = -1;
    rehighlight();
    doc->setPageSize(pageSize);
    if (!pending.isEmpty()) {
        pending.clear();
        sliceTimer.stop();
        emit did_finishColouring();
    }
}

bool SyntaxHighlighter::isColouring() const
{
    return !pending.isEmpty();
}

void SyntaxHighlighter::setLinesPerEdit(int vLines)
{
    linesPerEdit = std::max(vLines, 1);
}

int SyntaxHighlighter::editLines() const
{
    return linesPerEdit;
}

void SyntaxHighlighter::noteChange(int vFrom, int vRemoved, int vAdded)
{
    QTextDocument* doc = document();
    // The same end Qt colours to: the line after the change when text was removed. Replacing the
    // whole text (opening a file) reaches past the end, where Qt stops at the last line.
    QTextBlock last = doc->findBlock(vFrom + vAdded + (vRemoved > 0 ? 1 : 0));
    if (!last.isValid())
        last = doc->lastBlock();
    changeEnd = last.position() + last.length();
    changeDeferred = false;
    budget = linesPerEdit;
    QTextBlock first = doc->findBlock(vFrom);
    if (last.blockNumber() - first.blockNumber() <= linesPerEdit)
        return;
    // Qt would visit every line of a large insertion (an opened file) before returning: it sits
    // this change out, and the top of the new text is coloured here, the rest in slices.
    disconnect(
        doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    qtSkipped = true;
    first.setUserState(Uncoloured);
    QTextBlock(last).setUserState(Uncoloured);
    colourFrom(first, linesPerEdit);
}

void SyntaxHighlighter::endChange()
{
    budget = -1;
    changeEnd = -1;
    if (!qtSkipped)
        return;
    qtSkipped = false;
    // Qt's pass goes back in, between this highlighter's two handlers.
    QTextDocument* doc = document();
    disconnect(afterChange);
    connect(
        doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    afterChange = connect(doc, &QTextDocument::contentsChange, this, &SyntaxHighlighter::endChange);
}

void SyntaxHighlighter::defer(const QTextBlock& vBlock)
{
    pending.append(QTextCursor(vBlock));
    if (!sliceTimer.isActive())
        sliceTimer.start();
}

void SyntaxHighlighter::colourSlice()
{
    QElapsedTimer clock;
    clock.start();
    sliceBudget = std::clamp(reportNanoseconds / 2, sliceNanoseconds, longestSliceNanoseconds);
    while (!pending.isEmpty() && clock.nsecsElapsed() < sliceBudget) {
        // Top down: a line's colours depend on the lines above it.
        const auto first = std::min_element(pending.begin(), pending.end(),
            [](const QTextCursor& a, const QTextCursor& b) { return a.position() < b.position(); });
        const QTextBlock block = first->block();
        pending.erase(first);
        colourFrom(block, -1, &clock);
    }
    if (!pending.isEmpty())
        sliceTimer.start();
    else
        emit did_finishColouring();
}

void SyntaxHighlighter::colourFrom(QTextBlock vBlock, int vLines, const QElapsedTimer* vClock)
{
    // Qt's own pass reports each line to the layout, which then walks the document: the whole
    // run is reported once instead.
    int dirtyFrom = -1;
    int dirtyTo = -1;
    int previous = vBlock.previous().isValid() ? vBlock.previous().userState() : Uncoloured;
    for (bool first = true; vBlock.isValid(); first = false) {
        const bool spent = vClock ? vClock->nsecsElapsed() >= sliceBudget : vLines-- == 0;
        if (!first && spent) {
            defer(vBlock);
            break;
        }
        const int stored = vBlock.userState();
        const int state = colourLine(vBlock.text(), previous);
        if (setLineFormats(vBlock)) {
            if (dirtyFrom < 0)
                dirtyFrom = vBlock.position();
            dirtyTo = vBlock.position() + vBlock.length();
        }
        vBlock.setUserState(state);
        if (state == stored)
            break;
        previous = state;
        vBlock = vBlock.next();
    }
    if (dirtyFrom >= 0) {
        QElapsedTimer report;
        report.start();
        document()->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
        reportNanoseconds = report.nsecsElapsed();
    }
}

bool SyntaxHighlighter::setLineFormats(const QTextBlock& vBlock)
{
    // Runs of one format, as Qt stores them when it colours a line itself.
    QVector<QTextLayout::FormatRange> ranges;
    const int length = lineFormats.size();
    for (int i = 0; i < length;) {
        int end = i + 1;
        while (end < length && lineFormats.at(end) == lineFormats.at(i))
            ++end;
        if (lineFormats.at(i) != QTextCharFormat())
            ranges.append({i, end - i, lineFormats.at(i)});
        i = end;
    }
    QTextLayout* layout = vBlock.layout();
    if (layout->formats() == ranges)
        return false;
    layout->setFormats(ranges);
    return true;
}

void SyntaxHighlighter::highlightBlock(const QString& text)
{
    const bool inChange = budget >= 0 && currentBlock().position() < changeEnd;
    if (inChange && budget == 0) {
        // New text past the budget stays plain until a slice reaches it.
        if (!changeDeferred)
            defer(currentBlock());
        changeDeferred = true;
        setCurrentBlockState(Uncoloured);
        return;
    }
    const int stored = currentBlockState();
    const int state = colourLine(text, previousBlockState());
    const int length = lineFormats.size();
    for (int i = 0; i < length;) {
        int end = i + 1;
        while (end < length && lineFormats.at(end) == lineFormats.at(i))
            ++end;
        setFormat(i, end - i, lineFormats.at(i));
        i = end;
    }
    setCurrentBlockState(state);
    if (inChange) {
        --budget;
    } else if (budget >= 0 && state != stored) {
        // A line the edit reaches only through the comment state: coloured now, but the stored
        // state stays, which ends Qt's pass here so the key returns; the first slice carries the
        // new state on from here, the screen below the edit first.
        defer(currentBlock());
        setCurrentBlockState(stored);
    }
}

void SyntaxHighlighter::paint(int vStart, int vLength, const QTextCharFormat& vFormat)
{
    const int end = std::min(vStart + vLength, int(lineFormats.size()));
    for (int i = std::max(vStart, 0); i < end; ++i)
        lineFormats[i] = vFormat;
}

int SyntaxHighlighter::colourLine(const QString& text, int vPrevious)
{
    lineFormats.fill(QTextCharFormat(), text.length());
    for (const HighlightRule& rule : qAsConst(highlightingRules)) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            paint(match.capturedStart(0), match.capturedLength(0), rule.format);
        }
    }
    return colourBlockComments(text, vPrevious);
}

int SyntaxHighlighter::colourBlockComments(const QString& text, int vPrevious)
{
    int state = OutsideComment;
    int start = 0;
    if (vPrevious != InsideComment) {
        start = commentStartExpression.match(text).capturedStart();
        if (start < 0)
            return state;
    }
    while (start >= 0) {
        // The end is looked for from the start itself, so "/*/" closes at once.
        const QRegularExpressionMatch end = commentEndExpression.match(text, start);
        int length = 0;
        if (end.hasMatch()) {
            length = end.capturedEnd() - start;
        } else {
            state = InsideComment;
            length = text.length() - start;
        }
        paint(start, length, multiLineCommentFormat);
        start = commentStartExpression.match(text, start + length).capturedStart();
    }
    return state;
}
