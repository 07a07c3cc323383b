/*
 * Tests a string-list editor through its list view, its tool buttons and its keyboard shortcuts.
 * ListEditorWindow builds the editor from a list and looks up the inner widgets by object name;
 * list() is then compared with the expected strings after each sequence of actions. The operations
 * table works by button clicks on an editor that is not shown, while the tests that type need
 * showActive() first, since focus and shortcuts depend on an active window. Waiting checks are
 * used where a key press takes effect only after further events.
 */
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "modalwatcher.h"
#include "toplevels.h"
#include "wlisteditor.h"

// A list editor on its own, shown and active when a test needs the keyboard.
struct ListEditorWindow
{
    explicit ListEditorWindow(const QStringList& vList)
    {
        editor.setList(vList);
        // Looked up by name; button() relies on object names in the same way, so these names are a
        // contract with the editor's form.
        view = editor.findChild<QListWidget*>("listWidget");
    }

    QToolButton* button(const char* vName) const { return editor.findChild<QToolButton*>(vName); }

    bool showActive()
    {
        editor.show();
        QApplication::setActiveWindow(&editor);
        return QTest::qWaitForWindowActive(&editor);
    }

    // The line edit the list opened on an item, when it has the keyboard.
    QLineEdit* itemEditor() const
    {
        // With no focus widget the cast gives null. The ancestor check rejects a line edit that is
        // not inside the list.
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return edit && view->isAncestorOf(edit) ? edit : nullptr;
    }

    // Asks each row in turn, so it also finds an editor left open on a row that is no longer
    // current.
    bool anyEditorOpen() const
    {
        for (int row = 0; row < view->count(); ++row)
            if (view->isPersistentEditorOpen(view->item(row)))
                return true;
        return false;
    }

    WListEditor editor {nullptr};
    QListWidget* view;
};

class TestWListEditor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void operations_data();
    void operations();
    void editing_data();
    void editing();
    void updateWithNothingToEdit();
    void shortcuts();
};

void TestWListEditor::cleanup()
{
    verifyNoTopLevels();
}

void TestWListEditor::operations_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("operations"); // button names, or "row N" to make row N current
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("current");

    const QStringList abc {"a", "b", "c"};
    const QStringList abcd {"a", "b", "c", "d"};
    QTest::newRow("empty list") << QStringList() << QStringList() << QStringList() << -1;
    QTest::newRow("empty and duplicate strings kept")
        << QStringList {"", "x", "x", ""} << QStringList() << QStringList {"", "x", "x", ""} << -1;
    QTest::newRow("insert into empty list")
        << QStringList() << QStringList {"tbInsert"} << QStringList {"New Item 1"} << 0;
    // A new item is named after the count plus one: three items give "New Item 4". It goes in
    // above the current row and becomes current.
    QTest::newRow("insert at current row") << abc << QStringList {"row 1", "tbInsert"}
                                           << QStringList {"a", "New Item 4", "b", "c"} << 1;
    QTest::newRow("insert with no current item goes to the top")
        << abc << QStringList {"tbInsert"} << QStringList {"New Item 4", "a", "b", "c"} << 0;
    // Trace: two inserts at row 0 give "New Item 2", "New Item 1"; deleting row 1 leaves one item,
    // so the next insert is again number 2 and the name appears twice.
    QTest::newRow("insert numbers by count, not by a counter")
        << QStringList() << QStringList {"tbInsert", "tbInsert", "row 1", "tbDelete", "tbInsert"}
        << QStringList {"New Item 2", "New Item 2"} << 0;
    QTest::newRow("up on the first item") << abc << QStringList {"row 0", "tbUp"} << abc << 0;
    QTest::newRow("down on the last item") << abc << QStringList {"row 2", "tbDown"} << abc << 2;
    QTest::newRow("up from the middle")
        << abc << QStringList {"row 1", "tbUp"} << QStringList {"b", "a", "c"} << 0;
    QTest::newRow("up from the last item")
        << abcd << QStringList {"row 3", "tbUp"} << QStringList {"a", "b", "d", "c"} << 2;
    QTest::newRow("down from the first item")
        << abc << QStringList {"row 0", "tbDown"} << QStringList {"b", "a", "c"} << 1;
    // The current row follows the moved item: "b" goes from row 1 to row 2 and stays current.
    QTest::newRow("down from the middle")
        << abcd << QStringList {"row 1", "tbDown"} << QStringList {"a", "c", "b", "d"} << 2;
    QTest::newRow("up and down with no current item")
        << abc << QStringList {"tbUp", "tbDown"} << abc << -1;
    QTest::newRow("delete with no current item") << abc << QStringList {"tbDelete"} << abc << -1;
    // The row number stays at 1 and now means "c". When the last row is deleted, as in the next
    // case, the current row drops to the new last one.
    QTest::newRow("delete in the middle")
        << abc << QStringList {"row 1", "tbDelete"} << QStringList {"a", "c"} << 1;
    QTest::newRow("delete the last item")
        << abc << QStringList {"row 2", "tbDelete"} << QStringList {"a", "b"} << 1;
    QTest::newRow("delete the only item")
        << QStringList {"a"} << QStringList {"row 0", "tbDelete"} << QStringList() << -1;
}

void TestWListEditor::operations()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, operations);
    QFETCH(QStringList, result);
    QFETCH(int, current);

    ListEditorWindow w(list);
    QCOMPARE(w.editor.list(), list);
    // Filling the list selects nothing, which the cases without a "row N" step depend on.
    QCOMPARE(w.view->currentRow(), -1);
    for (const QString& operation : operations) {
        // mid(4) skips the four characters of "row ", so "row 2" gives 2.
        if (operation.startsWith("row "))
            w.view->setCurrentRow(operation.mid(4).toInt());
        else
            w.button(qPrintable(operation))->click();
    }
    QCOMPARE(w.editor.list(), result);
    QCOMPARE(w.view->currentRow(), current);

    // Filling again replaces everything.
    w.editor.setList({"z"});
    QCOMPARE(w.editor.list(), QStringList {"z"});
}

void TestWListEditor::editing_data()
{
    QTest::addColumn<QString>("start"); // "button", "Return" or "double-click"
    QTest::addColumn<QString>("end"); // "button", "Return", "other item" or "tbUp"
    QTest::addColumn<QStringList>("result");

    QTest::newRow("Update twice") << "button"
                                  << "button" << QStringList {"a", "b+x", "c"};
    QTest::newRow("Return twice") << "Return"
                                  << "Return" << QStringList {"a", "b+x", "c"};
    QTest::newRow("double-click, then Return") << "double-click"
                                               << "Return" << QStringList {"a", "b+x", "c"};
    QTest::newRow("another item selected") << "button"
                                           << "other item" << QStringList {"a", "b+x", "c"};
    // Moving ends the edit and keeps its text: the changed "b+x" is what arrives at the top.
    QTest::newRow("moved while editing") << "Return"
                                         << "tbUp" << QStringList {"b+x", "a", "c"};
}

void TestWListEditor::editing()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, result);

    ListEditorWindow w({"a", "b", "c"});
    QVERIFY(w.showActive());
    QToolButton* update = w.button("tbUpdate");
    if (start == "double-click") {
        // visualItemRect() is in viewport coordinates, so the mouse events go to the viewport and
        // not to the list widget.
        const QRect rect = w.view->visualItemRect(w.view->item(1));
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, {}, rect.center());
    } else {
        w.view->setCurrentRow(1);
        if (start == "button")
            update->click();
        else
            QTest::keyClick(&w.editor, Qt::Key_Return);
    }
    // A button's shortcut clicks it once its press has been shown, a moment later.
    QTRY_VERIFY(update->isChecked());
    QVERIFY(w.view->isPersistentEditorOpen(w.view->item(1)));
    QLineEdit* edit = w.itemEditor();
    QVERIFY(edit);
    QCOMPARE(edit->text(), QString("b"));
    // End drops any selection and puts the cursor after "b"; otherwise typing could replace the
    // text instead of extending it.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "+x");
    // Nothing reaches the item before editing ends.
    QCOMPARE(w.editor.list(), (QStringList {"a", "b", "c"}));

    if (end == "button")
        update->click();
    else if (end == "Return")
        QTest::keyClick(edit, Qt::Key_Return);
    else if (end == "other item")
        w.view->setCurrentRow(2);
    else
        w.button(qPrintable(end))->click();
    // Waits, because an edit ended by a key may be committed by a later event.
    QTRY_COMPARE(w.editor.list(), result);
    QVERIFY(!update->isChecked());
    QVERIFY(!w.anyEditorOpen());
    w.editor.close();
}

void TestWListEditor::updateWithNothingToEdit()
{
    ListEditorWindow w({"a"});
    QToolButton* update = w.button("tbUpdate");
    // With no current item the click must not leave the button checked, or it would show an edit
    // that is not going on.
    update->click();
    QVERIFY(!update->isChecked());
    QVERIFY(!w.anyEditorOpen());
    // It works as soon as there is a current item.
    w.view->setCurrentRow(0);
    update->click();
    QVERIFY(update->isChecked());
    QVERIFY(w.anyEditorOpen());
}

void TestWListEditor::shortcuts()
{
    ListEditorWindow w({"a", "b"});
    // The name is passed as the failure message, so a failing check tells which button it was.
    for (const char* name : {"tbUp", "tbInsert", "tbUpdate", "tbDelete", "tbDown"}) {
        QToolButton* button = w.button(name);
        QVERIFY2(!button->icon().isNull(), name);
        QVERIFY2(button->text().isEmpty() && button->toolTip().isEmpty(), name);
    }
    QVERIFY(w.showActive());
    w.view->setFocus();
    w.view->setCurrentRow(0);

    // A button's shortcut clicks it once its press has been shown, a moment later.
    QTest::keyClick(w.view, Qt::Key_Insert);
    // Two items give number 3. The new item is current at row 0, so the moves that follow carry it
    // down twice and up once.
    QTRY_COMPARE(w.editor.list(), (QStringList {"New Item 3", "a", "b"}));
    QTest::keyClick(w.view, Qt::Key_Down, Qt::ControlModifier);
    QTRY_COMPARE(w.editor.list(), (QStringList {"a", "New Item 3", "b"}));
    QTest::keyClick(w.view, Qt::Key_Down, Qt::ControlModifier);
    QTRY_COMPARE(w.editor.list(), (QStringList {"a", "b", "New Item 3"}));
    QTest::keyClick(w.view, Qt::Key_Up, Qt::ControlModifier);
    QTRY_COMPARE(w.editor.list(), (QStringList {"a", "New Item 3", "b"}));
    QTest::keyClick(w.view, Qt::Key_Delete);
    QTRY_COMPARE(w.editor.list(), (QStringList {"a", "b"}));
    // "New Item 3" was deleted from row 1, so "b" has moved into that row and is what Return edits
    // next.
    QCOMPARE(w.view->currentRow(), 1);

    // While an item is edited, Del deletes characters, not the item.
    QTest::keyClick(w.view, Qt::Key_Return);
    QTRY_VERIFY(w.itemEditor());
    QLineEdit* edit = w.itemEditor();
    // From Home, Delete removes "b" and "B" replaces it. Had the key reached the delete shortcut,
    // the list would have lost the item.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, "B");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(w.editor.list(), (QStringList {"a", "B"}));
    w.editor.close();
}

QTEST_MAIN(TestWListEditor)
#include "tst_wlisteditor.moc"
