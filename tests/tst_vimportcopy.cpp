#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "cimport.h"
#include "csettings.h"
#include "fixtures.h"
#include "importobjects.h"
#include "mimport.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "texttooldata.h"
#include "toplevels.h"
#include "vimport.h"
#include "workspace.h"

namespace {

// Twenty rows of numbers, blanks and separators: the separator is sniffed from them, so the
// words below them leave it alone.
QByteArray padded(const QByteArray& vFirst, const QByteArray& vFiller, const QByteArray& vRest)
{
    // Without a header in vFirst, the filler follows one data row, so vRest begins at row 22. With
    // a header there, or with vFirst empty, vRest begins at row 21, which is index 20 in mImport.
    return vFirst + vFiller.repeated(20) + vRest;
}

} // namespace

// What "New Project With Current Data" hands the tool from a text file: the file as it stands
// when the tool reads it so, otherwise a copy of numbers only, and the project that names it.
class TestVImportCopy : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, not just around every test
    // function, so rows share no directory, screen or signal count.
    void init();
    void cleanup();

    void toolReadyOrCopy_data();
    void toolReadyOrCopy();
    void copyName_data();
    void copyName();
    void rStyleFile();
    void replacingAsks();
    void missingCode_data();
    void missingCode();
    void strayWords_data();
    void strayWords();
    void categories();
    void offer_data();
    void offer();
    void standInReadsEveryValue();
    void exportsReachTheTool_data();
    void exportsReachTheTool();

private:
    // The stand-in tool's account of the data of the project the signal asked for.
    QString standInReads(const QVariantList& vProject);
    QLineEdit* missingField() const
    {
        return screen->findChild<QLineEdit*>("leImportMissingValue");
    }
    // Opens the file, answering the boxes that follow the file dialog.
    void open(const QString& vPath, QList<QMessageBox::StandardButton> vAnswers = {});
    // Presses New Project, answering the boxes it shows; the texts they showed.
    QStringList newProject(QList<QMessageBox::StandardButton> vAnswers = {});

    // Holds the source, the copy and the command file of one data row. Replacing it in init()
    // removes the directory of the row before.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ModalWatcher> watcher;
    // Owned by hand: made in init() and deleted in cleanup(). The QPointer turns null if something
    // else deletes the screen first, and deleting null does nothing.
    QPointer<VImport> screen;
    // The arguments of a recorded signal are, in order: path of the data, column names joined by
    // blanks, missing value as text, names of the word columns, and one line per word column such
    // as "sex: 1 = female, 2 = male".
    std::unique_ptr<QSignalSpy> spy;
};

void TestVImportCopy::init()
{
    // Comes before the screen is built, because the import objects outlive the screen and would
    // carry headers or flags from one row into the next.
    resetImportState();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    watcher = std::make_unique<ModalWatcher>();
    screen = new VImport;
    spy = std::make_unique<QSignalSpy>(screen.data(), &VImport::do_NewProject);
}

void TestVImportCopy::cleanup()
{
    // The spy goes before the screen it listens to, and the screen before the check for top-level
    // widgets, since it has no parent and is one itself.
    spy.reset();
    delete screen.data();
    // An answer still queued means that an expected dialog did not come up. This makes the number
    // of answers a test passes a check in its own right.
    QCOMPARE(watcher->pending(), 0);
    watcher.reset();
    verifyNoTopLevels();
}

void TestVImportCopy::open(const QString& vPath, QList<QMessageBox::StandardButton> vAnswers)
{
    // click() runs the whole chain of dialogs before it returns, so nothing could be answered
    // after it. The answers are queued in the order of the dialogs: the file first, then the
    // boxes.
    watcher->answerFileDialog(vPath);
    for (const QMessageBox::StandardButton answer : vAnswers)
        watcher->answerMessageBox(answer);
    screen->findChild<QAbstractButton*>("tb_Open")->click();
}

QStringList TestVImportCopy::newProject(QList<QMessageBox::StandardButton> vAnswers)
{
    // Remembers how many dialogs came before, so that a question answered while the file was
    // opened, or in an earlier call, is not among the returned texts.
    const int before = watcher->seen().size();
    for (const QMessageBox::StandardButton answer : vAnswers)
        watcher->answerMessageBox(answer);
    screen->show();
    screen->findChild<QAbstractButton*>("pb_NewProject")->click();
    screen->hide();
    return watcher->boxTexts(before);
}

// Rows with an empty reason expect the project to name the source itself. In the others the copy
// has single blanks between values, no header and no quotes, with -99 for missing cells.
void TestVImportCopy::toolReadyOrCopy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("flag"); // "comma": the user's choice of the decimal mark
    QTest::addColumn<QString>("reason"); // why a copy is written; empty: none is
    QTest::addColumn<QByteArray>("copy");

    QTest::newRow("numbers only") << QByteArray("1 2\n3.5 -4\n") << ""
                                  << "" << QByteArray();
    QTest::newRow("numbers between commas") << QByteArray("1,2\n3,4\n") << ""
                                            << "" << QByteArray();
    QTest::newRow("empty cell") << QByteArray("1,,2\n3,4,5\n") << ""
                                << "empty cells" << QByteArray("1 -99 2\n3 4 5\n");
    // The second row is one value short of the first, so it is filled up at its end: "4 5" becomes
    // "4 5 -99". A short row counts as having empty cells.
    QTest::newRow("short row") << QByteArray("1 2 3\n4 5\n") << ""
                               << "empty cells" << QByteArray("1 2 3\n4 5 -99\n");
    // NA stands in the last row only; the 21 rows of plain numbers above it settle the comma as
    // separator.
    QTest::newRow("NA cell") << padded("1,2\n", "3,4\n", "5,NA\n") << ""
                             << "cells that mean missing (NA . NaN N/A)"
                             << padded("1 2\n", "3 4\n", "5 -99\n");
    QTest::newRow("a dot cell") << QByteArray("1 2\n3 .\n") << ""
                                << "cells that mean missing (NA . NaN N/A)"
                                << QByteArray("1 2\n3 -99\n");
    // With the semicolon as separator and the comma as decimal mark, "5,5;4,25" is two values, 5.5
    // and 4.25, not four.
    QTest::newRow("decimal comma") << padded("1;2\n", "3;4\n", "5,5;4,25\n") << "comma"
                                   << "decimal commas" << padded("1 2\n", "3 4\n", "5.5 4.25\n");
    // Choosing the decimal comma is no reason for a copy by itself; a cell has to use it.
    QTest::newRow("decimal comma set, none used") << QByteArray("1;2\n3;4\n") << "comma"
                                                  << "" << QByteArray();
    QTest::newRow("quoted fields") << QByteArray("\"1\",2\n3,\"4\"\n") << ""
                                   << "quoted names or values" << QByteArray("1 2\n3 4\n");
    // Codes follow the alphabet, not the order in the file: male comes first but gets 2, female
    // gets 1. The 21 empty cells above them are missing and get no code of their own.
    QTest::newRow("a column of words")
        << padded("1,\n", "2,\n", "3,male\n4,female\n") << ""
        << "empty cells and columns of words" << padded("1 -99\n", "2 -99\n", "3 2\n4 1\n");
    QTest::newRow("header and empty cell")
        << QByteArray("a,b\n1,\n2,3\n") << ""
        << "a header line and empty cells" << QByteArray("1 -99\n2 3\n");
    // The empty third cell forces the copy; the other cells show how numbers are rewritten: 0.10
    // as 0.1, 1e3 as 1000 and +2 as 2.
    QTest::newRow("shortest form of each number")
        << QByteArray("0.10,1e3,,+2\n1,2,3,4\n") << ""
        << "empty cells" << QByteArray("0.1 1000 -99 2\n1 2 3 4\n");
}

void TestVImportCopy::toolReadyOrCopy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, flag);
    QFETCH(QString, reason);
    QFETCH(QByteArray, copy);

    const QString path = writeFixture(*dir, "data.txt", bytes);
    open(path);
    cImport.chooseDecimalComma(flag == "comma");
    screen->findChild<QAbstractButton*>("pb_Import")->click();
    const QString target = dir->filePath("data.dat");
    // No box, no data.dat, and the signal carries the path of the source.
    if (reason.isEmpty()) {
        QCOMPARE(newProject(), QStringList());
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->at(0).at(0).toString(), path);
        QVERIFY(!QFile::exists(target));
        return;
    }
    const QStringList boxes = newProject({QMessageBox::Yes});
    QCOMPARE(boxes.size(), 1);
    // Looks for the middle part of the text only, because the box may begin with the codes of word
    // columns and end with a note on the missing value.
    QVERIFY2(boxes.at(0).contains("The tool cannot read " + path + " as it stands: it has " + reason
                 + ".\nThe "
                   "data for the tool will be written to\n"
                 + target
                 + "\nand the new project will "
                   "use that file.\n"),
        qPrintable(boxes.at(0)));
    QCOMPARE(spy->count(), 1);
    QCOMPARE(spy->at(0).at(0).toString(), target);
    QCOMPARE(readBytes(target), copy);
    // The source has to stay as it was, byte for byte.
    QCOMPARE(readBytes(path), bytes);
}

void TestVImportCopy::copyName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("copy");
    QTest::newRow("csv") << "/d/x.csv"
                         << "/d/x.dat";
    // Swapping the suffix would give the source's own name, and the copy would overwrite what it
    // is made from; "-tool" keeps the two apart.
    QTest::newRow("the source is x.dat") << "/d/x.dat"
                                         << "/d/x-tool.dat";
    QTest::newRow("no suffix") << "/d/x"
                               << "/d/x.dat";
    // Only the last suffix is replaced, so the year stays part of the name.
    QTest::newRow("two dots") << "/d/x.2024.csv"
                              << "/d/x.2024.dat";
}

void TestVImportCopy::copyName()
{
    QFETCH(QString, source);
    QFETCH(QString, copy);
    QCOMPARE(TextToolData::pathFor(source), copy);
}

// As R's write.csv2 and other European exports write: a quoted header, semicolons, decimal
// commas, NA and empty cells, a column of words.
void TestVImportCopy::rStyleFile()
{
    // Row 2 has NA for a number, row 3 an empty cell and NA, row 4 NA in the column of words.
    // These four cells become -99 in the copy, while 1,5 becomes 1.5 and -0,25 becomes -0.25.
    const QByteArray bytes = "\"id\";\"age\";\"sex\";\"score\"\n1;34;female;1,5\n2;NA;male;2\n"
                             "3;;female;NA\n4;51;NA;-0,25\n";
    const QString path = writeFixture(*dir, "survey.csv", bytes);
    open(path);
    screen->findChild<QAbstractButton*>("pb_Import")->click();

    const QStringList boxes = newProject({QMessageBox::Yes});
    QCOMPARE(boxes.size(), 1);
    const QString dat = dir->filePath("survey.dat");
    // Compares the whole text, so the order of its parts counts: codes of the words, reasons,
    // target file, missing value, question.
    QCOMPARE(boxes.at(0),
        "The columns of words get numbers for the tool:\nsex: 1 = female, 2 = male\n\nThe tool "
        "cannot read "
            + path
            + " as it stands: it has a header line, quoted names or values, "
              "cells that mean missing (NA . NaN N/A), empty cells, decimal commas and columns of "
              "words.\nThe data for the tool will be written to\n"
            + dat
            + "\nand the new project "
              "will use that file.\nMissing cells will be written as -99, the missing value of the "
              "settings.\nDo you want to Continue?");
    QCOMPARE(readBytes(dat), QByteArray("1 34 1 1.5\n2 -99 2 2\n3 -99 1 -99\n4 51 -99 -0.25\n"));
    QCOMPARE(spy->count(), 1);
    QCOMPARE(spy->at(0),
        (QVariantList {dat, "id age sex score", "-99", QStringList {"sex"},
            QStringList {"sex: 1 = female, 2 = male"}}));
}

void TestVImportCopy::replacingAsks()
{
    const QString path = writeFixture(*dir, "data.csv", "1,\n2,3\n");
    // The name the copy of data.csv would get is taken beforehand, with contents that tell whether
    // it was overwritten.
    const QString dat = writeFixture(*dir, "data.dat", "old\n");
    open(path);

    // No has to leave the old file untouched and ask for no project.
    QStringList boxes = newProject({QMessageBox::No});
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.at(0).endsWith(dat
        + " already exists and will be replaced.\nDo you want to "
          "Continue?"));
    QCOMPARE(readBytes(dat), QByteArray("old\n"));
    QCOMPARE(spy->count(), 0);
    QVERIFY(screen->isHidden());

    // The same screen is used again without reopening the file: a refusal must not spoil the next
    // try. The signal count of 1 below comes from this press alone.
    boxes = newProject({QMessageBox::Yes});
    QCOMPARE(readBytes(dat), QByteArray("1 -99\n2 3\n"));
    QCOMPARE(spy->count(), 1);
}

void TestVImportCopy::missingCode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("settingsCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box"); // the start of the one box New Project shows
    // Null and empty differ here: QString() expects a refusal and no signal, while "" expects a
    // project that has no missing value.
    QTest::addColumn<QString>("missing"); // the project's MISSING; null when refused
    QTest::addColumn<QByteArray>("copy");

    QTest::newRow("settings' code, said") << QByteArray("1,,3\n4,5,6\n") << 7 << ""
                                          << "The tool cannot read"
                                          << "7" << QByteArray("1 7 3\n4 5 6\n");
    // The empty cell needs a code, but 7 already occurs once in the first column and twice in the
    // third. Writing it would mix real values with missing ones, so the project is refused.
    // Columns without a header are named from Var0 on.
    QTest::newRow("settings' code is a real value")
        << QByteArray("1,,7\n7,5,7\n") << 7 << ""
        << "The missing value of the settings, 7, is also a real value in the data, so the tool "
           "would take those values for missing ones:\nVar0: 1 value\nVar2: 2 values\nPlease "
           "enter a MISSING value that does not occur in the data."
        << QString() << QByteArray();
    // Same data and same code, but typed by the user, which is taken as a statement that the 7s
    // are missing. The project is made and the gap is filled with 7 too.
    QTest::newRow("typed code that is a value marks it missing")
        << QByteArray("1,,7\n7,5,7\n") << 7 << "7"
        << "The tool cannot read"
        << "7" << QByteArray("1 7 7\n7 5 7\n");
    QTest::newRow("typed code that is no number")
        << QByteArray("1,,3\n4,5,6\n") << 7 << "x9"
        << "Please enter a number as the MISSING value" << QString() << QByteArray();
    // With no gap to fill, the settings' 7 is not handed on, and the signal carries an empty code.
    QTest::newRow("no missing cells, no code") << QByteArray("1 2\n3 4\n") << 7 << ""
                                               << "The tool cannot read"
                                               << "" << QByteArray("1 2\n3 4\n");
}

void TestVImportCopy::missingCode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, settingsCode);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(QString, missing);
    QFETCH(QByteArray, copy);

    cSettings.setMissingValue(settingsCode);
    emit cSettings.do_apply();
    missingField()->setText(typed);
    const QString path = writeFixture(*dir, "data.csv", bytes);
    open(path);
    cImport.setQuotedFields(true); // a copy, whatever the cells
    // A refusal is a plain message closed with Ok; the offer to write a copy is a question that
    // needs Yes.
    const QStringList boxes = newProject({missing.isNull() ? QMessageBox::Ok : QMessageBox::Yes});
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.at(0).startsWith(box), qPrintable(boxes.at(0)));
    // The note is due only when the code came from the settings and was used. An empty or null
    // expected code rules it out, and so does a typed one.
    const bool fromSettings = typed.isEmpty() && !missing.isEmpty();
    QCOMPARE(boxes.at(0).contains(
                 "Missing cells will be written as 7, the missing value of the settings."),
        fromSettings);
    const QString dat = dir->filePath("data.dat");
    QCOMPARE(readBytes(dat), copy);
    QCOMPARE(spy->count(), missing.isNull() ? 0 : 1);
    if (!missing.isNull())
        QCOMPARE(spy->at(0).at(2).toString(), missing);
}

void TestVImportCopy::strayWords_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes: written as missing") << int(QMessageBox::Yes);
    QTest::newRow("No: no project") << int(QMessageBox::No);
}

void TestVImportCopy::strayWords()
{
    QFETCH(int, answer);
    // Income has 22 numbers against 4 words, so it stays a column of numbers and its words are
    // strays rather than categories. "n/a?" is not among the spellings that mean missing, so it is
    // a stray too.
    const QString path = writeFixture(*dir, "ages.csv",
        padded("age,income\n", "31,100\n", "n/a?,200\n40,unknown\n50,10\n1,x\n2,y\n3,z\n"));
    open(path);
    const QStringList boxes = newProject({QMessageBox::StandardButton(answer)});
    QCOMPARE(boxes.size(), 1);
    // Rows are counted from 1 below the header: twenty filler rows, then "n/a?" in row 21. Row 23
    // holds two numbers and is not listed. The warning and the usual question share one box, so a
    // single answer settles both.
    QVERIFY2(boxes.at(0).startsWith(
                 "Some cells of columns of numbers hold words, which the tool cannot read:\n"
                 "row 21, age: \"n/a?\"\nrow 22, income: \"unknown\"\nrow 24, income: \"x\"\n"
                 "row 25, income: \"y\"\nrow 26, income: \"z\"\n(5 cells in all)\nThey will be "
                 "written as the missing value -99.\n\nThe tool cannot read "),
        qPrintable(boxes.at(0)));
    QVERIFY(boxes.at(0).contains("it has a header line and words among numbers."));
    const QString dat = dir->filePath("ages.dat");
    if (answer == QMessageBox::No) {
        QCOMPARE(spy->count(), 0);
        QVERIFY(!QFile::exists(dat));
        return;
    }
    QCOMPARE(spy->count(), 1);
    QCOMPARE(spy->at(0).at(2).toString(), QString("-99"));
    QCOMPARE(
        readBytes(dat), padded("", "31 100\n", "-99 200\n40 -99\n50 10\n1 -99\n2 -99\n3 -99\n"));
}

// Words are values of a category: not flagged, their code as a tip, named as the table names
// the column when the project is made.
void TestVImportCopy::categories()
{
    const QString path
        = writeFixture(*dir, "people.txt", padded("id,sex\n", "0,\n", "1,male\n2,female\n3,NA\n"));
    open(path);
    // Index 20 is the first row after the twenty fillers; the header takes no index.
    const QModelIndex male = mImport.index(20, 1);
    QCOMPARE(mImport.data(male).toString(), QString("male"));
    QVERIFY(!mImport.data(male, Qt::BackgroundRole).isValid());
    QCOMPARE(mImport.data(male, Qt::ToolTipRole).toString(), QString("code 2"));
    QVERIFY(mImport.data(mImport.index(22, 1), Qt::BackgroundRole).isValid()); // NA: missing

    // Renamed after the file was read: the box, the names, the NOMINAL list and the line of codes
    // must all use the new name.
    mImport.setHeaderAt(1, "gender");
    // A typed code takes the place of the settings' -99: the twenty empty cells and the NA are all
    // written as -1.
    missingField()->setText("-1");
    const QStringList boxes = newProject({QMessageBox::Yes});
    QVERIFY2(boxes.value(0).startsWith(
                 "The columns of words get numbers for the tool:\ngender: 1 = female, 2 = male"
                 "\n\n"),
        qPrintable(boxes.value(0)));
    QCOMPARE(readBytes(dir->filePath("people.dat")), padded("", "0 -1\n", "1 2\n2 1\n3 -1\n"));
    QCOMPARE(spy->count(), 1);
    // The path is left out, as the file it names was read just above.
    QCOMPARE(spy->at(0).mid(1),
        (QVariantList {"id gender", "-1", QStringList {"gender"},
            QStringList {"gender: 1 = female, 2 = male"}}));

    // A new file's columns are not the old one's categories.
    const QString numbers = writeFixture(*dir, "numbers.txt", "1 2\n3 4\n");
    open(numbers);
    QVERIFY(mImport.data(mImport.index(0, 1), Qt::ToolTipRole).isNull());
}

void TestVImportCopy::offer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<int>("answer");

    const QByteArray survey = "age income\n31 -99\n-99 20\n45 -99\n50 35\n";
    // Counted from the rows above: age holds -99 once and income twice, and it is the lowest value
    // of both.
    const QString asked = "-99 looks like a missing-value code: it is the lowest value of age "
                          "(1 cell) and income (2 cells). Use -99 as the missing value?";
    QTest::newRow("-99 at the bottom, Yes") << survey << "" << asked << int(QMessageBox::Yes);
    QTest::newRow("-99 at the bottom, No") << survey << "" << asked << int(QMessageBox::No);
    // 99 is the highest value, but 98 is also there right below it, so it passes for an ordinary
    // age and no question comes.
    QTest::newRow("99 at the top of ages 20 to 98") << QByteArray("20\n98\n99\n56\n") << ""
                                                    << "" << 0;
    QTest::newRow("a code typed already") << survey << "-9"
                                          << "" << 0;
}

void TestVImportCopy::offer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    QFETCH(int, answer);

    // Has to be set before the file is opened, because the question is asked while opening and a
    // code already typed keeps it away.
    missingField()->setText(typed);
    const QString path = writeFixture(*dir, "data.txt", bytes);
    if (question.isEmpty())
        open(path);
    else
        open(path, {QMessageBox::StandardButton(answer)});
    QCOMPARE(watcher->boxTexts(), question.isEmpty() ? QStringList() : QStringList {question});
    if (question.isEmpty()) {
        QCOMPARE(missingField()->text(), typed);
        return;
    }
    // The income of the first data row, which is -99. After Yes it is shown in brackets as
    // missing; after No it stays a plain number.
    const QModelIndex code = mImport.index(0, 1);
    if (answer == QMessageBox::Yes) {
        QCOMPARE(missingField()->text(), QString("-99"));
        QCOMPARE(mImport.data(code).toString(), QString("(-99)")); // refreshed
    } else {
        QCOMPARE(missingField()->text(), QString());
        QCOMPARE(mImport.data(code).toString(), QString("-99"));
    }
    // Asked once for a file and its code, also when it is read again.
    missingField()->clear();
    // The field was emptied first, so a typed code cannot be what holds the question back. Reading
    // again and reopening the same path must both leave the count of boxes at 1.
    screen->findChild<QAbstractButton*>("tb_Read")->click();
    open(path);
    QCOMPARE(watcher->boxTexts().size(), 1);
}

// The tool reads the copy as its command file names it: every row whole, every value a
// number, the missing cells as the code.
void TestVImportCopy::standInReadsEveryValue()
{
    // 20 filler rows and 4 more make 24. Missing are the 20 empty groups of the filler, the NA
    // score and the empty group of row 23, 22 in all.
    const QString path = writeFixture(*dir, "export.csv",
        padded("\"id\",\"group\",\"score\"\n", "0,,0\n", "1,a,2.5\n2,b,NA\n3,,7\n4,a,1e-3\n"));
    open(path);
    mImport.setHeaders({"id", "group", "score"});
    newProject({QMessageBox::Yes});
    QCOMPARE(spy->count(), 1);
    QCOMPARE(standInReads(spy->at(0)), QString("data: 24 rows of 3 values, 22 missing\n"));
}

// Returns the tool's output, or a text saying what went wrong. QVERIFY cannot be used in a
// function that returns a value, so the caller's QCOMPARE fails and prints that text.
QString TestVImportCopy::standInReads(const QVariantList& vProject)
{
    auto* project = new Workspace;
    project->on_import(vProject.at(0).toString(), vProject.at(1).toString(),
        vProject.at(2).toString(), vProject.at(3).toStringList(), vProject.at(4).toStringList());
    // The text is copied out before the project is deleted; nothing below needs the widget.
    const QString commands = project->findChild<QTextEdit*>("te_SyntaxEditor")->toPlainText();
    delete project;
    // Looks for the codes of each word column as a complete comment line, such as "# sex: 1 =
    // female, 2 = male", either at the very start of the commands or after a line break.
    for (const QString& name : vProject.at(3).toStringList()) {
        const QString words = vProject.at(4).toStringList().filter(name + ": ").value(0);
        if (!commands.startsWith("# " + words + "\n") && !commands.contains("\n# " + words + "\n"))
            return "no comment line for " + name + " in:\n" + commands;
    }
    // The word columns must be declared together on one line, in the order of the signal, as in
    // "NOMINAL: group;". Without word columns the line is not asked for.
    if (!vProject.at(3).toStringList().isEmpty()
        && !commands.contains("\nNOMINAL: " + vProject.at(3).toStringList().join(' ') + ";"))
        return "no NOMINAL line in:\n" + commands;
    const QString commandFile = writeFixture(*dir, "project.imp", commands.toUtf8());
    QProcess tool;
    tool.start(standInToolPath(), {"--quiet", "--read-data", commandFile});
    // waitForFinished() also returns false when the program could not be started, so that case
    // ends here as well as a timeout or a nonzero exit code.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return "the stand-in failed: " + QString::fromUtf8(tool.readAllStandardOutput());
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Files as other programs wrote them (see the README beside each), opened, made a project of
// with every question answered Yes, and read by the stand-in tool as the tool reads data.
void TestVImportCopy::exportsReachTheTool_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("nominal");
    QTest::addColumn<QString>("read");

    const QString ofFour = "data: 4 rows of 4 values, 3 missing\n";
    QTest::newRow("R write.csv") << "text-exports/r-write-csv.csv" << 1 << "sex" << ofFour;
    QTest::newRow("R write.csv2") << "text-exports/r-write-csv2.csv" << 1 << "sex" << ofFour;
    QTest::newRow("R write.table, tabs")
        << "text-exports/r-write-table-tab.txt" << 1 << "sex" << ofFour;
    QTest::newRow("R names with blanks") << "text-exports/r-names-with-blanks.csv" << 1 << "note"
                                         << "data: 2 rows of 3 values, 1 missing\n";
    const QString ofThree = "data: 4 rows of 3 values, 2 missing\n";
    QTest::newRow("pandas, empty cells")
        << "text-exports/pandas-na-empty.csv" << 1 << "" << ofThree;
    QTest::newRow("pandas, NA") << "text-exports/pandas-na-NA.csv" << 1 << "" << ofThree;
    QTest::newRow("pandas, dots") << "text-exports/pandas-na-dot.csv" << 1 << "" << ofThree;
    QTest::newRow("pandas, decimal comma")
        << "text-exports/pandas-semicolon-decimal-comma.csv" << 1 << "" << ofThree;
    // The stray word, then the settings' code.
    const QString sheet = "data: 4 rows of 5 values, 5 missing\n";
    QTest::newRow("pandas to_excel, xlsx") << "spreadsheets/survey.xlsx" << 2 << "sex" << sheet;
    QTest::newRow("pandas to_excel, ods") << "spreadsheets/survey.ods" << 2 << "sex" << sheet;
}

void TestVImportCopy::exportsReachTheTool()
{
    QFETCH(QString, fixture);
    QFETCH(int, questions);
    QFETCH(QString, nominal);
    QFETCH(QString, read);

    // Works on a copy in the temporary directory, because the file for the tool is written beside
    // its source and would otherwise land among the fixtures.
    const QString path = dir->filePath(QFileInfo(fixture).fileName());
    QVERIFY(QFile::copy(QStringLiteral(QUARN_TEST_DATA_DIR "/") + fixture, path));
    watcher->answerFileDialog(path);
    screen->findChild<QAbstractButton*>("tb_Open")->click();
    // The second word of the expected output is the row count: "data: 4 rows of 4 values" gives 4.
    // This checks the import itself before a project is made from it.
    QCOMPARE(mImport.rowCount(), read.section(' ', 1, 1).toInt());
    QList<QMessageBox::StandardButton> yes;
    // One Yes too many would stay queued and fail in cleanup().
    for (int i = 0; i < questions; ++i)
        yes.append(QMessageBox::Yes);
    newProject(yes);
    QCOMPARE(spy->count(), 1);
    QCOMPARE(spy->at(0).at(3).toStringList().join(' '), nominal);
    QCOMPARE(standInReads(spy->at(0)), read);
}

// The .moc file is included below because the class with Q_OBJECT is declared in this .cpp and not
// in a header.
QTEST_MAIN(TestVImportCopy)
#include "tst_vimportcopy.moc"
