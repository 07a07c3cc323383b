/*
 * Opens small command files in a real Workspace and follows the check's results to the places that
 * show them, which have to agree. Results come only after a pause, so a test first waits with a
 * QTRY macro and then compares the rest directly. The widgets are found by object name, and the
 * files go into one temporary folder that the tests share. Windows left open by a test, failed or
 * not, are closed in cleanup().
 */
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "csettings.h"
#include "fixtures.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "settingsobjects.h"
#include "toplevels.h"
#include "workspace.h"
#include "wsyntaxeditor.h"

// The command file checked in a project window: underlines, the Problems pane, the count beside
// the run status and the question before a run.
class TestLiveChecker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void problemsShowAfterAPause();
    void aProblemLeadsToItsLine();
    void dataFileColumnsAreCounted();
    void runAsksOnce_data();
    void runAsksOnce();
    void settingTurnsItOff();

private:
    // Gives back a window that is not shown yet, or null if the file could not be opened, so
    // callers check it first. The caller need not delete it, as cleanup() closes it.
    Workspace* open(const QByteArray& vText)
    {
        auto* window = new Workspace;
        if (!window->on_open(writeFixture(dir, "model.imp", vText))) {
            delete window;
            return nullptr;
        }
        return window;
    }
    static WSyntaxEditor* editor(Workspace* vWindow)
    {
        return vWindow->findChild<WSyntaxEditor*>("te_SyntaxEditor");
    }
    static QLabel* count(Workspace* vWindow) { return vWindow->findChild<QLabel*>("lblProblems"); }
    static QListWidget* list(Workspace* vWindow)
    {
        return vWindow->findChild<QListWidget*>("lv_Problems");
    }
    static QStringList rows(Workspace* vWindow)
    {
        QStringList texts;
        for (int row = 0; row < list(vWindow)->count(); ++row)
            texts << list(vWindow)->item(row)->text();
        return texts;
    }

    QTemporaryDir dir;
};

void TestLiveChecker::init()
{
    QSettings().clear();
    MSettings().setCommandLineToolName(standInToolPath());
    emit cSettings.do_apply();
}

void TestLiveChecker::cleanup()
{
    // topLevelWidgets() returns a list of its own, so closing windows does not disturb the loop. A
    // prompt would block here with nobody to answer it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* workspace = qobject_cast<Workspace*>(widget))
            workspace->closeWithoutPrompt();
    // Objects given to deleteLater() go away only when this event is delivered, so it is sent now,
    // before the remaining windows are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    verifyNoTopLevels();
}

void TestLiveChecker::problemsShowAfterAPause()
{
    const QByteArray text = "VARIABLES: a b;\nORDINAL: c;\nNIMPS: 5;\n";
    Workspace* window = open(text);
    QVERIFY(window);
    // The pane can only count as visible inside a shown window.
    window->show();
    auto* pane = window->findChild<QDockWidget*>("dockProblems");
    QTRY_COMPARE(count(window)->text(), QString("1 problem"));
    QCOMPARE(rows(window), QStringList({"Line 2: \"c\" in ORDINAL is not in VARIABLES."}));
    QVERIFY(pane->isVisible());
    QVERIFY(window->findChild<QAction*>("actionProblems")->isChecked());

    // The mark is a wavy underline under the name, its message the tool tip.
    const auto marks = editor(window)->problemSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.at(0).cursor.selectedText(), QString("c"));
    QCOMPARE(marks.at(0).format.underlineStyle(), QTextCharFormat::WaveUnderline);
    // The "c" in ORDINAL is at 25: the first line takes 16 characters with its line break, and
    // "ORDINAL: " takes 9.
    const int at = QString(text).indexOf("c;");
    QCOMPARE(editor(window)->problemAt(at), QString("\"c\" in ORDINAL is not in VARIABLES."));
    QCOMPARE(editor(window)->problemAt(0), QString());

    // A keystroke checks nothing: the check waits for the pause.
    QTextCursor cursor(editor(window)->document());
    // Puts the cursor between "b" and the semicolon, so typing " c" gives "VARIABLES: a b c;" and
    // declares the missing name.
    cursor.setPosition(QString(text).indexOf(" b;") + 2);
    editor(window)->setTextCursor(cursor);
    QTest::keyClicks(editor(window), " c");
    QCOMPARE(count(window)->text(), QString("1 problem"));
    QTRY_COMPARE(count(window)->text(), QString());
    QVERIFY(rows(window).isEmpty());
    QVERIFY(editor(window)->problemSelections().isEmpty());
    // This is the list the editor draws from, so the underline must be gone here as well as from
    // problemSelections().
    QVERIFY(editor(window)->extraSelections().isEmpty());

    // Once the user closed the pane, new problems do not open it again.
    pane->close();
    QVERIFY(!window->findChild<QAction*>("actionProblems")->isChecked());
    // The cursor still stands behind "c", so the name becomes "cx" and the "c" in ORDINAL is
    // undeclared again.
    QTest::keyClicks(editor(window), "x");
    QTRY_COMPARE(count(window)->text(), QString("1 problem"));
    QVERIFY(!pane->isVisible());
}

void TestLiveChecker::aProblemLeadsToItsLine()
{
    const QByteArray text = "# top\nNIMPS: 0;\nBURN: 100;\nSEED: x;\n";
    Workspace* window = open(text);
    QVERIFY(window);
    window->show();
    // hasFocus() is true only in the active window, so the focus check below depends on this.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(list(window)->count(), 2);
    QCOMPARE(rows(window).at(1), QString("Line 4: SEED takes a whole number, not \"x\"."));

    // Focus is put on the list first, so that finding it in the editor afterwards proves the click
    // moved it.
    list(window)->setFocus();
    const QRect second = list(window)->visualItemRect(list(window)->item(1));
    QTest::mouseClick(list(window)->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(editor(window)->textCursor().position(), QString(text).indexOf("x;"));
    QTRY_VERIFY(editor(window)->hasFocus());

    list(window)->setFocus();
    list(window)->setCurrentRow(0);
    QTest::keyClick(list(window), Qt::Key_Return);
    // indexOf() takes the first "0;", the value of NIMPS at 13, and not the end of "100;". Block
    // numbers count from 0, so 1 is the second line.
    QCOMPARE(editor(window)->textCursor().position(), QString(text).indexOf("0;"));
    QCOMPARE(editor(window)->textCursor().blockNumber(), 1);
}

void TestLiveChecker::dataFileColumnsAreCounted()
{
    // A relative path is read beside the command file; its header counts its names.
    writeFixture(dir, "scores.csv", "id,score,group\n1,2,3\n");
    Workspace* window = open("DATA: scores.csv;\nVARIABLES: id score;\n");
    QVERIFY(window);
    // The window is not shown in this test, so the check must also work while it is hidden.
    QTRY_COMPARE(rows(window),
        QStringList({"Line 2: VARIABLES names 2 variables, but the data file has 3 columns."}));
    // The count as a whole is wrong and no single name is, so the mark lies on the command's name.
    QCOMPARE(editor(window)->problemSelections().at(0).cursor.selectedText(), QString("VARIABLES"));
}

void TestLiveChecker::runAsksOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("runs");
    QTest::newRow("run anyway") << int(QMessageBox::Ok) << true;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
}

void TestLiveChecker::runAsksOnce()
{
    QFETCH(int, answer);
    QFETCH(bool, runs);
    // Asked at once, before the pause is over.
    Workspace* window = open("NIMPS: many;\nTHIN: 0;\n");
    QVERIFY(window);
    ModalWatcher watcher;
    // Set before the trigger, because a modal box holds up trigger() until it is answered.
    watcher.answerMessageBox(QMessageBox::StandardButton(answer));
    window->findChild<QAction*>("actionRun")->trigger();
    QCOMPARE(watcher.seen().size(), 1);
    const ModalWatcher::Seen& seen = watcher.seen().at(0);
    QCOMPARE(seen.text, QString("The command file has 2 problems. Run anyway?"));
    QCOMPARE(seen.buttonTexts, QStringList({"Run anyway", "Cancel"}));
    QCOMPARE(seen.defaultButton, QMessageBox::Cancel);
    auto* out = window->findChild<QTextEdit*>("te_Out");
    // The tool's output arrives later, so this case waits for it. After Cancel nothing was
    // started, so Run must be enabled at once and the output empty.
    if (runs)
        QTRY_VERIFY(out->toPlainText().contains("end of command file"));
    else
        QVERIFY(window->findChild<QAction*>("actionRun")->isEnabled());
    QCOMPARE(out->toPlainText().isEmpty(), !runs);
}

void TestLiveChecker::settingTurnsItOff()
{
    Workspace* window = open("NIMPZ: 5;\n");
    QVERIFY(window);
    // Waits for a problem first, as otherwise the empty results below would prove nothing.
    QTRY_COMPARE(count(window)->text(), QString("1 problem"));
    MSettings().setCheckCommands(false);
    emit cSettings.do_apply();
    // Compared without waiting: the old results have to be gone by the time the signal has been
    // handled.
    QCOMPARE(count(window)->text(), QString());
    QVERIFY(rows(window).isEmpty());
    QVERIFY(editor(window)->problemSelections().isEmpty());

    ModalWatcher watcher;
    window->findChild<QAction*>("actionRun")->trigger();
    QTRY_VERIFY(
        window->findChild<QTextEdit*>("te_Out")->toPlainText().contains("end of command file"));
    // Checked after the run has ended, so a question at any point before that would have been
    // seen.
    QVERIFY(watcher.seen().isEmpty());
}

QTEST_MAIN(TestLiveChecker)
#include "tst_livechecker.moc"
