/*
 * Drives the import screen through its own widgets and checks what comes out: the shared table
 * model mImport, the text view, the summary of missing values, the message boxes, and the .dat
 * file and do_NewProject signal of a new project. Most input files are written into a temporary
 * directory from small tables of variables and rows. Each test runs between init() and cleanup(),
 * which give it its own directory, dialog watcher and screen. Answers to modal dialogs must be
 * queued on the watcher before the click that opens them, and cleanup() fails the test if one is
 * left over.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>

#include <memory>

#include "cimport.h"
#include "csettings.h"
#include "dataload.h"
#include "fixtures.h"
#include "importobjects.h"
#include "mimport.h"
#include "modalwatcher.h"
#include "statsfixtures.h"
#include "toplevels.h"
#include "vimport.h"
#include "workspace.h"

using namespace StatsFixture;

// QTest::addColumn and QFETCH carry the format through Qt's meta-type system. The macro has to
// stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(StatsFixture::Format)

namespace {

// An invalid QVariant marks a cell without a value; the tests expect the current MISSING code in
// its place.
const QVariant sysmis;

// A survey as the researchers keep it: numbers, user-missing codes, labels and a text column.
QVector<Variable> surveyVariables()
{
    // Each variable is there for one case: age has a label for its header tip, sex has value
    // labels, town is text and gets left out, and q1.a has a dot that no column name may keep.
    Variable id("id");
    Variable age("age");
    age.label = "Age in years";
    Variable sex("sex");
    sex.valueLabels = {{1, "male"}, {2, "female"}};
    return {id, age, sex, Variable("town", true), Variable("q1.a")};
}

QVector<Row> surveyRows()
{
    // The cells follow the order of surveyVariables(). Without town, 3 of the 12 numeric cells are
    // missing, spread over three columns and the last two rows.
    return {{1.0, 34.0, 2.0, "Bern", 0.5}, {2.0, sysmis, 1.0, "Genf", 1.0},
        {3.0, 51.0, sysmis, "Chur", sysmis}};
}

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which it calls around
// every test and data row, and the _data slots, which supply the rows for the test of the same
// name.
class TestVImportStats : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backgroundTaskCancels();
    void opensSpssFile();
    void newProjectWritesToolData_data();
    void newProjectWritesToolData();
    void valuesAtTheirOwnPrecision_data();
    void valuesAtTheirOwnPrecision();
    void codeThatIsARealValue();
    void replacingAsks();
    void noCodeTypedUsesSettings();
    void codeOffered();
    void badFileKeepsTable_data();
    void badFileKeepsTable();
    void textFileSummary();

private:
    // The name must be the widget's object name and T a class it has. Otherwise findChild()
    // returns null, and the callers use the result without checking it.
    template <typename T> T* child(const char* vName) const
    {
        return screen->findChild<T*>(QString::fromLatin1(vName));
    }
    // Answers the file dialog, then as many message boxes with OK.
    void openFile(const QString& vPath, int vBoxes = 0)
    {
        // The answers go in first because click() runs the screen's slot directly, and a modal
        // dialog holds it up until it is answered.
        watcher->answerFileDialog(vPath);
        for (int i = 0; i < vBoxes; ++i)
            watcher->answerMessageBox(QMessageBox::Ok);
        child<QAbstractButton>("tb_Open")->click();
    }
    QString survey(Format vFormat, const QString& vName);
    QString toolTipAt(QWidget* vWidget, const QPoint& vPos);

    // The directory goes with this object, so a test's files stay until the next init() replaces
    // it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ModalWatcher> watcher;
    // Becomes null by itself if the screen is destroyed elsewhere, which keeps the delete in
    // cleanup() from freeing it twice.
    QPointer<VImport> screen;
};

void TestVImportStats::init()
{
    // mImport is a global that outlives the screens, so the reset comes before a new screen is
    // built on it.
    resetImportState();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    watcher = std::make_unique<ModalWatcher>();
    screen = new VImport;
    // Tests start with a typed code; those about an empty field clear it first.
    child<QLineEdit>("leImportMissingValue")->setText("-99");
}

void TestVImportStats::cleanup()
{
    // Deleted before the first check, since a failing QCOMPARE returns at once and would leave the
    // screen behind for the next test.
    delete screen.data();
    // An answer still waiting means that a dialog the test expected never came up.
    QCOMPARE(watcher->pending(), 0);
    watcher.reset();
    // A tool tip is a top-level window too, so it is hidden before the check for leftover windows.
    QToolTip::hideText();
    verifyNoTopLevels();
}

QString TestVImportStats::survey(Format vFormat, const QString& vName)
{
    const QString path = dir->filePath(vName);
    const QString error = write(vFormat, path, surveyVariables(), surveyRows());
    // Only a warning, because QVERIFY returns without a value and cannot be used in a function
    // that returns a string. The caller notices when it opens the file.
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return path;
}

QString TestVImportStats::toolTipAt(QWidget* vWidget, const QPoint& vPos)
{
    // The event is sent straight to the widget, so no mouse has to move or rest there. The widget
    // wants local coordinates and the tip global ones.
    QHelpEvent event(QEvent::ToolTip, vPos, vWidget->mapToGlobal(vPos));
    QApplication::sendEvent(vWidget, &event);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    // Gone before the next question, so an answer of no tip is not an old tip.
    QToolTip::hideText();
    // hideText() closes the tip after a short delay, hence the wait. If it stays, the text
    // returned is one that no test expects, so the comparison fails.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("tool tip stays");
    return text;
}

void TestVImportStats::backgroundTaskCancels()
{
    // With no threshold the progress dialog comes up for this task, so there is a button to click.
    DataLoad::setProgressThreshold(0);
    QTimer canceller;
    // The dialog belongs to DataLoad and cannot be reached from here, so each tick searches the
    // top-level windows for a visible one and clicks its button while run() is still going.
    connect(&canceller, &QTimer::timeout, this, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
                dialog && dialog->isVisible())
                dialog->findChild<QAbstractButton*>()->click();
    });
    canceller.start(10);
    bool stopped = false;
    // Runs until told to stop: only the dialog's Cancel ends it.
    DataLoad load;
    const DataLoad::Result result = load.run("Waiting", [&stopped](ReadProgress& vProgress) {
        QElapsedTimer guard; // fails the test rather than hanging it
        guard.start();
        while (!vProgress.cancelled() && guard.elapsed() < 20000) {
            vProgress.report(500);
            QThread::msleep(1);
        }
        // Noted before returning, to tell a real cancel from the guard running out after 20
        // seconds.
        stopped = vProgress.cancelled();
        // False alone would mean Failed, as the last run below shows; after a cancel the result
        // has to be Cancelled instead.
        return false;
    });
    // Raised again before the first check, because a failing check returns and would leave the
    // zero for the tests that follow.
    DataLoad::setProgressThreshold(500);
    QCOMPARE(result, DataLoad::Cancelled);
    QVERIFY(stopped);
    // The same object is run again, so an earlier cancel must not stick to it.
    QCOMPARE(load.run("Quick", [](ReadProgress&) { return true; }), DataLoad::Done);
    QCOMPARE(load.run("Failing", [](ReadProgress&) { return false; }), DataLoad::Failed);
    // The poll of the watcher may have seen the progress dialog; it was not ours to answer.
    watcher = std::make_unique<ModalWatcher>();
}

void TestVImportStats::opensSpssFile()
{
    // Two boxes are expected: one for the text variable, one for the changed name.
    const QString path = survey(Sav, "survey.sav");
    openFile(path, 2);

    QCOMPARE(child<QLineEdit>("le_FileName")->text(), path);
    QCOMPARE(watcher->boxTexts(),
        (QStringList {"survey.sav holds text variables, which the tool cannot read. They were "
                      "left out:\ntown",
            "Some variable names of survey.sav cannot be column names and were changed:\n"
            "q1.a → q1_a"}));
    QCOMPARE(mImport.headers(), (QStringList {"id", "age", "sex", "q1_a"}));
    QCOMPARE(mImport.rowCount(), 3);
    // The table puts the code of a missing cell in brackets, while the text below has the plain
    // -99. This is the age of the second person.
    QCOMPARE(mImport.data(mImport.index(1, 1)).toString(), QString("(-99)"));
    // Column 3 is q1_a, not town, because the columns after a left-out variable move up.
    QCOMPARE(mImport.data(mImport.index(0, 3)).toString(), QString("0.5"));

    auto* text = child<QPlainTextEdit>("te_FileContent");
    QCOMPARE(text->toPlainText(), QString("1 34 2 0.5\n2 -99 1 1\n3 51 -99 -99\n"));
    QVERIFY(text->isReadOnly());
    QVERIFY(!child<QAbstractButton>("tb_Save")->isEnabled());
    // 3 of 12 cells make 25.0 %. The second row lacks age, the third lacks sex and q1_a, so three
    // columns and two rows are affected.
    QCOMPARE(child<QLabel>("lblMissingSummary")->text(),
        QString("3 rows × 4 columns; 3 values missing (25.0 %) in 3 columns; 2 rows incomplete"));

    // The tips are looked up by pixel position, so the window must be on screen and laid out, and
    // large enough to have the asked cells in view.
    screen->resize(900, 700);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    auto* table = child<QTableView>("tv_DataFrame");
    QHeaderView* header = table->horizontalHeader();
    const QPoint ageHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QCOMPARE(toolTipAt(header->viewport(), ageHeader), QString("Age in years"));
    const QPoint idHeader(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QCOMPARE(toolTipAt(header->viewport(), idHeader), QString());
    // The cell holds 2 and its tip is the value label for 2; the next row holds 1, which is
    // "male".
    QCOMPARE(toolTipAt(table->viewport(), table->visualRect(mImport.index(0, 2)).center()),
        QString("female"));
    QCOMPARE(toolTipAt(table->viewport(), table->visualRect(mImport.index(1, 2)).center()),
        QString("male"));
    QCOMPARE(toolTipAt(table->viewport(), table->visualRect(mImport.index(2, 2)).center()),
        QString()); // missing: no label
    screen->hide();
}

void TestVImportStats::newProjectWritesToolData_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("file");
    // Labelled values make a column a category: nominal in the new project.
    QTest::addColumn<QStringList>("nominal");
    QTest::newRow("SPSS") << Sav << "survey.sav" << QStringList {"sex"};
    QTest::newRow("Stata") << Dta << "survey.dta" << QStringList {"sex"};
    // A SAS transport file brings no value labels along, so no column becomes nominal.
    QTest::newRow("SAS transport") << Xpt << "survey.xpt" << QStringList();
}

void TestVImportStats::newProjectWritesToolData()
{
    QFETCH(Format, format);
    QFETCH(QString, file);
    QFETCH(QStringList, nominal);
    // Stata and SAS refuse the name q1.a, so they get the other variables only.
    QVector<Variable> variables = surveyVariables().mid(0, 4);
    QVector<Row> rows = surveyRows();
    // Drops the cell of q1.a, so that each row has as many cells as there are variables.
    for (Row& row : rows)
        row.removeLast();
    if (format == Xpt)
        for (Variable& v : variables)
            v.name = v.name.toUpper();
    const QString path = dir->filePath(file);
    QCOMPARE(write(format, path, variables, rows), QString());
    openFile(path, 1); // the text variable
    // The spaces are typed on purpose: the text, the signal and the project must all get a bare
    // -9.
    child<QLineEdit>("leImportMissingValue")->setText(" -9 ");
    // Applies the new code to the file already open; the missing cells change from -99 to -9.
    child<QAbstractButton>("pb_Import")->click();
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->toPlainText(),
        QString("1 34 2\n2 -9 1\n3 51 -9\n"));

    QSignalSpy spy(screen.data(), &VImport::do_NewProject);
    // Shown first, so that the check for a hidden screen after the export means something.
    screen->show();
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(spy.count(), 1);
    // The data file lands beside the source under the same base name: survey.sav gives survey.dat.
    const QString dat = dir->filePath("survey.dat");
    const QString names = format == Xpt ? "ID AGE SEX" : "id age sex";
    // The arguments are the data file, the column names joined by spaces, the missing code, the
    // nominal columns and a list that is empty here.
    QCOMPARE(spy.at(0), (QVariantList {dat, names, "-9", nominal, QStringList()}));
    QCOMPARE(readBytes(dat), QByteArray("1 34 2\n2 -9 1\n3 51 -9\n"));
    QVERIFY(!screen->isVisible());

    // The project the main window makes from it names the file, its columns and the code.
    auto* project = new Workspace;
    project->on_import(spy.at(0).at(0).toString(), spy.at(0).at(1).toString(),
        spy.at(0).at(2).toString(), spy.at(0).at(3).toStringList());
    const QStringList commands
        = project->findChild<QTextEdit*>("te_SyntaxEditor")->toPlainText().split('\n');
    // Deleted before the checks, since a failing one returns and would leak the window.
    delete project;
    QVERIFY(commands.contains("DATA: " + dat + ";"));
    QVERIFY(commands.contains("VARIABLES: " + names + ";"));
    QVERIFY(commands.contains("MISSING: -9;"));
    QVERIFY(commands.contains(nominal.isEmpty() ? "NOMINAL: ;" : "NOMINAL: sex;"));
}

// A float column's values are written as the floats they are, not as the doubles that hold
// them (5.1 as a float is 5.099999904632568 as a double); a double column keeps every digit.
void TestVImportStats::valuesAtTheirOwnPrecision_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("expected");
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so the float column has
    // 16777216 where the double column keeps the exact value.
    QTest::newRow("Stata") << Dta << "iris.dta"
                           << QByteArray("5.1 5.1\n1.4 0.30000000000000004\n"
                                         "16777216 16777217\n-99 3.5\n");
    QTest::newRow("Stata 114") << Dta << "iris114.dta"
                               << QByteArray("5.1 5.1\n1.4 0.30000000000000004\n"
                                             "16777216 16777217\n-99 3.5\n");
    // SPSS keeps every number as a double: a float written there is that double from then on.
    QTest::newRow("SPSS") << Sav << "iris.sav"
                          << QByteArray("5.099999904632568 5.1\n1.399999976158142 "
                                        "0.30000000000000004\n16777216 16777217\n-99 3.5\n");
}

void TestVImportStats::valuesAtTheirOwnPrecision()
{
    QFETCH(Format, format);
    QFETCH(QString, file);
    QFETCH(QByteArray, expected);
    Variable length("length");
    // Makes the first column a float one, while ratio stays a double with the same 5.1 and
    // 16777217 to compare against.
    length.asFloat = true;
    // 0.1 + 0.2 needs all 17 digits to be told from 0.3, so it shows whether a double loses any.
    const QVector<Row> rows {{5.1, 5.1}, {1.4, 0.1 + 0.2}, {16777217.0, 16777217.0}, {sysmis, 3.5}};
    const QString path = dir->filePath(file);
    QCOMPARE(
        write(format, path, {length, Variable("ratio")}, rows, file == "iris114.dta" ? 114 : 0),
        QString());
    openFile(path);
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->toPlainText().toUtf8(), expected);
    // The table holds and shows the same texts.
    QCOMPARE(mImport.dataRows().row(0).join(' ') + '\n',
        QString(expected.left(expected.indexOf('\n') + 1)));
    // Up to the first space is the first cell, so the model's display text is compared as well as
    // its stored row.
    QCOMPARE(mImport.data(mImport.index(0, 0)).toString(),
        QString(expected.left(expected.indexOf(' '))));

    screen->show();
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(readBytes(dir->filePath(QFileInfo(file).completeBaseName() + ".dat")), expected);
}

void TestVImportStats::codeThatIsARealValue()
{
    const QString path = dir->filePath("code.dta");
    // QChar('a') writes a missing value that carries a letter. It counts as missing, not as data,
    // and gets the code at the end of this test.
    QCOMPARE(write(Dta, path, {Variable("a"), Variable("b")},
                 {{-99.0, 1.0}, {QChar('a'), -99.0}, {-99.0, 2.0}}),
        QString());
    openFile(path);
    QSignalSpy spy(screen.data(), &VImport::do_NewProject);
    watcher->answerMessageBox(QMessageBox::Ok);
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(watcher->boxTexts(),
        QStringList {"The MISSING value -99 is also a real value in the data, so the tool would "
                     "take those values for missing ones:\na: 2 values\nb: 1 value\nPlease "
                     "choose a MISSING value that does not occur in the data."});
    // The refusal comes before anything is written: no signal and no file.
    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(dir->filePath("code.dat")));

    // A code that is no number cannot stand for missing values in the tool's file.
    child<QLineEdit>("leImportMissingValue")->setText("NA");
    watcher->answerMessageBox(QMessageBox::Ok);
    child<QAbstractButton>("pb_NewProject")->click();
    // value(0) gives an empty string if no box was seen, so the check fails instead of the list
    // access.
    QVERIFY(watcher->boxTexts(2).value(0).startsWith("Please enter a number as the MISSING value"));
    QCOMPARE(spy.count(), 0);

    // -1 occurs nowhere in the data, so the export goes ahead. The real -99 cells stay as they are
    // and only the missing one becomes -1.
    child<QLineEdit>("leImportMissingValue")->setText("-1");
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(readBytes(dir->filePath("code.dat")), QByteArray("-99 1\n-1 -99\n-99 2\n"));
}

void TestVImportStats::replacingAsks()
{
    const QString path = dir->filePath("small.sav");
    QCOMPARE(write(Sav, path, {Variable("x")}, {{1.0}, {2.0}}), QString());
    // Takes the name the export of small.sav will want.
    const QString dat = writeFixture(*dir, "small.dat", "old\n");
    openFile(path);
    QSignalSpy spy(screen.data(), &VImport::do_NewProject);

    // No must leave the old file untouched and start no project; the same click answered with Yes
    // does both.
    watcher->answerMessageBox(QMessageBox::No);
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(
        watcher->boxTexts(), QStringList {dat + " already exists.\nDo you want to replace it?"});
    QCOMPARE(readBytes(dat), QByteArray("old\n"));
    QCOMPARE(spy.count(), 0);

    watcher->answerMessageBox(QMessageBox::Yes);
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(readBytes(dat), QByteArray("1\n2\n"));
    QCOMPARE(spy.count(), 1);
}

// With the MISSING field empty the settings' missing value stands for missing values, and the
// question before writing says so.
void TestVImportStats::noCodeTypedUsesSettings()
{
    const QString path = dir->filePath("ages.sav");
    QCOMPARE(write(Sav, path, {Variable("id"), Variable("age")}, {{1.0, 34.0}, {2.0, sysmis}}),
        QString());
    child<QLineEdit>("leImportMissingValue")->clear();
    openFile(path);
    QSignalSpy spy(screen.data(), &VImport::do_NewProject);
    watcher->answerMessageBox(QMessageBox::Yes);
    screen->show();
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(watcher->boxTexts(),
        QStringList {"Missing values will be written as -99, the missing "
                     "value of the settings.\nDo you want to Continue?"});
    QCOMPARE(spy.count(), 1);
    // The signal carries the code that was really written, not the empty field.
    QCOMPARE(spy.at(0).at(2).toString(), QString("-99"));
    QCOMPARE(readBytes(dir->filePath("ages.dat")), QByteArray("1 34\n2 -99\n"));
}

void TestVImportStats::codeOffered()
{
    const QString path = dir->filePath("coded.dta");
    // -99 is the lowest value of both columns, once in x and twice in y, which gives the counts in
    // the question.
    QCOMPARE(write(Dta, path, {Variable("x"), Variable("y")},
                 {{-99.0, 1.0}, {5.0, -99.0}, {7.0, 3.0}, {6.0, -99.0}}),
        QString());
    child<QLineEdit>("leImportMissingValue")->clear();
    // Not done with openFile(), which answers its boxes with OK; this question takes Yes.
    watcher->answerFileDialog(path);
    watcher->answerMessageBox(QMessageBox::Yes);
    child<QAbstractButton>("tb_Open")->click();
    QCOMPARE(watcher->boxTexts(),
        QStringList {"-99 looks like a missing-value code: it is the lowest value of x (1 cell) "
                     "and y (2 cells). Use -99 as the missing value?"});
    QCOMPARE(child<QLineEdit>("leImportMissingValue")->text(), QString("-99"));
}

void TestVImportStats::badFileKeepsTable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << "cut.sav"
                               << "";
    QTest::newRow("text named like a Stata file") << "text.dta"
                                                  << "";
    QTest::newRow("only text") << "names.sav"
                               << "only text: town";
    QTest::newRow("no rows") << "empty.sav"
                             << "the file holds no rows";
    // Inputs that once crashed the reader, took gigabytes or ran for minutes.
    const QDir damaged(QStringLiteral(QUARN_TEST_DATA_DIR "/bad-statistics-files"));
    // Each damaged file in the directory becomes a row of its own, so a new one is tested just by
    // adding it there.
    for (const QString& file : damaged.entryList({"*.sav", "*.dta"}, QDir::Files))
        QTest::newRow(qPrintable(file)) << file << "";
}

void TestVImportStats::badFileKeepsTable()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const QByteArray whole = readBytes(survey(Sav, "whole.sav"));
    // Two thirds of a good file: the start is that of a real SPSS file, but the end is missing.
    writeFixture(*dir, "cut.sav", whole.left(whole.size() * 2 / 3));
    writeFixture(*dir, "text.dta", "1 2 3\n4 5 6\n");
    QCOMPARE(
        write(Sav, dir->filePath("names.sav"), {Variable("town", true)}, {{"Bern"}}), QString());
    QCOMPARE(write(Sav, dir->filePath("empty.sav"), {Variable("x")}, {}), QString());
    const QString damaged = QStringLiteral(QUARN_TEST_DATA_DIR "/bad-statistics-files/") + file;
    // Only the rows found in the directory have a file to copy. copy() does not overwrite, so a
    // damaged file must not be named like one written above, such as cut.sav.
    if (QFile::exists(damaged))
        QVERIFY(QFile::copy(damaged, dir->filePath(file)));

    const QString good = dir->filePath("good.sav");
    QCOMPARE(write(Sav, good, {Variable("x"), Variable("y")}, {{1.0, 2.0}}), QString());
    // Opened first, so that there is a table to lose. It shows no box, which is why exactly one
    // text is expected after the bad file.
    openFile(good);
    const QString summary = child<QLabel>("lblMissingSummary")->text();

    openFile(dir->filePath(file), 1);
    const QStringList texts = watcher->boxTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(
                 "The statistics file could not be read:\n" + dir->filePath(file) + "\n"),
        qPrintable(texts.at(0)));
    // The first two lines are the heading and the path; what follows must be a reason of more than
    // three characters.
    QVERIFY(texts.at(0).section('\n', 2).size() > 3); // ReadStat's words, or ours
    QVERIFY(texts.at(0).contains(reason));
    QCOMPARE(watcher->seen().first().icon, QMessageBox::NoIcon); // the file dialog
    QCOMPARE(child<QLineEdit>("le_FileName")->text(), good);
    QCOMPARE(mImport.headers(), (QStringList {"x", "y"}));
    QCOMPARE(mImport.rowCount(), 1);
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->toPlainText(), QString("1 2\n"));
    QCOMPARE(child<QLabel>("lblMissingSummary")->text(), summary);
    // Neither the good file nor the failed one may leave a data file behind just by being opened.
    QCOMPARE(QDir(dir->path()).entryList({"*.dat"}), QStringList());
}

void TestVImportStats::textFileSummary()
{
    const QString path
        = writeFixture(*dir, "data.dat", "a b c\n1 -99 3\n4 5 -99\n7 8 9\n-99 -99 1\n");
    openFile(path);
    QCOMPARE(mImport.rowCount(), 4);
    // The line of names is not a row. 4 of 12 cells are -99, which makes 33.3 %, and only the row
    // 7 8 9 is complete.
    QCOMPARE(child<QLabel>("lblMissingSummary")->text(),
        QString("4 rows × 3 columns; 4 values missing (33.3 %) in 3 columns; 3 rows incomplete"));
    // Another code counts other cells.
    child<QLineEdit>("leImportMissingValue")->setText("9");
    child<QAbstractButton>("pb_Import")->click();
    // 9 occurs once, so 1 of 12 cells is 8.3 %; the -99 cells now count as ordinary values, and
    // the words turn to the singular.
    QCOMPARE(child<QLabel>("lblMissingSummary")->text(),
        QString("4 rows × 3 columns; 1 value missing (8.3 %) in 1 column; 1 row incomplete"));
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestVImportStats)
#include "tst_vimportstats.moc"
