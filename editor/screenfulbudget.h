#pragma once

#include <QObject>

class QTextEdit;
class SyntaxHighlighter;

// Keeps the lines a highlighter colours at once after an edit at what the editor shows, so a
// keystroke colours the screen below it and leaves the rest of a long file to the slices.
class ScreenfulBudget : public QObject
{
    Q_OBJECT

public:
    ScreenfulBudget(QTextEdit* vEditor, SyntaxHighlighter* vHighlighter);
    ~ScreenfulBudget() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QTextEdit* editor;
    SyntaxHighlighter* highlighter;
};
