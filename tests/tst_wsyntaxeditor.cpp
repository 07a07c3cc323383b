/*
 * Checks the syntax editor against the shared cSettings object: the font and selection colours it
 * starts with, how it reacts to do_apply(), its comment key and its current-line tint. A font set
 * on cSettings reaches an open editor only when do_apply() is emitted. Because cSettings outlives
 * each test, init() empties the stored settings and emits do_apply(), so that one test's font or
 * comment sign does not carry over to the next. Colouring and layout may continue in the event
 * loop, so the tests that measure them let events run first.
 */
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "csettings.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "syntaxhighlighter.h"
#include "toplevels.h"
#include "wsyntaxeditor.h"

class TestWSyntaxEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsFromSettings();
    void applyUndoesZoom();
    void applyReachesEveryEditor();
    void selectionColoursIgnoreTheme();
    void applyKeepsPlaceInLongFile();
    void toggleCommentKey();
    void currentLineHighlightFollowsZoom();
};

void TestWSyntaxEditor::init()
{
    QSettings().clear();
    emit cSettings.do_apply();
}

void TestWSyntaxEditor::cleanup()
{
    // Qt Test calls this once the test's locals are destroyed, so an editor made without a parent
    // must be on the stack or deleted by then.
    verifyNoTopLevels();
}

void TestWSyntaxEditor::startsFromSettings()
{
    cSettings.setSyntaxEditorFont("DejaVu Serif", 13);
    // No do_apply() comes before this, so the constructor itself has to pick up the font just set.
    WSyntaxEditor editor(nullptr);
    QCOMPARE(editor.objectName(), QString("WSyntaxEditor"));
    QCOMPARE(editor.windowTitle(), QString("Syntax Editor"));
    QCOMPARE(editor.font().family(), QString("DejaVu Serif"));
    QCOMPARE(editor.font().pointSize(), 13);
    // The document owns the highlighter, so it goes with whatever document the editor holds.
    QCOMPARE(editor.document()->findChildren<SyntaxHighlighter*>().size(), 1);
}

void TestWSyntaxEditor::applyUndoesZoom()
{
    WSyntaxEditor editor(nullptr);
    const int configured = editor.font().pointSize();
    QCOMPARE(configured, 10);
    editor.zoomIn();
    editor.zoomIn();
    editor.zoomIn();
    // Each zoomIn() without an argument adds one point: 10 becomes 13, and Apply brings it back to
    // 10.
    QCOMPARE(editor.font().pointSize(), configured + 3);
    emit cSettings.do_apply();
    QCOMPARE(editor.font().pointSize(), configured);
}

void TestWSyntaxEditor::applyReachesEveryEditor()
{
    WSyntaxEditor first(nullptr);
    // On the heap, so that it can be destroyed halfway through while the first editor lives on.
    auto* second = new WSyntaxEditor(nullptr);
    first.setPlainText("seed: 1;");
    QCoreApplication::processEvents();
    const auto firstFormats
        = [&first] { return first.document()->firstBlock().layout()->formats(); };
    QCOMPARE(firstFormats().size(), 3); // keyword, number, semicolon

    // The Settings screen's Apply: the font is cached at once, editors follow on did_apply().
    cSettings.setSyntaxEditorFont("DejaVu Sans", 15);
    cSettings.setSyntaxCaseSensitive(true);
    QCOMPARE(first.font().pointSize(), 10);
    emit cSettings.do_apply();
    for (const WSyntaxEditor* editor : QList<WSyntaxEditor*> {&first, second}) {
        QCOMPARE(editor->font().family(), QString("DejaVu Sans"));
        QCOMPARE(editor->font().pointSize(), 15);
    }
    QCOMPARE(firstFormats().size(), 2); // "seed" no longer matches "SEED"

    // A closed editor takes its highlighter with it and no longer listens.
    delete second;
    // 9 differs from the 15 already in place, so the last check passes only if the first editor
    // still follows Apply after the second is gone.
    cSettings.setSyntaxEditorFont("DejaVu Sans", 9);
    emit cSettings.do_apply();
    QCOMPARE(first.font().pointSize(), 9);
}

void TestWSyntaxEditor::selectionColoursIgnoreTheme()
{
    const QPalette original = QApplication::palette();
    QPalette theme = original;
    theme.setColor(QPalette::Highlight, Qt::yellow);
    theme.setColor(QPalette::HighlightedText, Qt::red);
    QApplication::setPalette(theme);

    WSyntaxEditor editor(nullptr);
    editor.ensurePolished();
    const QPalette palette = editor.palette();
    // The application palette is shared by all tests. It is restored before the first QCOMPARE,
    // which returns from the function on failure and would otherwise leave the yellow and red
    // theme behind.
    QApplication::setPalette(original);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(palette.color(group, QPalette::Highlight), QColor("darkblue"));
        QCOMPARE(palette.color(group, QPalette::HighlightedText), QColor(Qt::white));
    }
}

void TestWSyntaxEditor::applyKeepsPlaceInLongFile()
{
    WSyntaxEditor editor(nullptr);
    // Without wrapping, a block is one row on screen, so wider bold text cannot add rows above the
    // view.
    editor.setLineWrapMode(QTextEdit::NoWrap);
    editor.resize(400, 300);
    editor.show();
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << (i % 2 ? "nimps: 20;" : "# comment;");
    editor.setPlainText(lines.join('\n'));
    // Bold lines may be taller: the place is taken once every line has its colours.
    auto* highlighter = editor.document()->findChild<SyntaxHighlighter*>();
    QTRY_VERIFY(!highlighter->isColouring());
    QCoreApplication::processEvents();
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
    const int topLine = editor.cursorForPosition(QPoint(5, 5)).blockNumber();
    // Guards the final check: a view still at the top of the file would keep its place without
    // proving anything.
    QVERIFY(topLine > 100);

    // Recolouring line by line must not make the layout walk the document once per line.
    QSignalSpy layoutUpdates(
        editor.document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    cSettings.setSyntaxCaseSensitive(true);
    emit cSettings.do_apply();
    // 3000 lines are recoloured, so one layout update per line would push this count into the
    // thousands.
    QVERIFY2(layoutUpdates.count() < 10, qPrintable(QString::number(layoutUpdates.count())));

    // The last line is "nimps: 20;", whose keyword stops matching once case counts, leaving number
    // and semicolon. The test has run no events since do_apply(), so Apply must have recoloured
    // down to the end before returning.
    QCOMPARE(editor.document()->lastBlock().layout()->formats().size(), 2);
    // Whatever the recolouring posted (relayout, scroll-bar ranges) runs before the check.
    QCoreApplication::processEvents();
    QCOMPARE(editor.cursorForPosition(QPoint(5, 5)).blockNumber(), topLine);
}

void TestWSyntaxEditor::toggleCommentKey()
{
    cSettings.setSyntaxComment("//");
    emit cSettings.do_apply();
    WSyntaxEditor editor(nullptr);
    editor.setPlainText("DATA: a.dat;\nNIMPS: 5;\nSEED: 1;");
    QTextCursor cursor(editor.document());
    // 3 lies inside DATA and 16 inside NIMPS, as the second line starts at 13. Both lines are only
    // partly selected, yet each gets its sign at the line start.
    cursor.setPosition(3);
    cursor.setPosition(16, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.show();
    QApplication::setActiveWindow(&editor);
    QVERIFY(QTest::qWaitForWindowActive(&editor));

    QTest::keyClick(&editor, Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(editor.toPlainText(), QString("// DATA: a.dat;\n// NIMPS: 5;\nSEED: 1;"));
    // The selection has grown to whole lines, signs included; selectedText() gives U+2029 where
    // the line breaks.
    QCOMPARE(editor.textCursor().selectedText(), QString("// DATA: a.dat;\u2029// NIMPS: 5;"));
    QTest::keyClick(&editor, Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(editor.toPlainText(), QString("DATA: a.dat;\nNIMPS: 5;\nSEED: 1;"));
    // A single undo restores the signs on both lines, so the toggle must be one undo step however
    // many lines it touches.
    editor.undo();
    QCOMPARE(editor.toPlainText(), QString("// DATA: a.dat;\n// NIMPS: 5;\nSEED: 1;"));
}

void TestWSyntaxEditor::currentLineHighlightFollowsZoom()
{
    WSyntaxEditor editor(nullptr);
    editor.setLineWrapMode(QTextEdit::NoWrap);
    editor.resize(400, 300);
    editor.setPlainText("DATA: a.dat;\nNIMPS: 5;\nSEED: 1;\nBURN: 2;");
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(2)));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    // Right of the text, where only the line's background shows: the cursor's line is tinted
    // over its whole height, the others are not.
    const auto tintedRows = [&editor](int vLine) {
        const QImage shown = editor.viewport()->grab().toImage();
        // Four lines fill only the top of the viewport, so a pixel near the bottom right corner
        // shows the untinted background.
        const QColor plain = shown.pixelColor(shown.width() - 5, shown.height() - 2);
        const QRect line
            = editor.cursorRect(QTextCursor(editor.document()->findBlockByNumber(vLine)));
        int tinted = 0;
        // QRect::bottom() is top() + height() - 1, so the loop visits height() rows and a full
        // tint makes both numbers of the pair equal.
        for (int y = line.top(); y <= line.bottom(); ++y)
            tinted += shown.pixelColor(shown.width() - 5, y) != plain;
        return QPair<int, int>(tinted, line.height());
    };
    // zoomIn(0) leaves the font alone, so the first round measures the normal size and the second
    // a font 4 points larger, where a tint kept at the old height would fall short.
    for (int zoom : {0, 4}) {
        editor.zoomIn(zoom);
        const QPair<int, int> current = tintedRows(2);
        QCOMPARE(current.first, current.second);
        QCOMPARE(tintedRows(1).first, 0);
        QCOMPARE(tintedRows(3).first, 0);
    }
    editor.moveCursor(QTextCursor::Up);
    QCOMPARE(tintedRows(2).first, 0);
    QVERIFY(tintedRows(1).first > 0);
}

QTEST_MAIN(TestWSyntaxEditor)
#include "tst_wsyntaxeditor.moc"
