/*
 * Reads prepared .xlsx and .ods workbooks at three levels and compares the outcome with expected
 * texts: SpreadsheetReader in this process, the same read through StatsProcess and its reader
 * program, and the VImport screen with its dialogs. Functions ending in _data supply one file and
 * its expected answer per row to the test of the same name. init() makes a new screen, dialog
 * watcher and temporary folder for each run, and cleanup() puts shared settings back. Answers to
 * dialogs have to be queued in the watcher before the action that opens them.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "dataload.h"
#include "datasource.h"
#include "fixtures.h"
#include "importobjects.h"
#include "mimport.h"
#include "modalwatcher.h"
#include "spreadsheetreader.h"
#include "statsprocess.h"
#include "tooldata.h"
#include "toplevels.h"
#include "vimport.h"

namespace {

// The trailing slash lets a file name be appended directly. The macro has to expand to a string
// literal, because the compiler joins it with the text after it.
const QString fixtures = QStringLiteral(QUARN_TEST_DATA_DIR "/spreadsheets/");
// Words taken as missing cells. The survey sheet's "n/a?" is not among them, so it is reported as
// a stray word while its "NA" is not.
const QStringList defaultTokens {"NA", ".", "NaN", "N/A"};

// What a read gave, in one comparable text per part.
QString datesOf(const StatsTable& vTable)
{
    // Names stay in column order. With no date column the empty list joins to an empty string,
    // which the data rows write as "".
    QStringList dates;
    for (int c = 0; c < vTable.columns(); ++c)
        if (vTable.isDate(c))
            dates.append(vTable.names.at(c));
    return dates.join(' ');
}

QString categoriesOf(const StatsTable& vTable)
{
    // value() gives an empty list for a column past the end of categories, so at() is reached just
    // for an index that exists. A coded column comes out as "sex: female,male".
    QStringList categories;
    for (int c = 0; c < vTable.columns(); ++c)
        if (!vTable.categories.value(c).isEmpty())
            categories.append(vTable.names.at(c) + ": " + vTable.categories.at(c).join(','));
    return categories.join("; ");
}

QString straysOf(const StatsTable& vTable)
{
    // Rows count from 1 as in the sheet and columns from 0, so "4,3 n/a?" is the word in cell D4.
    QStringList strays;
    for (const StatsTable::StrayWord& word : vTable.strayWords)
        strays.append(QString("%1,%2 %3").arg(word.row).arg(word.column).arg(word.text));
    return strays.join("; ");
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each of its data rows, so a row
// does not see the screen, queued answers or files of the one before it.
class TestSpreadsheets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsSheet_data();
    void readsSheet();
    void refusesFile_data();
    void refusesFile();
    void sameTableThroughReaderProgram();

    void opensWorkbook_data();
    void opensWorkbook();
    void choosingSheet();
    void cancelledSheetKeepsShown();
    void strayWordsAskBeforeProject();
    void damagedFileKeepsTable_data();
    void damagedFileKeepsTable();
    void readsWithPointAfterDecimalCommaFile();

private:
    // Looks a widget up by object name and type. findChild() gives null if either does not match,
    // and the callers use the pointer at once, so the names and types asked for here must follow
    // those on the screen.
    template <typename T> T* child(const char* vName) const
    {
        return screen->findChild<T*>(QString::fromLatin1(vName));
    }
    // Answers the file dialog, then as many message boxes with OK.
    void openFile(const QString& vPath, int vBoxes = 0)
    {
        // The answers are queued first because click() runs the open action directly: a modal
        // dialog would hold the test inside that call until something closes it.
        watcher->answerFileDialog(vPath);
        for (int i = 0; i < vBoxes; ++i)
            watcher->answerMessageBox(QMessageBox::Ok);
        child<QAbstractButton>("tb_Open")->click();
    }
    // A copy in the test's folder, so the data file for the tool is written there.
    QString copy(const QString& vFixture)
    {
        // QFile::copy() does not overwrite, so a second call with the same name in one test leaves
        // the copy already there.
        const QString target = dir->filePath(vFixture);
        QFile::copy(fixtures + vFixture, target);
        return target;
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ModalWatcher> watcher;
    // Turns null if the screen is destroyed elsewhere, so the delete in cleanup() cannot reach it
    // a second time.
    QPointer<VImport> screen;
};

void TestSpreadsheets::init()
{
    // The import state is reset before the screen is built, so that the screen starts from it and
    // not from the table of the previous test.
    resetImportState();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    watcher = std::make_unique<ModalWatcher>();
    screen = new VImport;
    // Missing cells are written with this code, which the expected file contents and the project's
    // arguments below rely on.
    child<QLineEdit>("leImportMissingValue")->setText("-99");
}

void TestSpreadsheets::cleanup()
{
    delete screen.data();
    // An answer still queued means that a dialog the test counted on did not appear.
    QCOMPARE(watcher->pending(), 0);
    watcher.reset();
    // The reader program and the progress threshold are static settings that outlive a test.
    // cancelledSheetKeepsShown() changes both, and without this its reader that never answers
    // would serve the tests after it.
    StatsProcess::setProgram(QString());
    DataLoad::setProgressThreshold(500);
    verifyNoTopLevels();
}

// The values of a row must follow the order and types of the columns. Qt Test turns a plain
// literal into a QString, so the cells, a QByteArray column, need an explicit constructor.
void TestSpreadsheets::readsSheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QByteArray>("cells"); // missing as -99
    QTest::addColumn<QString>("dates");
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QString>("strays"); // sheet row, column, word

    // Header row, an empty cell, an NA cell, a text category, a stray word, a date column.
    const QByteArray survey("1 1.5 2 61.5 43845\n2 -99 1 -99 44377.5\n3 0.3 -99 -99 -99\n"
                            "4 12 1 80 36525\n");
    // The sex column is expected as codes, numbered from 1 in the order its words are listed:
    // female is 1 and male is 2, so the first row's 2 is male. The fraction in a date is the time
    // of day: 44377.5 is noon.
    const QString names = "id score sex weight visit";
    QTest::newRow("pandas xlsx") << "survey.xlsx" << 0 << defaultTokens << names << survey
                                 << "visit"
                                 << "sex: female,male"
                                 << "4,3 n/a?";
    // The ODS writer keeps every digit of 0.1 + 0.2.
    QByteArray odsSurvey = survey;
    // The spaces around the number limit the replacement to that whole cell. It is done on a copy,
    // since later rows still need the xlsx text.
    odsSurvey.replace(" 0.3 ", " 0.30000000000000004 ");
    QTest::newRow("pandas ods") << "survey.ods" << 0 << defaultTokens << names << odsSurvey
                                << "visit"
                                << "sex: female,male"
                                << "4,3 n/a?";
    // With no tokens, NA in sheet row 3 joins the stray words. The expected cells stay the same,
    // because a stray word is read as missing too.
    QTest::newRow("NA read as a word without the token")
        << "survey.xlsx" << 0 << QStringList() << names << survey << "visit"
        << "sex: female,male"
        << "3,3 NA; 4,3 n/a?";
    // The sheet number counts from 0, so 1 is "followup". This sheet has no dates, categories or
    // stray words, which leaves the last three texts empty.
    QTest::newRow("second sheet xlsx")
        << "survey.xlsx" << 1 << defaultTokens << "id gain" << QByteArray("1 0.25\n2 -3\n") << ""
        << ""
        << "";
    QTest::newRow("second sheet ods")
        << "survey.ods" << 1 << defaultTokens << "id gain" << QByteArray("1 0.25\n2 -3\n") << ""
        << ""
        << "";
    // Both columns get an empty name, and two empty names joined by a space give " ".
    QTest::newRow("no header row")
        << "noheader.xlsx" << 0 << defaultTokens << " " << QByteArray("1 2.5\n3 4\n") << ""
        << ""
        << "";
    // Stored, not shown, numbers; cached formula results (a text one that is a number, an
    // error); rich shared strings; a gap row; a custom date format; booleans; NaN as a token.
    QTest::newRow("assembled xlsx")
        << "formulas.xlsx" << 0 << defaultTokens << "x double empty when ok"
        << QByteArray("2.345 4.69 -99 43845.5 1\n-7 -99 -99 1 0\n-99 -99 -99 -99 -99\n"
                      "1000 -99 -99 -99 -99\n")
        << "when"
        << ""
        << "";
    // Repeated rows and cells, a million empty rows after them, a spanned and a covered cell,
    // percentage, currency, date, time and boolean cells.
    QTest::newRow("assembled ods") << "formulas.ods" << 0 << defaultTokens << "x double wh en share"
                                   << QByteArray("2.345 4.69 43845.5 0.125\n2.345 4.69 43845.5 "
                                                 "0.125\n-7 -99 0.75 1\n")
                                   << "wh en"
                                   << ""
                                   << "";
}

void TestSpreadsheets::readsSheet()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(QStringList, tokens);
    QFETCH(QString, names);
    QFETCH(QByteArray, cells);
    QFETCH(QString, dates);
    QFETCH(QString, categories);
    QFETCH(QString, strays);

    // The last argument of the read is the cell budget. 1 << 20 is 1,048,576 cells, so the
    // four-column sheet with a million empty rows after its data passes just if those rows are not
    // charged.
    StatsTable table;
    QString reason;
    SpreadsheetReader::Options options;
    options.sheet = sheet;
    options.missingTokens = tokens;
    QCOMPARE(SpreadsheetReader::read(fixtures + file, table, &reason, options, {}, 1 << 20),
        StatsReader::Ok);
    QCOMPARE(reason, QString());
    // A header that itself holds a space looks like two words here: "x double wh en share" is four
    // columns, as the four cells in each expected row show.
    QCOMPARE(table.names.join(' '), names);
    QCOMPARE(ToolData::text(table, "-99"), cells);
    QCOMPARE(datesOf(table), dates);
    QCOMPARE(categoriesOf(table), categories);
    QCOMPARE(straysOf(table), strays);
    // The count is kept apart from the list of words; for these small sheets the list has to be
    // complete.
    QCOMPARE(table.strayCount, qint64(table.strayWords.size()));
    // Both names are expected whichever sheet was read, since the screen offers them as a choice.
    // The parentheses keep the macro from splitting the braced list at its comma.
    if (file.startsWith("survey"))
        QCOMPARE(table.sheetNames, (QStringList {"survey", "followup"}));
    // A category's words are its value labels too.
    for (int c = 0; c < table.columns(); ++c)
        for (int i = 0; i < table.categories.value(c).size(); ++i)
            QCOMPARE(table.valueLabels.value(c).value(i + 1), table.categories.at(c).at(i));
}

// Each reason is compared as the start of the message, so a row may stop where the rest does not
// matter.
void TestSpreadsheets::refusesFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("maxCells");
    QTest::addColumn<QString>("reason");

    QTest::newRow("truncated archive")
        << "broken.xlsx" << 0 << 0
        << "the file is not a readable spreadsheet: its archive is damaged or cut short";
    QTest::newRow("password") << "encrypted.xlsx" << 0 << 0
                              << "the file is protected by a password. Please save it without a "
                                 "password";
    QTest::newRow("older format") << "legacy.xlsx" << 0 << 0
                                  << "the file is a workbook in the older .xls format, which this "
                                     "program does not read. Please save it as .xlsx or .ods";
    QTest::newRow("zip bomb") << "bomb.xlsx" << 0 << 0
                              << "the file is not a readable spreadsheet: its part "
                                 "xl/worksheets/data.xml unpacks to more than 3 GB";
    // Sheet 2 counted from 0 is the third one, and the message counts from 1 as a user would.
    QTest::newRow("no such sheet")
        << "survey.ods" << 2 << 0 << "the file is not a readable spreadsheet: it has no sheet 3";
    // The finished table has 4 rows of 5 columns, and a budget of exactly those 20 cells is still
    // refused. So small a budget is 0 in whole megabytes, hence the odd number in the message.
    QTest::newRow("more cells than the budget") << "survey.xlsx" << 0 << 20
                                                << "the sheet is larger than the 0 MB the reader "
                                                   "may use";
    // A repeat of a filled row claims more than the table may hold.
    QTest::newRow("repeated rows past the budget")
        << "formulas.ods" << 0 << 11 << "the sheet is larger than";
}

// In the case of repeated rows the table would hold 3 rows of 4 columns, 12 cells, one more than
// its budget of 11.
void TestSpreadsheets::refusesFile()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(int, maxCells);
    QFETCH(QString, reason);
    StatsTable table;
    QString said;
    SpreadsheetReader::Options options;
    options.sheet = sheet;
    QCOMPARE(SpreadsheetReader::read(fixtures + file, table, &said, options, {}, size_t(maxCells)),
        StatsReader::Failed);
    QVERIFY2(said.startsWith(reason), qPrintable(said));
    // A refused file must not leave a half-filled table behind.
    QCOMPARE(table.columns(), 0);
}

// The program and the pipe hand over all a workbook's table carries.
void TestSpreadsheets::sameTableThroughReaderProgram()
{
    // The token list has to reach the other program with its items kept apart, one of them a
    // single space.
    SpreadsheetReader::Options options;
    options.missingTokens = QStringList {"NA", " "};
    StatsTable inProcess, table;
    QCOMPARE(SpreadsheetReader::read(fixtures + "survey.ods", inProcess, nullptr, options),
        StatsReader::Ok);
    QString reason;
    QCOMPARE(
        StatsProcess::read(fixtures + "survey.ods", table, &reason, {}, options), StatsReader::Ok);
    QCOMPARE(reason, QString());
    QCOMPARE(table.names, inProcess.names);
    // Cells are compared as text, with missing ones written as -9, because a missing value held as
    // NaN is not equal to itself.
    QCOMPARE(ToolData::text(table, "-9"), ToolData::text(inProcess, "-9"));
    QCOMPARE(table.sheetNames, inProcess.sheetNames);
    QCOMPARE(table.dateColumns, inProcess.dateColumns);
    QCOMPARE(table.categories, inProcess.categories);
    QCOMPARE(table.valueLabels, inProcess.valueLabels);
    QCOMPARE(straysOf(table), straysOf(inProcess));
    // The one stray word is "n/a?". A count of 2 would mean that the token NA was lost on the way
    // to the program.
    QCOMPARE(table.strayCount, 1);

    // The table still holds the first sheet here, so this also checks that a read replaces the old
    // columns and that the sheet number is passed on.
    options.sheet = 1;
    QCOMPARE(
        StatsProcess::read(fixtures + "survey.ods", table, &reason, {}, options), StatsReader::Ok);
    QCOMPARE(table.names, (QStringList {"id", "gain"}));
}

void TestSpreadsheets::opensWorkbook_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "survey.xlsx";
    QTest::newRow("ods") << "survey.ods";
}

void TestSpreadsheets::opensWorkbook()
{
    QFETCH(QString, file);
    const QString path = copy(file);
    // The one box is the notice about dates. The stray word raises no question at this point; that
    // comes when a project is made.
    openFile(path, 1);
    QCOMPARE(watcher->boxTexts(),
        QStringList {file
            + " holds dates in visit, which the tool reads as day numbers: days since 30 "
              "December 1899, with the time of day as a fraction."});
    QCOMPARE(child<QLineEdit>("le_FileName")->text(), path);
    QCOMPARE(mImport.headers(), (QStringList {"id", "score", "sex", "weight", "visit"}));
    QCOMPARE(mImport.rowCount(), 4);
    // The second row has 2 missing cells and the third has 3: 5 of 4 × 5 = 20 cells, or 25 %,
    // spread over the four columns other than id. The summary checked next must say the same.
    QVERIFY(child<QPlainTextEdit>("te_FileContent")
                ->toPlainText()
                .startsWith("1 1.5 2 61.5 43845\n2 -99 1 -99 44377.5\n"));
    // The empty cells, the NA cell and the stray word.
    QCOMPARE(child<QLabel>("lblMissingSummary")->text(),
        QString("4 rows × 5 columns; 5 values missing (25.0 %) in 4 columns; 2 rows incomplete"));

    auto* sheets = child<QComboBox>("cmbSheet");
    // The screen is not shown in this test, so isVisible() would be false for all its widgets.
    // isHidden() tells whether the widget itself was hidden.
    QVERIFY(!sheets->isHidden());
    QVERIFY(!child<QLabel>("lblSheet")->isHidden());
    QCOMPARE(sheets->count(), 2);
    QCOMPARE(sheets->itemText(1), QString("followup"));
    QCOMPARE(sheets->currentIndex(), 0);

    // The same file is loaded through DataSource without the screen. Its one coded column is sex,
    // number 2 counted from 0, and the codes must match the 1 and 2 in the text above.
    std::unique_ptr<DataSource> source = DataSource::forFile(path);
    QCOMPARE(source->load("-99", 1 << 20), DataSource::Loaded);
    const QVector<CodedColumn> coded = source->codedColumns();
    QCOMPARE(coded.size(), 1);
    QCOMPARE(coded.at(0).column, 2);
    QCOMPARE(coded.at(0).codes.describe("sex"), QString("sex: 1 = female, 2 = male"));
    QVERIFY(source->notices().size() == 1); // the dates

    // One sheet, or a file of another kind: no choice.
    openFile(copy("noheader.xlsx"));
    QVERIFY(sheets->isHidden());
    QCOMPARE(mImport.rowCount(), 2);
    // Opening the workbook again brings the choice back. Otherwise the check after the CSV file
    // would pass on the state left by noheader.xlsx.
    openFile(path, 1);
    QVERIFY(!sheets->isHidden());
    openFile(writeFixture(*dir, "data.csv", "a,b\n1,2\n"));
    QVERIFY(sheets->isHidden());
    QVERIFY(child<QLabel>("lblSheet")->isHidden());
}

void TestSpreadsheets::choosingSheet()
{
    openFile(copy("survey.xlsx"), 1);
    auto* sheets = child<QComboBox>("cmbSheet");
    // The key press changes the sheet as a user would. The checks follow directly, so the new
    // sheet has to be read before keyClick() returns.
    QTest::keyClick(sheets, Qt::Key_Down);
    QCOMPARE(sheets->currentIndex(), 1);
    QCOMPARE(mImport.headers(), (QStringList {"id", "gain"}));
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->toPlainText(), QString("1 0.25\n2 -3\n"));
    QCOMPARE(watcher->boxTexts().size(), 1); // no dates on this sheet

    // The new project takes the sheet shown.
    QSignalSpy spy(screen.data(), &VImport::do_NewProject);
    // No answer is queued, because this sheet has no stray words to ask about.
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toString(), QString("id gain"));
    // The data file takes the workbook's base name and lies beside it, which is why the test works
    // on a copy.
    QCOMPARE(readBytes(dir->filePath("survey.dat")), QByteArray("1 0.25\n2 -3\n"));
}

void TestSpreadsheets::cancelledSheetKeepsShown()
{
    // The workbook is opened with the real reader first, so that there is a shown sheet to fall
    // back to.
    openFile(copy("survey.ods"), 1);
    auto* sheets = child<QComboBox>("cmbSheet");
    // A reader that never answers: only Cancel ends its read.
    const QString stuck = writeFixture(*dir, "stuck-reader", "#!/bin/sh\nexec sleep 60\n");
    // The script needs the execute permission to be started as a program. Its exec puts sleep in
    // the shell's own process, so ending that process leaves no child behind.
    QFile::setPermissions(stuck, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    StatsProcess::setProgram(stuck);
    // With a threshold of 0 the progress dialog need not wait for its usual delay.
    DataLoad::setProgressThreshold(0);
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, this, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
                dialog && dialog->isVisible())
                dialog->findChild<QAbstractButton*>()->click();
    });
    // The timer must run before the key press: keyClick() returns when the read has ended, so
    // Cancel has to be clicked from events handled inside it.
    canceller.start(10);
    QTest::keyClick(sheets, Qt::Key_Down);
    canceller.stop();
    // The choice has to go back to the first sheet, or it would name a sheet other than the one in
    // the table.
    QCOMPARE(sheets->currentIndex(), 0);
    QCOMPARE(mImport.headers(), (QStringList {"id", "score", "sex", "weight", "visit"}));
    QCOMPARE(watcher->boxTexts().size(), 1); // no failure to tell
    // The progress dialog was ours to answer, not the watcher's.
    watcher = std::make_unique<ModalWatcher>();
}

void TestSpreadsheets::strayWordsAskBeforeProject()
{
    const QString path = copy("survey.xlsx");
    openFile(path, 1);
    QSignalSpy spy(screen.data(), &VImport::do_NewProject);
    const QString dat = dir->filePath("survey.dat");

    // The first attempt answers No, after which there must be neither a signal nor a data file.
    // The weight column is number 3 counted from 0, so the box names the cell D4.
    watcher->answerMessageBox(QMessageBox::No);
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(watcher->boxTexts(2),
        QStringList {"survey.xlsx holds words among the numbers of some columns:\nweight (D4): "
                     "n/a?\nTreat them as missing?"});
    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(dat));

    // The screen is shown now so that the last check means something: a screen that was not shown
    // would count as not visible anyway.
    screen->show();
    watcher->answerMessageBox(QMessageBox::Yes);
    child<QAbstractButton>("pb_NewProject")->click();
    QCOMPARE(spy.count(), 1);
    // The signal carries the data file, the column names, the missing code, the coded columns and
    // the text of their codes, in that order.
    QCOMPARE(spy.at(0),
        (QVariantList {dat, "id score sex weight visit", "-99", QStringList {"sex"},
            QStringList {"sex: 1 = female, 2 = male"}}));
    // The stray word is written as -99 in the third row, like the empty cells beside it.
    QCOMPARE(readBytes(dat),
        QByteArray("1 1.5 2 61.5 43845\n2 -99 1 -99 44377.5\n3 0.3 -99 -99 -99\n"
                   "4 12 1 80 36525\n"));
    QVERIFY(!screen->isVisible());
}

void TestSpreadsheets::damagedFileKeepsTable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << "broken.xlsx"
                               << "the file is not a readable spreadsheet: its archive is "
                                  "damaged or cut short";
    QTest::newRow("password") << "encrypted.xlsx"
                              << "the file is protected by a password.";
}

void TestSpreadsheets::damagedFileKeepsTable()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    openFile(copy("survey.ods"), 1);
    const QString shown = child<QLineEdit>("le_FileName")->text();
    const QString path = copy(file);
    // The box answered here is the error message, not the notice about dates.
    openFile(path, 1);
    // value(0) gives an empty string if no second box came, so the check below fails with a
    // message instead of reading past the list.
    const QString said = watcher->boxTexts(2).value(0);
    QVERIFY2(said.startsWith("The spreadsheet could not be read:\n" + path + "\n" + reason),
        qPrintable(said));
    // The path, the table and the sheet choice must all still belong to the first workbook; a mix
    // of two files would mislead the user.
    QCOMPARE(child<QLineEdit>("le_FileName")->text(), shown);
    QCOMPARE(mImport.headers(), (QStringList {"id", "score", "sex", "weight", "visit"}));
    QCOMPARE(child<QComboBox>("cmbSheet")->count(), 2);
}

// A text file's decimal comma belongs to that file: the workbook opened after it keeps its
// numbers.
void TestSpreadsheets::readsWithPointAfterDecimalCommaFile()
{
    openFile(QStringLiteral(QUARN_TEST_DATA_DIR "/text-exports/r-write-csv2.csv"));
    // If the box were not ticked here, finding it clear after the workbook would prove nothing.
    QVERIFY(child<QCheckBox>("chkDecimalComma")->isChecked());
    openFile(copy("noheader.xlsx"), 0);
    QVERIFY(!child<QCheckBox>("chkDecimalComma")->isChecked());
    // A red background on any cell fails the test, and the text of that cell is printed.
    for (int r = 0; r < mImport.rowCount(); ++r)
        for (int c = 0; c < mImport.columnCount(); ++c)
            QVERIFY2(mImport.data(mImport.index(r, c), Qt::BackgroundRole).value<QColor>()
                    != QColor(Qt::red),
                qPrintable(mImport.data(mImport.index(r, c)).toString()));
    QVERIFY(watcher->boxTexts().size() <= 1);
}

// The screen needs a QApplication, which this macro creates when the widgets module is in use. The
// moc file is included because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestSpreadsheets)
#include "tst_spreadsheets.moc"
