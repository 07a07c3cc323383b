/*
 * Tests a line-number gutter through its geometry and through the pixels it draws. A
 * NumberedEditor shows an editor filled with numbered lines and finds the gutter among its
 * children. The tests then change the line count, zoom, settings, cursor or scroll position and
 * compare gutter widths or grabbed images. Settings are cleared and applied before each test, so a
 * font set by one test does not carry over to the next.
 */
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>

#include "csettings.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "toplevels.h"
#include "wlinenumbergutter.h"
#include "wsyntaxeditor.h"

// A shown editor holding numbered command lines, and what its gutter draws.
struct NumberedEditor
{
    explicit NumberedEditor(int vLines)
    {
        // Without wrapping a block takes one row, so the cursor's rectangle in a block covers the
        // height of the whole line.
        editor.setLineWrapMode(QTextEdit::NoWrap);
        editor.resize(500, 400);
        setLines(vLines);
        editor.show();
        gutter = editor.findChild<WLineNumberGutter*>();
    }

    void setLines(int vLines)
    {
        QStringList lines;
        for (int i = 0; i < vLines; ++i)
            lines << QString("NIMPS: %1;").arg(i);
        editor.setPlainText(lines.join('\n'));
    }

    // The gutter's strip level with one line, as the user sees it.
    QRect row(int vLine) const
    {
        QTextCursor cursor(editor.document()->findBlockByNumber(vLine));
        // cursorRect() is in viewport coordinates. Its top also serves as a gutter coordinate
        // because gutter and viewport share their top edge, which besideGutter() checks.
        const QRect line = editor.cursorRect(cursor);
        return QRect(0, line.top(), gutter->width(), line.height());
    }

    // The darkest ink in a line's strip of the gutter: numbers are grey, the current one dark.
    int darkest(const QImage& vGutter, int vLine) const
    {
        int darkest = 255;
        // A line scrolled out of the image gives an empty strip: the loops do not run and the
        // result stays 255, as if the strip were white.
        const QRect strip = row(vLine).intersected(vGutter.rect());
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                darkest = qMin(darkest, qGray(vGutter.pixel(x, y)));
        return darkest;
    }

    void moveTo(int vLine)
    {
        editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(vLine)));
    }

    WSyntaxEditor editor;
    WLineNumberGutter* gutter = nullptr;
};

class TestWLineNumberGutter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void widthFollowsLinesAndZoom();
    void currentLineStandsOut();
    void numbersFollowScrolling();
};

void TestWLineNumberGutter::init()
{
    QSettings().clear();
    emit cSettings.do_apply();
}

void TestWLineNumberGutter::cleanup()
{
    verifyNoTopLevels();
}

void TestWLineNumberGutter::widthFollowsLinesAndZoom()
{
    NumberedEditor w(5);
    QVERIFY(w.gutter);
    QVERIFY(QTest::qWaitForWindowExposed(&w.editor));
    // The text starts right beside the gutter: nothing hides under it, no gap opens.
    const auto besideGutter = [&w] {
        // QRect::right() is left + width - 1, hence the + 1: a gutter covering pixels 0 to 29
        // needs a viewport starting at 30.
        return w.editor.viewport()->geometry().left() == w.gutter->geometry().right() + 1
            && w.gutter->geometry().top() == w.editor.viewport()->geometry().top()
            && w.gutter->height() == w.editor.viewport()->height();
    };
    QVERIFY(besideGutter());
    const int few = w.gutter->width();

    w.setLines(1000);
    // Read at once, so the width must follow the text synchronously. The position of the viewport
    // is given time through QTRY_VERIFY.
    const int many = w.gutter->width();
    QVERIFY2(many > few, qPrintable(QString("%1 vs %2").arg(many).arg(few)));
    QVERIFY(QFontMetrics(w.editor.font()).horizontalAdvance("1000") < many);
    QTRY_VERIFY(besideGutter());

    w.editor.zoomIn(3);
    QCOMPARE(w.gutter->font().pointSize(), w.editor.font().pointSize());
    QVERIFY(w.gutter->width() > many);
    QTRY_VERIFY(besideGutter());

    // Applying the settings undoes the zoom, in the gutter too.
    emit cSettings.do_apply();
    QCOMPARE(w.gutter->width(), many);

    cSettings.setSyntaxEditorFont("DejaVu Sans Mono", 16);
    emit cSettings.do_apply();
    const int larger = w.gutter->width();
    QVERIFY(larger > many);
    QTRY_VERIFY(besideGutter());

    // Fewer lines again, a narrower gutter.
    w.setLines(3);
    QVERIFY(w.gutter->width() < larger);
    QTRY_VERIFY(besideGutter());
}

void TestWLineNumberGutter::currentLineStandsOut()
{
    NumberedEditor w(6);
    QVERIFY(QTest::qWaitForWindowExposed(&w.editor));
    for (int current : {2, 4}) {
        w.moveTo(current);
        const QImage gutter = w.gutter->grab().toImage();
        // Sampled near the bottom edge, well below the six lines, where no number is drawn.
        const int background = qGray(gutter.pixel(1, gutter.height() - 2));
        for (int line = 0; line < 6; ++line) {
            const int ink = w.darkest(gutter, line);
            QVERIFY2(ink < background, qPrintable(QString("line %1 has no number").arg(line + 1)));
            // Lower is darker, and the margin is 60 grey levels: with current ink at 40, the other
            // numbers must be lighter than 100.
            if (line != current)
                QVERIFY2(w.darkest(gutter, current) + 60 < ink,
                    qPrintable(QString("line %1: %2, current line %3: %4")
                                   .arg(line + 1)
                                   .arg(ink)
                                   .arg(current + 1)
                                   .arg(w.darkest(gutter, current))));
        }
    }
}

void TestWLineNumberGutter::numbersFollowScrolling()
{
    NumberedEditor w(300);
    QVERIFY(QTest::qWaitForWindowExposed(&w.editor));
    // A loaded machine may lay out the long document and size the gutter after the first paint.
    const auto differ = [&w] {
        const QImage shown = w.gutter->grab().toImage();
        return shown.copy(w.row(14)) != shown.copy(w.row(9));
    };
    QTRY_VERIFY(differ());
    const QRect tenthRow = w.row(9);
    const QImage before = w.gutter->grab().toImage();
    const QImage tenth = before.copy(tenthRow);

    // Scroll five lines down: the tenth line's number moves up with its line.
    QAbstractTextDocumentLayout* layout = w.editor.document()->documentLayout();
    const QTextDocument* document = w.editor.document();
    // The bar counts pixels. Subtracting the first block's top removes the document margin: tops
    // of 4 and 89 give a scroll of 85.
    w.editor.verticalScrollBar()->setValue(
        qRound(layout->blockBoundingRect(document->findBlockByNumber(5)).top()
            - layout->blockBoundingRect(document->firstBlock()).top()));
    QVERIFY(w.row(9).top() < tenthRow.top());
    const QImage after = w.gutter->grab().toImage();
    QCOMPARE(after.copy(w.row(9)), tenth);
    QCOMPARE(after.copy(tenthRow) == tenth, false);
}

QTEST_MAIN(TestWLineNumberGutter)
#include "tst_wlinenumbergutter.moc"
