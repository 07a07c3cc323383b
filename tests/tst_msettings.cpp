/*
 * Checks what MSettings returns for absent and for stored values, under which keys it writes them,
 * and that a later instance reads them back. The tests look at the store from both sides: values
 * put in through a plain QSettings are read by MSettings getters, and values put in by its setters
 * are looked up in the file's text. readByName() lets the data tables choose a getter by name. All
 * tests share one store, so init() empties it before each of them.
 */
#include <QSettings>
#include <QTest>

#include <functional>

#include "fixtures.h"
#include "msettings.h"

using Getter = std::function<QVariant(const MSettings&)>;

// Every getter by its name, so rows of a table can name the one they read.
static QVariant readByName(const MSettings& s, const QString& vGetter)
{
    // Built on the first call and kept. A getter that a table names needs an entry here under
    // exactly that name.
    static const QMap<QString, Getter> getters {
        {"commandLineToolName",
            [](const MSettings& m) { return QVariant(m.commandLineToolName()); }},
        {"commandLineToolParams",
            [](const MSettings& m) { return QVariant(m.commandLineToolParams()); }},
        {"commandsFileKeyword",
            [](const MSettings& m) { return QVariant(m.commandsFileKeyword()); }},
        {"applicationFont", [](const MSettings& m) { return QVariant(m.applicationFont()); }},
        {"dataCommand", [](const MSettings& m) { return QVariant(m.dataCommand()); }},
        {"variablesCommand", [](const MSettings& m) { return QVariant(m.variablesCommand()); }},
        {"variablesSeparator", [](const MSettings& m) { return QVariant(m.variablesSeparator()); }},
        {"variablesCaseSensitive",
            [](const MSettings& m) { return QVariant(m.variablesCaseSensitive()); }},
        {"missingAsDefault", [](const MSettings& m) { return QVariant(m.missingAsDefault()); }},
        {"importEditable", [](const MSettings& m) { return QVariant(m.importEditable()); }},
        {"missingCommand", [](const MSettings& m) { return QVariant(m.missingCommand()); }},
        {"missingValue", [](const MSettings& m) { return QVariant(m.missingValue()); }},
        {"syntaxEditorFont", [](const MSettings& m) { return QVariant(m.syntaxEditorFont()); }},
        {"syntaxKeywords", [](const MSettings& m) { return QVariant(m.syntaxKeywords()); }},
        {"syntaxComment", [](const MSettings& m) { return QVariant(m.syntaxComment()); }},
        {"syntaxCaseSensitive",
            [](const MSettings& m) { return QVariant(m.syntaxCaseSensitive()); }},
        {"syntaxEditorOutLogFont",
            [](const MSettings& m) { return QVariant(m.syntaxEditorOutLogFont()); }},
        {"cleanBeforeRun", [](const MSettings& m) { return QVariant(m.cleanBeforeRun()); }},
        {"checkCommands", [](const MSettings& m) { return QVariant(m.checkCommands()); }},
    };
    // An unknown name falls back to a getter returning an invalid QVariant. Without that default,
    // value() would give an empty std::function, and calling it throws.
    return getters.value(vGetter, [](const MSettings&) { return QVariant(); })(s);
}

// Expected both when no list is stored and when the stored list is empty. The order counts, since
// string lists are compared item by item.
static const QStringList defaultKeywords {"DATA", "VARIABLES", "ORDINAL", "NOMINAL", "MISSING",
    "CLUSTERID", "MODEL", "FCS", "SEED", "BURN", "THIN", "NIMPS", "OPTIONS", "SAVE"};

class TestMSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultsWhenAbsent_data();
    void defaultsWhenAbsent();
    void readRules_data();
    void readRules();
    void keysAsStoredInTheFile();
    void valuesPersistAcrossInstances();
};

void TestMSettings::init()
{
    // Qt Test calls init() before every test function and again before each row of its table, so
    // no value stored by one row can reach the next.
    QSettings().clear();
}

void TestMSettings::defaultsWhenAbsent_data()
{
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");

    const QStringList courier {"Courier New", "10"};
    QTest::newRow("tool name") << "commandLineToolName" << QVariant(QString(""));
    // The default parameters are just the default keyword, so this row and the next have to change
    // together.
    QTest::newRow("tool params") << "commandLineToolParams" << QVariant(QStringList {"$COMMANDS"});
    QTest::newRow("keyword") << "commandsFileKeyword" << QVariant(QString("$COMMANDS"));
    QTest::newRow("application font") << "applicationFont" << QVariant(QStringList());
    QTest::newRow("editor font") << "syntaxEditorFont" << QVariant(courier);
    QTest::newRow("output font") << "syntaxEditorOutLogFont" << QVariant(courier);
    QTest::newRow("keywords") << "syntaxKeywords" << QVariant(defaultKeywords);
    QTest::newRow("comment") << "syntaxComment" << QVariant(QString("#"));
    QTest::newRow("syntax case") << "syntaxCaseSensitive" << QVariant(false);
    QTest::newRow("clean before run") << "cleanBeforeRun" << QVariant(true);
    QTest::newRow("check commands") << "checkCommands" << QVariant(true);
    QTest::newRow("data command") << "dataCommand" << QVariant(QString("DATA"));
    QTest::newRow("variables command") << "variablesCommand" << QVariant(QString("VARIABLES"));
    QTest::newRow("missing command") << "missingCommand" << QVariant(QString("MISSING"));
    QTest::newRow("missing value") << "missingValue" << QVariant(-99);
    QTest::newRow("separator") << "variablesSeparator" << QVariant(QString(" "));
    QTest::newRow("variables case") << "variablesCaseSensitive" << QVariant(false);
    QTest::newRow("missing as default") << "missingAsDefault" << QVariant(false);
    QTest::newRow("editable") << "importEditable" << QVariant(false);
}

void TestMSettings::defaultsWhenAbsent()
{
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);
    MSettings settings;
    const QVariant actual = readByName(settings, getter);
    // A name missing from readByName() gives an invalid value. Checking that first reports the
    // name itself instead of a puzzling difference in values.
    QVERIFY2(actual.isValid(), qPrintable("no getter " + getter));
    QCOMPARE(actual, expected);
}

void TestMSettings::readRules_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");

    const QString params = "Quarn/CommandLineToolParams";
    const QString keyword = "Quarn/CommandsFileKeyword";
    // The keyword is looked for with its exact case: "$commands" does not count as "$COMMANDS", so
    // the keyword is put in front and the other text stays as an ordinary parameter.
    QTest::newRow("params with keyword in other case get it in front")
        << QVariantMap {{params, QStringList {"-v", "$commands"}}} << "commandLineToolParams"
        << QVariant(QStringList {"$COMMANDS", "-v", "$commands"});
    // The keyword may stand anywhere in the list. Once it is found, neither the order nor the
    // number of parameters changes.
    QTest::newRow("params with keyword read back unchanged")
        << QVariantMap {{params, QStringList {"-v", "$COMMANDS", "-q"}}} << "commandLineToolParams"
        << QVariant(QStringList {"-v", "$COMMANDS", "-q"});
    // The keyword in force decides, not the default one. With "@FILE" stored, the old "$COMMANDS"
    // is a plain parameter, so "@FILE" is added in front of it.
    QTest::newRow("params after the keyword changed")
        << QVariantMap {{params, QStringList {"$COMMANDS"}}, {keyword, QString("@FILE")}}
        << "commandLineToolParams" << QVariant(QStringList {"@FILE", "$COMMANDS"});
    QTest::newRow("empty keyword put in front")
        << QVariantMap {{params, QStringList {"-v"}}, {keyword, QString("")}}
        << "commandLineToolParams" << QVariant(QStringList {"", "-v"});
    QTest::newRow("empty keyword already there")
        << QVariantMap {{params, QStringList {"-v", ""}}, {keyword, QString("")}}
        << "commandLineToolParams" << QVariant(QStringList {"-v", ""});
    QTest::newRow("empty keyword stays empty")
        << QVariantMap {{keyword, QString("")}} << "commandsFileKeyword" << QVariant(QString(""));
    // A comment mark of blanks only counts as none, and the default "#" is returned.
    QTest::newRow("blank comment") << QVariantMap {{"SyntaxEditor/Comment", QString("   ")}}
                                   << "syntaxComment" << QVariant(QString("#"));
    // Blanks are not trimmed from a mark that has other characters, so " //" comes back with its
    // blank.
    QTest::newRow("comment keeps its leading blank")
        << QVariantMap {{"SyntaxEditor/Comment", QString(" //")}} << "syntaxComment"
        << QVariant(QString(" //"));
    QTest::newRow("empty separator") << QVariantMap {{"ImportData/VariablesSeparator", QString("")}}
                                     << "variablesSeparator" << QVariant(QString(" "));
    QTest::newRow("comma separator")
        << QVariantMap {{"ImportData/VariablesSeparator", QString(",")}} << "variablesSeparator"
        << QVariant(QString(","));
    QTest::newRow("empty data command") << QVariantMap {{"ImportData/DataCommand", QString("")}}
                                        << "dataCommand" << QVariant(QString(""));
    QTest::newRow("empty variables command")
        << QVariantMap {{"ImportData/VariablesCommand", QString("")}} << "variablesCommand"
        << QVariant(QString(""));
    QTest::newRow("empty missing command")
        << QVariantMap {{"SyntaxEditor/MissingCommand", QString("")}} << "missingCommand"
        << QVariant(QString(""));
    // A stored but empty list is treated like an absent one and gives the default keywords.
    QTest::newRow("empty keyword list") << QVariantMap {{"SyntaxEditor/Keywords", QStringList()}}
                                        << "syntaxKeywords" << QVariant(defaultKeywords);
    // A stored list replaces the defaults; the two are not merged.
    QTest::newRow("own keyword list")
        << QVariantMap {{"SyntaxEditor/Keywords", QStringList {"SEED", "NIMPS"}}}
        << "syntaxKeywords" << QVariant(QStringList {"SEED", "NIMPS"});
    // Text that is no number reads as 0, not as the default -99, which applies only when the key
    // is absent.
    QTest::newRow("missing value not a number")
        << QVariantMap {{"SyntaxEditor/MissingValue", QString("n/a")}} << "missingValue"
        << QVariant(0);
    QTest::newRow("missing value as text")
        << QVariantMap {{"SyntaxEditor/MissingValue", QString("-999")}} << "missingValue"
        << QVariant(-999);
    // One string is accepted where a list is expected and becomes a list of one item. No default
    // size is added to it, so code using the font must cope with a missing second item.
    QTest::newRow("single string as a font list")
        << QVariantMap {{"SyntaxEditor/Font", QString("Monospace")}} << "syntaxEditorFont"
        << QVariant(QStringList {"Monospace"});
    // The default here is true, so the row passes only if the text "false" is really read and
    // turned into a flag.
    QTest::newRow("flag written as text")
        << QVariantMap {{"SyntaxEditor/CleanBeforeRun", QString("false")}} << "cleanBeforeRun"
        << QVariant(false);
    // The key is spelled this way in the store. Correcting the spelling on one side only would
    // make the getter miss the stored value and return its default.
    QTest::newRow("case flag") << QVariantMap {{"SyntaxEditor/Casesensetive", true}}
                               << "syntaxCaseSensitive" << QVariant(true);
    QTest::newRow("checks turned off")
        << QVariantMap {{"SyntaxEditor/CheckCommands", QString("false")}} << "checkCommands"
        << QVariant(false);
}

void TestMSettings::readRules()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);
    {
        // Writes through QSettings directly, so values no setter was asked to store can be tried.
        // The block ends this object before MSettings is created.
        QSettings raw;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            raw.setValue(it.key(), it.value());
    }
    MSettings settings;
    QCOMPARE(readByName(settings, getter), expected);
    // Reading never rewrites what is stored.
    QSettings raw;
    // A fresh look at the store after the getter has run. Corrections such as the keyword put in
    // front must exist only in the returned value. A single string converts to a list of one, so
    // strings and lists can be compared in the same way.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QCOMPARE(raw.value(it.key()).toStringList(), it.value().toStringList());
}

void TestMSettings::keysAsStoredInTheFile()
{
    QString fileName;
    {
        MSettings settings;
        // Each of the 18 setters called here must leave a key in the file, including those given
        // the default value, such as setDataCommand("DATA"). The count at the end of the test
        // depends on this list.
        settings.setCommandLineToolName("/opt/quarn/quarn");
        settings.setCommandLineToolParams({"-x", "$COMMANDS"});
        settings.setCommandsFileKeyword("$COMMANDS");
        settings.setApplicationFont({"Sans", "11"});
        settings.setDataCommand("DATA");
        settings.setVariablesCommand("VARIABLES");
        settings.setVariablesSeparator(",");
        settings.setVariablesCaseSensitive(true);
        settings.setMissingAsDefault(true);
        settings.setImportEditable(true);
        settings.setMissingCommand("MISSING");
        settings.setMissingValue(-9);
        settings.setSyntaxEditorFont({"Mono", "12"});
        settings.setSyntaxKeywords({"DATA"});
        settings.setSyntaxComment("//");
        settings.setSyntaxCaseSensitive(true);
        settings.setSyntaxEditorOutLogFont({"Mono", "9"});
        settings.setCleanBeforeRun(false);
        // Taken from a default QSettings, so the test also relies on MSettings using that same
        // store.
        fileName = QSettings().fileName();
    } // the store writes its pending changes when it goes

    // Read only after the block above has ended, because until then the changes may not have
    // reached the file.
    const QString text = QString::fromUtf8(readBytes(fileName));
    QVERIFY2(fileName.contains("Quarn GUI"), qPrintable(fileName));
    // Returns the lines of one group, its "[name]" header first. The group ends where the next
    // line starting with "[" begins, or at the end of the text for the last group. A group that is
    // not found gives an empty list, so the checks on it fail.
    auto group = [&text](const QString& vName) {
        const int start = text.indexOf("[" + vName + "]\n");
        const int end = text.indexOf("\n[", start + 1);
        return start < 0 ? QStringList() : text.mid(start, end < 0 ? -1 : end - start).split('\n');
    };
    const QStringList quarn = group("Quarn");
    QVERIFY(quarn.contains("CommandLineToolName=/opt/quarn/quarn"));
    // The INI format writes a list as its items joined by a comma and a blank.
    QVERIFY(quarn.contains("CommandLineToolParams=-x, $COMMANDS"));
    QVERIFY(quarn.contains("CommandsFileKeyword=$COMMANDS"));
    QVERIFY(group("Application").contains("Font=Sans, 11"));
    const QStringList import = group("ImportData");
    QVERIFY(import.contains("DataCommand=DATA"));
    QVERIFY(import.contains("VariablesCommand=VARIABLES"));
    // A bare comma separates list items in an INI file, so a value that is itself a comma has to
    // be quoted.
    QVERIFY(import.contains("VariablesSeparator=\",\""));
    QVERIFY(import.contains("VariablesCasesensetive=true"));
    QVERIFY(import.contains("MissingAsDefault=true"));
    QVERIFY(import.contains("Editable=true"));
    const QStringList editor = group("SyntaxEditor");
    QVERIFY(editor.contains("MissingCommand=MISSING"));
    QVERIFY(editor.contains("MissingValue=-9"));
    QVERIFY(editor.contains("Font=Mono, 12"));
    // A list of one item looks just like a plain string in the file, so the getter must be able to
    // turn a single string back into a list.
    QVERIFY(editor.contains("Keywords=DATA"));
    QVERIFY(editor.contains("Comment=//"));
    QVERIFY(editor.contains("Casesensetive=true"));
    QVERIFY(editor.contains("OutLogFont=Mono, 9"));
    QVERIFY(editor.contains("CleanBeforeRun=false"));
    // Makes sure that no other key was written: 3, 1, 6 and 8 keys in the four groups, plus one
    // header and one empty line for each group, make 26 lines. An additional setter call above
    // needs its key counted here.
    QCOMPARE(quarn.size() + group("Application").size() + import.size() + editor.size(),
        3 + 1 + 6 + 8 + 4 /* headers */ + 4 /* blank or trailing lines */);
}

void TestMSettings::valuesPersistAcrossInstances()
{
    {
        MSettings settings;
        // All four values differ from their defaults, so a getter that falls back to its default
        // cannot pass by chance.
        settings.setSyntaxKeywords({"DATA", "SEED"});
        settings.setMissingValue(-1);
        settings.setCleanBeforeRun(false);
        settings.setVariablesCaseSensitive(true);
    }
    // A new object, created after the first has gone, so the values must come from the store and
    // not from members of the first.
    MSettings settings;
    QCOMPARE(settings.syntaxKeywords(), (QStringList {"DATA", "SEED"}));
    QCOMPARE(settings.missingValue(), -1);
    QCOMPARE(settings.cleanBeforeRun(), false);
    QCOMPARE(settings.variablesCaseSensitive(), true);
}

QTEST_GUILESS_MAIN(TestMSettings)
#include "tst_msettings.moc"
