/*
 * Tests the import of text data: opening and reading a file, finding its separator, header, quotes
 * and decimal mark, and filling the table. The usual path is open(), which answers the file
 * dialog, then cImport.read(), then cImport.importData(), after which the names and cells are
 * looked up in mImport. Both are global objects that keep their state, so init() resets them and
 * gives each test a folder and a ModalWatcher of its own. Warnings are read from
 * cImport.warning(), and the count of dialogs seen proves that the import raises no box itself.
 */
#include <QColor>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "cimport.h"
#include "csettings.h"
#include "fixtures.h"
#include "importobjects.h"
#include "mimport.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "toplevels.h"

namespace {

// The table as the user sees it, row by row, every column of the model.
QList<QStringList> shownRows()
{
    // A missing cell shows as its text in parentheses, "(NA)" or "()" for an empty one, so the
    // expected rows can tell it from a word.
    QList<QStringList> shown;
    for (int row = 0; row < mImport.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < mImport.columnCount(); ++column)
            cells << mImport.data(mImport.index(row, column)).toString();
        shown << cells;
    }
    return shown;
}

// The cells shown on red: what the table takes for no number. Numbers show as the file writes
// them, so only the colour tells "1,5" read with a decimal comma from the word "1,5".
QStringList flaggedCells()
{
    // Collected row by row, so the expected list follows the reading order of the table.
    QStringList flagged;
    for (int row = 0; row < mImport.rowCount(); ++row)
        for (int column = 0; column < mImport.columnCount(); ++column) {
            const QModelIndex cell = mImport.index(row, column);
            if (mImport.data(cell, Qt::BackgroundRole).value<QColor>() == QColor(Qt::red))
                flagged << mImport.data(cell).toString();
        }
    return flagged;
}

// Makes a line of vFields numbers counting 0 to 999 over and over, with no separator or line feed
// at the end. The last of 3000 fields is 2999 % 1000 = 999.
QByteArray wideLine(int vFields, char vSeparator)
{
    QByteArray line;
    for (int i = 0; i < vFields; ++i) {
        if (i)
            line += vSeparator;
        line += QByteArray::number(i % 1000);
    }
    return line;
}

} // namespace

class TestCImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importData_data();
    void importData();
    void exportsAsWritten_data();
    void exportsAsWritten();
    void decimalCommaChosen();
    void programExports_data();
    void programExports();
    void largeInput_data();
    void largeInput();
    void importUsesSavedText();
    void checkHeaderAnswered_data();
    void checkHeaderAnswered();
    void namesOfTheFileAtHand_data();
    void namesOfTheFileAtHand();
    void checkHeaderWithoutHeader_data();
    void checkHeaderWithoutHeader();
    void checkHeaderWithoutFile_data();
    void checkHeaderWithoutFile();
    void fileSignalsForwarded();
    void noFileSet();
    void missingValueKeptAsTyped();

private:
    // Opens vPath through the file dialog, as a user would, and checks that it was accepted.
    void open(const QString& vPath);
    // Cancels the file dialog, after which cImport has no file.
    void dropFile();

    // Held by pointer so that init() can replace it: each test then starts with an empty folder,
    // which the count of files in checkHeaderAnswered() needs.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ModalWatcher> watcher;
};

void TestCImport::init()
{
    // Clears what an earlier test left in the global import objects, such as names, rows and the
    // file.
    resetImportState();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // A new watcher starts with an empty list, so tests can count the dialogs seen from zero.
    watcher = std::make_unique<ModalWatcher>();
}

void TestCImport::cleanup()
{
    // A queued answer that was not used means that an expected dialog did not appear.
    QCOMPARE(watcher->pending(), 0);
    watcher.reset();
    verifyNoTopLevels();
}

// The answer is queued first because cImport.open() blocks in the dialog. This leaves one entry in
// watcher->seen(), which the tests allow for in their counts.
void TestCImport::open(const QString& vPath)
{
    watcher->answerFileDialog(vPath);
    // Starts with the opposite of the expected result, so that a call that does not set it is
    // noticed.
    bool ok = false;
    QCOMPARE(cImport.open(&ok), vPath);
    QVERIFY(ok);
}

void TestCImport::dropFile()
{
    // An empty path stands for a cancelled dialog.
    watcher->answerFileDialog(QString());
    bool ok = true;
    QCOMPARE(cImport.open(&ok), QString());
    QVERIFY(!ok);
}

// Each row gives the bytes of a file, the separator set for variable names, and the table expected
// from them. Unless a row says otherwise the separator between the data is found from the file
// itself.
void TestCImport::importData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("variablesSeparator");
    QTest::addColumn<bool>("consistent");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QStringList>>("rows");

    using Rows = QList<QStringList>;
    // The three spaces in the second row count as one separator; otherwise empty cells would
    // appear between 4 and 5.
    QTest::newRow("spaces with header")
        << QByteArray("a b c\n1 2 3\n4   5 6\n") << " " << true << QStringList {"a", "b", "c"}
        << Rows {{"1", "2", "3"}, {"4", "5", "6"}};
    // A header holding the data separator is cut where the data is, whatever the names setting.
    QTest::newRow("comma header, space between names")
        << QByteArray("a,b,c\n1,2,3\n") << " " << true << QStringList {"a", "b", "c"}
        << Rows {{"1", "2", "3"}};
    QTest::newRow("semicolon header with blanks")
        << QByteArray(" id ; age ;sex \n1;2;3\n") << " " << true << QStringList {"id", "age", "sex"}
        << Rows {{"1", "2", "3"}};
    // The third column has no name in the header and gets "Var" with its index counted from 0,
    // hence Var2.
    QTest::newRow("header shorter than the rows")
        << QByteArray("id,age\n1,2,3\n") << " " << true << QStringList {"id", "age", "Var2"}
        << Rows {{"1", "2", "3"}};
    // The range x1-x2 stands for two names, so two header fields name three columns.
    QTest::newRow("comma header with a range")
        << QByteArray("id,x1-x2\n1,2,3\n") << " " << true << QStringList {"id", "x1", "x2"}
        << Rows {{"1", "2", "3"}};
    QTest::newRow("comma header, comma between names")
        << QByteArray("a,b,c\n1,2,3\n") << "," << true << QStringList {"a", "b", "c"}
        << Rows {{"1", "2", "3"}};
    // The first line holds numbers alone, so it is data and the names are made up. The exponent
    // form stays as the file has it.
    QTest::newRow("numbers only") << QByteArray("1 2\n-3 +4e-1\n") << " " << true
                                  << QStringList {"Var0", "Var1"}
                                  << Rows {{"1", "2"}, {"-3", "+4e-1"}};
    QTest::newRow("blank lines anywhere")
        << QByteArray("a b\n\n1 2\n   \n3 4\n\n") << " " << true << QStringList {"a", "b"}
        << Rows {{"1", "2"}, {"3", "4"}};
    QTest::newRow("CR LF line ends") << QByteArray("a;b\r\n1;2\r\n") << " " << true
                                     << QStringList {"a", "b"} << Rows {{"1", "2"}};
    QTest::newRow("empty file") << QByteArray() << " " << true << QStringList() << Rows();
    // Without a data row there is no table, so not even the names are kept.
    QTest::newRow("header only") << QByteArray("a b c\n") << " " << true << QStringList() << Rows();
    QTest::newRow("one column") << QByteArray("y\n1\n2\n") << " " << true << QStringList {"y"}
                                << Rows {{"1"}, {"2"}};
    // The longest row sets the number of columns, and shorter ones are filled up with empty cells.
    QTest::newRow("rows of different lengths")
        << QByteArray("1 2 3\n4\n5 6\n") << " " << true << QStringList {"Var0", "Var1", "Var2"}
        << Rows {{"1", "2", "3"}, {"4", "()", "()"}, {"5", "6", "()"}};
    // Two commas in a row enclose an empty field, unlike a run of spaces, while blanks beside a
    // comma are dropped.
    QTest::newRow("spaces around commas, empty field")
        << QByteArray("4,5,6,7\n1 , 2,,3\n") << " " << true
        << QStringList {"Var0", "Var1", "Var2", "Var3"}
        << Rows {{"4", "5", "6", "7"}, {"1", "2", "()", "3"}};
    // The comma separates here, so the blanks in "4   5" do not split the field. They are reduced
    // to one.
    QTest::newRow("white space inside a field")
        << QByteArray("1,2\n3, 4   5 ,6\n") << " " << true << QStringList {"Var0", "Var1", "Var2"}
        << Rows {{"1", "2", "()"}, {"3", "4 5", "6"}};
    // A run of no-break spaces is not merged as ordinary spaces are: two of them enclose an empty
    // field. The literal is cut into pieces because a hex escape would otherwise take the digit
    // after it as part of itself.
    QTest::newRow("no-break space separated") << QByteArray("1\xc2\xa0\xc2\xa0"
                                                            "2\n3\xc2\xa0"
                                                            "4\n")
                                              << " " << true << QStringList {"Var0", "Var1", "Var2"}
                                              << Rows {{"1", "()", "2"}, {"3", "4", "()"}};
    // If "1.5E3" were not read as a number, the first line would be taken for names and an
    // observation lost.
    QTest::newRow("upper-case exponents")
        << QByteArray("1.5E3,2\n1E5,-2.5E-1\n") << " " << true << QStringList {"Var0", "Var1"}
        << Rows {{"1.5E3", "2"}, {"1E5", "-2.5E-1"}};
    QTest::newRow("blanks after commas")
        << QByteArray("1, 2\n3, 4\n") << " " << true << QStringList {"Var0", "Var1"}
        << Rows {{"1", "2"}, {"3", "4"}};
    // The comma separates two of the three lines and is used for the whole file. "5;6" therefore
    // stays one field; importData() answers false but still fills the table.
    QTest::newRow("mixed separators")
        << QByteArray("1,2\n3,4\n5;6\n") << " " << false << QStringList {"Var0", "Var1"}
        << Rows {{"1", "2"}, {"3", "4"}, {"5;6", "()"}};
    QTest::newRow("text code") << QByteArray("a b\n1 NA\n2 3\n") << " " << true
                               << QStringList {"a", "b"} << Rows {{"1", "(NA)"}, {"2", "3"}};
    // Two tabs in a row enclose an empty cell, blanks at the edges of a field are cut, and the
    // blank inside "6 7" stays. The longest row has three fields, so a third name is made up.
    QTest::newRow("tab separated") << QByteArray("a\tb\n1\t2\n3\t\t4\n 5 \t6 7\n") << " " << true
                                   << QStringList {"a", "b", "Var2"}
                                   << Rows {{"1", "2", "()"}, {"3", "()", "4"}, {"5", "6 7", "()"}};
    // The replacement character is the only candidate, so it separates, and the first line,
    // holding a space that is not the separator, counts as names, made column names.
    QTest::newRow("invalid UTF-8") << QByteArray("1 2\n3 \xff\n") << " " << true
                                   << QStringList {"v1", "v2"} << Rows {{"3", "()"}};
    // The length is given explicitly because the bytes contain a zero, at which a plain literal
    // would end. The three control characters of the first line become the name "___".
    QTest::newRow("binary garbage")
        << QByteArray("\x01\x02\x03\n\x7f\x80\x81\x00\x05\x06", 10) << " " << false
        << QStringList {"___", "Var1"} << Rows {{"()", "\ufffd\ufffd"}};
}

void TestCImport::importData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, variablesSeparator);
    QFETCH(bool, consistent);
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, rows);

    // Set before the import and put into force by do_apply, as the settings screen would do.
    cSettings.setVariablesSeparator(variablesSeparator);
    emit cSettings.do_apply();
    const QString path = writeFixture(*dir, "data.dat", bytes);
    open(path);
    bool ok = false;
    cImport.read(&ok);
    QVERIFY(ok);
    // Created after open() and read(), so it counts what importData() alone emits.
    QSignalSpy imported(&cImport, &CImport::did_import);

    QCOMPARE(cImport.importData(), consistent);
    // The signal goes out only when the separator is consistent, though the table is filled in
    // both cases.
    QCOMPARE(imported.count(), consistent ? 1 : 0);
    if (consistent)
        QCOMPARE(imported.first().first().toBool(), true);
    QCOMPARE(watcher->seen().size(), 1); // the open dialog; the screen shows the warning
    QCOMPARE(cImport.warning(), consistent ? QString() : QString("Not a consistent separator"));
    QCOMPARE(mImport.headers(), names);
    QCOMPARE(shownRows(), rows);
    // Importing must not change a byte of the user's file.
    QCOMPARE(readBytes(path), bytes);
}

// Files as other programs export them: quotes, words that mean missing, a decimal comma, names
// that are no column names.
void TestCImport::exportsAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("consistent");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QStringList>("names");
    // Names that had to be altered, each as "old → new"; empty when the header could be used as it
    // is.
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QList<QStringList>>("rows");

    using Rows = QList<QStringList>;
    QTest::newRow("quoted header, NA cells")
        << QByteArray("\"id\",\"age\",\"sex\"\n1,34,\"female\"\n2,NA,\"male\"\n") << true << true
        << false << QStringList {"id", "age", "sex"} << QStringList()
        << Rows {{"1", "34", "female"}, {"2", "(NA)", "male"}};
    // Inside quotes a doubled quote stands for one. The last cell is four quote characters: the
    // outer pair encloses a doubled quote, which leaves a single one.
    QTest::newRow("doubled quote inside quotes")
        << QByteArray("id,said\n1,\"a \"\"b\"\" c\"\n2,\"\"\"\"\n") << true << true << false
        << QStringList {"id", "said"} << QStringList() << Rows {{"1", "a \"b\" c"}, {"2", "\""}};
    // A quoted field may hold the separator and a line break without ending the cell or the row.
    // The break shows as a space, and blanks between a quote and the comma are dropped.
    QTest::newRow("separator and line break inside quotes")
        << QByteArray("id,note,x\n1,\"a, b\",2\n2, \"two\nlines\" ,3\n4,5,6\n") << true << true
        << false << QStringList {"id", "note", "x"} << QStringList()
        << Rows {{"1", "a, b", "2"}, {"2", "two lines", "3"}, {"4", "5", "6"}};
    // The three forms of missing keep their own text in the table: "()", "(.)" and "(NA)".
    QTest::newRow("empty, NA and dot cells")
        << QByteArray("a,b,c\n1,,.\nNA,2,3\n") << true << false << false
        << QStringList {"a", "b", "c"} << QStringList()
        << Rows {{"1", "()", "(.)"}, {"(NA)", "2", "3"}};
    // The semicolon separates, which leaves the comma in "1,5" free to be read as the decimal
    // mark.
    QTest::newRow("semicolons, decimal comma")
        << QByteArray("a;b\n1,5;-0,25\n2;3\n") << true << false << true << QStringList {"a", "b"}
        << QStringList() << Rows {{"1,5", "-0,25"}, {"2", "3"}};
    // The header check has to know the decimal comma too: read with a point, "1,5" would be a word
    // and the first line would become names.
    QTest::newRow("tabs, decimal comma, no header")
        << QByteArray("1,5\t2\n3\t4,75\n") << true << false << true << QStringList {"Var0", "Var1"}
        << QStringList() << Rows {{"1,5", "2"}, {"3", "4,75"}};
    QTest::newRow("commas and points: no decimal comma")
        << QByteArray("a,b\n1.5,2\n") << true << false << false << QStringList {"a", "b"}
        << QStringList() << Rows {{"1.5", "2"}};
    QTest::newRow("semicolons and points: no decimal comma")
        << QByteArray("a;b\n1.5;2\n3;4\n") << true << false << false << QStringList {"a", "b"}
        << QStringList() << Rows {{"1.5", "2"}, {"3", "4"}};
    // A blank is not allowed in a column name and becomes an underscore. Both forms are reported
    // so that the user can be told.
    QTest::newRow("names with blanks")
        << QByteArray("id,first score,age group\n1,2,3\n") << true << false << false
        << QStringList {"id", "first_score", "age_group"}
        << QStringList {"first score → first_score", "age group → age_group"}
        << Rows {{"1", "2", "3"}};
    // Quotes do not turn a number into a name, so the first line stays an observation.
    QTest::newRow("quoted numbers are no header")
        << QByteArray("\"1\",\"2\"\n3,4\n") << true << true << false << QStringList {"Var0", "Var1"}
        << QStringList() << Rows {{"1", "2"}, {"3", "4"}};
    // "NA" is a missing value, not a name; with a number beside it the line is data.
    QTest::newRow("header of missing tokens is no header")
        << QByteArray("NA,1\n2,3\n") << true << false << false << QStringList {"Var0", "Var1"}
        << QStringList() << Rows {{"(NA)", "1"}, {"2", "3"}};
    QTest::newRow("name over two lines")
        << QByteArray("\"first\nname\",b\n1,2\n") << true << true << false
        << QStringList {"first_name", "b"} << QStringList {"first name → first_name"}
        << Rows {{"1", "2"}};
    // A quote without a partner is an ordinary character. Were it taken as opening, the rest of
    // the file would disappear into one cell, so quoted is false and the rows stay apart.
    QTest::newRow("quote never closed")
        << QByteArray("a,b\n1,\"x\n2,3\n") << true << false << false << QStringList {"a", "b"}
        << QStringList() << Rows {{"1", "\"x"}, {"2", "3"}};
}

void TestCImport::exportsAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, consistent);
    QFETCH(bool, quoted);
    QFETCH(bool, comma);
    QFETCH(QStringList, names);
    QFETCH(QStringList, changes);
    QFETCH(QList<QStringList>, rows);

    open(writeFixture(*dir, "export.csv", bytes));
    bool ok = false;
    cImport.read(&ok);
    QVERIFY(ok);

    QCOMPARE(cImport.importData(), consistent);
    QCOMPARE(cImport.quotedFields(), quoted);
    QCOMPARE(cImport.decimalComma(), comma);
    QCOMPARE(mImport.headers(), names);
    QCOMPARE(cImport.nameChanges(), changes);
    QCOMPARE(shownRows(), rows);
    // The texts look alike under either decimal mark, so the absence of red cells is the proof
    // that "1,5" was read as a number.
    if (comma)
        QCOMPARE(flaggedCells(), QStringList()); // these files hold only numbers
}

// The user's mark holds for the file through a refresh; another file is looked at again.
void TestCImport::decimalCommaChosen()
{
    open(writeFixture(*dir, "comma.csv", "a;b\n1,5;2\n"));
    cImport.read();
    QVERIFY(cImport.importData());
    QVERIFY(cImport.decimalComma());
    // Overrules the comma that was found. The second importData() without a new open() plays the
    // part of a refresh.
    cImport.chooseDecimalComma(false);
    QVERIFY(cImport.importData());
    QVERIFY(!cImport.decimalComma());
    // The text shown is the same as before; what changes is the colour checked next, because "1,5"
    // is now a word.
    QCOMPARE(shownRows(), (QList<QStringList> {{"1,5", "2"}}));
    QCOMPARE(flaggedCells(), QStringList {"1,5"});

    // Opening another file drops the choice, so the decimal comma is found again although it was
    // turned off for the file before.
    open(writeFixture(*dir, "other.csv", "a;b\n2,5;3\n"));
    cImport.read();
    QVERIFY(cImport.importData());
    QVERIFY(cImport.decimalComma());
    QCOMPARE(shownRows(), (QList<QStringList> {{"2,5", "3"}}));
    QCOMPARE(flaggedCells(), QStringList());
}

// The files R and pandas wrote (tests/data/text-exports/README.md), as they wrote them.
void TestCImport::programExports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QStringList>>("rows");

    using Rows = QList<QStringList>;
    // Several R exports hold this same small table and differ in separator, decimal mark and
    // quoting, so they must give the same names and cells.
    const QStringList rNames {"id", "age", "sex", "score"};
    const Rows rRows {{"1", "34", "female", "1.5"}, {"2", "(NA)", "male", "-0.25"},
        {"3", "51", "(NA)", "(NA)"}, {"4", "27", "male", "12"}};
    // The same values with a decimal comma. The table shows numbers as written, so the texts
    // differ from rRows.
    const Rows rCommaRows {{"1", "34", "female", "1,5"}, {"2", "(NA)", "male", "-0,25"},
        {"3", "51", "(NA)", "(NA)"}, {"4", "27", "male", "12"}};
    QTest::newRow("R write.csv") << "r-write-csv.csv" << false << rNames << rRows;
    QTest::newRow("R write.csv2") << "r-write-csv2.csv" << true << rNames << rCommaRows;
    QTest::newRow("R write.table, tabs") << "r-write-table-tab.txt" << true << rNames << rCommaRows;
    QTest::newRow("R, names with blanks")
        << "r-names-with-blanks.csv" << false << QStringList {"id", "first_score", "note"}
        << Rows {{"1", "3.5", "a, b"}, {"2", "(NA)", "say \"hi\""}};
    const QStringList pandasNames {"id", "age", "score"};
    // Builds the rows for pandas files that differ only in how a missing value is written. The
    // ages read "34.0" because pandas turns a whole-number column with gaps into floating point.
    auto pandasRows = [](const QString& vMissing) {
        return Rows {{"1", "34.0", "1.5"}, {"2", vMissing, "-0.25"}, {"3", "51.0", vMissing},
            {"4", "27.0", "12.0"}};
    };
    QTest::newRow("pandas, empty cells")
        << "pandas-na-empty.csv" << false << pandasNames << pandasRows("()");
    QTest::newRow("pandas, NA") << "pandas-na-NA.csv" << false << pandasNames << pandasRows("(NA)");
    QTest::newRow("pandas, dot") << "pandas-na-dot.csv" << false << pandasNames
                                 << pandasRows("(.)");
    // Written out because the helper above gives numbers with a decimal point.
    QTest::newRow("pandas, semicolons and decimal comma")
        << "pandas-semicolon-decimal-comma.csv" << true << pandasNames
        << Rows {{"1", "34,0", "1,5"}, {"2", "()", "-0,25"}, {"3", "51,0", "()"},
               {"4", "27,0", "12,0"}};
}

void TestCImport::programExports()
{
    QFETCH(QString, file);
    QFETCH(bool, comma);
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, rows);

    const QString source = QStringLiteral(QUARN_TEST_DATA_DIR "/text-exports/") + file;
    const QString path = dir->filePath(file);
    // The test works on a copy in its own folder, so the files in the source tree cannot be
    // altered.
    QVERIFY(QFile::copy(source, path));
    open(path);
    cImport.read();

    QVERIFY(cImport.importData());
    QCOMPARE(cImport.decimalComma(), comma);
    QCOMPARE(mImport.headers(), names);
    QCOMPARE(shownRows(), rows);
}

// Large and wide files import whole, and in their own shape.
void TestCImport::largeInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("lastOfFirstRow");

    // Both lines are numbers, so both are rows. The last field of each is 2999 % 1000 = 999.
    QTest::newRow("thousands of columns") << wideLine(3000, ',') + "\n" + wideLine(3000, ',') + "\n"
                                          << 2 << 3000 << "999";
    // The middle line, about 2.7 million bytes long, sets the width for the whole table. The first
    // row has two values, so its last cell is an empty one.
    QTest::newRow("line of several megabytes") << "1 2\n" + wideLine(700000, ' ') + "\n3\n"
                                               << 3 << 700000 << "()";
    QByteArray many;
    for (int row = 0; row < 20000; ++row)
        many += wideLine(10, ' ') + "\n";
    // Here the length is the point: 20000 short rows, each holding 0 to 9.
    QTest::newRow("many rows") << many << 20000 << 10 << "9";
}

void TestCImport::largeInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, lastOfFirstRow);

    const QString path = writeFixture(*dir, "large.dat", bytes);
    open(path);
    cImport.read();
    QVERIFY(cImport.importData());
    QCOMPARE(mImport.rowCount(), rows);
    QCOMPARE(mImport.columnCount(), columns);
    // No header in these files, so names are made from the index, which starts at 0: the last of
    // 3000 columns is Var2999.
    QCOMPARE(mImport.header(columns - 1), QString("Var%1").arg(columns - 1));
    QCOMPARE(mImport.data(mImport.index(0, columns - 1)).toString(), lastOfFirstRow);
    QCOMPARE(readBytes(path), bytes);
}

// The import parses what was last read or saved, not the file as it is now.
void TestCImport::importUsesSavedText()
{
    const QString path = writeFixture(*dir, "data.dat", "1 2\n");
    open(path);
    cImport.read();
    // Replaces the text held in memory as well as the file on disk.
    QVERIFY(cImport.save("p q r\n7 8 9\n"));
    // Changes the file behind the import's back. Three texts now compete: the one read, the one
    // saved and the one on disk, and each would give a different table.
    QVERIFY(writeFixture(*dir, "data.dat", "5\n") == path);

    QVERIFY(cImport.importData());
    QCOMPARE(mImport.headers(), (QStringList {"p", "q", "r"}));
    QCOMPARE(shownRows(), (QList<QStringList> {{"7", "8", "9"}}));
}

void TestCImport::checkHeaderAnswered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("answer");
    // "file" must be overwritten by the copy; "folder" makes writing the copy fail.
    QTest::addColumn<QString>("inTheWay"); // what already has the copy's name: "", "file", "folder"
    QTest::addColumn<QString>("copyName");
    // Null and not merely empty, because the test asks isNull() to decide whether a copy is
    // expected.
    QTest::addColumn<QByteArray>("copyBytes"); // null: no copy may be made

    QTest::newRow("yes") << "data.dat" << QByteArray("a b\n1 2\n3 4\n") << int(QMessageBox::Yes)
                         << ""
                         << "data-noheader.dat" << QByteArray("1 2\n3 4\n");
    // The copy keeps the line ends of the original, so it is cut from the bytes and not rebuilt
    // from the table.
    QTest::newRow("yes, CR LF kept")
        << "data.csv" << QByteArray("a,b\r\n1,2\r\n") << int(QMessageBox::Yes) << ""
        << "data-noheader.csv" << QByteArray("1,2\r\n");
    // "-noheader" goes before the last suffix only, so "2020" stays part of the name. The copy
    // ends as the original does, without a line feed.
    QTest::newRow("yes, no line feed at the end, dots in the name")
        << "survey.2020.txt" << QByteArray("a\n1") << int(QMessageBox::Yes) << ""
        << "survey.2020-noheader.txt" << QByteArray("1");
    QTest::newRow("yes, no suffix")
        << "data" << QByteArray("a b\n1 2\n") << int(QMessageBox::Yes) << ""
        << "data-noheader" << QByteArray("1 2\n");
    QTest::newRow("yes, an earlier copy replaced")
        << "data.dat" << QByteArray("a b\n1 2\n") << int(QMessageBox::Yes) << "file"
        << "data-noheader.dat" << QByteArray("1 2\n");
    // The user agreed, but no file can take the place of a folder, so this row tests the failure
    // message.
    QTest::newRow("yes, a folder in the way")
        << "data.dat" << QByteArray("a b\n1 2\n") << int(QMessageBox::Yes) << "folder"
        << "data-noheader.dat" << QByteArray();
    QTest::newRow("no") << "data.dat" << QByteArray("a b\n1 2\n") << int(QMessageBox::No) << ""
                        << "data-noheader.dat" << QByteArray();
}

// The user's own file keeps every byte; the project gets a copy without the header line.
void TestCImport::checkHeaderAnswered()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, answer);
    QFETCH(QString, inTheWay);
    QFETCH(QString, copyName);
    QFETCH(QByteArray, copyBytes);

    const QString path = writeFixture(*dir, name, bytes);
    const QString copy = dir->filePath(copyName);
    if (inTheWay == "file")
        writeFixture(*dir, copyName, "an earlier copy\n");
    else if (inTheWay == "folder")
        QVERIFY(QDir(dir->path()).mkdir(copyName));
    open(path);
    cImport.read();
    QVERIFY(cImport.importData());
    // Kept for the last check: neither asking about the header nor writing the copy may alter the
    // table's names.
    const QStringList names = mImport.headers();
    const bool written = !copyBytes.isNull();

    // The screen asks; the check alone writes nothing, and the copy follows a Yes only.
    QCOMPARE(cImport.checkHeader(), CImport::HasHeader);
    QCOMPARE(watcher->seen().size(), 1); // the open dialog only
    // A marker value: it must be replaced by the copy's path on success and left alone when the
    // write fails or is not asked for.
    QString dataFile = "untouched";
    if (answer == QMessageBox::Yes)
        QCOMPARE(cImport.writeNoHeaderCopy(&dataFile), written);
    // The failed write's warning, for the screen to show.
    QCOMPARE(cImport.warning().startsWith(QString("Cannot save file '%1':\n").arg(copy)),
        answer == QMessageBox::Yes && !written);
    QCOMPARE(readBytes(path), bytes);
    QCOMPARE(dataFile, written ? copy : QString("untouched"));
    // With a file or folder in the way the name exists before the call, so its absence can be
    // tested only when nothing was there.
    if (written)
        QCOMPARE(readBytes(copy), copyBytes);
    else if (inTheWay.isEmpty())
        QVERIFY(!QFileInfo::exists(copy));
    // Nothing but the two files: no temporary file is left behind.
    QCOMPARE(
        QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
        written || !inTheWay.isEmpty() ? 2 : 1);
    QCOMPARE(mImport.headers(), names);
}

// Names come from the file at hand only, never from the one imported before it.
void TestCImport::namesOfTheFileAtHand_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("names");

    // Expecting Var0 and Var1: the names "a" and "b" of the first file must not shine through.
    QTest::newRow("no header after an earlier file")
        << QByteArray("1 2\n3 4\n") << QStringList {"Var0", "Var1"};
    // The third column has no name of its own. It must become Var2 and not the "c" left over from
    // the first file.
    QTest::newRow("a shorter header after an earlier file")
        << QByteArray("x y\n1 2 3\n") << QStringList {"x", "y", "Var2"};
    QTest::newRow("fewer columns after an earlier file")
        << QByteArray("x\n1\n") << QStringList {"x"};
}

void TestCImport::namesOfTheFileAtHand()
{
    QFETCH(QByteArray, second);
    QFETCH(QStringList, names);

    // Wider than each of the second files, so that a leftover name would have a column to show up
    // in.
    open(writeFixture(*dir, "first.csv", "a,b,c,d\n1,2,3,4\n"));
    cImport.read();
    QVERIFY(cImport.importData());
    QCOMPARE(mImport.headers(), (QStringList {"a", "b", "c", "d"}));
    open(writeFixture(*dir, "second.dat", second));
    cImport.read();
    QVERIFY(cImport.importData());
    QCOMPARE(mImport.headers(), names);
}

void TestCImport::checkHeaderWithoutHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The plain case, where no number in the first line could be mistaken for a name.
    QTest::newRow("plain numbers") << QByteArray("1 2\n3 4\n");
    // Taken for names, the first observation would be left out of the copy the tool reads.
    QTest::newRow("upper-case exponent") << QByteArray("1.5E3,2\n3,4\n");
}

void TestCImport::checkHeaderWithoutHeader()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFixture(*dir, "data.dat", bytes);
    open(path);
    cImport.read();
    QVERIFY(cImport.importData());

    QCOMPARE(cImport.checkHeader(), CImport::NoHeader);
    QCOMPARE(watcher->seen().size(), 1); // the open dialog only
    QCOMPARE(readBytes(path), bytes);
    // Asking about the header must not create the copy as a side effect.
    QVERIFY(!QFile::exists(CImport::noHeaderCopyPath(path)));
}

void TestCImport::checkHeaderWithoutFile_data()
{
    QTest::addColumn<QString>("how"); // "cancelled" or "deleted"
    QTest::newRow("open dialog cancelled") << "cancelled";
    QTest::newRow("file deleted after reading") << "deleted";
}

void TestCImport::checkHeaderWithoutFile()
{
    QFETCH(QString, how);

    const QString path = writeFixture(*dir, "data.dat", "a b\n1 2\n");
    open(path);
    cImport.read();
    // Two ways to have no usable file: cImport knows none after the cancelled dialog, or it knows
    // a path where nothing exists any more.
    if (how == "cancelled")
        dropFile();
    else
        QVERIFY(QFile::remove(path));
    // The cancelled case has seen two dialogs by now and the other one, so the count is compared
    // with itself and not with a fixed number.
    const int seen = watcher->seen().size();

    // The screen says so; the check only answers.
    QCOMPARE(cImport.checkHeader(), CImport::NotValid);
    QCOMPARE(watcher->seen().size(), seen);
    // The check neither removes the file nor brings a deleted one back.
    QCOMPARE(QFile::exists(path), how == "cancelled");
}

void TestCImport::fileSignalsForwarded()
{
    // The spies are created before the first call, so a signal sent twice would be counted as
    // well.
    QSignalSpy opened(&cImport, &CImport::did_open);
    QSignalSpy read(&cImport, &CImport::did_read);
    QSignalSpy saved(&cImport, &CImport::did_save);
    const QString path = writeFixture(*dir, "data.dat", "1 2\n");

    open(path);
    QCOMPARE(opened.count(), 1);
    bool ok = false;
    QCOMPARE(cImport.read(&ok), QString("1 2\n"));
    QVERIFY(ok);
    QCOMPARE(read.count(), 1);
    // save() writes the text to the path opened before and announces it once.
    QVERIFY(cImport.save("3 4\n"));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(readBytes(path), QByteArray("3 4\n"));
    QCOMPARE(cImport.file().fileName, path);
}

void TestCImport::noFileSet()
{
    // Leaves cImport without a file even if a path had been set earlier. It accounts for the one
    // dialog counted below.
    dropFile();
    QSignalSpy saved(&cImport, &CImport::did_save);
    QVERIFY(!cImport.save("1 2\n"));
    QCOMPARE(watcher->seen().size(), 1); // the open dialog only: save fails quietly
    // A save without a file answers false and sets no warning, while read() below does set one.
    QCOMPARE(cImport.warning(), QString());
    QCOMPARE(saved.count(), 0);

    // Starts as true so that read() has to set it to false itself.
    bool ok = true;
    cImport.read(&ok);
    QVERIFY(!ok);
    QCOMPARE(watcher->seen().size(), 1); // the screen shows the warning
    QCOMPARE(cImport.warning(),
        QString("No file is open yet. Please choose Open to pick a file first."));
}

void TestCImport::missingValueKeptAsTyped()
{
    // The blanks around the code are kept, since the value is stored as typed and not trimmed. A
    // null text clears it again.
    cImport.importMissingValue(" -99 ");
    QCOMPARE(cImport.importMissingValue(), QString(" -99 "));
    cImport.importMissingValue(QString());
    QCOMPARE(cImport.importMissingValue(), QString());
}

// The file dialogs need a full QApplication, which this macro creates.
QTEST_MAIN(TestCImport)
#include "tst_cimport.moc"
