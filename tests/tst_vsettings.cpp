/*
 * Drives the settings screen through its widgets and follows each value to where it ends up: the
 * store, the settings file, the shared cSettings object and other open windows. A typical test
 * writes values through MSettings, emits do_apply, builds a VSettings, edits widgets found by
 * object name, clicks Apply and compares. The screen fills its fields while it is built, so values
 * must be stored before that, and a second screen serves to show what was really stored. Stored
 * settings, cSettings and the application font belong to the whole process, so init and cleanup
 * bring them back to a known state around each test.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>

#include "csettings.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "mclusterstore.h"
#include "modalwatcher.h"
#include "msettings.h"
#include "settingsobjects.h"
#include "startup.h"
#include "tooldownload.h"
#include "toplevels.h"
#include "vsettings.h"
#include "wlisteditor.h"
#include "workspace.h"
#include "wsyntaxeditor.h"

namespace {

// Finds a descendant by type and object name together; a right name with the wrong type gives null
// as well. Callers use the result without a check, so the warning is what names the widget when a
// lookup fails.
template <class T> T* child(const QWidget* vScreen, const char* vName)
{
    T* widget = vScreen->findChild<T*>(vName);
    if (!widget)
        qWarning("no %s", vName);
    return widget;
}

// The number is the position in the stack, from 0 for pageQuarn to 6 for pageCluster;
// categoryTreeSwitchesPages lists them in order.
int page(const VSettings* vScreen)
{
    return child<QStackedWidget>(vScreen, "stackedSettings")->currentIndex();
}

QStringList choices(const QComboBox* vBox)
{
    QStringList texts;
    for (int i = 0; i < vBox->count(); ++i)
        texts << vBox->itemText(i);
    return texts;
}

// Making the item current is what switches the page, so no mouse click is needed. The search is
// recursive because the font and highlighting entries sit below other entries.
void selectCategory(VSettings* vScreen, const QString& vText)
{
    auto* tree = child<QTreeWidget>(vScreen, "tw_Category");
    const QList<QTreeWidgetItem*> items
        = tree->findItems(vText, Qt::MatchExactly | Qt::MatchRecursive);
    // A failing QVERIFY returns from this helper only: the test is marked as failed, but the lines
    // after the call still run.
    QVERIFY(items.size() == 1);
    tree->setCurrentItem(items.first());
}

// Works on the form alone, through the same widgets a user would change; nothing is stored until
// Apply is clicked.
void setFont(VSettings* vScreen, const char* vName, const char* vSize, const QString& vFamily,
    int vPointSize)
{
    // The font box picks the family only, so the size has to go through its own spin box.
    child<QFontComboBox>(vScreen, vName)->setCurrentFont(QFont(vFamily));
    child<QSpinBox>(vScreen, vSize)->setValue(vPointSize);
}

// The colour the highlighter gave the first character of a line.
QColor colourAt(const QTextEdit* vEditor, const QString& vLineStart)
{
    // A syntax highlighter puts its colours into the layout of each text block and leaves the
    // character formats of the document alone, so the layout is where they are read.
    for (QTextBlock block = vEditor->document()->firstBlock(); block.isValid();
         block = block.next()) {
        if (!block.text().startsWith(vLineStart))
            continue;
        // Only a format that starts at position 0 covers the first character; a coloured word
        // further along the line does not count.
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.start == 0)
                return range.format.foreground().color();
        // The first matching line decides. An invalid colour stands for an uncoloured start here
        // and for no such line below, and it compares unequal to blue.
        return QColor();
    }
    return QColor();
}

} // namespace

// One object runs the whole set, so its members outlive the single test. Files written to dir stay
// there for later tests; the name not-there stands for a missing tool and must not be created by
// any of them.
class TestVSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void categoryTreeSwitchesPages_data();
    void categoryTreeSwitchesPages();
    void categoryNamesStayWhole();
    void fillsEveryPage();
    void commandChoices_data();
    void commandChoices();
    void applyWritesEverySetting();
    void numberFieldsStoreWhatTheyShow_data();
    void numberFieldsStoreWhatTheyShow();
    void fontExamplesFollowAndCloseDiscards();
    void applyReachesProjectWindows();
    void toolIndicators_data();
    void toolIndicators();
    void indicatorsOnlyOnToolPage();
    void openChangesOnlyShownPath();
    void resetGoesThroughToolCheck_data();
    void resetGoesThroughToolCheck();
    void settingsActionKeepsOneScreen();
    void toolNotFoundShowsToolPage();
    void startUpReportOpensToolPage();
    void testConnectionUsesTheFormUnapplied();

private:
    // The main window keeps its screens as sub-windows of this area, so counting them shows
    // whether a second settings screen was opened.
    static QMdiArea* area(MainWindow& vWindow)
    {
        return vWindow.findChild<QMdiArea*>("centralWidget");
    }
    static VSettings* openScreen(MainWindow& vWindow);

    // The application font as it was before the current test; cleanup puts it back, since Apply
    // changes the font of the whole process.
    QFont startFont;
    QTemporaryDir dir;
};

// Runs before each test and each data row. The stored values are cleared first and do_apply is
// emitted last, so that what takes up settings on that signal sees the defaults and not the values
// of the test before.
void TestVSettings::init()
{
    QSettings().clear();
    startFont = QApplication::font();
    emit cSettings.do_apply();
}

void TestVSettings::cleanup()
{
    QApplication::setFont(startFont);
    // A test that failed half-way may leave its windows behind; later tests start without them.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<VSettings*>(widget) || qobject_cast<Workspace*>(widget))
            delete widget;
    // Closed screens are deleted through a deferred event, which waits for an event loop that is
    // not running here. Sending those events by hand keeps a screen that is already on its way out
    // from being counted as left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    verifyNoTopLevels();
}

// Opens the screen the way the menu does. The result is null unless the area holds exactly one
// sub-window and that one is a VSettings, so a second screen opened by mistake shows up as null
// too.
VSettings* TestVSettings::openScreen(MainWindow& vWindow)
{
    vWindow.findChild<QAction*>("actionSettings")->trigger();
    const QList<QMdiSubWindow*> subWindows = area(vWindow)->subWindowList();
    return subWindows.size() == 1 ? qobject_cast<VSettings*>(subWindows.first()->widget())
                                  : nullptr;
}

void TestVSettings::form()
{
    // Without a parent the screen stands on its own, outside a main window. init has cleared the
    // store, so the form is built from defaults.
    VSettings screen(nullptr);
    QCOMPARE(screen.windowTitle(), QString("Settings"));
    QVERIFY(!screen.windowIcon().isNull());
    QCOMPARE(page(&screen), 0);

    // Every category is shown unfolded, in this order.
    auto* tree = child<QTreeWidget>(&screen, "tw_Category");
    QStringList categories;
    // The iterator visits a parent before its children, so a list with two spaces in front of
    // child entries is enough to check both order and nesting.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        categories << (item->parent() ? "  " : "") + item->text(0);
        if (item->childCount() > 0)
            QVERIFY(item->isExpanded());
    }
    QCOMPARE(categories,
        (QStringList {"Quarn", "Import Data", "System", "  Application Font", "Syntax Editor",
            "  Editor Font", "  Output Font", "  Syntax Highlighting", "Cluster"}));

    QCOMPARE(child<QPushButton>(&screen, "pb_Apply")->shortcut(), QKeySequence("Ctrl+Return"));
    QCOMPARE(child<QPushButton>(&screen, "pb_Close")->shortcut(), QKeySequence("Esc, Ctrl+W"));
    QCOMPARE(child<QToolButton>(&screen, "tb_Open")->shortcut(), QKeySequence("Ctrl+O"));
    QVERIFY(child<QLineEdit>(&screen, "le_ToolName")->isReadOnly());
    // Two characters leave room for a comment mark such as //, which applyWritesEverySetting types
    // and stores.
    QCOMPARE(child<QLineEdit>(&screen, "leSyntaxComment")->maxLength(), 2);
    // The command can only be picked from the list, so what Apply stores is a keyword the box was
    // filled with or the empty entry.
    QVERIFY(!child<QComboBox>(&screen, "cbImportDataCommand")->isEditable());
    QCOMPARE(child<QLabel>(&screen, "lblHeadersSeparator")->text(), "Data Header Separator");
    QCOMPARE(child<QCheckBox>(&screen, "chkDataHeaderCasesensetive")->text(),
        "Case-Sensitive Data Header Names");

    // The link names the download page the controller's warning names.
    const QString link = child<QLabel>(&screen, "lblQuarnURL")->text();
    QCOMPARE(link, "Download Quarn : " + ToolDownload::link());
    // With this flag the label opens the page itself when the link is clicked; no slot is
    // involved.
    QVERIFY(child<QLabel>(&screen, "lblQuarnURL")->openExternalLinks());
}

void TestVSettings::categoryTreeSwitchesPages_data()
{
    // The numbers are positions in the stack, not in the tree: "Import Data" is second in the tree
    // but page 5.
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("page");

    // The screen starts each row on page 3, "Output Font".
    QTest::newRow("Quarn") << "Quarn" << 0;
    QTest::newRow("Import Data") << "Import Data" << 5;
    QTest::newRow("Application Font, under System") << "Application Font" << 1;
    QTest::newRow("Editor Font") << "Editor Font" << 2;
    QTest::newRow("Syntax Highlighting") << "Syntax Highlighting" << 4;
    QTest::newRow("Cluster") << "Cluster" << 6;
    QTest::newRow("System keeps the page") << "System" << 3;
    QTest::newRow("Syntax Editor keeps the page") << "Syntax Editor" << 3;
}

void TestVSettings::categoryTreeSwitchesPages()
{
    QFETCH(QString, category);
    QFETCH(int, page);

    VSettings screen(nullptr);
    // Starting from page 3 tells a category that keeps the page from one that falls back to page
    // 0.
    selectCategory(&screen, "Output Font");
    // The fetched variable page hides the helper of the same name, hence the leading colons.
    QCOMPARE(::page(&screen), 3);
    selectCategory(&screen, category);
    QCOMPARE(::page(&screen), page);
    // Checking the object name as well catches pages that were reordered in the form while the
    // index still looks right.
    const QStringList pageNames {"pageQuarn", "pageApplicationFonts", "pageSyntaxFont",
        "pageSyntaxOutLogFont", "pageSyntaxKeywords", "pageImportData", "pageCluster"};
    QCOMPARE(child<QStackedWidget>(&screen, "stackedSettings")->currentWidget()->objectName(),
        pageNames.at(page));
}

// However wide a page asks to be, the list of categories keeps room for its names.
void TestVSettings::categoryNamesStayWhole()
{
    VSettings screen(nullptr);
    // A small window makes the pages and the tree compete for width, which a roomy one would hide.
    screen.resize(640, 480);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    selectCategory(&screen, "Cluster");
    auto* tree = child<QTreeWidget>(&screen, "tw_Category");
    // QTreeView declares this function protected while the base class has it public; the call
    // through the base still reaches the tree's own version.
    const int needed = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0);
    // The width may settle only after further layout events, so the check is repeated while events
    // are processed instead of being made once.
    QTRY_VERIFY(tree->viewport()->width() >= needed);
}

// Each stored value must turn up in its own field. The two editor fonts differ from each other and
// from the default Courier New 10, so a field left unfilled or filled from the wrong key is
// noticed.
void TestVSettings::fillsEveryPage()
{
    MSettings store;
    store.setCommandLineToolName("/opt/quarn/quarn");
    // The keyword for the command file, $FILE, is left out of the parameters on purpose; the list
    // on the form is expected to add it in front.
    store.setCommandLineToolParams({"-v", "--out"});
    store.setCommandsFileKeyword("$FILE");
    store.setSyntaxKeywords({"DATA", "NIMPS", "SEED"});
    store.setSyntaxComment("%");
    store.setSyntaxCaseSensitive(true);
    store.setSyntaxEditorFont({"DejaVu Serif", "13"});
    store.setSyntaxEditorOutLogFont({"DejaVu Sans Mono", "8"});
    // The command must be among the keywords set above, as SEED further down is, or its box would
    // show the empty entry; commandChoices covers that case.
    store.setVariablesCommand("NIMPS");
    store.setVariablesSeparator(",");
    store.setVariablesCaseSensitive(true);
    store.setMissingCommand("SEED");
    store.setMissingValue(-7);
    store.setMissingAsDefault(true);
    store.setImportEditable(true);
    emit cSettings.do_apply();
    // This page shows the font of the running application, so the font is set there and not in the
    // store.
    QApplication::setFont(QFont("DejaVu Sans", 11));

    VSettings screen(nullptr);
    QCOMPARE(child<QLineEdit>(&screen, "le_ToolName")->text(), QString("/opt/quarn/quarn"));
    // The list always holds the keyword that stands for the command file.
    QCOMPARE(child<WListEditor>(&screen, "lw_ToolParams")->list(),
        (QStringList {"$FILE", "-v", "--out"}));
    QCOMPARE(child<QLineEdit>(&screen, "leCommandsFileKeyword")->text(), QString("$FILE"));
    QCOMPARE(child<QFontComboBox>(&screen, "cmbApplicationFontName")->currentText(),
        QString("DejaVu Sans"));
    QCOMPARE(child<QSpinBox>(&screen, "spbApplicationFontSize")->value(), 11);
    QCOMPARE(child<WListEditor>(&screen, "lwSyntaxKeywords")->list(),
        (QStringList {"DATA", "NIMPS", "SEED"}));
    QCOMPARE(child<QLineEdit>(&screen, "leSyntaxComment")->text(), QString("%"));
    QVERIFY(child<QCheckBox>(&screen, "chkSyntaxCasesensetive")->isChecked());

    QCOMPARE(child<QFontComboBox>(&screen, "cmbSyntaxEditorFontName")->currentText(),
        QString("DejaVu Serif"));
    QCOMPARE(child<QSpinBox>(&screen, "spbSyntaxEditorFontSize")->value(), 13);
    auto* example = child<WSyntaxEditor>(&screen, "teSyntaxEditorFontExample");
    QCOMPARE(example->font().family(), QString("DejaVu Serif"));
    QCOMPARE(example->font().pointSize(), 13);
    QVERIFY(example->isReadOnly());
    QCOMPARE(example->lineWrapMode(), QTextEdit::NoWrap);
    // The editor's plain text has bare \n line ends, so \r\n in the resource is reduced to the
    // same before comparing.
    QCOMPARE(example->toPlainText().toUtf8(),
        readBytes(":/strings/sDefaultCommandSet").replace("\r\n", "\n"));
    // A real command editor: the default command set comes out highlighted.
    QCOMPARE(colourAt(example, "DATA"), QColor(Qt::blue));

    QCOMPARE(child<QFontComboBox>(&screen, "cmbSyntaxEditorOutLogFontName")->currentText(),
        QString("DejaVu Sans Mono"));
    QCOMPARE(child<QSpinBox>(&screen, "spbSyntaxEditorOutLogFontSize")->value(), 8);
    auto* output = child<QPlainTextEdit>(&screen, "teSyntaxEditorOutLogFontExample");
    QCOMPARE(output->font().family(), QString("DejaVu Sans Mono"));
    QCOMPARE(output->font().pointSize(), 8);
    QVERIFY(output->isReadOnly());
    QCOMPARE(output->toPlainText().toUtf8(),
        readBytes(":/strings/sOutputExample").replace("\r\n", "\n"));

    QCOMPARE(child<QComboBox>(&screen, "cbImportHeaderCommand")->currentText(), QString("NIMPS"));
    QCOMPARE(child<QLineEdit>(&screen, "leHeadersSeparator")->text(), QString(","));
    QVERIFY(child<QCheckBox>(&screen, "chkDataHeaderCasesensetive")->isChecked());
    QCOMPARE(child<QComboBox>(&screen, "cbImportMissingCommand")->currentText(), QString("SEED"));
    // The number comes back as text with its sign and without group separators, the form that can
    // be typed into the field.
    QCOMPARE(child<QLineEdit>(&screen, "leImportMissingValue")->text(), QString("-7"));
    QVERIFY(child<QCheckBox>(&screen, "chkImportMissingAsDefault")->isChecked());
    QVERIFY(child<QCheckBox>(&screen, "chkImportEditableData")->isChecked());
}

// A stored command counts only if it equals a keyword exactly, letter case included. Anything else
// leaves the box on its empty entry.
void TestVSettings::commandChoices_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a keyword") << "NIMPS"
                               << "NIMPS";
    QTest::newRow("not a keyword") << "DATAFILE"
                                   << "";
    QTest::newRow("a keyword in other letter case") << "nimps"
                                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestVSettings::commandChoices()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    MSettings().setSyntaxKeywords({"DATA", "NIMPS"});
    MSettings().setDataCommand(stored);
    emit cSettings.do_apply();
    VSettings screen(nullptr);
    auto* box = child<QComboBox>(&screen, "cbImportDataCommand");
    // The three boxes are filled alike: an empty entry for "no command" first, then the keywords
    // in stored order.
    for (const char* name :
        {"cbImportDataCommand", "cbImportHeaderCommand", "cbImportMissingCommand"})
        QCOMPARE(choices(child<QComboBox>(&screen, name)), (QStringList {"", "DATA", "NIMPS"}));
    QCOMPARE(box->currentText(), shown);
    // The keyword list itself gains no empty entry.
    QCOMPARE(
        child<WListEditor>(&screen, "lwSyntaxKeywords")->list(), (QStringList {"DATA", "NIMPS"}));

    // Apply writes what the box shows, not what was stored before: DATAFILE is no keyword, so it
    // is replaced by an empty string.
    child<QPushButton>(&screen, "pb_Apply")->click();
    QCOMPARE(MSettings().dataCommand(), shown);
}

// Changes the fields on the form, applies once and then checks the settings file key by key. The
// key names are part of the stored format: renaming one would cut existing files off from the
// program.
void TestVSettings::applyWritesEverySetting()
{
    VSettings screen(nullptr);
    child<QLineEdit>(&screen, "le_ToolName")->setText("/opt/quarn/quarn");
    // The list already contains $IMP, the keyword typed next, so it is expected back unchanged and
    // in this order.
    child<WListEditor>(&screen, "lw_ToolParams")->setList({"-q", "$IMP"});
    child<QLineEdit>(&screen, "leCommandsFileKeyword")->setText("$IMP");
    setFont(&screen, "cmbApplicationFontName", "spbApplicationFontSize", "DejaVu Sans", 12);
    setFont(&screen, "cmbSyntaxEditorFontName", "spbSyntaxEditorFontSize", "DejaVu Serif", 14);
    setFont(&screen, "cmbSyntaxEditorOutLogFontName", "spbSyntaxEditorOutLogFontSize",
        "DejaVu Sans Mono", 9);
    child<WListEditor>(&screen, "lwSyntaxKeywords")->setList({"DATA", "SEED", "NIMPS"});
    child<QLineEdit>(&screen, "leSyntaxComment")->setText("//");
    child<QCheckBox>(&screen, "chkSyntaxCasesensetive")->setChecked(true);
    // FCS and MODEL are missing from the keyword list set just above, yet they can be chosen: the
    // boxes still hold the keywords the screen was built with.
    child<QComboBox>(&screen, "cbImportDataCommand")->setCurrentText("FCS");
    child<QComboBox>(&screen, "cbImportHeaderCommand")->setCurrentText("MODEL");
    child<QLineEdit>(&screen, "leHeadersSeparator")->setText(";");
    child<QCheckBox>(&screen, "chkDataHeaderCasesensetive")->setChecked(true);
    child<QComboBox>(&screen, "cbImportMissingCommand")->setCurrentText("");
    child<QLineEdit>(&screen, "leImportMissingValue")->setText("-5");
    child<QCheckBox>(&screen, "chkImportMissingAsDefault")->setChecked(true);
    child<QCheckBox>(&screen, "chkImportEditableData")->setChecked(true);
    child<WListEditor>(&screen, "wl_MissingTokens")->setList({"NA", "-", "n/a"});
    // The spaces around the host are deliberate; the stored value is expected without them.
    child<QLineEdit>(&screen, "leClusterLoginHost")->setText(" me@login.example ");
    child<QLineEdit>(&screen, "leClusterWorkFolder")->setText("jobs/quarn");
    child<QLineEdit>(&screen, "leClusterToolPath")->setText("/opt/quarn/bin/quarn");
    child<QLineEdit>(&screen, "leClusterPartition")->setText("short");
    child<QLineEdit>(&screen, "leClusterTimeLimit")->setText("2:00:00");
    child<QSpinBox>(&screen, "spbClusterCpusPerTask")->setValue(8);
    child<QLineEdit>(&screen, "leClusterMemory")->setText("16G");
    child<QLineEdit>(&screen, "leClusterExtraOptions")->setText("--account 'my lab'");
    child<QCheckBox>(&screen, "chkClusterSharedFolder")->setChecked(true);
    child<QSpinBox>(&screen, "spbClusterConnectTimeout")->setValue(40);
    // Set up right before the click, so the count covers this Apply alone; one click must announce
    // itself exactly once, however many settings it writes.
    QSignalSpy applied(&cSettings, &CSettings::did_apply);
    child<QPushButton>(&screen, "pb_Apply")->click();
    QCOMPARE(applied.count(), 1);
    QCOMPARE(QApplication::font().family(), QString("DejaVu Sans"));
    QCOMPARE(QApplication::font().pointSize(), 12);

    // Read the file itself, through a copy that no object of this process has cached.
    QSettings().sync();
    const QString copy = dir.filePath("copy.conf");
    // QFile::copy does not overwrite, so a copy left from before would make it fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(QSettings().fileName(), copy));
    QSettings file(copy, QSettings::IniFormat);
    // Comparing the complete list also catches keys that should not be there, which checking
    // values one at a time would miss. SyntaxEditor/CheckCommands is written as well, although
    // this test sets no field for it.
    QStringList keys = file.allKeys();
    // Sorted, so that the comparison does not depend on the order in which the keys are returned.
    keys.sort();
    QCOMPARE(keys,
        (QStringList {"Application/Font", "Cluster/ConnectTimeout", "Cluster/CpusPerTask",
            "Cluster/ExtraOptions", "Cluster/LoginHost", "Cluster/Memory", "Cluster/Partition",
            "Cluster/SharedFolder", "Cluster/TimeLimit", "Cluster/ToolPath", "Cluster/WorkFolder",
            "ImportData/DataCommand", "ImportData/Editable", "ImportData/MissingAsDefault",
            "ImportData/MissingTokens", "ImportData/VariablesCasesensetive",
            "ImportData/VariablesCommand", "ImportData/VariablesSeparator",
            "Quarn/CommandLineToolName", "Quarn/CommandLineToolParams", "Quarn/CommandsFileKeyword",
            "SyntaxEditor/Casesensetive", "SyntaxEditor/CheckCommands", "SyntaxEditor/Comment",
            "SyntaxEditor/Font", "SyntaxEditor/Keywords", "SyntaxEditor/MissingCommand",
            "SyntaxEditor/MissingValue", "SyntaxEditor/OutLogFont"}));
    auto value = [&file](const char* vKey) { return file.value(vKey); };
    QCOMPARE(value("Quarn/CommandLineToolName").toString(), QString("/opt/quarn/quarn"));
    QCOMPARE(value("Quarn/CommandLineToolParams").toStringList(), (QStringList {"-q", "$IMP"}));
    QCOMPARE(value("Quarn/CommandsFileKeyword").toString(), QString("$IMP"));
    // A font is stored as a list of two strings, family and point size, the same shape the font
    // setters of MSettings take.
    QCOMPARE(value("Application/Font").toStringList(), (QStringList {"DejaVu Sans", "12"}));
    QCOMPARE(value("SyntaxEditor/Font").toStringList(), (QStringList {"DejaVu Serif", "14"}));
    QCOMPARE(
        value("SyntaxEditor/OutLogFont").toStringList(), (QStringList {"DejaVu Sans Mono", "9"}));
    QCOMPARE(
        value("SyntaxEditor/Keywords").toStringList(), (QStringList {"DATA", "SEED", "NIMPS"}));
    QCOMPARE(value("SyntaxEditor/Comment").toString(), QString("//"));
    // The odd spelling of the key belongs to the format and has to match on reading and writing.
    QCOMPARE(value("SyntaxEditor/Casesensetive").toBool(), true);
    QCOMPARE(value("ImportData/DataCommand").toString(), QString("FCS"));
    QCOMPARE(value("ImportData/VariablesCommand").toString(), QString("MODEL"));
    QCOMPARE(value("ImportData/VariablesSeparator").toString(), QString(";"));
    QCOMPARE(value("ImportData/VariablesCasesensetive").toBool(), true);
    // Choosing the empty entry stores an empty string; the key itself stays in the file. This
    // command and the missing value are kept in the SyntaxEditor group, unlike the other import
    // settings.
    QCOMPARE(value("SyntaxEditor/MissingCommand").toString(), QString(""));
    QCOMPARE(value("SyntaxEditor/MissingValue").toInt(), -5);
    QCOMPARE(value("ImportData/MissingAsDefault").toBool(), true);
    QCOMPARE(value("ImportData/Editable").toBool(), true);
    QCOMPARE(value("ImportData/MissingTokens").toStringList(), (QStringList {"NA", "-", "n/a"}));
    QCOMPARE(value("Cluster/LoginHost").toString(), QString("me@login.example"));
    QCOMPARE(value("Cluster/WorkFolder").toString(), QString("jobs/quarn"));
    QCOMPARE(value("Cluster/ToolPath").toString(), QString("/opt/quarn/bin/quarn"));
    QCOMPARE(value("Cluster/Partition").toString(), QString("short"));
    QCOMPARE(value("Cluster/TimeLimit").toString(), QString("2:00:00"));
    QCOMPARE(value("Cluster/CpusPerTask").toInt(), 8);
    QCOMPARE(value("Cluster/Memory").toString(), QString("16G"));
    QCOMPARE(value("Cluster/ExtraOptions").toString(), QString("--account 'my lab'"));
    QCOMPARE(value("Cluster/SharedFolder").toBool(), true);
    QCOMPARE(value("Cluster/ConnectTimeout").toInt(), 40);

    // A new screen shows what was stored.
    VSettings again(nullptr);
    QCOMPARE(child<QLineEdit>(&again, "leClusterLoginHost")->text(), QString("me@login.example"));
    QCOMPARE(child<QSpinBox>(&again, "spbClusterCpusPerTask")->value(), 8);
    QCOMPARE(child<QSpinBox>(&again, "spbClusterConnectTimeout")->value(), 40);
    QCOMPARE(
        child<WListEditor>(&again, "wl_MissingTokens")->list(), (QStringList {"NA", "-", "n/a"}));
    QCOMPARE(
        child<QLineEdit>(&again, "leClusterExtraOptions")->text(), QString("--account 'my lab'"));
}

// Each row types a text into one field and tells what remains after Apply. Line edits drop
// characters they do not take while typing goes on, and what is left decides between storing and a
// warning.
void TestVSettings::numberFieldsStoreWhatTheyShow_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // over the whole field, key by key
    QTest::addColumn<QString>("shown"); // after Apply
    QTest::addColumn<QString>("refusal"); // how the warning starts; empty when Apply went through

    const QString missing = "leImportMissingValue";
    QTest::newRow("missing value, negative") << missing << "-12"
                                             << "-12"
                                             << "";
    // Only the point is dropped and the digits around it close up, so -999.5 turns into -9995.
    QTest::newRow("missing value, decimal point") << missing << "-999.5"
                                                  << "-9995"
                                                  << "";
    QTest::newRow("missing value, group separator") << missing << "1,000"
                                                    << "1000"
                                                    << "";
    // None of the three characters is taken, which leaves the field empty, and an empty field is
    // no number.
    QTest::newRow("missing value, letters") << missing << "n/a"
                                            << ""
                                            << "Please enter the MISSING value";
    // A lone minus has to be accepted while typing, since a digit may follow, so it is left to
    // Apply to refuse it.
    QTest::newRow("missing value, a sign only") << missing << "-"
                                                << "-"
                                                << "Please enter the MISSING value";
    // The field stops at ten characters here, so eleven nines become ten. 9999999999 is still
    // above 2147483647, the largest 32-bit int, and Apply refuses it.
    QTest::newRow("missing value, beyond a whole number") << missing << "99999999999"
                                                          << "9999999999"
                                                          << "Please enter the MISSING value";
    // In this row and the next three a spin box with an unusable text goes back to the value it
    // had: 10 from the default fonts, 11 from the application font and 2 from the cluster settings
    // the test prepares.
    QTest::newRow("editor font size 0") << "spbSyntaxEditorFontSize"
                                        << "0"
                                        << "10"
                                        << "";
    QTest::newRow("output font size half typed") << "spbSyntaxEditorOutLogFontSize"
                                                 << ""
                                                 << "10"
                                                 << "";
    QTest::newRow("application font size 0") << "spbApplicationFontSize"
                                             << "0"
                                             << "11"
                                             << "";
    QTest::newRow("CPUs per task half typed") << "spbClusterCpusPerTask"
                                              << ""
                                              << "2"
                                              << "";
    // Space and letters are dropped and a plain 2 remains, which counts as a complete time limit.
    QTest::newRow("time limit in words") << "leClusterTimeLimit"
                                         << "2 hours"
                                         << "2"
                                         << "";
    QTest::newRow("time limit in days") << "leClusterTimeLimit"
                                        << "1-12:00:00"
                                        << "1-12:00:00"
                                        << "";
    // Both characters are allowed in a time limit, but together they are unfinished, so the
    // refusal comes from Apply and not from typing.
    QTest::newRow("time limit half typed") << "leClusterTimeLimit"
                                           << "2:"
                                           << "2:"
                                           << "Please enter the time limit";
    // The space and the B are dropped, which leaves the number with a one-letter unit.
    QTest::newRow("memory with a spaced unit") << "leClusterMemory"
                                               << "4 GB"
                                               << "4G"
                                               << "";
}

// What a field shows after Apply is what was stored: a new screen shows the same. A field that
// cannot be stored as shown stops Apply, and nothing is stored.
void TestVSettings::numberFieldsStoreWhatTheyShow()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);

    // Known values to start from, so that the data rows can name what a field falls back to and a
    // refused Apply has something to leave untouched.
    MSettings store;
    store.setMissingValue(33);
    ClusterSettings cluster;
    cluster.timeLimit = "1:00:00";
    cluster.cpusPerTask = 2;
    cluster.memory = "2G";
    MClusterStore().setCluster(cluster);
    emit cSettings.do_apply();
    QApplication::setFont(QFont("DejaVu Sans", 11));
    // Reads a spin box by its text and not its value, so the comparison is with what the user
    // sees. A name that belongs to no spin box is taken as a line edit.
    const auto shownIn = [&field](const VSettings& vScreen) {
        auto* spin = vScreen.findChild<QSpinBox*>(field);
        return spin ? spin->text() : vScreen.findChild<QLineEdit*>(field)->text();
    };

    VSettings screen(nullptr);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Kept for the refused rows, where a new screen must still show this text.
    const QString before = shownIn(screen);
    auto* widget = screen.findChild<QWidget*>(field);
    QVERIFY(widget);
    // Selecting everything and pressing Backspace empties the field first. For rows that type
    // nothing it stays empty, which is the half typed case.
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->selectAll();
    else
        qobject_cast<QLineEdit*>(widget)->selectAll();
    QTest::keyClick(widget, Qt::Key_Backspace);
    QTest::keyClicks(widget, typed);

    ModalWatcher watcher;
    // An answer is queued only where a warning is due, and the number of windows seen is checked
    // in both cases.
    if (!refusal.isEmpty())
        watcher.answerMessageBox(QMessageBox::Ok);
    QSignalSpy applied(&cSettings, &CSettings::did_apply);
    // A click, as Ctrl+Return would, leaves the focus in the field.
    child<QPushButton>(&screen, "pb_Apply")->click();
    QCOMPARE(shownIn(screen), shown);
    // Built after Apply from what is stored, so it shows whether the first screen displays the
    // stored value or only its own text.
    VSettings again(nullptr);
    if (refusal.isEmpty()) {
        QCOMPARE(watcher.seen().size(), 0);
        QCOMPARE(applied.count(), 1);
        QCOMPARE(shownIn(again), shown);
        return;
    }
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().caption, QString("Settings"));
    QVERIFY2(
        watcher.seen().first().text.startsWith(refusal), qPrintable(watcher.seen().first().text));
    QVERIFY(watcher.seen().first().text.endsWith("\nNothing was applied."));
    // A refused Apply must not announce itself, or listeners would take up settings that were
    // never written.
    QCOMPARE(applied.count(), 0);
    QCOMPARE(shownIn(again), before);
    // The user is taken to the field.
    QVERIFY(
        child<QStackedWidget>(&screen, "stackedSettings")->currentWidget()->isAncestorOf(widget));
}

// The examples follow the font fields at once, while the store and cSettings stay as they were.
// Closing the screen then throws the edits away. A main window is used because the screen's
// sub-window has to go as well.
void TestVSettings::fontExamplesFollowAndCloseDiscards()
{
    MainWindow window;
    window.show();
    // A QPointer turns null when its object is deleted, which is how the check after closing knows
    // that the screen is really gone and not just hidden.
    QPointer<VSettings> screen = openScreen(window);
    QVERIFY(screen);
    auto* editorExample = child<WSyntaxEditor>(screen, "teSyntaxEditorFontExample");
    auto* outputExample = child<QPlainTextEdit>(screen, "teSyntaxEditorOutLogFontExample");

    child<QFontComboBox>(screen, "cmbSyntaxEditorFontName")->setCurrentFont(QFont("DejaVu Serif"));
    QCOMPARE(editorExample->font().family(), QString("DejaVu Serif"));
    // Only the family was changed, so the size is still the default 10.
    QCOMPARE(editorExample->font().pointSize(), 10);
    child<QSpinBox>(screen, "spbSyntaxEditorFontSize")->setValue(17);
    QCOMPARE(editorExample->font().pointSize(), 17);
    child<QSpinBox>(screen, "spbSyntaxEditorOutLogFontSize")->setValue(6);
    QCOMPARE(outputExample->font().pointSize(), 6);
    child<QFontComboBox>(screen, "cmbSyntaxEditorOutLogFontName")
        ->setCurrentFont(QFont("DejaVu Sans Mono"));
    QCOMPARE(outputExample->font().family(), QString("DejaVu Sans Mono"));
    QCOMPARE(outputExample->font().pointSize(), 6);

    // Nothing is stored or applied before Apply, and Close drops the edits.
    QCOMPARE(MSettings().syntaxEditorFont(), (QStringList {"Courier New", "10"}));
    QCOMPARE(cSettings.syntaxEditorFont().pointSize(), 10);
    child<QPushButton>(screen, "pb_Close")->click();
    // Close only schedules the deletion; the event is sent here so that it happens before the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!screen);
    QVERIFY(area(window)->subWindowList().isEmpty());
    QCOMPARE(MSettings().syntaxEditorFont(), (QStringList {"Courier New", "10"}));
    QCOMPARE(MSettings().syntaxEditorOutLogFont(), (QStringList {"Courier New", "10"}));
    // The values above come from MSettings as defaults. That the key is absent shows that no one
    // wrote them to the settings.
    QVERIFY(!QSettings().contains("SyntaxEditor/Font"));
    window.close();
}

// One Apply on the screen has to reach project windows that are already open, fonts and keywords
// alike. Two projects are used so that an update reaching only one of them is noticed.
void TestVSettings::applyReachesProjectWindows()
{
    // The projects have no parent and are deleted at the end of the test; if a check fails before
    // that, cleanup deletes them.
    QList<Workspace*> projects {new Workspace, new Workspace};
    for (Workspace* project : projects)
        project->on_new();
    auto editor
        = [](Workspace* vProject) { return vProject->findChild<QTextEdit*>("te_SyntaxEditor"); };
    // Shows that DATA is present and coloured as a command beforehand; without that, finding it
    // not blue later would prove little.
    QCOMPARE(colourAt(editor(projects.first()), "DATA"), QColor(Qt::blue));

    VSettings screen(nullptr);
    setFont(&screen, "cmbSyntaxEditorFontName", "spbSyntaxEditorFontSize", "DejaVu Serif", 15);
    setFont(&screen, "cmbSyntaxEditorOutLogFontName", "spbSyntaxEditorOutLogFontSize",
        "DejaVu Sans Mono", 7);
    // Starting from the defaults and removing one word leaves VARIABLES in the list, so the test
    // can tell a changed keyword list from highlighting that is switched off.
    QStringList keywords = MSettings::defaultSyntaxKeywords();
    keywords.removeAll("DATA");
    child<WListEditor>(&screen, "lwSyntaxKeywords")->setList(keywords);
    child<QPushButton>(&screen, "pb_Apply")->click();

    for (Workspace* project : projects) {
        QCOMPARE(editor(project)->font().family(), QString("DejaVu Serif"));
        QCOMPARE(editor(project)->font().pointSize(), 15);
        // Both panes take the output font, not the editor font, hence size 7 here and 15 above.
        for (const char* pane : {"te_Out", "te_Log"}) {
            const QFont font = project->findChild<QTextEdit*>(pane)->font();
            QCOMPARE(font.family(), QString("DejaVu Sans Mono"));
            QCOMPARE(font.pointSize(), 7);
        }
        // "DATA" is no longer a command; "VARIABLES" still is.
        QVERIFY(colourAt(editor(project), "DATA") != QColor(Qt::blue));
        QCOMPARE(colourAt(editor(project), "VARIABLES"), QColor(Qt::blue));
    }
    // The screen's own example is such an editor too.
    auto* example = child<WSyntaxEditor>(&screen, "teSyntaxEditorFontExample");
    QCOMPARE(example->font().pointSize(), 15);
    QVERIFY(colourAt(example, "DATA") != QColor(Qt::blue));

    // The import boxes keep the choices they were built with until the screen is built again.
    QVERIFY(choices(child<QComboBox>(&screen, "cbImportDataCommand")).contains("DATA"));
    VSettings again(nullptr);
    QVERIFY(!choices(child<QComboBox>(&again, "cbImportDataCommand")).contains("DATA"));
    qDeleteAll(projects);
}

// The two signs are independent: the download link shows when the tool in use is missing, and the
// reset button shows when that tool is not the default one. The four rows are the four
// combinations.
void TestVSettings::toolIndicators_data()
{
    QTest::addColumn<QString>("tool"); // "present", "missing", "default" or "default, missing"
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("reset");

    QTest::newRow("own tool present") << "present" << false << true;
    QTest::newRow("own tool missing") << "missing" << true << true;
    QTest::newRow("default tool present") << "default" << false << false;
    QTest::newRow("default tool missing") << "default, missing" << true << false;
}

void TestVSettings::toolIndicators()
{
    QFETCH(QString, tool);
    QFETCH(bool, link);
    QFETCH(bool, reset);

    // Only the row "default" asks for the default tool to be present. In "default, missing" the
    // same name is stored, but the tool is not there.
    DefaultTool defaultTool(tool == "default");
    if (tool == "present")
        MSettings().setCommandLineToolName(writeFixture(dir, "my-quarn", "#!/bin/sh\n"));
    else if (tool == "missing")
        MSettings().setCommandLineToolName(dir.filePath("not-there"));
    else
        MSettings().setCommandLineToolName(CSettings::defaultCommandLineToolName());

    VSettings screen(nullptr);
    // isVisible is true only if the parents are shown too, so the screen must be up before the
    // signs can be read.
    screen.show();
    QCOMPARE(child<QLabel>(&screen, "lblQuarnURL")->isVisible(), link);
    QCOMPARE(child<QToolButton>(&screen, "tb_Reset")->isVisible(), reset);
    QVERIFY(child<QToolButton>(&screen, "tb_Open")->isVisible());
    screen.close();
}

// Apply brings the signs up to date only while the tool page is in front. Applied from another
// page, a path that now exists leaves the link standing until Apply is clicked again on the tool
// page.
void TestVSettings::indicatorsOnlyOnToolPage()
{
    MSettings().setCommandLineToolName(dir.filePath("not-there"));
    VSettings screen(nullptr);
    screen.show();
    auto* link = child<QLabel>(&screen, "lblQuarnURL");
    QVERIFY(link->isVisible());

    // The new path exists, so from here on the link is out of date; the file's contents do not
    // matter for this check.
    child<QLineEdit>(&screen, "le_ToolName")->setText(writeFixture(dir, "found", "x"));
    selectCategory(&screen, "Import Data");
    child<QPushButton>(&screen, "pb_Apply")->click();
    selectCategory(&screen, "Quarn");
    QVERIFY(link->isVisible());
    // The same click as before, but now with the tool page in front, and the link goes.
    child<QPushButton>(&screen, "pb_Apply")->click();
    QVERIFY(!link->isVisible());
    screen.close();
}

// Choosing a file changes the text field and nothing else; the stored path follows only with
// Apply.
void TestVSettings::openChangesOnlyShownPath()
{
    const QString stored = writeFixture(dir, "old-quarn", "x");
    const QString chosen = writeFixture(dir, "new-quarn", "x");
    MSettings().setCommandLineToolName(stored);
    VSettings screen(nullptr);
    screen.show();
    auto* path = child<QLineEdit>(&screen, "le_ToolName");

    ModalWatcher watcher;
    // The first dialog gives no file and must leave the path as it was. Answers are used up in the
    // order they were queued, so the second click gets the chosen file.
    watcher.answerFileDialog("");
    watcher.answerFileDialog(chosen);
    child<QToolButton>(&screen, "tb_Open")->click();
    QCOMPARE(path->text(), stored);
    child<QToolButton>(&screen, "tb_Open")->click();
    QCOMPARE(path->text(), chosen);
    QCOMPARE(watcher.seen().size(), 2);
    QCOMPARE(watcher.seen().first().kind, QString("QFileDialog"));
    QCOMPARE(watcher.seen().first().caption, QString("Select File"));
    QCOMPARE(watcher.seen().first().directory, QString("/home"));

    // Checked before Apply, since afterwards the old path could not be told from one written too
    // early.
    QCOMPARE(MSettings().commandLineToolName(), stored);
    child<QPushButton>(&screen, "pb_Apply")->click();
    QCOMPARE(MSettings().commandLineToolName(), chosen);
    screen.close();
}

void TestVSettings::resetGoesThroughToolCheck_data()
{
    QTest::addColumn<bool>("defaultPresent");
    QTest::newRow("default tool present") << true;
    QTest::newRow("default tool missing") << false;
}

// Reset takes effect only if the default tool is found. If it is missing, the user's own path
// stays both in the store and on the form, and one failure is reported.
void TestVSettings::resetGoesThroughToolCheck()
{
    QFETCH(bool, defaultPresent);

    DefaultTool defaultTool(defaultPresent);
    const QString own = writeFixture(dir, "own-quarn", "x");
    MSettings().setCommandLineToolName(own);
    MainWindow window;
    window.show();
    VSettings& screen = *openScreen(window);
    QSignalSpy failed(&cSettings, &CSettings::notifyQuarnCheckFailed);
    ModalWatcher watcher;
    // A message box appears only when the default tool is missing; the count of windows seen
    // confirms that the other row stays silent.
    if (!defaultPresent)
        watcher.answerMessageBox(QMessageBox::Ok);
    child<QToolButton>(&screen, "tb_Reset")->click();

    // Reset stores at once, without Apply.
    const QString expected = defaultPresent ? CSettings::defaultCommandLineToolName() : own;
    QCOMPARE(MSettings().commandLineToolName(), expected);
    QCOMPARE(child<QLineEdit>(&screen, "le_ToolName")->text(), expected);
    QCOMPARE(failed.count(), defaultPresent ? 0 : 1);
    QCOMPARE(watcher.seen().size(), defaultPresent ? 0 : 1);
    if (!defaultPresent)
        QCOMPARE(watcher.seen().first().text, QString("Cannot find Bundled Quarn Command Tool"));
    window.close();
}

void TestVSettings::settingsActionKeepsOneScreen()
{
    MainWindow window;
    window.show();
    QPointer<VSettings> first = openScreen(window);
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QMdiSubWindow* sub = area(window)->subWindowList().first();
    QCOMPARE(sub->windowTitle(), QString("Settings"));
    // Asking for the settings while the screen is minimised must bring back the same screen.
    // openScreen would give null if a second one had been added beside it.
    sub->showMinimized();
    QCOMPARE(openScreen(window), first.data());
    QVERIFY(!sub->isMinimized());

    // Closed through its sub-window: gone, and the next request builds a screen afresh.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    // The separator changes while no screen is open. Seeing it on the next screen proves that this
    // one was filled anew and not kept from before.
    MSettings().setVariablesSeparator("|");
    emit cSettings.do_apply();
    QPointer<VSettings> second = openScreen(window);
    QVERIFY(second);
    QCOMPARE(child<QLineEdit>(second, "leHeadersSeparator")->text(), QString("|"));

    // Quitting takes the screen down with the main window.
    window.findChild<QAction*>("actionQuit")->trigger();
    QVERIFY(!window.isVisible());
    // Quitting hides the window at once, but the screen goes with a deferred event that has to be
    // sent first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
}

void TestVSettings::toolNotFoundShowsToolPage()
{
    MainWindow window;
    window.show();
    VSettings* screen = openScreen(window);
    QVERIFY(screen);
    selectCategory(screen, "Import Data");
    QCOMPARE(page(screen), 5);

    // The signal is emitted by hand in place of a failed tool check, so no tool has to be missing
    // and no message box has to be answered.
    emit cSettings.notifyQuarnCheckFailed();
    QCOMPARE(area(window)->subWindowList().size(), 1);
    QCOMPARE(area(window)->subWindowList().first()->widget(), screen);
    // The report turns the stack to the tool page but leaves the tree alone: the page is 0 while
    // "Import Data" is still the current entry.
    QCOMPARE(page(screen), 0);
    QCOMPARE(
        child<QTreeWidget>(screen, "tw_Category")->currentItem()->text(0), QString("Import Data"));
    window.close();
}

// With no tool to be found at start-up, the settings screen must already be open on the tool page
// when the failure is reported, before the main window itself is shown.
void TestVSettings::startUpReportOpensToolPage()
{
    DefaultTool defaultTool(false);
    MSettings().setCommandLineToolName(QString());
    MainWindow window;
    // Filled at the moment of the signal, because once startUp has returned the window is visible
    // and the order can no longer be seen.
    QStringList atReport;
    // Slots run in the order they were connected, so this one comes after any that the window
    // connected while it was built and sees their effect. Using the window as context ends the
    // connection with it.
    connect(&cSettings, &CSettings::notifyQuarnCheckFailed, &window, [&] {
        const QList<QMdiSubWindow*> subWindows = area(window)->subWindowList();
        auto* screen = subWindows.size() == 1
            ? qobject_cast<VSettings*>(subWindows.first()->widget())
            : nullptr;
        atReport << (window.isVisible() ? "main window shown" : "main window hidden")
                 << (screen ? QString("page %1").arg(page(screen)) : "no screen");
    });
    ModalWatcher watcher;
    // Queued ahead of startUp, which does not return before the warning has been answered.
    watcher.answerMessageBox(QMessageBox::Ok);
    QVERIFY(startUp(window, {"quarn-gui"}));
    QCOMPARE(atReport, (QStringList {"main window hidden", "page 0"}));

    auto* screen = qobject_cast<VSettings*>(area(window)->subWindowList().first()->widget());
    QVERIFY(screen->isVisible());
    QVERIFY(child<QLabel>(screen, "lblQuarnURL")->isVisible());
    window.close();
}

// The work folder typed but not applied is the one tried; a folder that cannot be made says so,
// after the line that needs no login, and the button is back when all is said.
void TestVSettings::testConnectionUsesTheFormUnapplied()
{
    VSettings screen(nullptr);
    // An ordinary file where the path needs a folder: nothing can be made below it, whatever
    // rights the user has, so the failure does not depend on who runs the test.
    writeFixture(dir, "a file", "x");
    const QString folder = dir.filePath("a file/jobs");
    // An empty login host means that jobs are submitted on this computer, so the test needs
    // neither a network nor a login.
    child<QLineEdit>(&screen, "leClusterLoginHost")->clear();
    child<QLineEdit>(&screen, "leClusterWorkFolder")->setText(folder);
    auto* button = child<QPushButton>(&screen, "btnClusterTestConnection");
    QCOMPARE(button->text(), QString("Test connection"));
    button->click();
    // The click returns while the connection test is still going on; the disabled button marks
    // that time and keeps a second test from being started with it.
    QVERIFY(!button->isEnabled());
    // Waiting here processes events, which lets the running test finish and report. The button is
    // enabled again at the end, so the result text is complete when it is read below.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 60000);
    const QStringList lines = child<QLabel>(&screen, "lblClusterTestResult")->text().split('\n');
    QCOMPARE(lines.first(), QString("✓ Jobs are submitted on this computer: no login needed"));
    QVERIFY2(lines.last().startsWith("✗ Work folder " + folder + ": cannot be made or written"),
        qPrintable(lines.last()));
    // The tried folder is not the stored one, so it can only have come from the form, and trying
    // it did not store it.
    QVERIFY(MClusterStore().cluster().workFolder != folder);
}

// The main function made here supplies the QApplication that widgets need. A single test can be
// run by passing its name, since init gives each one cleared settings.
QTEST_MAIN(TestVSettings)
#include "tst_vsettings.moc"
