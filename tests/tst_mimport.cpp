/*
 * Tests MImport, the table model that shows imported rows under editable column names. Rows go in
 * through setRows, names through the header methods, and the results are read back through the
 * calls a view makes, with signal spies checking the notifications. The name separator and the
 * missing-value code live outside the model, in the shared cSettings and cImport objects, so both
 * are reset before each test. Rows and names are set separately: new rows leave the old names in
 * place until the header is set or reset, and several tests build on that.
 */
#include <QColor>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "cimport.h"
#include "csettings.h"
#include "importobjects.h"
#include "mimport.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "toplevels.h"

namespace {

// A model holding these rows, with the widest row's field count as its column count.
void fill(MImport& vModel, const QList<QStringList>& vRows)
{
    // The count is passed on separately because rows may be of unequal length; {"a", "b"} followed
    // by {"7"} gives 2 columns, and the second row is short by one field.
    int columns = 0;
    for (const QStringList& row : vRows)
        columns = qMax(columns, row.size());
    // Rows must come first: resetHeader makes one default name per column of the rows the model
    // then holds.
    vModel.setRows(vRows, columns);
    vModel.resetHeader();
}

// Fields are numbered in reading order, so each cell is unique: with 3 columns, row 1, column 2
// holds 1 * 3 + 2 = 5.
QList<QStringList> rowsOf(int vCount, int vColumns)
{
    QList<QStringList> rows;
    for (int row = 0; row < vCount; ++row) {
        QStringList fields;
        for (int column = 0; column < vColumns; ++column)
            fields << QString::number(row * vColumns + column);
        rows << fields;
    }
    return rows;
}

// The separator is set before do_apply is sent, so whatever reacts to the signal finds the new
// value.
void setVariablesSeparator(const QString& vSeparator)
{
    cSettings.setVariablesSeparator(vSeparator);
    emit cSettings.do_apply();
}

} // namespace

// Each test makes its own MImport, so only the settings and the missing code can carry over from
// one to the next. A slot ending in _data supplies the rows for the test of the same name.
class TestMImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void beforeAnyImport();
    void expandNames_data();
    void expandNames();
    void setHeader_data();
    void setHeader();
    void resetHeaderGivesDefaultNames();
    void namesWithoutRowsChangeNothing();
    void setHeaderAtAppendsColumns();
    void surplusNamesKept();
    void viewFollowsColumnCount();
    void cellRoles_data();
    void cellRoles();
    void missingCodeReadAtEachCall();
    void headerData();
    void checkNamesCount_data();
    void checkNamesCount();
    void unicodeFieldsRoundTrip();
};

// Clearing the storage is not enough, as cSettings is a live object; do_apply follows so that the
// change takes effect. resetHeaderGivesDefaultNames relies on this when it expects a blank as
// separator after earlier rows have set others.
void TestMImport::init()
{
    QSettings().clear();
    emit cSettings.do_apply();
    cImport.importMissingValue(QString());
}

// Runs after each test function and data row, when the test's local models, views and watchers
// have already been destroyed.
void TestMImport::cleanup()
{
    verifyNoTopLevels();
}

// A new model is not empty across: it has one column named with a placeholder, but no rows.
void TestMImport::beforeAnyImport()
{
    MImport model;
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("<NO DATA>"));
    QCOMPARE(model.headersText(), QString("<NO DATA>"));
}

// A token is expanded only if it reads as prefix and number, dash, same prefix and a higher
// number. Otherwise it must come back unchanged, since a dash may be part of an ordinary name.
void TestMImport::expandNames_data()
{
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("range then a name")
        << QStringList {"x1-x3", "y"} << QStringList {"x1", "x2", "x3", "y"};
    QTest::newRow("descending stays") << QStringList {"x3-x1"} << QStringList {"x3-x1"};
    // The end must be greater than the start; equal numbers do not count as a range.
    QTest::newRow("single-number range stays") << QStringList {"x1-x1"} << QStringList {"x1-x1"};
    // The parts are read as numbers, so the padding is lost: "x01" gives 1 and the first name is
    // "x1".
    QTest::newRow("leading zeros dropped")
        << QStringList {"x01-x03"} << QStringList {"x1", "x2", "x3"};
    // The prefix may not contain digits, so "v2a" rules the token out although 1 to 3 would be a
    // valid range.
    QTest::newRow("digit in prefix stays")
        << QStringList {"v2a1-v2a3"} << QStringList {"v2a1-v2a3"};
    QTest::newRow("other prefix stays") << QStringList {"x1-y3"} << QStringList {"x1-y3"};
    // Only the first two dash-separated parts count, here "x1" and "x2".
    QTest::newRow("third part ignored") << QStringList {"x1-x2-x9"} << QStringList {"x1", "x2"};
    QTest::newRow("prefix with underscore")
        << QStringList {"item_8-item_10"} << QStringList {"item_8", "item_9", "item_10"};
    // The first part is "a", which has no number, so the valid-looking "x1-x3" after it is not
    // considered.
    QTest::newRow("no digits before the dash")
        << QStringList {"a-x1-x3"} << QStringList {"a-x1-x3"};
    QTest::newRow("plain dash") << QStringList {"pre-post", "-"} << QStringList {"pre-post", "-"};
    // Empty tokens have to survive because each one holds the place of a column.
    QTest::newRow("empty tokens kept") << QStringList {"", "a", ""} << QStringList {"", "a", ""};
    // Expanding this would create 999,999,999 names from one short token, so the width of a range
    // is limited.
    QTest::newRow("too wide a range stays")
        << QStringList {"x1-x999999999"} << QStringList {"x1-x999999999"};
}

void TestMImport::expandNames()
{
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, expected);

    MImport model;
    QCOMPARE(model.expandNames(tokens), expected);
}

void TestMImport::setHeader_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    // Two tokens make four names, so ranges are expanded before names are matched to columns.
    QTest::newRow("range fills columns")
        << " " << 4 << "x1-x3 y" << QStringList {"x1", "x2", "x3", "y"};
    // Columns beyond the given names keep what they had, here the default names from fill.
    QTest::newRow("fewer names keep the rest")
        << " " << 3 << "a" << QStringList {"a", "Var1", "Var2"};
    QTest::newRow("extra names ignored") << " " << 2 << "a b c" << QStringList {"a", "b"};
    // The empty token between the two blanks uses up column 1 without renaming it, so "c" lands in
    // column 2 and not in column 1.
    QTest::newRow("double separator keeps a name")
        << " " << 3 << "a  c" << QStringList {"a", "Var1", "c"};
    QTest::newRow("names kept untrimmed") << "," << 2 << " a ,b" << QStringList {" a ", "b"};
    QTest::newRow("comma separator") << "," << 3 << "a,b,c" << QStringList {"a", "b", "c"};
    QTest::newRow("comma separator leaves spaces")
        << "," << 2 << "a b,c" << QStringList {"a b", "c"};
    // The separator matches only as a whole: "a; b;c" splits once, as the second semicolon has no
    // blank after it. Two names for three columns leave Var2.
    QTest::newRow("separator of two characters")
        << "; " << 3 << "a; b;c" << QStringList {"a", "b;c", "Var2"};
}

void TestMImport::setHeader()
{
    QFETCH(QString, separator);
    QFETCH(int, columns);
    QFETCH(QString, text);
    QFETCH(QStringList, names);

    setVariablesSeparator(separator);
    MImport model;
    fill(model, rowsOf(2, columns));
    // Created after fill, so the signals sent while filling are not counted.
    QSignalSpy changed(&model, &MImport::headerDataChanged);

    model.setHeader(text);
    QCOMPARE(model.headers(), names);
    QCOMPARE(model.columnCount(), columns);
    // One signal has to cover all columns, also those whose names did not change. Arguments 1 and
    // 2 are the first and last section, so 4 columns give 0 and 3.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(1).toInt(), 0);
    QCOMPARE(changed.first().at(2).toInt(), columns - 1);
}

void TestMImport::resetHeaderGivesDefaultNames()
{
    MImport model;
    fill(model, rowsOf(2, 3));
    model.setHeader("a b c");

    // Drops the names typed in and numbers the columns from 0.
    model.resetHeader();
    QCOMPARE(model.headers(), (QStringList {"Var0", "Var1", "Var2"}));
    QCOMPARE(model.headersText(), QString("Var0 Var1 Var2"));
    setVariablesSeparator(",");
    // The text is joined at the time of the call, so a new separator shows without setting the
    // names again.
    QCOMPARE(model.headersText(), QString("Var0,Var1,Var2"));
}

void TestMImport::namesWithoutRowsChangeNothing()
{
    MImport model;
    QSignalSpy changed(&model, &MImport::headerDataChanged);
    // With no rows imported, the names have no columns to go to: the placeholder stays and no
    // signal is sent.
    model.setHeader("a b");
    model.setHeaders({"c", "d"});
    QCOMPARE(model.headers(), QStringList {"<NO DATA>"});
    QCOMPARE(changed.count(), 0);

    // An import of zero columns differs from no import at all: the placeholder goes and the list
    // of names is empty.
    model.setRows(QList<QStringList>(), 0);
    model.resetHeader();
    QCOMPARE(model.headers(), QStringList());
    QCOMPARE(model.columnCount(), 0);
}

void TestMImport::setHeaderAtAppendsColumns()
{
    MImport model;
    fill(model, rowsOf(1, 2));
    QSignalSpy changed(&model, &MImport::headerDataChanged);
    QSignalSpy inserted(&model, &MImport::columnsInserted);

    // A name of blanks only ends up as the default name, while " b " below keeps its blanks. The
    // rows have 2 columns, so the calls for 2 and 3 each add one at the end.
    model.setHeaderAt(0, "  ");
    model.setHeaderAt(1, " b ");
    model.setHeaderAt(2, "");
    model.setHeaderAt(3, "d");
    QCOMPARE(model.headers(), (QStringList {"Var0", " b ", "Var2", "d"}));
    QCOMPARE(model.header(1), QString(" b "));
    // Asking for a name past the last column gives an empty string.
    QCOMPARE(model.header(9), QString());
    // All four calls report a header change, but only the two that added a column report an
    // insertion.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(changed.at(3).at(1).toInt(), 3);
    QCOMPARE(inserted.count(), 2);
}

void TestMImport::surplusNamesKept()
{
    MImport model;
    fill(model, rowsOf(1, 4));
    model.setHeader("a b c d");

    // The rows shrink to 2 columns while 4 names remain. Setting two names replaces the first two
    // and does not cut off "c" and "d", so the model still has 4 columns.
    model.setRows({{"1", "2"}}, 2);
    model.setHeader("x y");
    QCOMPARE(model.headers(), (QStringList {"x", "y", "c", "d"}));
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headersText(), QString("x y c d"));
    // Column 3 lies beyond the 2 columns of the rows. Such a cell is empty on red, unlike a field
    // missing from a short row within the column count, which shows "()" on black.
    const QModelIndex surplus = model.index(0, 3);
    QCOMPARE(model.data(surplus).toString(), QString());
    QCOMPARE(model.data(surplus, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
}

// A view learns of added and removed columns only through the model's notifications.
void TestMImport::viewFollowsColumnCount()
{
    MImport model;
    QTableView view;
    // Attached before the rows arrive, so the view starts with the placeholder column and reaches
    // 5 only if the model announces the new ones.
    view.setModel(&model);
    fill(model, rowsOf(3, 5));
    QCOMPARE(view.horizontalHeader()->count(), 5);
    QCOMPARE(view.model()->headerData(4, Qt::Horizontal).toString(), QString("Var4"));

    // Going from 5 columns to 1 takes both calls, as the 5 old names would otherwise keep their
    // columns.
    model.setRows({{"1"}}, 1);
    model.resetHeader();
    QCOMPARE(view.horizontalHeader()->count(), 1);
    model.setHeaderAt(1, "extra");
    QCOMPARE(view.horizontalHeader()->count(), 2);
}

// Each row gives a field, the missing-value code in force, the text shown and the look. Missing
// fields appear in brackets around the text as imported.
void TestMImport::cellRoles_data()
{
    QTest::addColumn<QString>("field"); // "<absent>" for a short row's missing field
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("look"); // "plain", "missing" or "flagged"

    // Numbers are shown as the text in the file and not reformatted, so 1e3 does not become 1000.
    QTest::newRow("exponent as written") << "1e3"
                                         << "-99"
                                         << "1e3"
                                         << "plain";
    QTest::newRow("every digit kept") << "2.345"
                                      << "-99"
                                      << "2.345"
                                      << "plain";
    QTest::newRow("negative") << "-3"
                              << "-99"
                              << "-3"
                              << "plain";
    QTest::newRow("plus sign kept") << "+2"
                                    << "-99"
                                    << "+2"
                                    << "plain";
    QTest::newRow("missing code") << "-99"
                                  << "-99"
                                  << "(-99)"
                                  << "missing";
    // The code is compared as a number, so -99.0 matches -99, while the brackets keep the spelling
    // of the file.
    QTest::newRow("missing written as decimal") << "-99.0"
                                                << "-99"
                                                << "(-99.0)"
                                                << "missing";
    QTest::newRow("word") << "abc"
                          << "-99"
                          << "abc"
                          << "flagged";
    // NA counts as missing without being the code; the next row shows that N/A does so even when
    // no code is set.
    QTest::newRow("word read as missing") << "NA"
                                          << "-99"
                                          << "(NA)"
                                          << "missing";
    QTest::newRow("word read as missing, no code") << "N/A"
                                                   << ""
                                                   << "(N/A)"
                                                   << "missing";
    QTest::newRow("empty field") << ""
                                 << "-99"
                                 << "()"
                                 << "missing";
    QTest::newRow("absent field") << "<absent>"
                                  << "-99"
                                  << "()"
                                  << "missing";
    // A failed text-to-number conversion in Qt returns 0. The word must not match code 0 through
    // that and has to stay flagged.
    QTest::newRow("code 0 leaves a word") << "abc"
                                          << "0"
                                          << "abc"
                                          << "flagged";
    QTest::newRow("code 0 marks zero") << "0"
                                       << "0"
                                       << "(0)"
                                       << "missing";
    // Missing because there is no field and not because of the code, so the brackets are empty and
    // not "(0)".
    QTest::newRow("code 0, absent") << "<absent>"
                                    << "0"
                                    << "()"
                                    << "missing";
    // A code has to be a whole number. Cutting -99.5 down to -99 would wrongly mark this cell, and
    // the next row shows that even an identical decimal is not matched.
    QTest::newRow("decimal code marks nothing") << "-99"
                                                << "-99.5"
                                                << "-99"
                                                << "plain";
    QTest::newRow("decimal code, decimal cell") << "-99.5"
                                                << "-99.5"
                                                << "-99.5"
                                                << "plain";
    // Equal text is not enough: a code that is no number is ignored, and the word is flagged like
    // any other.
    QTest::newRow("word code marks nothing") << "abc"
                                             << "abc"
                                             << "abc"
                                             << "flagged";
    // An empty code means that there is none; reading it as 0 would mark every zero as missing.
    QTest::newRow("empty code marks nothing") << "0"
                                              << ""
                                              << "0"
                                              << "plain";
    // Blanks around the code are ignored.
    QTest::newRow("padded code") << "-99"
                                 << " -99 "
                                 << "(-99)"
                                 << "missing";
}

void TestMImport::cellRoles()
{
    QFETCH(QString, field);
    QFETCH(QString, code);
    QFETCH(QString, display);
    QFETCH(QString, look);

    MImport model;
    const bool absent = field == "<absent>";
    // The absent case leaves out the second field but still states 2 columns, which makes the cell
    // a missing field and not one outside the rows.
    model.setRows({{"1", "2"}, absent ? QStringList {"1"} : QStringList {"1", field}}, 2);
    model.resetHeader();
    // Set after the rows are in, so the code cannot have been applied while they were stored.
    cImport.importMissingValue(code);
    const QModelIndex index = model.index(1, 1);

    QCOMPARE(model.data(index).toString(), display);
    const QVariant background = model.data(index, Qt::BackgroundRole);
    const QVariant foreground = model.data(index, Qt::ForegroundRole);
    // A plain cell returns no colours at all, which leaves them to the view. The other two looks
    // share white text and differ in the background, black for missing and red for flagged.
    if (look == "plain") {
        QVERIFY(!background.isValid());
        QVERIFY(!foreground.isValid());
    } else {
        const QColor expected = look == "missing" ? QColor(0, 0, 0, 255) : QColor(255, 0, 0, 255);
        QCOMPARE(background.value<QColor>(), expected);
        QCOMPARE(foreground.value<QColor>(), QColor(255, 255, 255, 255));
    }
    QCOMPARE(
        model.data(index, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Roles the model does not serve, and an invalid index, must give an invalid QVariant, not an
    // empty string.
    QVERIFY(!model.data(index, Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
}

// The code can change while the table is on display. The same stored rows must follow it without
// another setRows: first -99 is bracketed, then 5 is and -99 is plain again.
void TestMImport::missingCodeReadAtEachCall()
{
    MImport model;
    fill(model, {{"-99", "5"}});
    cImport.importMissingValue("-99");
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("(-99)"));
    cImport.importMissingValue("5");
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("-99"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString("(5)"));
}

void TestMImport::headerData()
{
    MImport model;
    // Twelve rows give row labels from 1 to 12, one more than the section number.
    fill(model, rowsOf(12, 2));
    model.setHeader("a b");
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("b"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("1"));
    QCOMPARE(model.headerData(11, Qt::Vertical).toString(), QString("12"));
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(model.rowCount(), 12);
    // A cell has no children. A table model has to answer 0 for a valid parent, or it would look
    // like a tree.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

void TestMImport::checkNamesCount_data()
{
    QTest::addColumn<int>("names");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("passes");

    // The check passes when there are at least as many names as columns; only too few names fail.
    QTest::newRow("as many") << 3 << 3 << true;
    QTest::newRow("more names") << 4 << 2 << true;
    QTest::newRow("fewer names") << 1 << 3 << false;
}

void TestMImport::checkNamesCount()
{
    QFETCH(int, names);
    QFETCH(int, columns);
    QFETCH(bool, passes);

    MImport model;
    // fill makes as many default names as the first count says. The next call swaps in rows of the
    // other width, which is how the two numbers come to differ.
    fill(model, rowsOf(1, names));
    model.setRows(rowsOf(1, columns), columns); // names left as they were
    // Has to exist before the check runs, so that a message box opened by it would be recorded.
    ModalWatcher watcher;

    QCOMPARE(model.checkNamesCount(), passes);
    QCOMPARE(watcher.seen().size(), 0); // the screen tells the user
}

// Cells are stored packed as UTF-8; what goes in must come out.
void TestMImport::unicodeFieldsRoundTrip()
{
    MImport model;
    // The fields differ in characters and bytes: "Zürich" has 6 characters in 7 bytes, "日本" 2 in
    // 6. The no-break space must also come through and not be trimmed or replaced.
    const QStringList fields {"Zürich", "", "日本", "x\u00a0y", "1.5"};
    fill(model, {fields, {"7"}});
    for (int column = 0; column < 4; ++column) {
        // An empty field is shown as "()", so that text is expected in its place; the other fields
        // come back unchanged.
        const QString empty = fields.at(column).isEmpty() ? QString("()") : QString();
        QCOMPARE(model.data(model.index(0, column)).toString(), empty + fields.at(column));
    }
    QCOMPARE(model.data(model.index(0, 4)).toString(), QString("1.5"));
    // The second row lies behind the multi-byte fields of the first, so a mix-up of byte and
    // character counts would show here. Its remaining columns have no field and read as missing.
    QCOMPARE(model.data(model.index(1, 0)).toString(), QString("7"));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QString("()"));
}

// The view and header tests need widgets, so a full application object is created and not only a
// core one.
QTEST_MAIN(TestMImport)
#include "tst_mimport.moc"
