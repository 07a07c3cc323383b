/*
 * Checks that the Variables pane of a project window and the command text in its editor follow
 * each other. The role cases call the text functions of VariableRoles directly on strings; the
 * others build a Workspace, find its pane and editor by object name and work through them. Each
 * case starts from cleared settings and its own temporary folder, and ends with the window deleted
 * and a check for widgets left behind. Typed text and data files may reach the pane only after the
 * event loop has turned, so those checks poll with QTRY_COMPARE before plain compares follow.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

#include "csettings.h"
#include "fixtures.h"
#include "keywordcompleter.h"
#include "mvariables.h"
#include "settingsobjects.h"
#include "toplevels.h"
#include "variableroles.h"
#include "workspace.h"
#include "wvariablespane.h"

// Makes the enum storable in a QVariant, which is how a test table column hands it from
// roleEdits_data to roleEdits. The macro has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(VariableRoles::Role)

namespace {

// The project window's command file as the default command set leaves it, with a few names.
const QString project = "# hashtag creates a comment line;\n"
                        "DATA: %1;\n"
                        "VARIABLES: id age sex school;\n"
                        "ORDINAL: ;\n"
                        "NOMINAL: ;\n"
                        "MISSING: -99;\n"
                        "# CLUSTERID: ; # this command for multilevel models only;\n"
                        "NIMPS: 5;\n";

} // namespace

class TestVariablesPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roleEdits_data();
    void roleEdits();
    void roleChangeIsOneUndoStep();
    void handEditUpdatesPane();
    void figuresOfTheDataFile();
    void completesVariableNames_data();
    void completesVariableNames();

private:
    // A project window showing vText, its Variables pane open.
    void open(const QString& vText);
    // Compares are made on the displayed text, so numbers and words are read alike; an invalid
    // index yields an empty string.
    QString cell(int vRow, int vColumn) const
    {
        return pane->model()->index(vRow, vColumn).data().toString();
    }
    QString roleOf(const QString& vName) const;

    std::unique_ptr<QTemporaryDir> dir;
    // Becomes null by itself when the window is deleted, so cleanup can delete it whether or not
    // the case opened one.
    QPointer<Workspace> window;
    // Child of window, as editor is: both are set anew for each window and are valid only until
    // cleanup deletes it.
    WVariablesPane* pane = nullptr;
    QTextEdit* editor = nullptr;
};

void TestVariablesPane::init()
{
    // The store is emptied before do_apply is emitted, so that whatever reads the settings on that
    // signal finds none of the previous case's values.
    QSettings().clear();
    emit cSettings.do_apply();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Qt Test calls this after a failed case too, so a window never carries over into the next one.
void TestVariablesPane::cleanup()
{
    // A Workspace without a parent is a top-level widget itself, so it has to go before the check.
    delete window.data();
    verifyNoTopLevels();
}

void TestVariablesPane::open(const QString& vText)
{
    window = new Workspace;
    window->restore(QString(), vText);
    pane = window->findChild<WVariablesPane*>("dockVariables");
    editor = window->findChild<QTextEdit*>("te_SyntaxEditor");
    QVERIFY(pane && editor);
    // The window has not been shown yet, so isVisible would be false both before and after the
    // trigger. isHidden tells the pane's own state apart from the window's.
    QVERIFY(pane->isHidden());
    auto* action = window->findChild<QAction*>("actionVariables");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("Variables"));
    action->trigger();
    QVERIFY(!pane->isHidden());
}

// Searches by name because rows shift when VARIABLES changes. The text for an absent name is none
// of the roles the cases expect, so a lost row fails the compare.
QString TestVariablesPane::roleOf(const QString& vName) const
{
    for (int row = 0; row < pane->model()->rowCount(); ++row)
        if (cell(row, MVariables::NameColumn) == vName)
            return cell(row, MVariables::RoleColumn);
    return QString("not listed");
}

// The result column holds the whole text, so a stray change to spacing, line breaks or another
// command fails a row as well.
void TestVariablesPane::roleEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<VariableRoles::Role>("role");
    QTest::addColumn<QString>("result");

    QTest::newRow("into an empty command")
        << "VARIABLES: a b c;\nORDINAL: ;\nNOMINAL: ;\n"
        << "b" << VariableRoles::Nominal << "VARIABLES: a b c;\nORDINAL: ;\nNOMINAL: b;\n";
    // The name is appended behind those already there: c a, not a c.
    QTest::newRow("from one command to another")
        << "ORDINAL: a b;\nNOMINAL: c;\n"
        << "a" << VariableRoles::Nominal << "ORDINAL: b;\nNOMINAL: c a;\n";
    // Continuous has no command of its own here: the name is only taken out, and the emptied
    // NOMINAL stays.
    QTest::newRow("back to continuous empties the command")
        << "NOMINAL: a;\n"
        << "a" << VariableRoles::Continuous << "NOMINAL: ;\n";
    // Only the leading comment mark goes. The second one, behind the semicolon, still opens the
    // note.
    QTest::newRow("commented cluster ID taken in, its note kept")
        << "VARIABLES: id y;\n# CLUSTERID: ; # multilevel only;\n"
        << "id" << VariableRoles::ClusterId
        << "VARIABLES: id y;\nCLUSTERID: id; # multilevel only;\n";
    // CLUSTERID holds a single name, so school drops out of it and is entered nowhere else, while
    // class also leaves NOMINAL.
    QTest::newRow("a second cluster ID replaces the first")
        << "CLUSTERID: school;\nNOMINAL: class;\n"
        << "class" << VariableRoles::ClusterId << "CLUSTERID: class;\nNOMINAL: ;\n";
    // VARIABLES runs over two lines, so the new command has to follow its semicolon, not its first
    // line.
    QTest::newRow("missing command added after VARIABLES")
        << "DATA: d.dat;\nVARIABLES: a b\n  c;\nSEED: 1;\n"
        << "c" << VariableRoles::Ordinal
        << "DATA: d.dat;\nVARIABLES: a b\n  c;\nORDINAL: c;\nSEED: 1;\n";
    // Taking x2 out of x1-x3 leaves two names that no longer form a range, so they are written out
    // as x1 x3. The range in VARIABLES stays, and the new NOMINAL goes directly behind it, ahead
    // of ORDINAL.
    QTest::newRow("a range keeps the others")
        << "VARIABLES: x1-x3;\nORDINAL: x1-x3;\n"
        << "x2" << VariableRoles::Nominal << "VARIABLES: x1-x3;\nNOMINAL: x2;\nORDINAL: x1 x3;\n";
    QTest::newRow("in a range already: nothing to do")
        << "ORDINAL: x1-x3;\n"
        << "x2" << VariableRoles::Ordinal << "ORDINAL: x1-x3;\n";
    // The text does not end in a line break, so one is put before the new command and none after
    // it.
    QTest::newRow("no VARIABLES: added at the end")
        << "DATA: d.dat;"
        << "a" << VariableRoles::Nominal << "DATA: d.dat;\nNOMINAL: a;";
}

void TestVariablesPane::roleEdits()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(VariableRoles::Role, role);
    QFETCH(QString, result);

    // The edits are worked out against text and then carried out on that same text; no window
    // takes part.
    QCOMPARE(VariableRoles::applied(text, VariableRoles::edits(text, name, role)), result);
}

void TestVariablesPane::roleChangeIsOneUndoStep()
{
    const QString text = project.arg("survey.dat");
    open(text);
    // The names id age sex school fill rows 0 to 3, which the row numbers below rely on: 1 is age,
    // 2 is sex, 3 is school.
    QCOMPARE(pane->model()->rowCount(), 4);
    QCOMPARE(roleOf("school"), QString("continuous"));

    // Chosen in the table's combo box, as the user does.
    auto* table = pane->findChild<QTableView*>("tv_Variables");
    QVERIFY(table);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QModelIndex schoolRole = pane->model()->index(3, MVariables::RoleColumn);
    table->edit(schoolRole);
    // Looked up after edit has opened the cell's editor. findChild searches all levels, which
    // matters as an item view puts its editors inside the viewport.
    auto* combo = table->findChild<QComboBox*>("cb_Role");
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QString("continuous"));
    // The role's value serves as the combo box index, so the entries must stand in the order of
    // the enum.
    combo->setCurrentIndex(VariableRoles::ClusterId);
    // Setting the index from code does not make Qt emit activated, which reports a user's choice,
    // so the test emits it.
    emit combo->activated(VariableRoles::ClusterId);
    QCOMPARE(editor->toPlainText(), QString(text).replace("# CLUSTERID: ;", "CLUSTERID: school;"));
    QCOMPARE(roleOf("school"), QString("cluster ID"));

    // sex moves from nominal to ordinal; age becomes the cluster ID in school's place.
    pane->model()->setData(pane->model()->index(2, MVariables::RoleColumn), VariableRoles::Nominal);
    // This change touches two commands, NOMINAL and ORDINAL, and must still count as one undo
    // step.
    pane->model()->setData(pane->model()->index(2, MVariables::RoleColumn), VariableRoles::Ordinal);
    pane->model()->setData(
        pane->model()->index(1, MVariables::RoleColumn), VariableRoles::ClusterId);
    QCOMPARE(editor->toPlainText(),
        QString(text)
            .replace("ORDINAL: ;", "ORDINAL: sex;")
            .replace("# CLUSTERID: ;", "CLUSTERID: age;"));
    // Nobody set this role: school lost it when age took over CLUSTERID.
    QCOMPARE(roleOf("school"), QString("continuous"));
    QCOMPARE(roleOf("age"), QString("cluster ID"));

    // Each change is one step back.
    editor->undo();
    QCOMPARE(editor->toPlainText(),
        QString(text)
            .replace("ORDINAL: ;", "ORDINAL: sex;")
            .replace("# CLUSTERID: ;", "CLUSTERID: school;"));
    // Three steps remain of the four: sex to ordinal, sex to nominal, and school to cluster ID.
    editor->undo();
    editor->undo();
    editor->undo();
    QCOMPARE(editor->toPlainText(), text);
    QTRY_COMPARE(roleOf("school"), QString("continuous"));
}

void TestVariablesPane::handEditUpdatesPane()
{
    open(project.arg("survey.dat"));
    QCOMPARE(roleOf("sex"), QString("continuous"));
    QTextCursor cursor = editor->document()->find("NOMINAL: ");
    // find leaves the match selected. Without clearing, the typed text would replace the command
    // word; cleared, the cursor stands right behind it.
    cursor.clearSelection();
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, "sex");
    // Blocks count from 0, and the comment line is block 0, so NOMINAL is block 4.
    QCOMPARE(editor->document()->findBlockByNumber(4).text(), QString("NOMINAL: sex;"));
    QTRY_COMPARE(roleOf("sex"), QString("nominal"));

    // A new name in VARIABLES gets a row of its own, in its place.
    cursor = editor->document()->find("VARIABLES: id");
    cursor.clearSelection();
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, " weight");
    // Once weight has shown up in row 1 the model has taken in the new list, so the compares after
    // it need no waiting.
    QTRY_COMPARE(cell(1, MVariables::NameColumn), QString("weight"));
    QCOMPARE(cell(1, MVariables::NumberColumn), QString("2"));
    // sex has moved from row 2 to row 3 and keeps the role typed earlier.
    QCOMPARE(cell(3, MVariables::RoleColumn), QString("nominal"));
}

void TestVariablesPane::figuresOfTheDataFile()
{
    // age: 12 values, one the code and one empty; sex: two whole values, one NA; score: few,
    // but not whole; the last row lacks school.
    QByteArray data = "id,age,sex,score,school\n";
    for (int i = 1; i <= 12; ++i) {
        const QByteArray age = i == 3 ? "-99" : i == 4 ? "" : QByteArray::number(20 + i);
        const QByteArray sex = i == 5 ? "NA" : QByteArray::number(i % 2 + 1);
        const QByteArray score = i % 2 ? "1.5" : "2";
        data += QByteArray::number(i) + ',' + age + ',' + sex + ',' + score
            + (i == 12 ? QByteArray() : "," + QByteArray::number(i % 3)) + '\n';
    }
    writeFixture(*dir, "survey.csv", data);
    // Relative to the command file's folder.
    const QString imp = writeFixture(*dir, "survey.imp",
        "DATA: survey.csv;\nVARIABLES: id age sex score school;\nMISSING: -99;\n");
    // The open helper is not used because this case needs the command text to come from a file in
    // dir, beside the data.
    window = new Workspace;
    QVERIFY(window->on_open(imp));
    pane = window->findChild<WVariablesPane*>("dockVariables");
    editor = window->findChild<QTextEdit*>("te_SyntaxEditor");
    window->findChild<QAction*>("actionVariables")->trigger();
    auto* status = pane->findChild<QLabel*>("lblVariables");
    QTRY_COMPARE(status->text(), QString("survey.csv: 12 rows, 5 columns"));

    // Of 12 rows, age misses two: 2 / 12 = 16.7 %, leaving 10 distinct values; one missing cell
    // gives 8.3 %. The hint goes to whole numbers with few distinct values, so id with 12 and
    // score with 1.5 have none.
    const QStringList expected[] = {
        {"id", "1", "continuous", "0.0 %", "12", ""},
        {"age", "2", "continuous", "16.7 %", "10", MVariables::hintText()},
        {"sex", "3", "continuous", "8.3 %", "2", MVariables::hintText()},
        {"score", "4", "continuous", "0.0 %", "2", ""},
        {"school", "5", "continuous", "8.3 %", "3", MVariables::hintText()},
    };
    for (int row = 0; row < 5; ++row) {
        QStringList shown;
        for (int column = 0; column <= MVariables::HintColumn; ++column)
            shown << cell(row, column);
        QCOMPARE(shown, expected[row]);
    }
    QCOMPARE(pane->model()->index(1, MVariables::HintColumn).data(Qt::ToolTipRole).toString(),
        MVariables::hintText());

    // A category needs no hint; another code counts other cells as missing.
    pane->setRole("sex", VariableRoles::Nominal);
    QCOMPARE(cell(2, MVariables::HintColumn), QString());
    QTextCursor code = editor->document()->find("-99");
    // The match is still selected, so the insertion replaces it and the command becomes MISSING:
    // 1.
    code.insertText("1");
    // sex is 1 in the six even rows, and row 5 holds NA: 7 / 12 = 58.3 %.
    QTRY_COMPARE(cell(2, MVariables::MissingColumn), QString("58.3 %"));
    QCOMPARE(cell(1, MVariables::MissingColumn), QString("8.3 %"));
    // With -99 an ordinary value again, age has 10 + 1 = 11 distinct values and one empty cell.
    // Ten earned the hint above; eleven no longer do.
    QCOMPARE(cell(1, MVariables::DistinctColumn), QString("11"));
    QCOMPARE(cell(1, MVariables::HintColumn), QString());
}

void TestVariablesPane::completesVariableNames_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("line");

    QTest::newRow("NOMINAL: from VARIABLES, in their order")
        << "NOMINAL: "
        << "s" << QStringList {"sex", "school"} << "NOMINAL: sex;";
    QTest::newRow("ORDINAL") << "ORDINAL: "
                             << "sc" << QStringList {"school"} << "ORDINAL: school;";
    // anxiety stands in the file's header but not in VARIABLES, so offering it proves where the
    // names come from.
    QTest::newRow("VARIABLES: from the data file's header")
        << "VARIABLES: id age sex school"
        << " a" << QStringList {"age", "anxiety"} << "VARIABLES: id age sex school age;";
    QTest::newRow("MISSING takes no names") << "MISSING: "
                                            << "s" << QStringList() << "MISSING: s-99;";
}

void TestVariablesPane::completesVariableNames()
{
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    QFETCH(QString, line);

    const QString data = writeFixture(*dir, "survey.dat", "id age sex school anxiety\n1 2 3 4 5\n");
    open(project.arg(data));
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The header is read off the GUI thread first.
    const int variablesAt = editor->document()->find("VARIABLES: ").position();
    // VARIABLES lists four names and the header five, so a count of five shows that the header has
    // arrived.
    QTRY_COMPARE(pane->namesAt(variablesAt).size(), 5);

    QTextCursor cursor = editor->document()->find(command);
    cursor.clearSelection();
    editor->setTextCursor(cursor);
    editor->setFocus();
    QAbstractItemView* popup = editor->findChild<KeywordCompleter*>()->completer()->popup();
    for (QChar key : typed) {
        // An open popup takes the keyboard, so each key goes where a user's would go. The cast
        // gives both branches one pointer type.
        QTest::keyClick(popup->isVisible() ? static_cast<QWidget*>(popup) : editor, key.toLatin1());
        // Lets the popup open or close before the next key's target is chosen.
        QCoreApplication::processEvents();
    }
    // Stays empty when no popup is up, which is what the MISSING row expects.
    QStringList shown;
    if (popup->isVisible())
        for (int row = 0; row < popup->model()->rowCount(); ++row)
            shown << popup->model()->index(row, 0).data().toString();
    QCOMPARE(shown, offered);
    if (popup->isVisible())
        QTest::keyClick(popup, Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    const QString lineShown = editor->textCursor().block().text();
    QCOMPARE(lineShown, line);
}

// Supplies a main with a QApplication. The moc include behind it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestVariablesPane)
#include "tst_variablespane.moc"
