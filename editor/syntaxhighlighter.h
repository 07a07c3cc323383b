#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVector>

class QElapsedTimer;
class QTextDocument;

// Colours the commands, values, comments, quotes and block comments of a command file. Lines
// past what one turn of the event loop may colour (a comment opened above a long file, a file
// just opened) are coloured in slices from the event loop, so typing never waits for them.
class SyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit SyntaxHighlighter(QTextDocument* parent);
    ~SyntaxHighlighter() override;

    // Lines an edit colours before returning: the editor keeps it at a screenful.
    void setLinesPerEdit(int vLines);
    int editLines() const;

    // Whether lines still wait for a slice.
    bool isColouring() const;

public slots:
    void setupHighlighter();

protected:
    void highlightBlock(const QString& text) override;

signals:
    // Every line is coloured as a pass over the whole document would colour it.
    void did_finishColouring();

private slots:
    void applySettings();
    void noteChange(int vFrom, int vRemoved, int vAdded);
    void endChange();
    void colourSlice();

private:
    struct HighlightRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    void addRule(const QString& vPattern, const QTextCharFormat& vFormat,
        QRegularExpression::PatternOptions vOptions = QRegularExpression::NoPatternOption);
    // Fills lineFormats for one line and returns the line's state.
    int colourLine(const QString& text, int vPrevious);
    int colourBlockComments(const QString& text, int vPrevious);
    void paint(int vStart, int vLength, const QTextCharFormat& vFormat);
    bool setLineFormats(const QTextBlock& vBlock);
    // Colours from the line on while the comment state changes, for vLines lines or until the
    // slice's time is up.
    void colourFrom(QTextBlock vBlock, int vLines, const QElapsedTimer* vClock = nullptr);
    void defer(const QTextBlock& vBlock);
    void rehighlightAll();

    QVector<HighlightRule> highlightingRules;

    QRegularExpression commentStartExpression;
    QRegularExpression commentEndExpression;

    QTextCharFormat keywordFormat;
    QTextCharFormat commentFormat;
    QTextCharFormat markedCommentFormat;
    QTextCharFormat multiLineCommentFormat;
    QTextCharFormat quotationFormat;
    QTextCharFormat numberFormat;
    QTextCharFormat semicolonFormat;

    // Lines this edit or slice may still colour; -1 while every line is coloured at once.
    int budget = -1;
    // The end of the changed text while Qt colours it, so lines of it past the budget are
    // left for the slices; -1 outside an edit.
    int changeEnd = -1;
    bool changeDeferred = false;
    int linesPerEdit = 150;
    // Whether Qt's own pass sits out the change under way.
    bool qtSkipped = false;
    QMetaObject::Connection afterChange;
    // Where colouring resumes: cursors follow the text through later edits.
    QVector<QTextCursor> pending;
    QTimer sliceTimer;
    qint64 sliceBudget = 0;
    // How long the layout took to take in the last run of colours.
    qint64 reportNanoseconds = 0;
    QVector<QTextCharFormat> lineFormats;
};
