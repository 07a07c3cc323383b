#pragma once

#include <QWidget>

class QTextEdit;

// The strip left of an editor's text that numbers its lines, the cursor's line standing out,
// in the editor's own font so it follows zooming and the settings.
class WLineNumberGutter : public QWidget
{
    Q_OBJECT

public:
    // Becomes a child of the editor; the editor keeps its text clear of it by a viewport margin
    // of the announced width.
    explicit WLineNumberGutter(QTextEdit* vEditor);
    ~WLineNumberGutter() override;

    QSize sizeHint() const override;

signals:
    void did_changeWidth(int vWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void updateWidth();

private:
    int neededWidth() const;
    void fitToViewport();

    QTextEdit* editor;
    int gutterWidth = 0;
};
