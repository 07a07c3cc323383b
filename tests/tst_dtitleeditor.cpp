/*
 * Drives the DTitleEditor dialog through its child widgets, which are found by object name, and
 * checks the two validator factories, which return functions from a text to a message. An empty
 * message means the text is accepted; another one keeps the dialog open and shows up in its label.
 * Dialog cases click or type, then look at visibility, result() and the ok signal. Validator cases
 * first apply case sensitivity and separator through the shared cSettings, and the single-name
 * ones also load headers into the shared mImport, so each row sets up what it depends on.
 */
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "csettings.h"
#include "dtitleeditor.h"
#include "mimport.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "importobjects.h"
#include "toplevels.h"

namespace {

// The signal goes out after both setters, so a slot that answers it meets the new pair of values
// and not half of it.
void applySettings(bool vCaseSensitive, const QString& vSeparator)
{
    cSettings.setVariablesCaseSensitive(vCaseSensitive);
    cSettings.setVariablesSeparator(vSeparator);
    emit cSettings.do_apply();
}

// The search covers the whole object tree and needs both the name and the type to match; a layout
// is found the same way as a widget. Null comes back with a warning, so callers that dereference
// the result at once rely on the name being right.
template <typename T> T* child(const DTitleEditor& vEditor, const char* vName)
{
    T* found = vEditor.findChild<T*>(QString::fromLatin1(vName));
    if (!found)
        qWarning("no child %s", vName);
    return found;
}

} // namespace

class TestDTitleEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void acceptsWithoutValidator();
    void failedValidationKeepsOpen_data();
    void failedValidationKeepsOpen();
    void cancelRejects_data();
    void cancelRejects();
    void setTitleWidens();
    void singleName_data();
    void singleName();
    void namesText_data();
    void namesText();
};

// Runs before each data row as well as each plain test. The store is emptied before the signal, so
// a slot that reads it in response finds nothing left by an earlier row.
void TestDTitleEditor::init()
{
    QSettings().clear();
    emit cSettings.do_apply();
}

void TestDTitleEditor::cleanup()
{
    verifyNoTopLevels();
}

void TestDTitleEditor::form()
{
    DTitleEditor editor;
    QCOMPARE(editor.objectName(), QString("DTitleEditor"));
    QCOMPARE(editor.windowTitle(), QString("Data Header Names"));
    QCOMPARE(editor.size(), QSize(186, 61));
    auto* grid = child<QGridLayout>(editor, "gridLayout");
    QVERIFY(grid);
    // The numbers follow the order of getItemPosition(): row, column, row span, column span. So
    // {1, 0, 1, 3} puts the message in the second row, across the three columns above it.
    const QList<QPair<const char*, QVector<int>>> cells {{"le_Title", {0, 0, 1, 1}},
        {"tb_Cancel", {0, 1, 1, 1}}, {"tb_OK", {0, 2, 1, 1}}, {"lblMessage", {1, 0, 1, 3}}};
    for (const auto& cell : cells) {
        auto* widget = child<QWidget>(editor, cell.first);
        QVERIFY(widget);
        // Sized before the call, because getItemPosition() writes through the four pointers.
        QVector<int> position(4);
        grid->getItemPosition(
            grid->indexOf(widget), &position[0], &position[1], &position[2], &position[3]);
        QCOMPARE(position, cell.second);
    }
    QVERIFY(child<QLineEdit>(editor, "le_Title")->isClearButtonEnabled());
    QCOMPARE(child<QToolButton>(editor, "tb_Cancel")->shortcut(), QKeySequence("Esc"));
    QVERIFY(!child<QToolButton>(editor, "tb_OK")->icon().isNull());
    QVERIFY(!child<QToolButton>(editor, "tb_Cancel")->icon().isNull());
    auto* message = child<QLabel>(editor, "lblMessage");
    QCOMPARE(message->styleSheet(), QString("color: rgb(255, 0, 0);"));
    // A child of a hidden window is never visible, so the check of the label proves something only
    // once the dialog is shown.
    editor.show();
    QVERIFY(!message->isVisible());
    QVERIFY(editor.validator == nullptr);
}

void TestDTitleEditor::acceptsWithoutValidator()
{
    DTitleEditor editor;
    QSignalSpy ok(&editor, &DTitleEditor::ok);
    // The blanks around the name show that the dialog hands the text on untrimmed, both in the
    // signal and in title().
    editor.setTitle("  x1 ");
    editor.show();
    QTest::mouseClick(child<QToolButton>(editor, "tb_OK"), Qt::LeftButton);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QVERIFY(!editor.isVisible());
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.first().first().toString(), QString("  x1 "));
    QCOMPARE(editor.title(), QString("  x1 "));
}

void TestDTitleEditor::failedValidationKeepsOpen_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("OK button") << false;
    QTest::newRow("Return in the line edit") << true;
}

void TestDTitleEditor::failedValidationKeepsOpen()
{
    QFETCH(bool, byReturn);

    DTitleEditor editor;
    QStringList validated;
    // Records each text it is asked about, so the test can compare how often and with what the
    // dialog validates.
    editor.validator = [&validated](const QString& vText) {
        validated << vText;
        return vText == "good" ? QString() : QString("Bad %1").arg(vText);
    };
    QSignalSpy ok(&editor, &DTitleEditor::ok);
    editor.setTitle("goo");
    editor.show();
    auto* edit = child<QLineEdit>(editor, "le_Title");
    auto* message = child<QLabel>(editor, "lblMessage");
    auto press = [&] {
        if (byReturn)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QTest::mouseClick(child<QToolButton>(editor, "tb_OK"), Qt::LeftButton);
    };

    press();
    QVERIFY(editor.isVisible());
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), QString("Bad goo"));
    QCOMPARE(ok.count(), 0);

    // The typed letter turns "goo" into "good", and the edit alone has to hide the old message,
    // before the text is validated again.
    QTest::keyClick(edit, Qt::Key_D);
    QVERIFY(!message->isVisible());
    press();
    // Two entries for two presses: typing in between did not call the validator.
    QCOMPARE(validated, (QStringList {"goo", "good"}));
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(ok.count(), 1);
}

void TestDTitleEditor::cancelRejects_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

void TestDTitleEditor::cancelRejects()
{
    QFETCH(bool, byEscape);

    DTitleEditor editor;
    int validations = 0;
    // Refuses any text, so a cancel that went through validation would leave the dialog open and
    // raise the count above 1.
    editor.validator = [&validations](const QString&) {
        ++validations;
        return QString("Never");
    };
    QSignalSpy ok(&editor, &DTitleEditor::ok);
    editor.show();
    // A shortcut such as Esc is delivered only to the active window, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // The failed attempt makes the message visible, which gives the cancel something to hide.
    QTest::mouseClick(child<QToolButton>(editor, "tb_OK"), Qt::LeftButton);
    QVERIFY(child<QLabel>(editor, "lblMessage")->isVisible());

    if (byEscape)
        QTest::keyClick(child<QLineEdit>(editor, "le_Title"), Qt::Key_Escape);
    else
        QTest::mouseClick(child<QToolButton>(editor, "tb_Cancel"), Qt::LeftButton);
    QTRY_VERIFY(!editor.isVisible()); // a button's shortcut clicks it a moment later
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    // After the dialog closes, isVisible() is false for any child; isHidden() tells whether the
    // label itself was hidden.
    QVERIFY(child<QLabel>(editor, "lblMessage")->isHidden());
    QCOMPARE(validations, 1);
    QCOMPARE(ok.count(), 0);
}

void TestDTitleEditor::setTitleWidens()
{
    DTitleEditor editor;
    // 60 times 5 characters make 300, far more than fits the initial width of 186 pixels.
    const QString names = QString("Var1 ").repeated(60);
    editor.setTitle(names);
    auto* edit = child<QLineEdit>(editor, "le_Title");
    // The minimum width is that of the text plus two underscores as a margin, measured in the font
    // of the line edit.
    QCOMPARE(edit->minimumWidth(), QFontMetrics(edit->font()).horizontalAdvance(names + "__"));
    QVERIFY(editor.sizeHint().width() > edit->minimumWidth());
}

// The column is the zero-based index of the name being edited, and that name is left out of the
// comparison. With a, b, c and column 0, "a" passes because it meets only itself, while "b" meets
// column 1 and is a duplicate.
void TestDTitleEditor::singleName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("message");

    const QStringList abc {"a", "b", "c"};
    QTest::newRow("its own name again") << abc << 0 << "a" << false << "";
    QTest::newRow("a new name") << abc << 0 << "d" << false << "";
    QTest::newRow("another column's name") << abc << 0 << "b" << false << "Duplicate Name";
    QTest::newRow("padded other name") << abc << 2 << " b  " << false << "Duplicate Name";
    QTest::newRow("other case, not case-sensitive") << abc << 0 << "B" << false << "Duplicate Name";
    QTest::newRow("other case, case-sensitive") << abc << 0 << "B" << true << "";
    QTest::newRow("spaces only") << abc << 1 << "   " << false << "Empty Name";
    // Taken as a regular expression, "x.1" would match "xa1"; names are compared as plain text.
    QTest::newRow("dot is no pattern") << QStringList {"x.1", "b"} << 1 << "xa1" << false << "";
    // The opposite risk: as a pattern, "a[1]" matches "a1" but not itself, and the duplicate would
    // be missed.
    QTest::newRow("bracket matches itself")
        << QStringList {"a[1]", "b"} << 1 << "a[1]" << false << "Duplicate Name";
    QTest::newRow("stored name with spaces")
        << QStringList {" a ", "b"} << 1 << "a" << false << "Duplicate Name";
}

void TestDTitleEditor::singleName()
{
    QFETCH(QStringList, names);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, message);

    applySettings(caseSensitive, " ");
    QStringList row;
    for (int i = 0; i < names.size(); ++i)
        row << "1";
    // One row of ones, as wide as the list of names, gives the headers columns to belong to.
    mImport.setRows(QList<QStringList> {row}, row.size());
    mImport.resetHeader();
    mImport.setHeaders(names);
    // Makes sure names such as " a " arrive with their blanks, so that the row really tests the
    // validator.
    QCOMPARE(mImport.headers(), names);

    QCOMPARE(DTitleEditor::singleNameValidator(column)(text), message);
}

// The message quotes the two colliding parts as they stand in the text, joined by a comma.
void TestDTitleEditor::namesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("message");

    QTest::newRow("distinct names") << "a b c"
                                    << " " << false << "";
    QTest::newRow("a name twice") << "a b a"
                                  << " " << false << "Duplicate Name : a,a";
    // The pair "a a" is complete first, but the report goes to the earliest name that has a
    // duplicate, here "b".
    QTest::newRow("first duplicate reported") << "b a a b"
                                              << " " << false << "Duplicate Name : b,b";
    // Splitting at each single space gives a, "", b, "", c, and the two empty parts are the
    // duplicates, hence nothing on either side of the comma.
    QTest::newRow("two double spaces") << "a  b  c"
                                       << " " << false << "Duplicate Name : ,";
    QTest::newRow("other case") << "x X"
                                << " " << false << "Duplicate Name : x,X";
    QTest::newRow("other case, case-sensitive") << "x X"
                                                << " " << true << "";
    QTest::newRow("spaces only") << "    "
                                 << " " << false << "Empty Name";
    // Without trimming first, the blanks at the ends would give empty parts and be reported like
    // the double spaces above.
    QTest::newRow("ends trimmed") << "  a b  "
                                  << " " << false << "";
    QTest::newRow("dot is no pattern") << "x.1 xa1"
                                       << " " << false << "";
    QTest::newRow("plus is no pattern") << "a+ aa"
                                        << " " << false << "";
    QTest::newRow("ranges not expanded") << "x1-x3 x2"
                                         << " " << false << "";
    // The parts are "a" and " a": equal once trimmed, yet quoted with the blank.
    QTest::newRow("comma separator, parts as written") << "a, a"
                                                       << "," << false << "Duplicate Name : a, a";
}

void TestDTitleEditor::namesText()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, message);

    applySettings(caseSensitive, separator);
    QCOMPARE(DTitleEditor::namesTextValidator()(text), message);
}

QTEST_MAIN(TestDTitleEditor)
#include "tst_dtitleeditor.moc"
