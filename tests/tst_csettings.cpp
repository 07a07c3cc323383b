/*
 * Checks when a change to CSettings becomes visible and what it falls back to on bad stored
 * values. Plain setters write to the store, while cached getters keep their old value until
 * do_apply is emitted; the font setters take effect without it. The tests reach the store behind
 * the cache through MSettings or raw QSettings keys. The data functions describe cases in words
 * such as "present" or "default", which the test functions turn into real paths, fonts and
 * messages.
 */
#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "csettings.h"
#include "fixtures.h"
#include "msettings.h"
#include "tooldownload.h"
#include "toplevels.h"

class TestCSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every data row, not just around every test function, so
    // a row never sees what the row before it stored.
    void init();
    void cleanup();
    void toolCheck_data();
    void toolCheck();
    void fontFromList_data();
    void fontFromList();
    void applicationFontOnLoad_data();
    void applicationFontOnLoad();
    void cachedFontsOnLoad();
    void applyAlwaysAnnounces();
    void setterWaitsForApply();
    void fontOperationsTakeEffectAtOnce();

private:
    // The application font belongs to the whole process and decides what QFont() returns, so a
    // font left behind by one test would shift the defaults another compares with.
    QFont startFont;
};

void TestCSettings::init()
{
    QSettings().clear();
    startFont = QApplication::font();
}

void TestCSettings::cleanup()
{
    QApplication::setFont(startFont);
    verifyNoTopLevels();
}

void TestCSettings::toolCheck_data()
{
    QTest::addColumn<QString>("configured"); // "present", "missing" or "empty"
    QTest::addColumn<bool>("defaultPresent");
    QTest::addColumn<bool>("checkDefault");
    QTest::addColumn<QString>("after"); // "configured" or "default"
    QTest::addColumn<QString>("warning"); // "", "download" or "bundled"

    QTest::newRow("present tool left alone") << "present" << false << false << "configured"
                                             << "";
    QTest::newRow("present tool kept over default") << "present" << true << false << "configured"
                                                    << "";
    QTest::newRow("missing tool becomes default") << "missing" << true << false << "default"
                                                  << "";
    QTest::newRow("empty name becomes default") << "empty" << true << false << "default"
                                                << "";
    // With neither tool there, the configured name is kept as it was and the user is told where to
    // download one.
    QTest::newRow("both missing") << "missing" << false << false << "configured"
                                  << "download";
    QTest::newRow("empty and no default") << "empty" << false << false << "configured"
                                          << "download";
    // A forced check takes the default even though the configured tool exists.
    QTest::newRow("check default replaces present tool") << "present" << true << true << "default"
                                                         << "";
    // A forced check that finds no default keeps the working tool and only warns. Its message
    // differs from the download one, which is for the case where no tool is left at all.
    QTest::newRow("check default without bundled tool")
        << "present" << false << true << "configured"
        << "bundled";
    QTest::newRow("check default, both missing") << "missing" << false << true << "configured"
                                                 << "download";
}

void TestCSettings::toolCheck()
{
    QFETCH(QString, configured);
    QFETCH(bool, defaultPresent);
    QFETCH(bool, checkDefault);
    QFETCH(QString, after);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    // Stays empty in the "empty" rows, so the setter below stores an empty name.
    QString tool;
    if (configured == "present")
        tool = writeFixture(dir, "my-quarn", "#!/bin/sh\n");
    else if (configured == "missing")
        tool = dir.filePath("not-there/quarn");
    DefaultTool defaultTool(defaultPresent);
    // The row rests on this setup; if it does not hold, the test ends here instead of blaming the
    // check.
    QCOMPARE(defaultTool.created, defaultPresent);

    CSettings settings;
    settings.setCommandLineToolName(tool);
    // The spies come after the setter, so they count only what the check itself emits.
    QSignalSpy told(&settings, &CSettings::did_failToolCheck);
    QSignalSpy failed(&settings, &CSettings::notifyQuarnCheckFailed);
    settings.checkCommandLineTool(checkDefault);

    const QString expected = after == "default" ? CSettings::defaultCommandLineToolName() : tool;
    // Read through a new MSettings, so the value comes from the store and not from the object
    // under test.
    QCOMPARE(MSettings().commandLineToolName(), expected);
    QCOMPARE(settings.isDefaultCommandLineTool(), after == "default");
    QCOMPARE(failed.count(), warning.isEmpty() ? 0 : 1);
    QCOMPARE(told.count(), warning.isEmpty() ? 0 : 1);
    // Without a warning the spy holds no entry, and first() below needs one.
    if (warning.isEmpty())
        return;
    const QString text = told.first().first().toString();
    if (warning == "bundled") {
        QCOMPARE(text, QString("Cannot find Bundled Quarn Command Tool"));
    } else {
        QCOMPARE(text,
            QString("Cannot find Quarn Command Tool<br>Please download and install "
                    "from %1<br>And set the path to Quarn Executable in "
                    "Settings/Quarn")
                .arg(ToolDownload::link()));
        // The text above was compared with link() itself, so a wrong link would pass there; these
        // lines check its visible words and its address.
        QVERIFY(ToolDownload::link().contains(">multilevel-imputation</a>"));
        QVERIFY(ToolDownload::pageUrl().endsWith("/multilevel-imputation"));
        QVERIFY(QUrl(ToolDownload::pageUrl()).isValid());
    }
}

void TestCSettings::fontFromList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("family"); // "" means the default family
    QTest::addColumn<int>("size"); // 0 means the default size

    // Only a list of exactly two elements is accepted. A size that is no whole number does not
    // make it fail: "Serif", "big" gives ok with the family Serif and the default size.
    QTest::newRow("no element") << QStringList() << false << "" << 0;
    QTest::newRow("one element") << QStringList {"Serif"} << false << "" << 0;
    QTest::newRow("two elements") << QStringList {"Serif", "14"} << true << "Serif" << 14;
    QTest::newRow("padded elements") << QStringList {"  Serif ", " 9 "} << true << "Serif" << 9;
    QTest::newRow("three elements") << QStringList {"Serif", "14", "bold"} << false << "" << 0;
    QTest::newRow("size not a number") << QStringList {"Serif", "big"} << true << "Serif" << 0;
    // The size is not cut to 10; the default size is used instead.
    QTest::newRow("size with decimals") << QStringList {"Serif", "10.5"} << true << "Serif" << 0;
    QTest::newRow("blank family") << QStringList {"  ", "12"} << true << "" << 12;
}

void TestCSettings::fontFromList()
{
    QFETCH(QStringList, list);
    QFETCH(bool, ok);
    QFETCH(QString, family);
    QFETCH(int, size);

    // Starts as the opposite of what is expected, so a call that never writes the flag fails the
    // comparison.
    bool result = !ok;
    const QFont font = CSettings::fontFromList(list, &result);
    QCOMPARE(result, ok);
    QCOMPARE(font.family(), family.isEmpty() ? QFont().family() : family);
    QCOMPARE(font.pointSize(), size == 0 ? QFont().pointSize() : size);
}

void TestCSettings::applicationFontOnLoad_data()
{
    // A variant, because an invalid one can stand for a key that was never written, which a list
    // could not.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("size"); // 0 means the default size

    QTest::newRow("family and size") << QVariant(QStringList {"Serif", "17"}) << true << 17;
    QTest::newRow("size not a number") << QVariant(QStringList {"Serif", "x"}) << true << 0;
    QTest::newRow("one element") << QVariant(QStringList {"Serif"}) << false << 0;
    QTest::newRow("three elements") << QVariant(QStringList {"Serif", "17", "b"}) << false << 0;
    QTest::newRow("nothing stored") << QVariant() << false << 0;
}

void TestCSettings::applicationFontOnLoad()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, changes);
    QFETCH(int, size);

    // A marker font shows whether loading replaced the application font.
    QFont marker("Monospace", 31);
    QApplication::setFont(marker);
    // Nothing is written for the invalid variant, so the key is truly absent in that row.
    if (stored.isValid())
        QSettings().setValue("Application/Font", stored);
    CSettings settings;
    // do_apply is a signal used as a request; the checks right after it rely on the reload being
    // finished when emit returns.
    emit settings.do_apply();
    if (!changes) {
        QCOMPARE(QApplication::font(), marker);
        return;
    }
    QCOMPARE(QApplication::font().family(), QString("Serif"));
    QCOMPARE(QApplication::font().pointSize(), size == 0 ? QFont().pointSize() : size);
}

void TestCSettings::cachedFontsOnLoad()
{
    // Differs from the store's default in family and size (13 against 10), so the checks can tell
    // which of the two was used.
    QApplication::setFont(QFont("Sans Serif", 13));
    CSettings settings;
    emit settings.do_apply();
    // Nothing stored: the store's default, not the application font.
    QCOMPARE(settings.syntaxEditorFont().family(), QString("Courier New"));
    QCOMPARE(settings.syntaxEditorFont().pointSize(), 10);
    QCOMPARE(settings.syntaxEditorOutLogFont().pointSize(), 10);

    // An empty stored list means "use the application font"; a bad list keeps the old font.
    QSettings().setValue("SyntaxEditor/Font", QStringList());
    // Three elements make a bad list, so the Courier New of size 10 loaded by the first apply must
    // survive the second.
    QSettings().setValue("SyntaxEditor/OutLogFont", QStringList {"Serif", "12", "extra"});
    emit settings.do_apply();
    QCOMPARE(settings.syntaxEditorFont(), QApplication::font());
    QCOMPARE(settings.syntaxEditorOutLogFont().family(), QString("Courier New"));
    QCOMPARE(settings.syntaxEditorOutLogFont().pointSize(), 10);
}

void TestCSettings::applyAlwaysAnnounces()
{
    CSettings settings;
    QSignalSpy applied(&settings, &CSettings::did_apply);
    QStringList seenKeywords;
    // Reads the getter while the signal is being delivered, so it records what a listener would
    // find at that moment, not what holds after emit returns.
    connect(&settings, &CSettings::did_apply, this,
        [&] { seenKeywords << settings.syntaxKeywords().join(','); });
    emit settings.do_apply();
    MSettings().setSyntaxKeywords({"SEED"});
    emit settings.do_apply();
    emit settings.do_apply();
    // The third apply changed nothing and is announced all the same.
    QCOMPARE(applied.count(), 3);
    // Listeners find the cache already reloaded.
    QCOMPARE(seenKeywords.at(0).split(',').size(), 14);
    QCOMPARE(seenKeywords.at(1), QString("SEED"));
}

void TestCSettings::setterWaitsForApply()
{
    CSettings settings;
    // Fills the cache from the cleared store, so the values compared next are the defaults.
    emit settings.do_apply();
    QCOMPARE(settings.cleanBeforeRun(), true);
    QCOMPARE(settings.missingValue(), -99);
    QCOMPARE(settings.syntaxComment(), QString("#"));

    settings.setCleanBeforeRun(false);
    settings.setMissingValue(-1);
    settings.setSyntaxComment("//");
    settings.setVariablesSeparator(",");
    settings.setCommandLineToolName("/opt/tool");
    // Pass-through reads are fresh; cached ones wait for the next apply.
    QCOMPARE(settings.commandLineToolName(), QString("/opt/tool"));
    QCOMPARE(settings.cleanBeforeRun(), true);
    QCOMPARE(settings.missingValue(), -99);
    QCOMPARE(settings.syntaxComment(), QString("#"));
    QCOMPARE(settings.variablesSeparator(), QString(" "));

    emit settings.do_apply();
    QCOMPARE(settings.cleanBeforeRun(), false);
    QCOMPARE(settings.missingValue(), -1);
    QCOMPARE(settings.syntaxComment(), QString("//"));
    QCOMPARE(settings.variablesSeparator(), QString(","));
}

void TestCSettings::fontOperationsTakeEffectAtOnce()
{
    CSettings settings;
    QSignalSpy applied(&settings, &CSettings::did_apply);
    // No do_apply is emitted in this test: the font setters must update the cached fonts, the
    // application font and the store by themselves.
    settings.setSyntaxEditorFont("Serif", 15);
    settings.setSyntaxEditorOutLogFont("Sans", 8);
    settings.setApplicationFont("Sans", 11);
    QCOMPARE(settings.syntaxEditorFont().family(), QString("Serif"));
    QCOMPARE(settings.syntaxEditorFont().pointSize(), 15);
    QCOMPARE(settings.syntaxEditorOutLogFont().pointSize(), 8);
    QCOMPARE(QApplication::font().pointSize(), 11);
    // Code that listens only to did_apply hears nothing of these font changes.
    QCOMPARE(applied.count(), 0);

    MSettings store;
    // Fonts are stored as family and size in text, the two-element form that fontFromList accepts.
    QCOMPARE(store.syntaxEditorFont(), (QStringList {"Serif", "15"}));
    QCOMPARE(store.syntaxEditorOutLogFont(), (QStringList {"Sans", "8"}));
    QCOMPARE(store.applicationFont(), (QStringList {"Sans", "11"}));
}

QTEST_MAIN(TestCSettings)
#include "tst_csettings.moc"
