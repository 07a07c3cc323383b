#pragma once

#include <QTextEdit>

class SyntaxHighlighter;
class WLineNumberGutter;

// The command-file editor: highlighted text in the configured font, following every settings
// change, with numbered lines, the cursor's line marked, comment toggling and command completion.
class WSyntaxEditor : public QTextEdit
{
    Q_OBJECT

public:
    explicit WSyntaxEditor(QWidget* parent = nullptr);
    ~WSyntaxEditor() override;

public slots:
    // Ctrl+/: comments or uncomments the selected lines with the configured marker.
    void toggleComment();

private slots:
    void applySettings();

private:
    void addComforts();

    // Owned by the document, so it lives exactly as long as the text it colours.
    SyntaxHighlighter* highlighter = nullptr;
    WLineNumberGutter* lineNumbers = nullptr;
};
