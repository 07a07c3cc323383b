#include "syntaxhighlighter.h"

#include "csettings.h"
#include "settingsobjects.h"

#include <QFont>
#include <QTextDocument>

namespace {

enum BlockState { OutsideComment = 0, InsideComment = 1 };

QTextCharFormat colourFormat(Qt::GlobalColor vColour, bool vBold)
{
    QTextCharFormat format;
    format.setForeground(QBrush(vColour));
    if (vBold)
        format.setFontWeight(QFont::Bold);
    return format;
}

} // namespace

SyntaxHighlighter::SyntaxHighlighter(QTextDocument* parent) : QSyntaxHighlighter(parent)
{
    connect(&cSettings, &CSettings::did_apply, this, &SyntaxHighlighter::applySettings);
    setupHighlighter();
}

SyntaxHighlighter::~SyntaxHighlighter() = default;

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
    rehighlight();
    doc->setPageSize(pageSize);
}

void SyntaxHighlighter::highlightBlock(const QString& text)
{
    for (const HighlightRule& rule : qAsConst(highlightingRules)) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(match.capturedStart(0), match.capturedLength(0), rule.format);
        }
    }
    highlightBlockComments(text);
}

void SyntaxHighlighter::highlightBlockComments(const QString& text)
{
    setCurrentBlockState(OutsideComment);

    int start = 0;
    if (previousBlockState() != InsideComment) {
        start = commentStartExpression.match(text).capturedStart();
        if (start < 0)
            return;
    }
    while (start >= 0) {
        // The end is looked for from the start itself, so "/*/" closes at once.
        const QRegularExpressionMatch end = commentEndExpression.match(text, start);
        int length = 0;
        if (end.hasMatch()) {
            length = end.capturedEnd() - start;
        } else {
            setCurrentBlockState(InsideComment);
            length = text.length() - start;
        }
        setFormat(start, length, multiLineCommentFormat);
        start = commentStartExpression.match(text, start + length).capturedStart();
    }
}
