/*
 * Works the import screen as a user would, clicking buttons found by object name, and compares
 * what the widgets show, what the shared mImport and cImport hold and which bytes are on disk. A
 * modal dialog keeps the click that opened it from returning, so its answer is queued with
 * ModalWatcher, or a NameDialogDriver is started, before that click. The import objects and
 * settings outlive a screen, so init resets the import state, and settings a screen reads when
 * built are set before makeScreen. cleanup restores the static limits that some cases lower and
 * fails the case if a queued answer was not used.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include <sys/stat.h>

#include "cellrules.h"
#include "cimport.h"
#include "csettings.h"
#include "dataload.h"
#include "datareader.h"
#include "dtitleeditor.h"
#include "fixtures.h"
#include "importobjects.h"
#include "mimport.h"
#include "missingsummary.h"
#include "modalwatcher.h"
#include "settingsobjects.h"
#include "sidebyside.h"
#include "toplevels.h"
#include "vimport.h"
#include "wmissingpicture.h"
#include "wtextlinesview.h"

namespace {

// QIcon has no comparison, so both are drawn at 16 pixels and the images compared. The null check
// is needed because an absent icon and an absent resource would both draw as empty images and look
// equal.
bool sameIcon(const QIcon& vIcon, const QString& vResource)
{
    return !vIcon.isNull() && vIcon.pixmap(16).toImage() == QIcon(vResource).pixmap(16).toImage();
}

// Answers the name dialog that is about to open: types each text in turn and presses OK,
// recording the name it opened with and each message it showed; Cancel when out of texts.
class NameDialogDriver : public QObject
{
public:
    // The dialog runs an event loop inside the click that opens it, and the test stands still
    // meanwhile. The timer goes on firing in that loop, so the driver must exist before the click
    // and live until it returns.
    explicit NameDialogDriver(const QStringList& vTexts) : texts(vTexts)
    {
        connect(&timer, &QTimer::timeout, this, &NameDialogDriver::poll);
        timer.start(10);
    }

    // Counts dialogs, not polls: a dialog that refuses a text and stays open is still one.
    int opened = 0;
    // What the latest dialog held before anything was typed into it.
    QString firstTitle;
    QStringList messages;

private:
    void poll()
    {
        // Other modal windows, such as message boxes, fail the cast and are left alone.
        auto* dialog = qobject_cast<DTitleEditor*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The same dialog is met again on each tick while it stays open; only the first meeting is
        // counted and has its title recorded.
        if (dialog != current) {
            current = dialog;
            ++opened;
            firstTitle = dialog->title();
        }
        // Without this a dialog that refused the last text would stay open and the click that
        // opened it would never return.
        if (texts.isEmpty()) {
            dialog->findChild<QToolButton*>("tb_Cancel")->click();
            return;
        }
        dialog->findChild<QLineEdit*>("le_Title")->setText(texts.takeFirst());
        dialog->findChild<QToolButton*>("tb_OK")->click();
        // An accepted text closes the dialog during the click, so one that is still visible has
        // refused it and shows why.
        if (dialog->isVisible())
            messages << dialog->findChild<QLabel*>("lblMessage")->text();
    }

    QStringList texts;
    // Turns null when the dialog is destroyed, so a later dialog that happens to get the same
    // address is still recognised as new.
    QPointer<DTitleEditor> current;
    QTimer timer;
};

} // namespace

class TestVImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void buttons_data();
    void buttons();
    void editableSetting_data();
    void editableSetting();
    void openShowsTextAndTable();
    void newProjectChecks_data();
    void newProjectChecks();
    void newProjectEmits_data();
    void newProjectEmits();
    void refreshAsksToSaveChanges_data();
    void refreshAsksToSaveChanges();
    void saveButton();
    void dataFileWarnings_data();
    void dataFileWarnings();
    void returnInMissingValueRefreshes();
    void missingAsDefaultOnShow_data();
    void missingAsDefaultOnShow();
    void escapeFocusesText();
    void closingOnlyHides();
    void namesButton();
    void headerClickRenamesColumn();
    void longLineOpens();
    void progressAndCancel_data();
    void progressAndCancel();
    void summaryOffTheGuiThread_data();
    void summaryOffTheGuiThread();
    void outOfMemoryIsRefused();
    void largeTextShownByLines();
    void unreadableFileKeepsTable_data();
    void unreadableFileKeepsTable();
    void programExports_data();
    void programExports();
    void decimalCommaBox();
    void missingTokensApplied();

private:
    // Finds a widget or layout of the screen by object name, at any depth.
    template <typename T> T* child(const char* vName) const;
    void makeScreen(bool vEditable = false);
    QString fixture(const QByteArray& vBytes);
    void openFile(const QString& vPath);
    void cancelOpen();
    // Works through QAbstractButton, the common base of the tool buttons and push buttons on the
    // screen.
    void click(const char* vButton) { child<QAbstractButton>(vButton)->click(); }

    std::unique_ptr<QTemporaryDir> dir;
    // Made anew for each case, so its record of dialogs starts at 0, the index many checks pass to
    // boxTexts.
    std::unique_ptr<ModalWatcher> watcher;
    QPointer<VImport> screen; // deleted in cleanup unless a sub-window took it
};

// The name is written to the log because a null result alone would not tell which lookup failed.
template <typename T> T* TestVImport::child(const char* vName) const
{
    T* found = screen->findChild<T*>(QString::fromLatin1(vName));
    if (!found)
        qWarning("no %s", vName);
    return found;
}

void TestVImport::init()
{
    // cImport and mImport are shared by all cases and would otherwise still hold the last file and
    // its names.
    resetImportState();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    watcher = std::make_unique<ModalWatcher>();
}

void TestVImport::cleanup()
{
    // Both limits are static, so a lowered value would reach the next case. They are set here, not
    // at the end of the cases that lower them, because a failed check returns from its case early.
    DataLoad::setProgressThreshold(500);
    VImport::setLargeTextChars(4 * 1024 * 1024);
    // Does nothing when the screen is already gone, as after a case whose MDI area took it over
    // and was destroyed.
    delete screen.data();
    // An answer left in the queue means that a dialog the case expected did not open.
    QCOMPARE(watcher->pending(), 0);
    watcher.reset();
    verifyNoTopLevels();
}

void TestVImport::makeScreen(bool vEditable)
{
    // The setting is applied before the screen is built because a screen keeps the mode it was
    // built with. The signal also carries along any other setting the case changed just before
    // calling this.
    cSettings.setImportEditable(vEditable);
    emit cSettings.do_apply();
    screen = new VImport;
}

// The name is always data.dat, so a second call overwrites the first file. Cases that need two
// files call writeFixture with names of their own.
QString TestVImport::fixture(const QByteArray& vBytes)
{
    return writeFixture(*dir, "data.dat", vBytes);
}

// The path is queued first because the file dialog opens and closes within the click. If the file
// also brings up a message box, its answer has to be queued before the click too, so such cases
// spell out these steps themselves.
void TestVImport::openFile(const QString& vPath)
{
    watcher->answerFileDialog(vPath);
    click("tb_Open");
}

// An empty path stands for a cancelled dialog, as it does in Qt's own file dialog functions.
void TestVImport::cancelOpen()
{
    watcher->answerFileDialog(QString());
    click("tb_Open");
}

// Pins down the layout: which widget stands where, the properties users rely on and the order in
// which Tab visits the fields.
void TestVImport::form()
{
    makeScreen();
    QCOMPARE(screen->windowTitle(), QString("Import Data"));
    QVERIFY(sameIcon(screen->windowIcon(), ":/images/iIMPORT"));
    QCOMPARE(screen->size(), QSize(326, 572));

    auto* splitter = child<QSplitter>("splitter");
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QVERIFY(!splitter->childrenCollapsible());
    // Widget 0 is the upper one in a vertical splitter, so the text stands above the table.
    QCOMPARE(splitter->widget(0), child<QWidget>("lwDataFile"));
    QCOMPARE(splitter->widget(1), child<QWidget>("lwTable"));
    QCOMPARE(child<QVBoxLayout>("vlDataFile")->contentsMargins(), QMargins());
    QCOMPARE(child<QVBoxLayout>("vlTable")->contentsMargins(), QMargins());
    auto* hlDataFile = child<QHBoxLayout>("hlDataFile");
    // In the order of the layout, left to right; the position in this list is the layout index
    // that is checked.
    const char* fileRow[] = {"lbl_InputFile", "le_FileName", "tb_Open", "tb_Read", "tb_Save"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(hlDataFile->itemAt(i)->widget(), child<QWidget>(fileRow[i]));
    auto* hlTable = child<QHBoxLayout>("hlTable");
    QCOMPARE(hlTable->itemAt(0)->widget(), child<QWidget>("pbHeaderNames"));
    QCOMPARE(hlTable->itemAt(1)->widget(), child<QWidget>("leImportMissingValue"));
    QCOMPARE(hlTable->itemAt(2)->widget(), child<QWidget>("chkDecimalComma"));
    QCOMPARE(child<QCheckBox>("chkDecimalComma")->text(), QString("Decimal comma"));
    // The spacer counts as a layout item too, which is why the Refresh button is item 4 and not 3.
    QVERIFY(hlTable->itemAt(3)->spacerItem());
    QCOMPARE(hlTable->itemAt(4)->widget(), child<QWidget>("pb_Import"));

    QCOMPARE(child<QLabel>("lbl_InputFile")->buddy(), child<QWidget>("le_FileName"));
    QCOMPARE(child<QLabel>("lbl_DataFrame")->text(), QString("Data Frame"));
    QCOMPARE(child<QLabel>("lbl_DataFrame")->buddy(), child<QWidget>("tv_DataFrame"));
    QVERIFY(child<QLineEdit>("le_FileName")->isReadOnly());
    auto* text = child<QPlainTextEdit>("te_FileContent");
    QCOMPARE(text->font().family(), QString("Courier New"));
    QCOMPARE(text->font().pointSize(), 10);
    // Tab has to leave the text rather than insert a tab character, or the focus order checked
    // below would stop here.
    QVERIFY(text->tabChangesFocus());
    auto* missing = child<QLineEdit>("leImportMissingValue");
    QCOMPARE(missing->placeholderText(), QString("MISSING value"));
    QVERIFY(missing->isClearButtonEnabled());
    QCOMPARE(missing->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(missing->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    auto* table = child<QTableView>("tv_DataFrame");
    QVERIFY(table->alternatingRowColors());
    QVERIFY(!table->wordWrap());
    // The table shows the shared model itself, so other cases can read mImport directly for what
    // the table holds.
    QCOMPARE(table->model(), &mImport);
    QVERIFY(child<QPushButton>("pbHeaderNames")->isCheckable());

    // Only the relative order of these names matters; other widgets may stand between them.
    const QStringList tabOrder {"le_FileName", "tb_Open", "te_FileContent", "pb_Import",
        "tv_DataFrame", "pb_NewProject", "tb_Save", "tb_Read", "pbHeaderNames"};
    QStringList chain;
    QWidget* widget = child<QWidget>("le_FileName");
    // The focus chain is a ring that also runs through widgets not in the list, which are skipped.
    // The limit of 100 steps ends the walk when a name is missing, and the compare then shows how
    // far it got.
    for (int step = 0; step < 100 && chain.size() < tabOrder.size(); ++step) {
        if (tabOrder.contains(widget->objectName()) && !chain.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(chain, tabOrder);
}

// The icon column leaves out the :/images/ prefix, which buttons adds before comparing.
void TestVImport::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("shortcut");

    QTest::newRow("Open") << "tb_Open"
                          << "Open"
                          << "Open Data File"
                          << "iOPEN"
                          << "Ctrl+O";
    QTest::newRow("Read") << "tb_Read"
                          << "Read"
                          << "Parse data file"
                          << "iCSV"
                          << "Ctrl+R";
    QTest::newRow("Save") << "tb_Save"
                          << ""
                          << ""
                          << "iSAVE"
                          << "Ctrl+S";
    QTest::newRow("Names") << "pbHeaderNames"
                           << "Names"
                           << "Change titles"
                           << "iTITLES"
                           << "Ctrl+H";
    QTest::newRow("Refresh") << "pb_Import"
                             << "Refresh Current Data"
                             << ""
                             << "iIMPORT"
                             << "Ctrl+I";
    QTest::newRow("New Project") << "pb_NewProject"
                                 << "New Project With Current Data"
                                 << ""
                                 << "iNEW"
                                 << "Ctrl+N";
}

void TestVImport::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, icon);
    QFETCH(QString, shortcut);

    makeScreen();
    auto* button = child<QAbstractButton>(name.toLatin1().constData());
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->toolTip(), toolTip);
    QVERIFY(sameIcon(button->icon(), ":/images/" + icon));
    QCOMPARE(button->shortcut(), QKeySequence(shortcut));
    // The object name's prefix has to match the kind of widget: tb_ for tool buttons, and no tool
    // button under another prefix.
    QCOMPARE(bool(qobject_cast<QToolButton*>(button)), name.startsWith("tb_"));
}

void TestVImport::editableSetting_data()
{
    QTest::addColumn<bool>("editable");
    QTest::newRow("not editable") << false;
    QTest::newRow("editable") << true;
}

void TestVImport::editableSetting()
{
    QFETCH(bool, editable);

    makeScreen(editable);
    // The screen has not been shown, so isVisible would be false in either mode. isVisibleTo tells
    // whether the button would appear once the screen does.
    QCOMPARE(child<QWidget>("tb_Read")->isVisibleTo(screen.data()), editable);
    QCOMPARE(child<QWidget>("tb_Save")->isVisibleTo(screen.data()), editable);
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->isReadOnly(), !editable);

    // A screen that exists keeps what it was built with.
    cSettings.setImportEditable(!editable);
    emit cSettings.do_apply();
    screen->show();
    // With the screen shown, isVisible can be used. The answer must still follow the mode the
    // screen was built in, not the opposite one applied since.
    QCOMPARE(child<QWidget>("tb_Read")->isVisible(), editable);
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->isReadOnly(), !editable);
}

void TestVImport::openShowsTextAndTable()
{
    makeScreen();
    const QString path = fixture("id score\n1 -99\n2 7.5\n");
    // Typed first: a code the user has is not offered another.
    child<QLineEdit>("leImportMissingValue")->setText("-99");
    openFile(path);
    QCOMPARE(child<QLineEdit>("le_FileName")->text(), path);
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->toPlainText(),
        QString("id score\n1 -99\n2 7.5\n"));
    QCOMPARE(mImport.headers(), (QStringList {"id", "score"}));
    QCOMPARE(mImport.rowCount(), 2);
    // Filling the editor from a file must not count as a change by the user, or the next New
    // Project or Refresh would ask to save.
    QVERIFY(!child<QPlainTextEdit>("te_FileContent")->document()->isModified());
    auto* header = child<QTableView>("tv_DataFrame")->horizontalHeader();
    QCOMPARE(header->count(), 2);
    // The file dialog is in the watcher's record but adds no box text, so an empty list means that
    // no message came up.
    QCOMPARE(watcher->boxTexts(0), QStringList());
}

// The scenario is a key that newProjectChecks tests by its start and end. "inconsistent modified"
// therefore sets up both conditions, and the message expected shows which of them is reported
// first.
void TestVImport::newProjectChecks_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("message"); // the one box that New Project shows
    QTest::addColumn<int>("icon"); // of the last box

    const QString notDefined = "No Data file has been defined";
    const QString modified = "Data file has been modified. Save?";
    const QString importFailed
        = "Data file import was not successful.\nPlease ensure Data file Content is valid";
    const QString notValid = "Data file is not valid";
    // The %1 is filled in by the test itself: Qt Test calls this function before init, so the
    // temporary folder does not exist yet.
    const QString header = "Data file contains header information.\nThe data without the header "
                           "line will be written to\n%1\nand the new project will use that "
                           "file.\nDo you want to Continue?";
    const int critical = QMessageBox::Critical;

    QTest::newRow("no file opened") << "none" << notDefined << critical;
    QTest::newRow("changes not saved") << "modified" << modified << critical;
    QTest::newRow("import failed") << "inconsistent" << importFailed << critical;
    QTest::newRow("changes asked about before a failed import")
        << "inconsistent modified" << modified << critical;
    QTest::newRow("fewer names than columns")
        << "short names"
        << "Number Of Names Provided Doesn't Match The Number Of Columns" << critical;
    QTest::newRow("open dialog cancelled") << "cancelled" << notValid << critical;
    QTest::newRow("file deleted, then Refresh") << "deleted" << notValid << critical;
    QTest::newRow("file deleted, then Read") << "deleted read" << importFailed << critical;
    QTest::newRow("header copy declined") << "header" << header << int(QMessageBox::Question);
}

void TestVImport::newProjectChecks()
{
    QFETCH(QString, scenario);
    QFETCH(QString, message);
    QFETCH(int, icon);

    makeScreen(true);
    // In the first text the third line uses a semicolon where the others have a comma, so no
    // separator fits all lines. The second begins with names, the third is plain numbers.
    const QByteArray bytes = scenario.startsWith("inconsistent") ? "1,2\n3,4\n5;6\n"
        : scenario == "header"                                   ? "a b\n1 2\n"
                                                                 : "1 2\n3 4\n";
    const QString path = fixture(bytes);
    if (scenario != "none") {
        watcher->answerFileDialog(path);
        // Opening such a file brings up a warning of its own, so this answer is queued behind the
        // one for the file dialog.
        if (scenario.startsWith("inconsistent"))
            watcher->answerMessageBox(QMessageBox::Ok);
        click("tb_Open");
    }
    if (scenario.endsWith("modified"))
        QTest::keyClicks(child<QPlainTextEdit>("te_FileContent"), "9 ");
    // The file gave two names; a table of three columns put in behind its back makes the counts
    // differ.
    if (scenario == "short names")
        mImport.setRows(QList<QStringList> {{"1", "2", "3"}}, 3);
    if (scenario == "cancelled")
        cancelOpen();
    if (scenario == "deleted") {
        QVERIFY(QFile::remove(path));
        // No answer is queued for Refresh, while Read below gets one: Read reports the missing
        // file at once, and after Refresh it is New Project that speaks up.
        click("pb_Import");
    }
    if (scenario == "deleted read") {
        QVERIFY(QFile::remove(path));
        watcher->answerMessageBox(QMessageBox::Ok);
        click("tb_Read");
        QCOMPARE(watcher->boxTexts(0), QStringList {"Data file could not be read:\n" + path});
    }

    QSignalSpy newProject(screen.data(), &VImport::do_NewProject);
    // Boxes shown while the scenario was set up are left out; only what New Project itself brings
    // up is compared.
    const int before = watcher->seen().size();
    const bool question = scenario.endsWith("modified") || scenario == "header";
    // Questions are answered with No, so in these rows too New Project must stop without doing
    // anything.
    watcher->answerMessageBox(question ? QMessageBox::No : QMessageBox::Ok);
    screen->show();
    click("pb_NewProject");

    if (scenario == "header")
        message = message.arg(dir->filePath("data-noheader.dat"));
    // Comparing the whole list also makes sure that one box was shown and no second one followed.
    QCOMPARE(watcher->boxTexts(before), QStringList {message});
    const ModalWatcher::Seen last = watcher->seen().last();
    QCOMPARE(last.caption, QString("Import Data"));
    QCOMPARE(int(last.icon), icon);
    if (question)
        QCOMPARE(last.buttons, QMessageBox::Yes | QMessageBox::No);
    else
        QCOMPARE(last.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    if (scenario == "header")
        QCOMPARE(last.defaultButton, QMessageBox::Yes);
    // A refused New Project sends no signal and leaves the screen open; newProjectEmits checks the
    // opposite of both.
    QCOMPARE(newProject.count(), 0);
    QVERIFY(screen->isVisible());
    // The user's file is the same as before, even where changes were typed, because the question
    // about saving was declined.
    if (!scenario.startsWith("deleted"))
        QCOMPARE(readBytes(path), bytes);
    else
        QVERIFY(!QFile::exists(path));
    screen->hide();
}

void TestVImport::newProjectEmits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QByteArray>("copy"); // the data without the header line; null when none

    // The first line holds words, so it becomes the names and the project gets a copy that starts
    // at the second line.
    QTest::newRow("header left out of a copy") << QByteArray("age score\n31 -99\n40 12\n") << " "
                                               << "-99"
                                               << "age score" << QByteArray("31 -99\n40 12\n");
    // Without a header line the names are made up from Var and the column index. The comma comes
    // from the setting, not from the file, which uses blanks.
    QTest::newRow("no header, comma between names") << QByteArray("1 2 3\n") << ","
                                                    << ""
                                                    << "Var0,Var1,Var2" << QByteArray();
    // The blanks around -9 have to arrive in the signal untrimmed.
    QTest::newRow("missing value as typed") << QByteArray("1\n") << " "
                                            << " -9 "
                                            << "Var0" << QByteArray();
}

void TestVImport::newProjectEmits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QString, missing);
    QFETCH(QString, headers);
    QFETCH(QByteArray, copy);

    // Not applied here because makeScreen emits do_apply before it builds the screen.
    cSettings.setVariablesSeparator(separator);
    makeScreen();
    const QString path = fixture(bytes);
    // Typed before the file is read, so no code of the file's is offered.
    child<QLineEdit>("leImportMissingValue")->setText(missing);
    openFile(path);
    QSignalSpy newProject(screen.data(), &VImport::do_NewProject);
    // Null marks the rows where no copy is expected.
    const bool header = !copy.isNull();
    if (header)
        watcher->answerMessageBox(QMessageBox::Yes);
    screen->show();
    click("pb_NewProject");

    const QString copyPath = dir->filePath("data-noheader.dat");
    QCOMPARE(newProject.count(), 1);
    // The arguments in order are the data file, the names joined with the separator, the missing
    // value and two empty lists. With a header the file is the copy, otherwise the user's own.
    QCOMPARE(newProject.first(),
        (QList<QVariant> {
            header ? copyPath : path, headers, missing, QStringList(), QStringList()}));
    // A New Project that goes through puts the screen away.
    QVERIFY(!screen->isVisible());
    // The header line is dropped in the copy alone; the file the user opened keeps it.
    QCOMPARE(readBytes(path), bytes);
    QCOMPARE(readBytes(copyPath), copy);
    // The screen still shows the user's file as it is.
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->toPlainText(), QString::fromUtf8(bytes));
    QCOMPARE(watcher->boxTexts(0).size(), header ? 1 : 0);
}

void TestVImport::refreshAsksToSaveChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestVImport::refreshAsksToSaveChanges()
{
    QFETCH(int, answer);

    makeScreen(true);
    const QString path = fixture("a b\n1 2\n");
    openFile(path);
    auto* text = child<QPlainTextEdit>("te_FileContent");
    // With everything selected, the first key typed replaces the old text.
    text->selectAll();
    QTest::keyClicks(text, "x y z");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "5 6 7");
    QSignalSpy imported(&cImport, &CImport::did_import);
    watcher->answerMessageBox(QMessageBox::StandardButton(answer));
    click("pb_Import");

    QCOMPARE(watcher->boxTexts(0), QStringList {"Data file has been modified. Save?"});
    const bool yes = answer == QMessageBox::Yes;
    // The typed text has no line break at its end, and none is added when it is saved.
    QCOMPARE(readBytes(path), yes ? QByteArray("x y z\n5 6 7") : QByteArray("a b\n1 2\n"));
    // Yes saves first and then imports what was saved, so the three new names appear. No gives up
    // the refresh altogether: nothing is imported, the old names stay, and the text is still
    // marked as changed.
    QCOMPARE(imported.count(), yes ? 1 : 0);
    const QStringList names = yes ? QStringList {"x", "y", "z"} : QStringList {"a", "b"};
    QCOMPARE(mImport.headers(), names);
    QCOMPARE(text->document()->isModified(), !yes);
}

void TestVImport::saveButton()
{
    makeScreen(true);
    const QString path = fixture("1 2\n");
    openFile(path);
    auto* text = child<QPlainTextEdit>("te_FileContent");
    QTest::keyClicks(text, "0");
    QVERIFY(text->document()->isModified());
    click("tb_Save");
    // The cursor stands at the start after opening, so the 0 goes in front of the first number.
    QCOMPARE(readBytes(path), QByteArray("01 2\n"));
    QVERIFY(!text->document()->isModified());

    // With no file, the save fails without a word and the changes stay marked.
    cancelOpen();
    QTest::keyClicks(text, "0");
    click("tb_Save");
    QVERIFY(text->document()->isModified());
    // The file opened before the cancelled dialog must not receive the second change: there is no
    // current file to save to.
    QCOMPARE(readBytes(path), QByteArray("01 2\n"));
    QCOMPARE(watcher->boxTexts(0), QStringList());
}

void TestVImport::dataFileWarnings_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("text"); // the start of the warning; %1 is the file concerned

    QTest::newRow("inconsistent separator") << "open"
                                            << "Not a consistent separator";
    QTest::newRow("save fails") << "save"
                                << "Cannot save file '%1':\n";
    QTest::newRow("header copy fails") << "new project"
                                       << "Cannot save file '%1':\n";
}

// What goes wrong with the data file is shown by the screen, in the one kind of warning box.
void TestVImport::dataFileWarnings()
{
    QFETCH(QString, step);
    QFETCH(QString, text);

    makeScreen(true);
    QString concerned = fixture(step == "open" ? "1,2\n3,4\n5;6\n" : "a b\n1 2\n");
    if (step == "save") {
        // The file gets a folder of its own, which is removed after opening so that saving has
        // nowhere to write.
        QVERIFY(QDir().mkpath(dir->filePath("sub")));
        concerned = writeFixture(*dir, "sub/data.dat", "1 2\n");
    }
    watcher->answerFileDialog(concerned);
    if (step == "open")
        watcher->answerMessageBox(QMessageBox::Ok);
    click("tb_Open");
    // The index at which counting of boxes starts. For the open step it is 0, as the warning comes
    // up during that very click.
    const int before = step == "open" ? 0 : 1; // the open dialog
    if (step == "save") {
        QVERIFY(QDir(dir->filePath("sub")).removeRecursively());
        QTest::keyClicks(child<QPlainTextEdit>("te_FileContent"), "0");
        watcher->answerMessageBox(QMessageBox::Ok);
        click("tb_Save");
    } else if (step == "new project") {
        concerned = dir->filePath("data-noheader.dat");
        // A folder under the copy's name keeps a file of that name from being written. concerned
        // is switched to it because the warning must name the copy, not the data file.
        QVERIFY(QDir().mkpath(concerned));
        // Two boxes follow each other here: first the question whether to go on with a copy, then
        // the warning that the copy could not be written.
        watcher->answerMessageBox(QMessageBox::Yes);
        watcher->answerMessageBox(QMessageBox::Ok);
        screen->show();
        click("pb_NewProject");
    }

    QCOMPARE(watcher->boxTexts(before).size(), step == "new project" ? 2 : 1);
    const ModalWatcher::Seen box = watcher->seen().last();
    QCOMPARE(box.caption, QString("Warning"));
    // Only the beginning is compared, since the reason that follows comes from elsewhere and may
    // vary.
    QVERIFY2(box.text.startsWith(text.arg(concerned)), qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestVImport::returnInMissingValueRefreshes()
{
    makeScreen();
    openFile(fixture("1 -7\n"));
    QSignalSpy imported(&cImport, &CImport::did_import);
    auto* missing = child<QLineEdit>("leImportMissingValue");
    QTest::keyClicks(missing, "-7");
    // Typing alone already hands the code to the import, but the table is not read again until
    // Return is pressed.
    QCOMPARE(cImport.importMissingValue(), QString("-7"));
    QCOMPARE(imported.count(), 0);
    QTest::keyClick(missing, Qt::Key_Return);
    QCOMPARE(imported.count(), 1);
    // Cell (0, 1) is the -7 of the file; a cell that counts as missing is shown in parentheses.
    QCOMPARE(mImport.data(mImport.index(0, 1)).toString(), QString("(-7)"));
}

void TestVImport::missingAsDefaultOnShow_data()
{
    QTest::addColumn<bool>("asDefault");
    QTest::newRow("missing as default") << true;
    QTest::newRow("field kept") << false;
}

void TestVImport::missingAsDefaultOnShow()
{
    QFETCH(bool, asDefault);

    // Set without applying, as makeScreen emits do_apply before the screen exists.
    cSettings.setMissingAsDefault(asDefault);
    cSettings.setMissingValue(-7);
    makeScreen();
    auto* missing = child<QLineEdit>("leImportMissingValue");
    screen->show();
    QCOMPARE(missing->text(), asDefault ? QString("-7") : QString());
    missing->setText("5");
    screen->hide();
    screen->show();
    // With the setting on, each showing writes the default over what was typed, so 5 turns back
    // into -7. With it off, the 5 survives hiding and showing again.
    QCOMPARE(missing->text(), asDefault ? QString("-7") : QString("5"));
    // The import's own value must have followed the field, whichever of the two it now shows.
    QCOMPARE(cImport.importMissingValue(), missing->text());
    screen->hide();
}

void TestVImport::escapeFocusesText()
{
    makeScreen();
    screen->show();
    // Widgets get the keyboard focus only in an active window, so the focus checks have to wait
    // for it.
    QVERIFY(QTest::qWaitForWindowActive(screen.data()));
    auto* missing = child<QLineEdit>("leImportMissingValue");
    missing->setFocus();
    QVERIFY(missing->hasFocus());
    QTest::keyClick(missing, Qt::Key_Escape);
    QVERIFY(child<QPlainTextEdit>("te_FileContent")->hasFocus());
    // Escape has to work from the table as well as from the input field, so the focus is moved
    // away once more.
    child<QTableView>("tv_DataFrame")->setFocus();
    QTest::keyClick(child<QTableView>("tv_DataFrame"), Qt::Key_Escape);
    QVERIFY(child<QPlainTextEdit>("te_FileContent")->hasFocus());
    screen->hide();
}

void TestVImport::closingOnlyHides()
{
    makeScreen();
    QMdiArea area;
    // The screen must survive the close, and this pointer would turn null if it were deleted.
    QPointer<VImport> kept = screen;
    // The sub-window becomes the screen's parent, so the screen is destroyed with area at the end
    // of this function and cleanup finds nothing left to delete.
    QMdiSubWindow* window = area.addSubWindow(screen);
    area.show();
    window->show();
    const QString path = fixture("a\n1\n");
    openFile(path);
    child<QLineEdit>("leImportMissingValue")->setText("3");

    window->close();
    QVERIFY(kept);
    QVERIFY(!screen->isVisible());
    QVERIFY(!window->isVisible());
    // close returns false when the widget refuses the close event, so a direct close is turned
    // down as well.
    QVERIFY(!screen->close());

    screen->showNormal(); // as the main window re-shows it
    QVERIFY(window->isVisible());
    QVERIFY(screen->isVisible());
    QCOMPARE(child<QLineEdit>("le_FileName")->text(), path);
    QCOMPARE(child<QLineEdit>("leImportMissingValue")->text(), QString("3"));
    QCOMPARE(mImport.headers(), QStringList {"a"});

    // Minimizing the sub-window hides the screen inside it, which must not hide the sub-window.
    window->showMinimized();
    QVERIFY(window->isVisible());
    QVERIFY(window->isMinimized());
    window->showNormal();
    QVERIFY(screen->isVisible());
    area.hide();
}

void TestVImport::namesButton()
{
    makeScreen();
    openFile(fixture("1 2 3\n"));
    auto* names = child<QPushButton>("pbHeaderNames");
    {
        // The first text repeats a name and is refused, with the dialog staying open. The second
        // is a range that expands to x1 x2 x3, one name for each of the three columns. The block
        // ends the driver before the next one starts, or two timers would work on the same dialog.
        NameDialogDriver driver({"a a b", "x1-x3"});
        names->click();
        QCOMPARE(driver.opened, 1);
        QCOMPARE(driver.firstTitle, QString("Var0 Var1 Var2"));
        QCOMPARE(driver.messages, QStringList {"Duplicate Name : a,a"});
    }
    QCOMPARE(mImport.headers(), (QStringList {"x1", "x2", "x3"}));
    QVERIFY(names->isChecked());
    {
        // With no texts the driver presses Cancel at its first poll, and the names given before
        // must stay.
        NameDialogDriver driver({});
        names->click();
        QCOMPARE(driver.opened, 1);
    }
    QCOMPARE(mImport.headers(), (QStringList {"x1", "x2", "x3"}));
    QVERIFY(!names->isChecked());
}

void TestVImport::headerClickRenamesColumn()
{
    makeScreen();
    openFile(fixture("1 2 3\n"));
    screen->show();
    // The position of the click is taken from the header's geometry, which is settled once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(screen.data()));
    auto* header = child<QTableView>("tv_DataFrame")->horizontalHeader();
    // Aims at the middle of the second section, well away from its edges, where a press would
    // start resizing the column.
    const QPoint middle(
        header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);

    // var0 is refused because the first column is called Var0: names that differ only in case
    // count as the same.
    NameDialogDriver driver({"var0", "age"});
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(driver.opened, 1);
    QCOMPARE(driver.firstTitle, QString("Var1"));
    QCOMPARE(driver.messages, QStringList {"Duplicate Name"});
    QCOMPARE(mImport.headers(), (QStringList {"Var0", "age", "Var2"}));
    // Asked through the header's own model as well, as that is where the view gets the text it
    // paints.
    QCOMPARE(header->model()->headerData(1, Qt::Horizontal).toString(), QString("age"));
    screen->hide();
}

// A line of megabytes takes its time in the text view, but opens whole.
void TestVImport::longLineOpens()
{
    makeScreen();
    QByteArray line;
    // The numbers 0 to 9 take two bytes with their blank and 10 to 99 take three, 290 for each
    // hundred, so the line comes to 4000 * 290 = 1160000 bytes. That keeps it below the 4.0 MB at
    // which lines are refused and below the size at which the text moves to the line view.
    for (int i = 0; i < 400000; ++i)
        line += QByteArray::number(i % 100) + ' ';
    const QByteArray bytes = "1 2\n" + line + "\n";
    QVERIFY(bytes.size() > 1000000);
    const QString path = fixture(bytes);
    openFile(path);
    QCOMPARE(mImport.rowCount(), 2);
    // The first row has two fields only; the table is as wide as its longest row, and the blank at
    // the end of the line adds no column.
    QCOMPARE(mImport.columnCount(), 400000);
    // Two lines and the empty block behind the last line break.
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->blockCount(), 3);
    QCOMPARE(readBytes(path), bytes);
}

// With the threshold lowered, even a small file shows its progress: first while it is read,
// then while its table is parsed. Cancel in either step puts back the file, text and table.
void TestVImport::progressAndCancel_data()
{
    QTest::addColumn<int>("cancelIn"); // which progress dialog is cancelled; 0: none
    QTest::addColumn<bool>("escape"); // Escape instead of the Cancel button
    QTest::newRow("runs to the end") << 0 << false;
    QTest::newRow("cancelled while read") << 1 << false;
    QTest::newRow("cancelled while parsed") << 2 << false;
    QTest::newRow("escape while parsed") << 2 << true;
}

void TestVImport::progressAndCancel()
{
    QFETCH(int, cancelIn);
    QFETCH(bool, escape);
    makeScreen(true);
    const QString first = writeFixture(*dir, "first.dat", "1 2\n3 4\n");
    openFile(first);
    QCOMPARE(mImport.rowCount(), 2);
    QByteArray bytes; // enough lines for the table to be parsed on two cores
    for (int row = 0; row < 50000; ++row)
        bytes += "5 6 7\n";
    const QString second = writeFixture(*dir, "second.dat", bytes);

    // Lowered after the first file was opened, so only the second one brings up progress dialogs.
    DataLoad::setProgressThreshold(0);
    QStringList titles;
    // Reports arrive in order with the end of the work, so a Cancel here is never too late.
    QObject context;
    // The connection ends when context is destroyed. context is declared after titles and so goes
    // first, which means the lambda can never run with a reference to a list that is gone.
    connect(&cImport, &CImport::did_progress, &context, [&] {
        // Reports already on their way when Cancel hid the dialog find none.
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->property("seen").toBool())
            return;
        // Many reports arrive for one dialog. The mark makes each dialog count once, so the size
        // of titles is the number of the dialog now open, which is compared with cancelIn. A
        // cancelIn of 0 matches none, as the size is at least 1 here.
        dialog->setProperty("seen", true);
        titles << dialog->windowTitle();
        if (titles.size() == cancelIn && escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (titles.size() == cancelIn)
            dialog->findChild<QPushButton*>()->click();
    });
    openFile(second);

    const auto* text = child<QPlainTextEdit>("te_FileContent");
    QCOMPARE(titles.first(), QString("Import Data"));
    QCOMPARE(watcher->boxTexts(0), QStringList());
    if (cancelIn == 0) {
        QCOMPARE(titles.size(), 2);
        QCOMPARE(child<QLineEdit>("le_FileName")->text(), second);
        QCOMPARE(mImport.rowCount(), 50000);
        QCOMPARE(mImport.columnCount(), 3);
        // 50000 lines and the empty block behind the last line break.
        QCOMPARE(text->blockCount(), 50001);
        return;
    }
    // A cancel while reading ends everything, so no dialog for parsing may follow; a cancel while
    // parsing leaves two titles.
    QCOMPARE(titles.size(), cancelIn);
    QCOMPARE(child<QLineEdit>("le_FileName")->text(), first);
    // The import's own record of the file has to go back too, not just what the screen shows.
    QCOMPARE(cImport.file().fileName, first);
    QCOMPARE(cImport.file().lines(), (QStringList {"1 2", "3 4", ""}));
    QCOMPARE(text->toPlainText(), QString("1 2\n3 4\n"));
    QCOMPARE(mImport.rowCount(), 2);
    QCOMPARE(mImport.data(mImport.index(1, 1)).toString(), QString("4"));
    QCOMPARE(readBytes(second), bytes);
    // What is on screen is still the first file, so saving writes there and nowhere else.
    click("tb_Save");
    QCOMPARE(readBytes(first), QByteArray("1 2\n3 4\n"));
    QCOMPARE(readBytes(second), bytes);
}

void TestVImport::summaryOffTheGuiThread_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("runs to the end") << false;
    QTest::newRow("cancelled while the patterns are counted") << true;
}

// The patterns are counted on the worker that marks the missing cells: the event loop turns
// while they are counted, Cancel there leaves no summary, and what is shown is what counting in
// one piece gives.
void TestVImport::summaryOffTheGuiThread()
{
    QFETCH(bool, cancel);
    makeScreen();
    QByteArray bytes = "a b c d e f g h i j\n";
    // A fixed start value makes the file the same on each run. The arithmetic is unsigned, so
    // overflow wraps around by definition.
    quint32 draw = 7;
    for (int row = 0; row < 20000; ++row) // rows of many distinct patterns
        for (int column = 0; column < 10; ++column) {
            draw = draw * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat in short
            // cycles. One cell in four or so becomes -99, and ten columns allow up to 1024
            // patterns of missing cells.
            bytes += (draw >> 16) % 4 == 0 ? "-99" : "1.5";
            bytes += column == 9 ? '\n' : ' ';
        }
    child<QLineEdit>("leImportMissingValue")->setText("-99");
    DataLoad::setProgressThreshold(0);
    QList<int> seen; // how far the counting dialog stood each time the loop turned
    QTimer turns;
    connect(&turns, &QTimer::timeout, this, [&] {
        // Looks through all top-level windows, as this timer ticks whether or not a dialog is up,
        // and picks the counting dialog by its label.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(widget);
            if (!dialog || !dialog->isVisible()
                || dialog->labelText() != QLatin1String("Counting missing values"))
                continue;
            seen << dialog->value();
            // Past 700 the cells are marked and the patterns being counted.
            if (cancel && dialog->value() > 700)
                dialog->findChild<QPushButton*>()->click();
        }
    });
    // An interval of 0 fires on each turn of the event loop. If counting held up the GUI thread,
    // no value from that stage would be recorded.
    turns.start(0);
    openFile(fixture(bytes));
    turns.stop();
    QCOMPARE(mImport.rowCount(), 20000);
    // At least one turn must have come while the patterns were being counted, after 700 and before
    // the end at 1000. The message gives the number of turns seen.
    QVERIFY2(
        std::any_of(seen.cbegin(), seen.cend(), [](int vAt) { return vAt > 700 && vAt < 1000; }),
        qPrintable(QString::number(seen.size())));
    auto* label = child<QLabel>("lblMissingSummary");
    if (cancel) {
        // The table itself is complete, as the row count above shows; cancelling at this stage
        // costs the summary alone.
        QCOMPARE(label->text(), QString());
        return;
    }
    // Counts the same cells again in one go, using the same code for missing, to have something to
    // hold the shown summary against.
    MissingMask mask;
    QVERIFY(MissingMask::fromRows(
        mImport.dataRows(), mImport.dataColumns(), CellRules("-99", {}, false), mask, {}));
    const MissingSummary whole(mask);
    const MissingSummary& shown = child<WMissingPicture>("wMissingPicture")->summary();
    // Guards the test data: with few patterns the comparison below would say little.
    QVERIFY(whole.patterns.size() > 500);
    QCOMPARE(label->text(), whole.text());
    QCOMPARE(shown.perColumn, whole.perColumn);
    QCOMPARE(shown.patterns.size(), whole.patterns.size());
    // Patterns are compared position by position, so their order has to agree as well as their
    // counts.
    for (size_t p = 0; p < whole.patterns.size(); ++p) {
        QCOMPARE(shown.patterns[p].rows, whole.patterns[p].rows);
        QCOMPARE(shown.patterns[p].missingColumns, whole.patterns[p].missingColumns);
        QCOMPARE(shown.patterns[p].bits[0], whole.patterns[p].bits[0]);
    }
}

// Memory that runs out on either of the threads a read uses fails that read with a reason; it
// must not end the program with every unsaved project in it.
void TestVImport::outOfMemoryIsRefused()
{
    class Greedy : public DataReader
    {
    public:
        bool read(ReadProgress&) override
        {
            // The second piece of work is the one that fails, so the exception has to find its way
            // out of runSideBySide. Were it lost there, read would return true and the check for
            // Failed below would catch it.
            runSideBySide([] {}, [] { throw std::bad_alloc(); });
            return true;
        }
    } reader;
    DataLoad load;
    QCOMPARE(load.run(reader, "Reading"), DataLoad::Failed);
    QCOMPARE(reader.error(), QString("There is not enough memory to read it."));
    // The form of run that takes a function instead of a reader must turn the same exception into
    // Failed.
    QCOMPARE(load.run("Counting", [](ReadProgress&) -> bool { throw std::bad_alloc(); }),
        DataLoad::Failed);
    // Any other exception is the caller's, as if the work had run on the calling thread.
    QVERIFY_EXCEPTION_THROWN(
        load.run("Counting", [](ReadProgress&) -> bool { throw std::length_error("long"); }),
        std::length_error);
}

// A large text is shown without a document of its own; Save still writes what is shown, and
// the next file of a normal size is shown for editing again.
void TestVImport::largeTextShownByLines()
{
    makeScreen(true);
    screen->show();
    QVERIFY(QTest::qWaitForWindowActive(screen.data()));
    VImport::setLargeTextChars(10);
    // 13 characters with the line breaks, just over the limit of 10. The empty third line belongs
    // to the text but makes no table row.
    const QByteArray large = "h a\n1 2\n\n3 4\n";
    const QString path = fixture(large);
    openFile(path);
    auto* edit = child<QPlainTextEdit>("te_FileContent");
    auto* lines = child<WTextLinesView>("te_FileLines");
    QVERIFY(lines->isVisible() && !edit->isVisible());
    QCOMPARE(lines->toPlainText(), QString::fromUtf8(large));
    // Four lines, one of them empty, and the empty block behind the last line break.
    QCOMPARE(lines->blockCount(), 5);
    // The editor has to be emptied, as the point of the line view is not to hold a second copy of
    // the text.
    QVERIFY(edit->toPlainText().isEmpty());
    QCOMPARE(mImport.rowCount(), 2);
    QCOMPARE(mImport.headers(), (QStringList {"h", "a"}));
    click("tb_Save");
    QCOMPARE(readBytes(path), large);
    // The file dialog took the activation with it.
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.data()));
    child<QTableView>("tv_DataFrame")->setFocus();
    QTest::keyClick(child<QTableView>("tv_DataFrame"), Qt::Key_Escape);
    // Escape goes to whichever text view is shown, here the line view instead of the editor.
    QVERIFY(lines->hasFocus());

    // The next file has four characters, far below this limit, so it goes to the editor again.
    VImport::setLargeTextChars(100);
    const QString small = writeFixture(*dir, "small.dat", "1 2\n");
    openFile(small);
    QVERIFY(edit->isVisible() && !lines->isVisible());
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.data()));
    // The line view had the focus and is now hidden; the focus must have moved to the editor that
    // took its place.
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->toPlainText(), QString("1 2\n"));
    QTest::keyClicks(edit, "9 ");
    click("tb_Save");
    QCOMPARE(readBytes(small), QByteArray("9 1 2\n"));
    QCOMPARE(watcher->boxTexts(0), QStringList());
    screen->hide();
}

// A pipe would block, a device never ends, a file of two gigabytes would not fit: each is
// refused with its reason, and the screen keeps the file and table it had.
void TestVImport::unreadableFileKeepsTable_data()
{
    // The kind also becomes the name of the file, with .dat behind it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pipe") << "pipe"
                          << "It is not a regular file.";
    QTest::newRow("device") << "device"
                            << "It is not a regular file.";
    // A megabyte is 1024 * 1024 bytes in these messages: the file of 2048 * 1024 * 1024 bytes is
    // reported as 2048.0 MB.
    QTest::newRow("2 GiB") << "large"
                           << "It holds 2048.0 MB; data files larger than 1536.0 MB are not read.";
    QTest::newRow("line of 5 MB") << "long"
                                  << "Line 2 holds 5.0 MB; lines longer than 4.0 MB are not read.";
    // The line is two million bytes long, under the limit for a line, so it is the number of
    // fields that gets it refused.
    QTest::newRow("a million columns")
        << "wide"
        << "A row holds 1000000 fields; tables of more than 900000 columns are not read.";
}

void TestVImport::unreadableFileKeepsTable()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    makeScreen();
    const QString first = writeFixture(*dir, "first.dat", "1 2\n3 4\n");
    openFile(first);
    // Named as data files are, so the file dialog offers them.
    const QString path = dir->filePath(kind + ".dat");
    if (kind == "pipe") {
        // Nothing ever opens the other end for writing, so a plain open for reading would wait
        // forever.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
        // A link with a harmless name leads to the device, so the kind of file has to be judged by
        // what the link points to.
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "long") {
        writeFixture(*dir, kind + ".dat", "1 2\n" + QByteArray(5 * 1024 * 1024, '7') + "\n");
    } else if (kind == "wide") {
        QByteArray line;
        for (int i = 0; i < 1000000; ++i)
            line += "1 ";
        writeFixture(*dir, kind + ".dat", line + "\n");
    } else {
        QFile large(path); // sparse: nothing is written, and nothing may be read
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(qint64(2048) * 1024 * 1024));
    }

    const int before = watcher->seen().size();
    // The file dialog comes first and the refusal second, so the answers are queued in that order.
    watcher->answerFileDialog(path);
    watcher->answerMessageBox(QMessageBox::Ok);
    click("tb_Open");
    QCOMPARE(watcher->boxTexts(before),
        QStringList {"Data file could not be read:\n" + path + "\n" + reason});
    // The screen, the import and the table are each checked, as all three have to stay with the
    // first file.
    QCOMPARE(child<QLineEdit>("le_FileName")->text(), first);
    QCOMPARE(cImport.file().fileName, first);
    QCOMPARE(child<QPlainTextEdit>("te_FileContent")->toPlainText(), QString("1 2\n3 4\n"));
    QCOMPARE(mImport.rowCount(), 2);
    if (kind == "large")
        QCOMPARE(QFileInfo(path).size(), qint64(2048) * 1024 * 1024);
}

// Only the class is needed here, so the test functions still to come can be defined after it.
QTEST_MAIN(TestVImport)
// Files other programs wrote open with their names, and their missing cells are counted; names
// that had to change are told once, not again on a refresh.
void TestVImport::programExports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("notices");

    // The share is taken over all cells: 3 of 4 * 4 = 16 gives 18.8 %.
    QTest::newRow("R write.csv")
        << "r-write-csv.csv" << QStringList {"id", "age", "sex", "score"}
        << "4 rows × 4 columns; 3 values missing (18.8 %) in 3 columns; 2 rows incomplete"
        << QStringList();
    // One cell of 2 * 3 = 6 gives 16.7 %, and counts of one are worded in the singular. The blank
    // in the name becomes an underscore, which is told in a notice.
    QTest::newRow("R, a name with a blank")
        << "r-names-with-blanks.csv" << QStringList {"id", "first_score", "note"}
        << "2 rows × 3 columns; 1 value missing (16.7 %) in 1 column; 1 row incomplete"
        << QStringList {"Some variable names of r-names-with-blanks.csv cannot be column names "
                        "and were changed:\nfirst score → first_score"};
}

void TestVImport::programExports()
{
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    QFETCH(QString, summary);
    QFETCH(QStringList, notices);

    makeScreen();
    const QString path = dir->filePath(file);
    // The path is joined at compile time, so the macro has to be a string literal. The file is
    // copied so that the test works in its own folder and leaves the stored one alone.
    QVERIFY(QFile::copy(QStringLiteral(QUARN_TEST_DATA_DIR "/text-exports/") + file, path));
    watcher->answerFileDialog(path);
    // One answer per expected notice: a notice that fails to appear leaves its answer in the
    // queue, and cleanup reports it.
    for (int i = 0; i < notices.size(); ++i)
        watcher->answerMessageBox(QMessageBox::Ok);
    click("tb_Open");
    QCOMPARE(watcher->boxTexts(1), notices);
    QCOMPARE(mImport.headers(), names);
    QCOMPARE(child<QLabel>("lblMissingSummary")->text(), summary);

    click("pb_Import");
    // Still counted from the first open, so a notice repeated by the refresh would make the list
    // longer.
    QCOMPARE(watcher->boxTexts(1), notices);
    QCOMPARE(child<QLabel>("lblMissingSummary")->text(), summary);
}

// The box shows the mark the import found; the user's choice redraws the table and holds on a
// refresh, and the next file is looked at again.
void TestVImport::decimalCommaBox()
{
    makeScreen();
    auto* box = child<QCheckBox>("chkDecimalComma");
    // The semicolon separates the fields here, which leaves the comma free to be the decimal mark.
    openFile(fixture("a;b\n1,5;2\n"));
    // Both read as the file writes them; a word, here a category's, is no plain number: it is
    // on red or has its code as a tip.
    auto number = [] {
        const QModelIndex cell = mImport.index(0, 0);
        return !mImport.data(cell, Qt::BackgroundRole).isValid()
            && !mImport.data(cell, Qt::ToolTipRole).isValid();
    };
    QVERIFY(box->isChecked());
    QCOMPARE(mImport.data(mImport.index(0, 0)).toString(), QString("1,5"));
    QVERIFY(number());

    QSignalSpy imported(&cImport, &CImport::did_import);
    // The click alone has to import the file again; Refresh is not pressed until later.
    box->click();
    QCOMPARE(imported.count(), 1);
    QVERIFY(!cImport.decimalComma());
    QCOMPARE(mImport.data(mImport.index(0, 0)).toString(), QString("1,5"));
    // The text of the cell is the same as before, but with the mark off 1,5 is no longer a number.
    QVERIFY(!number());
    click("pb_Import");
    QVERIFY(!box->isChecked());
    QCOMPARE(mImport.data(mImport.index(0, 0)).toString(), QString("1,5"));

    openFile(writeFixture(*dir, "other.csv", "a;b\n2,5;1\n"));
    // The user had turned the box off for the last file. That choice does not carry over to a new
    // one.
    QVERIFY(box->isChecked());
    QCOMPARE(mImport.data(mImport.index(0, 0)).toString(), QString("2,5"));
    QVERIFY(number());
    openFile(writeFixture(*dir, "points.csv", "a,b\n2.5,1\n"));
    // Here the comma separates the fields and the numbers use a point, so the box is cleared
    // again.
    QVERIFY(!box->isChecked());
}

// Applying the settings' words that mean missing redraws the table and counts again.
void TestVImport::missingTokensApplied()
{
    makeScreen();
    openFile(fixture("a b\n1 NA\n2 none\n"));
    auto* summary = child<QLabel>("lblMissingSummary");
    // Under the settings the case starts with, NA counts as missing and none is an ordinary word,
    // so only one of the two cells is counted.
    QVERIFY2(summary->text().contains("1 value missing"), qPrintable(summary->text()));
    QCOMPARE(mImport.data(mImport.index(1, 1)).toString(), QString("none"));

    // The list given here replaces the earlier one, so NA is named again to stay in force.
    cSettings.setImportMissingTokens({"NA", "none"});
    emit cSettings.do_apply();
    // No button was pressed: applying the settings is enough to mark the cells and count them
    // anew.
    QVERIFY2(summary->text().contains("2 values missing"), qPrintable(summary->text()));
    QCOMPARE(mImport.data(mImport.index(1, 1)).toString(), QString("(none)"));
}

#include "tst_vimport.moc"
