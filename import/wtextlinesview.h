#pragma once

#include <QAbstractScrollArea>

#include "textlines.h"

// Shows a large text read-only, laying out only the lines in sight: a text document would hold
// a second copy of the text and a block for each line, and filling it costs more than reading
// the file.
class WTextLinesView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit WTextLinesView(QWidget* parent = nullptr);

    void setLines(const TextLines& vLines);
    const TextLines& lines() const { return shown; }
    QString toPlainText() const { return shown.text(); }
    // The lines shown, counted as a text view counts its blocks.
    int blockCount() const { return qMax(1, shown.count()); }
    // The first line at the top of the view.
    int firstVisibleLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateBars();
    int lineHeight() const;
    int charWidth() const;

    TextLines shown;
    int longest = 0; // bytes
};
