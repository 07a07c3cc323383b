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

    // Marks for the command checker's problems, each with its message as the format's tool
    // tip; kept apart from any other extra selection so neither replaces the other.
    void setProblemSelections(const QList<QTextEdit::ExtraSelection>& vSelections);
    const QList<QTextEdit::ExtraSelection>& problemSelections() const { return problems; }
    // The message of a problem marked at this document position; empty when there is none.
    QString problemAt(int vPosition) const;

public slots:
    // Ctrl+/: comments or uncomments the selected lines with the configured marker.
    void toggleComment();

protected:
    bool viewportEvent(QEvent* event) override;

private slots:
    void applySettings();

private:
    void addComforts();

    // Owned by the document, so it lives exactly as long as the text it colours.
    SyntaxHighlighter* highlighter = nullptr;
    WLineNumberGutter* lineNumbers = nullptr;
    QList<QTextEdit::ExtraSelection> problems;
};
