#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

// Colours the commands, values, comments, quotes and block comments of a command file.
class SyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit SyntaxHighlighter(QTextDocument* parent);
    ~SyntaxHighlighter() override;

public slots:
    void setupHighlighter();

protected:
    void highlightBlock(const QString& text) override;

private slots:
    void applySettings();

private:
    struct HighlightRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    void addRule(const QString& vPattern, const QTextCharFormat& vFormat,
        QRegularExpression::PatternOptions vOptions = QRegularExpression::NoPatternOption);
    void highlightBlockComments(const QString& text);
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
};
