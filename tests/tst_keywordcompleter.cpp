/*
 * Types into a live WSyntaxEditor and checks the popup of command names: when it opens, which
 * names it lists, what a choice puts into the text and how it follows the settings. Before every
 * test row, init() publishes five names. A test then builds a TypingEditor from a text with a
 * cursor mark, waits until its window is active, sends keys and compares either the popup's rows
 * or the text with the mark put back. Changed names or a changed comment marker reach the editor
 * through cSettings and its do_apply() signal, so the signal has to follow the setter.
 */
#include <QAbstractItemView>
#include <QCompleter>
#include <QSettings>
#include <QTest>

#include "csettings.h"
#include "keywordcompleter.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "toplevels.h"
#include "wsyntaxeditor.h"

// An active editor that the test types into the way a user does: keys go to the popup while it
// is open, as the desktop sends them there, and each key is handled before the next arrives.
struct TypingEditor
{
    // "|" in the text marks where the cursor starts.
    explicit TypingEditor(QString vText)
    {
        // Found before the mark is removed, so it is also the cursor position in the cleaned text:
        // "DATA: |" gives 6. A text needs one mark, as without it this is -1, which is no valid
        // position.
        const int cursorAt = vText.indexOf('|');
        vText.remove('|');
        editor.setPlainText(vText);
        QTextCursor cursor(editor.document());
        cursor.setPosition(cursorAt);
        editor.setTextCursor(cursor);
        // Both pointers are borrowed. The editor must have a KeywordCompleter among its children,
        // as the result of findChild() is used unchecked.
        completer = editor.findChild<KeywordCompleter*>()->completer();
        popup = completer->popup();
    }

    bool showActive()
    {
        // Keyboard focus needs an active window, so tests wait here before the first key. The
        // result is false on a timeout, and callers pass it to QVERIFY to stop there.
        editor.show();
        QApplication::setActiveWindow(&editor);
        return QTest::qWaitForWindowActive(&editor);
    }

    // Worked out again for every key, since the key before may have opened or closed the popup.
    // Typing "nit" sends "n" and "i" to the editor and "t" to the popup that "ni" opened.
    QWidget* keyTarget() { return popup->isVisible() ? static_cast<QWidget*>(popup) : &editor; }

    void type(const QString& vKeys)
    {
        // toLatin1() turns a character outside Latin-1 into 0, so test keys have to stay within
        // that set.
        for (QChar key : vKeys) {
            QTest::keyClick(keyTarget(), key.toLatin1());
            QCoreApplication::processEvents();
        }
    }

    void press(Qt::Key vKey, Qt::KeyboardModifiers vModifiers = Qt::NoModifier)
    {
        QTest::keyClick(keyTarget(), vKey, vModifiers);
        QCoreApplication::processEvents();
    }

    // The names the open popup offers, or nothing when it is closed.
    QStringList offered() const
    {
        // Reads the popup's own model, which holds the matches left after filtering, not the full
        // list of names. A closed popup returns early, because its model may still hold rows.
        QStringList names;
        if (!popup->isVisible())
            return names;
        for (int row = 0; row < popup->model()->rowCount(); ++row)
            names << popup->model()->index(row, 0).data().toString();
        return names;
    }

    QString textWithCursor() const
    {
        // The reverse of the constructor, made on a copy so the editor keeps its text. "NIMPS: ;"
        // with the cursor at 7 reads "NIMPS: |;".
        return editor.toPlainText().insert(editor.textCursor().position(), '|');
    }

    // Held by value, so the window is gone when a test function returns, also when a failed check
    // returns early, and before cleanup() looks for leftover windows.
    WSyntaxEditor editor;
    QCompleter* completer = nullptr;
    QAbstractItemView* popup = nullptr;
};

class TestKeywordCompleter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void popupWhileTypingACommand_data();
    void popupWhileTypingACommand();
    void commentMarkerIsLiteral_data();
    void commentMarkerIsLiteral();
    void choosingInsertsCommand_data();
    void choosingInsertsCommand();
    void ctrlSpaceOffersNames_data();
    void ctrlSpaceOffersNames();
    void popupNarrowsAndCloses();
};

void TestKeywordCompleter::init()
{
    QSettings().clear();
    // Names from the settings, in no order: the popup sorts them.
    cSettings.setSyntaxKeywords({"SEED", "NITER", "DATA", "NIMPS", "VARIABLES"});
    // The names are set again before each row because popupNarrowsAndCloses() replaces them.
    emit cSettings.do_apply();
}

void TestKeywordCompleter::cleanup()
{
    verifyNoTopLevels();
}

// An empty list in "offered" means that the popup has to stay closed.
void TestKeywordCompleter::popupWhileTypingACommand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("one letter is not enough") << "|"
                                              << "n" << QStringList();
    QTest::newRow("two letters") << "|"
                                 << "ni" << QStringList {"NIMPS", "NITER"};
    QTest::newRow("three letters narrow it") << "|"
                                             << "nim" << QStringList {"NIMPS"};
    QTest::newRow("next line after a command") << "DATA: a.dat;\n|"
                                               << "se" << QStringList {"SEED"};
    QTest::newRow("after a semicolon on the line") << "DATA: a.dat; |"
                                                   << "va" << QStringList {"VARIABLES"};
    QTest::newRow("after blank and comment lines") << "DATA: a.dat;\n\n# note\n  |"
                                                   << "da" << QStringList {"DATA"};
    QTest::newRow("in a value") << "DATA: |"
                                << "da" << QStringList();
    // No semicolon has ended VARIABLES, so the new line still belongs to its value and "da" is no
    // command name there. The next row shows that a comment line in between does not end the value
    // either.
    QTest::newRow("value going on over lines") << "VARIABLES: a b\n|"
                                               << "da" << QStringList();
    QTest::newRow("after a comment line without semicolon") << "VARIABLES: a b\n# note\n|"
                                                            << "da" << QStringList();
    QTest::newRow("in a comment") << "# |"
                                  << "da" << QStringList();
    // Typing gives "daTA: ;" with the cursor inside a word.
    QTest::newRow("in the middle of a word") << "|TA: ;"
                                             << "da" << QStringList();
    QTest::newRow("no name begins so") << "|"
                                       << "xy" << QStringList();
}

void TestKeywordCompleter::popupWhileTypingACommand()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);

    TypingEditor w(text);
    QVERIFY(w.showActive());
    w.type(typed);
    QCOMPARE(w.offered(), offered);
    // With "nim" the last letter goes to the popup, which must hand it on to the editor. The
    // comparison is case-sensitive, so the letters must also still be lower case.
    QVERIFY(w.editor.toPlainText().contains(typed));
    w.press(Qt::Key_Escape);
    QVERIFY(!w.popup->isVisible());
}

// Both markers consist of characters that are operators in a regular expression, so they match
// here only if they are taken literally.
void TestKeywordCompleter::commentMarkerIsLiteral_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("+, after a comment line") << "+"
                                             << "DATA: a.dat;\n+ note\n|" << QStringList {"DATA"};
    QTest::newRow("**, after a comment line") << "**"
                                              << "DATA: a.dat;\n** note\n|" << QStringList {"DATA"};
    QTest::newRow("**, in a comment") << "**"
                                      << "DATA: a.dat;\n** |" << QStringList();
    // One "*" is not the marker "**", so "* note" counts as command text without a semicolon, and
    // the line after it does not start a new command.
    QTest::newRow("a single * is no comment") << "**"
                                              << "DATA: a.dat;\n* note\n|" << QStringList();
}

void TestKeywordCompleter::commentMarkerIsLiteral()
{
    QFETCH(QString, marker);
    QFETCH(QString, text);
    QFETCH(QStringList, offered);

    cSettings.setSyntaxComment(marker);
    emit cSettings.do_apply();
    TypingEditor w(text);
    QVERIFY(w.showActive());
    w.type("da");
    QCOMPARE(w.offered(), offered);
    w.press(Qt::Key_Escape);
}

void TestKeywordCompleter::choosingInsertsCommand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result");

    // The typed "ni" is replaced by the full name, and ": ;" is added with the cursor in front of
    // the semicolon, ready for the value.
    QTest::newRow("Return") << "DATA: a.dat;\n|"
                            << "ni"
                            << "Return"
                            << "DATA: a.dat;\nNIMPS: |;";
    QTest::newRow("Enter") << "|"
                           << "ni"
                           << "Enter"
                           << "NIMPS: |;";
    QTest::newRow("Tab") << "|"
                         << "ni"
                         << "Tab"
                         << "NIMPS: |;";
    // Return alone takes NIMPS, the first row, so one Down moves on to NITER.
    QTest::newRow("Down, then Return") << "|"
                                       << "ni"
                                       << "Down Return"
                                       << "NITER: |;";
    QTest::newRow("mouse click") << "|"
                                 << "ni"
                                 << "click second"
                                 << "NITER: |;";
    QTest::newRow("before lines that follow") << "|\nSEED: 1;"
                                              << "ni"
                                              << "Return"
                                              << "NIMPS: |;\nSEED: 1;";
    // The colon is already there, so only the name goes in. Adding the usual ending would give
    // "NIMPS: ;: 20;".
    QTest::newRow("name in front of its colon") << "|: 20;"
                                                << "nim"
                                                << "Return"
                                                << "NIMPS|: 20;";
}

void TestKeywordCompleter::choosingInsertsCommand()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, result);

    TypingEditor w(text);
    QVERIFY(w.showActive());
    w.type(typed);
    QVERIFY(w.popup->isVisible());
    if (how == "click second") {
        const QModelIndex second = w.popup->model()->index(1, 0);
        // An item view takes mouse events on its viewport, and visualRect() is in viewport
        // coordinates, so the two fit together.
        QTest::mouseClick(
            w.popup->viewport(), Qt::LeftButton, {}, w.popup->visualRect(second).center());
    } else {
        // "Down Return" becomes two key presses in that order. A word not listed here falls
        // through to Key_Down, so a new key in the table needs its own case.
        for (const QString& key : how.split(' '))
            w.press(key == "Return"  ? Qt::Key_Return
                    : key == "Enter" ? Qt::Key_Enter
                    : key == "Tab"   ? Qt::Key_Tab
                                     : Qt::Key_Down);
    }
    QVERIFY(!w.popup->isVisible());
    QCOMPARE(w.textWithCursor(), result);
    // The choice is one step: Undo gives back what was typed.
    w.editor.undo();
    // Rebuilds the text as it stood before the choice: for the first row "ni" goes in at 13, right
    // after the line break. The copy matters because remove() works in place while indexOf() still
    // needs the mark.
    QCOMPARE(w.editor.toPlainText(), QString(text).remove('|').insert(text.indexOf('|'), typed));
}

void TestKeywordCompleter::ctrlSpaceOffersNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("nothing typed: every name")
        << "DATA: a.dat;\n|" << QStringList {"DATA", "NIMPS", "NITER", "SEED", "VARIABLES"};
    // One letter is enough here, while plain typing needs two.
    QTest::newRow("one letter") << "n|" << QStringList {"NIMPS", "NITER"};
    QTest::newRow("no name begins so") << "x|" << QStringList();
}

void TestKeywordCompleter::ctrlSpaceOffersNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, offered);

    TypingEditor w(text);
    QVERIFY(w.showActive());
    // Letters already in the text do not open the popup by themselves.
    QCOMPARE(w.offered(), QStringList());
    w.press(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(w.offered(), offered);
    QCOMPARE(w.editor.toPlainText(), QString(text).remove('|'));
    if (!offered.isEmpty()) {
        w.press(Qt::Key_Return);
        // The pattern drops the mark and at most one word character before it: "n|" becomes empty
        // and the result is "NIMPS: |;". After a line break only the mark goes. A row with two
        // letters before the mark would need another pattern.
        QCOMPARE(w.textWithCursor(),
            QString(text).remove(QRegularExpression("\\w?\\|")) + offered.first() + ": |;");
    }
}

void TestKeywordCompleter::popupNarrowsAndCloses()
{
    TypingEditor w("|");
    QVERIFY(w.showActive());
    w.type("ni");
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    QCOMPARE(w.offered(), (QStringList {"NIMPS", "NITER"}));
    w.type("t");
    QCOMPARE(w.offered(), QStringList {"NITER"});
    w.press(Qt::Key_Backspace);
    QCOMPARE(w.offered(), (QStringList {"NIMPS", "NITER"}));
    // A letter that no name goes on with closes it; the letters stay as typed.
    w.type("x");
    QCOMPARE(w.offered(), QStringList());
    QCOMPARE(w.textWithCursor(), QString("nix|"));

    // Undo and redo bring letters back without the user typing them: no popup.
    w.editor.undo();
    w.editor.redo();
    // Gives a popup that opens with a delay the chance to show up before the check that there is
    // none.
    QCoreApplication::processEvents();
    QCOMPARE(w.offered(), QStringList());

    // Names follow the settings.
    cSettings.setSyntaxKeywords({"NIX"});
    emit cSettings.do_apply();
    // The redo brought "nix" back, which now matches NIX whatever the case. The editor was built
    // before the names changed, so it has to take up new ones while open.
    w.press(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(w.offered(), QStringList {"NIX"});
    w.press(Qt::Key_Escape);
}

QTEST_MAIN(TestKeywordCompleter)
#include "tst_keywordcompleter.moc"
