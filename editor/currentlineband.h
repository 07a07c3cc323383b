#pragma once

#include <QObject>
#include <QRect>

class QTextEdit;

// Draws a soft band behind the line that holds an editor's cursor, under the text, so the
// highlighter's colours and a selection read as before.
class CurrentLineBand : public QObject
{
    Q_OBJECT

public:
    explicit CurrentLineBand(QTextEdit* vEditor);
    ~CurrentLineBand() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void cursorMoved();

private:
    QRect band() const;

    QTextEdit* editor;
    QRect drawn;
};
