#pragma once

#include <QTextEdit>

class SyntaxHighlighter;

// The command-file editor: highlighted text in the configured font, following every settings
// change.
class WSyntaxEditor : public QTextEdit
{
    Q_OBJECT

public:
    explicit WSyntaxEditor(QWidget* parent = nullptr);
    ~WSyntaxEditor() override;

private slots:
    void applySettings();

private:
    // Owned by the document, so it lives exactly as long as the text it colours.
    SyntaxHighlighter* highlighter = nullptr;
};
