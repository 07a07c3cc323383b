/*
 * Drives the find and replace bar through its real fields, buttons and shortcuts, and reads the
 * outcome from the text edit it is linked to. The editor's own cursor carries the search state: a
 * match is the current selection, and the next step starts from there. Most tests therefore place
 * the cursor, act on the bar, then compare the selection as "anchor..position" along with the
 * text, the signals or the status label. FinderWindow builds the bar and editor pair afresh for
 * each test or data row, so no search state is carried over.
 */
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "modalwatcher.h"
#include "toplevels.h"
#include "wtextfinder.h"

// A bar above the text edit it searches, the way a project window holds them.
struct FinderWindow
{
    explicit FinderWindow(const QString& vText)
    {
        // The window owns the layout, the bar and the edit, so all of them go when a FinderWindow
        // leaves scope. A test may still delete the edit earlier, since a destroyed child removes
        // itself from its parent.
        auto* layout = new QVBoxLayout(&window);
        bar = new WTextFinder(&window);
        edit = new QTextEdit(&window);
        layout->addWidget(bar);
        layout->addWidget(edit);
        // This public pointer is the bar's only link to the text given here; inertWithoutEditor()
        // clears it to see the bar work with no editor.
        bar->textEdit = edit;
        edit->setPlainText(vText);
    }

    // Lookup is by object name, so renaming a widget in the bar breaks these tests at run time,
    // not at compile time: findChild() returns a null pointer for an unknown name.
    QLineEdit* field(const char* vName) const { return bar->findChild<QLineEdit*>(vName); }
    QToolButton* button(const char* vName) const { return bar->findChild<QToolButton*>(vName); }
    QString status() const { return bar->findChild<QLabel*>("lblFindStatus")->text(); }

    // The search field as drawn is mostly red, not just tinted at an edge.
    bool fieldIsRed() const
    {
        const QImage shown = field("leFind")->grab().toImage();
        int red = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor colour = shown.pixelColor(x, y);
                // A pixel counts as red when red exceeds both green and blue by more than 50:
                // (255, 200, 200) counts, (255, 210, 210) does not. More than half of the pixels
                // must count, which leaves room for the text and the frame.
                red += colour.red() > colour.green() + 50 && colour.red() > colour.blue() + 50;
            }
        return red > shown.width() * shown.height() / 2;
    }

    void select(int vAnchor, int vPosition) const
    {
        QTextCursor cursor(edit->document());
        // The first call drops the anchor, the second moves only the position. Equal values give a
        // bare cursor, and an anchor above the position gives a backward selection, as the "hand
        // selection" row of replace_data() uses.
        cursor.setPosition(vAnchor);
        cursor.setPosition(vPosition, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }

    // The editor's cursor as anchor..position: the search's state and the match to replace.
    QString selection() const
    {
        const QTextCursor cursor = edit->textCursor();
        return QString("%1..%2").arg(cursor.anchor()).arg(cursor.position());
    }

    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus and shortcuts need an active window, so tests relying on them must check
        // this result before sending keys.
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    WTextFinder* bar;
    QTextEdit* edit;
};

// A slot ending in _data fills the table for the test of the same name, which then runs once per
// row, with cleanup() after every row.
class TestWTextFinder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void typingSearchesFromTheTop();
    void findStopsAtEitherEnd();
    void replace_data();
    void replace();
    void shortcutsOnlyWhileVisible_data();
    void shortcutsOnlyWhileVisible();
    void showingFocusesSearchField();
    void closeButtonOnlyAsks();
    void inertWithoutEditor_data();
    void inertWithoutEditor();
    void buttonIcons_data();
    void buttonIcons();
    void statusFollowsSearch();
    void replaceAll_data();
    void replaceAll();
};

void TestWTextFinder::cleanup()
{
    verifyNoTopLevels();
}

void TestWTextFinder::typingSearchesFromTheTop()
{
    FinderWindow w("ADD DAY DATA data");
    QSignalSpy found(w.bar, &WTextFinder::did_find);
    QLineEdit* find = w.field("leFind");
    // The cursor starts at the very end, behind every match, so a search going forward from the
    // cursor would find nothing.
    w.select(17, 17);

    QTest::keyClick(find, 'D');
    QCOMPARE(w.selection(), QString("1..2"));
    // The match for "D" at 1 does not continue with "A", so "DA" moves on to DAY at 4, and "DAT"
    // then moves on to DATA at 8.
    QTest::keyClick(find, 'A');
    QCOMPARE(w.selection(), QString("4..6"));
    QTest::keyClick(find, 'T');
    QCOMPARE(w.selection(), QString("8..11"));
    QCOMPARE(found.count(), 3);
    QCOMPARE(found.at(2).at(0).toString(), QString("DAT"));

    // Not found: the cursor is left at the top with nothing selected.
    QTest::keyClick(find, 'Z');
    QCOMPARE(w.selection(), QString("0..0"));
    QCOMPARE(found.count(), 3);

    // Only the user's edits search; a program filling the field does not.
    w.select(13, 17);
    // setText() does not make QLineEdit emit textEdited(), while a key press does. "ADD" stands at
    // 0..3, so a search here would have moved the selection.
    find->setText("ADD");
    QCOMPARE(w.selection(), QString("13..17"));

    // Select all and Backspace empty the field as a user would. That counts as an edit, so the
    // cursor returns to the top, but an empty search finds nothing and sends no did_find().
    QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(find, Qt::Key_Backspace);
    QCOMPARE(find->text(), QString());
    QCOMPARE(w.selection(), QString("0..0"));
    QCOMPARE(found.count(), 3);
}

void TestWTextFinder::findStopsAtEitherEnd()
{
    FinderWindow w("data DATA Data");
    QSignalSpy next(w.bar, &WTextFinder::did_findNext);
    QSignalSpy prev(w.bar, &WTextFinder::did_findPrev);
    w.field("leFind")->setText("dAtA");
    QToolButton* findNext = w.button("tbFindNext");
    QToolButton* findPrev = w.button("tbFindPrev");

    QStringList seen;
    // Three matches and four clicks: the last click finds nothing further, keeps 10..14 selected
    // instead of wrapping to the top, and sends no signal, hence a count of 3.
    for (QToolButton* button : {findNext, findNext, findNext, findNext}) {
        button->click();
        seen << w.selection();
    }
    QCOMPARE(seen, (QStringList {"0..4", "5..9", "10..14", "10..14"}));
    QCOMPARE(next.count(), 3);

    seen.clear();
    // Starts from the last match, 10..14, so only two matches lie before it and the third click
    // changes nothing.
    for (QToolButton* button : {findPrev, findPrev, findPrev}) {
        button->click();
        seen << w.selection();
    }
    QCOMPARE(seen, (QStringList {"5..9", "0..4", "0..4"}));
    QCOMPARE(prev.count(), 2);
}

void TestWTextFinder::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("selection");

    // With nothing selected, a press only finds: the text stays as it is and the match at 2..6
    // waits for the next press.
    QTest::newRow("next, nothing selected") << "a DATA b DATA" << 0 << 0 << "X"
                                            << "tbReplaceNext" << 1 << "a DATA b DATA"
                                            << "2..6";
    QTest::newRow("previous, nothing selected") << "DATA x DATA" << 11 << 11 << "X"
                                                << "tbReplacePrev" << 1 << "DATA x DATA"
                                                << "7..11";
    // Whatever is selected gets replaced, match or not: here the "a", selected backwards, becomes
    // X, and then the match at 2..6 is selected.
    QTest::newRow("hand selection is replaced") << "a DATA b DATA" << 1 << 0 << "X"
                                                << "tbReplaceNext" << 1 << "X DATA b DATA"
                                                << "2..6";
    // Press 1 selects the match at 0, presses 2 to 4 each replace one and look for the next, and
    // press 5 has nothing left to do. The search must go on behind the inserted text, or the DATA
    // within XDATA would match again. The cursor ends behind the third XDATA, at 14 + 5 = 19.
    QTest::newRow("next through every match") << "DATA; data; DATA;" << 0 << 0 << "XDATA"
                                              << "tbReplaceNext" << 5 << "XDATA; XDATA; XDATA;"
                                              << "19..19";
    // The mirror case: after each replacement the search goes on before the inserted text, again
    // so that its DATA is not found, and the cursor ends at 0.
    QTest::newRow("previous through every match") << "DATA; data; DATA;" << 17 << 17 << "XDATA"
                                                  << "tbReplacePrev" << 5 << "XDATA; XDATA; XDATA;"
                                                  << "0..0";
    // Press 2 leaves " DATA" and selects 1..5, press 3 deletes that too, and the cursor stays
    // behind the one space left.
    QTest::newRow("empty replacement deletes") << "DATA DATA" << 0 << 0 << ""
                                               << "tbReplaceNext" << 3 << " "
                                               << "1..1";
}

void TestWTextFinder::replace()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, replacement);
    QFETCH(QString, button);
    QFETCH(int, presses);
    QFETCH(QString, result);
    QFETCH(QString, selection);

    FinderWindow w(text);
    w.field("leFind")->setText("DATA");
    w.field("leReplace")->setText(replacement);
    w.select(anchor, position);
    for (int i = 0; i < presses; ++i)
        w.button(qPrintable(button))->click();
    QCOMPARE(w.edit->toPlainText(), result);
    QCOMPARE(w.selection(), selection);
}

void TestWTextFinder::shortcutsOnlyWhileVisible_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("selection");

    const QString text = "DATA DATA DATA";
    QTest::newRow("F3") << true << QKeySequence("F3") << text << "10..14";
    QTest::newRow("Shift+F3") << true << QKeySequence("Shift+F3") << text << "0..4";
    // The middle match, 5..9, is replaced by X, which pulls the last one from 10..14 forward to
    // 7..11.
    QTest::newRow("Ctrl+G") << true << QKeySequence("Ctrl+G") << "DATA X DATA"
                            << "7..11";
    QTest::newRow("Ctrl+Shift+G") << true << QKeySequence("Ctrl+Shift+G") << "DATA X DATA"
                                  << "0..4";
    // The same four keys with the bar hidden must leave both the text and the selection from 5 to
    // 9 untouched.
    for (const char* keys : {"F3", "Shift+F3", "Ctrl+G", "Ctrl+Shift+G"})
        QTest::newRow(qPrintable(QString("%1, hidden").arg(keys)))
            << false << QKeySequence(keys) << text << "5..9";
}

void TestWTextFinder::shortcutsOnlyWhileVisible()
{
    QFETCH(bool, visible);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, result);
    QFETCH(QString, selection);

    FinderWindow w("DATA DATA DATA");
    w.field("leFind")->setText("DATA");
    w.field("leReplace")->setText("X");
    // Set before the window is shown: a child hidden explicitly stays hidden when its parent
    // appears.
    w.bar->setVisible(visible);
    QVERIFY(w.showActive());
    w.select(5, 9);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    int clicks = 0;
    const QList<QToolButton*> buttons = w.bar->findChildren<QToolButton*>();
    // Counts clicks on every button of the bar, so a key that also triggered a second button would
    // show up as well.
    for (QToolButton* button : buttons)
        connect(button, &QToolButton::clicked, button, [&clicks] { ++clicks; });
    QTest::keySequence(focus, keys);
    // A button's shortcut shows it pressed at once and clicks it a moment later.
    if (visible) {
        QTRY_COMPARE(clicks, 1);
    } else {
        // A click still on its way shows as a pressed button. Checking isDown() right after the
        // keys catches it, while the click count alone would still be 0 at this moment.
        for (QToolButton* button : buttons)
            QVERIFY2(!button->isDown(), qPrintable(button->objectName()));
        QCOMPARE(clicks, 0);
    }
    QCOMPARE(w.edit->toPlainText(), result);
    QCOMPARE(w.selection(), selection);
}

void TestWTextFinder::showingFocusesSearchField()
{
    FinderWindow w("DATA");
    w.bar->hide();
    QVERIFY(w.showActive());
    w.edit->setFocus();
    // The edit must really have the focus first, or the later check could not tell that showing
    // the bar moved it.
    QTRY_COMPARE(QApplication::focusWidget(), w.edit);
    w.bar->show();
    QTRY_COMPARE(QApplication::focusWidget(), w.field("leFind"));
}

void TestWTextFinder::closeButtonOnlyAsks()
{
    FinderWindow w("DATA");
    QSignalSpy close(w.bar, &WTextFinder::do_close);
    w.window.show();
    w.button("toolButton")->click();
    QCOMPARE(close.count(), 1);
    // The signal carries false, and the bar stays visible after the click: hiding it is left to
    // whoever receives do_close().
    QCOMPARE(close.at(0).at(0).toBool(), false);
    QVERIFY(w.bar->isVisible());
}

void TestWTextFinder::inertWithoutEditor_data()
{
    QTest::addColumn<bool>("editorClosed");
    QTest::newRow("never set") << false;
    QTest::newRow("closed") << true;
}

void TestWTextFinder::inertWithoutEditor()
{
    QFETCH(bool, editorClosed);

    FinderWindow w("DATA DATA");
    // Two ways to have no editor: destroyed while the bar was still linked to it, or the link set
    // to null. Neither may lead the bar to touch a dead object.
    if (editorClosed)
        delete w.edit;
    else
        w.bar->textEdit = nullptr;
    QSignalSpy found(w.bar, &WTextFinder::did_find);
    QSignalSpy next(w.bar, &WTextFinder::did_findNext);
    QSignalSpy prev(w.bar, &WTextFinder::did_findPrev);
    QTest::keyClicks(w.field("leFind"), "DATA");
    w.field("leReplace")->setText("X");
    for (const char* name : {"tbFindNext", "tbFindPrev", "tbReplaceNext", "tbReplacePrev"})
        w.button(name)->click();
    // Four typed characters and four button clicks would have sent signals with an editor; without
    // one, none may come.
    QCOMPARE(found.count() + next.count() + prev.count(), 0);
    if (!editorClosed)
        QCOMPARE(w.edit->toPlainText(), QString("DATA DATA"));
}

void TestWTextFinder::buttonIcons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("icon");

    QTest::newRow("find previous") << "tbFindPrev"
                                   << ":/images/iLEFT";
    QTest::newRow("find next") << "tbFindNext"
                               << ":/images/iRIGHT";
    QTest::newRow("replace previous") << "tbReplacePrev"
                                      << ":/images/iPREV";
    QTest::newRow("replace next") << "tbReplaceNext"
                                  << ":/images/iNEXT";
    QTest::newRow("close") << "toolButton"
                           << ":/images/iCANCEL";
}

void TestWTextFinder::buttonIcons()
{
    QFETCH(QString, button);
    QFETCH(QString, icon);

    WTextFinder bar(nullptr);
    const QIcon shown = bar.findChild<QToolButton*>(button)->icon();
    QVERIFY(!QIcon(icon).isNull());
    // QIcon has no equality operator, so both icons are rendered at 16 pixels and compared as
    // images.
    QCOMPARE(shown.pixmap(16).toImage(), QIcon(icon).pixmap(16).toImage());
}

void TestWTextFinder::statusFollowsSearch()
{
    FinderWindow w("DATA data\nx Data; DATA");
    w.window.show();
    QLineEdit* find = w.field("leFind");
    QCOMPARE(w.status(), QString());

    // Typing selects the first match, so the label can give its place as well as the total. The
    // four matches start at 0, 5, 12 and 18, across both lines and in mixed case.
    QTest::keyClicks(find, "data");
    QCOMPARE(w.status(), QString("1 of 4"));
    QVERIFY(!w.fieldIsRed());
    QStringList seen;
    for (const char* name :
        {"tbFindNext", "tbFindNext", "tbFindNext", "tbFindNext", "tbFindPrev"}) {
        w.button(name)->click();
        seen << w.status();
    }
    // The fourth step forward stays at "4 of 4", as there is no wrapping, and the step back gives
    // "3 of 4".
    QCOMPARE(seen, (QStringList {"2 of 4", "3 of 4", "4 of 4", "4 of 4", "3 of 4"}));

    QTest::keyClick(find, 'z');
    QCOMPARE(w.status(), QString("Not found"));
    QVERIFY(w.fieldIsRed());
    QTest::keyClick(find, Qt::Key_Backspace);
    QCOMPARE(w.status(), QString("1 of 4"));
    QVERIFY(!w.fieldIsRed());

    // The cursor moved away from every match, then the text changed under the bar.
    w.select(5, 5);
    QCOMPARE(w.status(), QString("4 matches"));
    // The insertion adds a fifth match without any search being started, so the label has to
    // follow changes to the document too.
    w.edit->textCursor().insertText("DATA ");
    QCOMPARE(w.status(), QString("5 matches"));
    w.edit->setPlainText("x");
    QCOMPARE(w.status(), QString("Not found"));
    w.edit->setPlainText("a data b");
    QCOMPARE(w.status(), QString("1 match"));

    // An empty search field says nothing and is not red.
    find->clear();
    // Unlike the cursor, which setText() left alone in typingSearchesFromTheTop(), the label also
    // follows a field changed by the program.
    QCOMPARE(w.status(), QString());
    QVERIFY(!w.fieldIsRed());
}

void TestWTextFinder::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("status");

    QTest::newRow("every match, in any case") << "DATA: a;\n# data\nData DATA"
                                              << "data"
                                              << "X"
                                              << "X: a;\n# X\nX X"
                                              << "4 replaced";
    // A pass that searched its own output would find DATA in each XDATA again and never end; the
    // count of 2 shows that each original match is replaced once.
    QTest::newRow("replacement holding the search") << "DATA DATA"
                                                    << "DATA"
                                                    << "XDATA"
                                                    << "XDATA XDATA"
                                                    << "2 replaced";
    QTest::newRow("empty replacement deletes") << "a DATA b DATA"
                                               << "DATA"
                                               << ""
                                               << "a  b "
                                               << "2 replaced";
    QTest::newRow("nothing matches") << "DATA"
                                     << "zz"
                                     << "X"
                                     << "DATA"
                                     << "Not found";
}

void TestWTextFinder::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QFETCH(QString, status);

    FinderWindow w(text);
    w.window.show();
    QToolButton* replaceAll = w.button("tb_ReplaceAll");
    // Stops here if the button is missing, since the next lines call through the pointer.
    QVERIFY(replaceAll);
    QCOMPARE(replaceAll->text(), QString("Replace All"));
    QTest::keyClicks(w.field("leFind"), search);
    w.field("leReplace")->setText(replacement);
    replaceAll->click();
    QCOMPARE(w.edit->toPlainText(), result);
    QCOMPARE(w.status(), status);
    // Red belongs to "Not found" only, so a finished replacement leaves the field plain even
    // though the search text may no longer occur.
    QCOMPARE(w.fieldIsRed(), status == "Not found");
    // One Undo takes every replacement back.
    w.edit->undo();
    QCOMPARE(w.edit->toPlainText(), text);
}

QTEST_MAIN(TestWTextFinder)
#include "tst_wtextfinder.moc"
