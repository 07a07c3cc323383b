/*
 * Tests how command text is parsed and checked, and how a data file's columns are read. Text goes
 * into a CommandScript, which splits it into commands with their places; CommandChecker::check
 * turns that into problems, each with a line, a message and the span to underline. A
 * DataFileGlance::Look can be handed to check as well, and then the state and column count of the
 * data file are judged too. DataFileGlance answers look with Pending while it reads, so tests that
 * need the result wait for did_look and ask again.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "commandchecker.h"
#include "commandscript.h"
#include "csettings.h"
#include "datafileglance.h"
#include "fixtures.h"
#include "settingsobjects.h"

namespace {

// Turns a list of problems into one string, so a failed comparison prints the messages themselves.
// An empty list gives an empty string, which is how the tests state that nothing was found.
QString problemsText(const QVector<CommandChecker::Problem>& vProblems)
{
    QStringList lines;
    for (const auto& problem : vProblems)
        lines << QStringLiteral("%1: %2").arg(problem.line).arg(problem.message);
    return lines.join('\n');
}

const char* sound = "# a comment line;\n"
                    "DATA: data.dat;\n"
                    "VARIABLES: id x1-x3\n"
                    "  school;\n"
                    "ORDINAL: x2; # trailing comment\n"
                    "NOMINAL: x1-x2;\n"
                    "MISSING: -99.5;\n"
                    "# CLUSTERID: ; # multilevel only;\n"
                    "CLUSTERID: school;\n"
                    "/* a block\n   comment */\n"
                    "SEED: -7; BURN: 100;\n"
                    "NIMPS: ;\n"
                    "MODEL: y ~ x1:x2 | anything;\n";

} // namespace

// Reads command files as the tool does and points at the mistakes that would stop it.
class TestCommandChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesCommandsWithTheirPlaces();
    void aMissingSemicolonEndsAtTheNextCommand();
    // Qt Test runs the slot ending in _data first, then the slot of the same name once for each
    // row it added.
    void soundFilesHaveNoProblems_data();
    void soundFilesHaveNoProblems();
    void oneMistakeEach_data();
    void oneMistakeEach();
    void namesFollowTheSettings();
    void dataFileLook_data();
    void dataFileLook();
    void missingAndUnreadableDataFiles();
    void relativeDataPaths();
};

void TestCommandChecker::initTestCase()
{
    // Qt Test calls initTestCase before the other slots, so whatever is connected to do_apply has
    // been told before the first script is parsed.
    emit cSettings.do_apply();
}

void TestCommandChecker::parsesCommandsWithTheirPlaces()
{
    const QString text = QString::fromLatin1(sound);
    const CommandScript script(text);
    QStringList names;
    for (const auto& command : script.commands())
        names << command.name;
    // CLUSTERID appears once although the text holds it twice: the one behind "#" has a colon and
    // a semicolon but is still a comment.
    QCOMPARE(names,
        QStringList({"DATA", "VARIABLES", "ORDINAL", "NOMINAL", "MISSING", "CLUSTERID", "SEED",
            "BURN", "NIMPS", "MODEL"}));
    QVERIFY(script.strays().isEmpty());

    // Lookup ignores case here: the lower-case name finds VARIABLES, while namePosition still
    // leads to the spelling in the text.
    const CommandScript::Command* variables = script.command("variables");
    QVERIFY(variables);
    QCOMPARE(variables->line, 3);
    QCOMPARE(text.mid(variables->namePosition, variables->name.size()), QString("VARIABLES"));
    QCOMPARE(text.mid(variables->valuePosition, variables->valueLength), variables->value);
    // The value is kept raw, from just after the colon up to the semicolon, with its leading blank
    // and line break. That keeps valuePosition and valueLength true to the text.
    QCOMPARE(variables->value, QString(" id x1-x3\n  school"));
    QVERIFY(variables->terminated);
    QCOMPARE(script.variables(), QStringList({"id", "x1", "x2", "x3", "school"}));

    // A name's place is where it stands, so a view can underline or replace it.
    const auto words = script.words(*variables);
    // A range counts as one word here, so id, x1-x3 and school make three, whereas variables()
    // above expands the range and gives five names.
    QCOMPARE(words.size(), 3);
    QCOMPARE(text.mid(words.at(2).position, 6), QString("school"));

    QCOMPARE(script.command("SEED")->line, 12);
    QCOMPARE(script.valueText(*script.command("BURN")), QString("100"));
    // A colon inside a value, as in x1:x2, must not start a new command.
    QCOMPARE(script.valueText(*script.command("MODEL")), QString("y ~ x1:x2 | anything"));
}

void TestCommandChecker::aMissingSemicolonEndsAtTheNextCommand()
{
    const QString text = "VARIABLES: a b\n# note\nc\nNIMPS: 5;\n";
    const CommandScript script(text);
    QCOMPARE(script.commands().size(), 2);
    const auto& variables = script.commands().at(0);
    QVERIFY(!variables.terminated);
    QCOMPARE(script.variables(), QStringList({"a", "b", "c"}));
    QCOMPARE(script.valueText(variables), QString("a b\nc"));
    QVERIFY(script.commands().at(1).terminated);
    QCOMPARE(script.commands().at(1).line, 4);
}

void TestCommandChecker::soundFilesHaveNoProblems_data()
{
    QTest::addColumn<QString>("text");
    // The default commands come from a Qt resource that must be linked into the test; if it can't
    // be opened, QVERIFY returns before any row is added.
    QFile defaults(":/strings/sDefaultCommandSet");
    QVERIFY(defaults.open(QIODevice::ReadOnly));
    QTest::newRow("a new project") << QString::fromUtf8(defaults.readAll());
    QTest::newRow("every command") << QString::fromLatin1(sound);
    QTest::newRow("CR LF line ends") << QString::fromLatin1(sound).replace("\n", "\r\n");
    // Empty text is sound: the checker does not ask for any command to be present.
    QTest::newRow("empty") << QString();
}

void TestCommandChecker::soundFilesHaveNoProblems()
{
    QFETCH(QString, text);
    // No look is handed over, so the data.dat named in the text need not exist.
    QCOMPARE(problemsText(CommandChecker::check(CommandScript(text))), QString());
}

// Each row must raise exactly one problem, because the test compares the whole list. The columns
// give the text, the problem's line counted from 1, the exact characters its span covers, and the
// message.
void TestCommandChecker::oneMistakeEach_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("underlined");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown command") << "DATA: a.dat;\nNIMPZ: 5;\n"
                                     << 2 << "NIMPZ"
                                     << "\"NIMPZ\" is not a command the tool knows.";
    QTest::newRow("no semicolon before the next command")
        << "NIMPS: 5\nBURN: 10;\n"
        << 1 << "NIMPS"
        << "NIMPS has no \";\" at the end of its value.";
    QTest::newRow("no semicolon at the end") << "# c\nSEED: 1;\nTHIN: 2\n"
                                             << 3 << "THIN"
                                             << "THIN has no \";\" at the end of its value.";
    // Names are matched without regard to case, and the message repeats the later spelling.
    QTest::newRow("given twice") << "NIMPS: 5;\nSEED: 1;\nnimps: 6;\n"
                                 << 3 << "nimps"
                                 << "nimps is given a second time; it was first given on line 1.";
    QTest::newRow("no colon") << "NIMPS 5;\n"
                              << 1 << "NIMPS 5;"
                              << "This is neither a command nor a comment: a command is written "
                                 "NAME: value;";
    QTest::newRow("duplicate variable") << "VARIABLES: a x1-x3\n b x2;\n"
                                        << 2 << "x2"
                                        << "\"x2\" is named twice in VARIABLES.";
    QTest::newRow("ordinal not in variables") << "VARIABLES: a b c;\nORDINAL: b\n d;\n"
                                              << 3 << "d"
                                              << "\"d\" in ORDINAL is not in VARIABLES.";
    // VARIABLES holds x1, x2 and x3, so both x4 and x5 are absent. One problem covers the whole
    // range and names the first absent one as its example.
    QTest::newRow("nominal range not in variables")
        << "VARIABLES: a x1-x3;\nNOMINAL: x2-x5;\n"
        << 2 << "x2-x5"
        << "\"x2-x5\" in NOMINAL takes in names that are not in VARIABLES, such as \"x4\".";
    QTest::newRow("cluster id not in variables") << "VARIABLES: a b;\nCLUSTERID: school;\n"
                                                 << 2 << "school"
                                                 << "\"school\" in CLUSTERID is not in VARIABLES.";
    // The blanks around the value are there to show that the span covers the bare word alone.
    QTest::newRow("missing not a number") << "MISSING:  -99a ;\n"
                                          << 1 << "-99a"
                                          << "MISSING takes a number (the code of a missing "
                                             "value), not \"-99a\".";
    QTest::newRow("nimps not whole") << "NIMPS: 2.5;\n"
                                     << 1 << "2.5"
                                     << "NIMPS takes a whole number of at least 1, not \"2.5\".";
    QTest::newRow("burn zero") << "BURN: 0;\n"
                               << 1 << "0"
                               << "BURN takes a whole number of at least 1, not \"0\".";
    QTest::newRow("thin negative") << "THIN: -3;\n"
                                   << 1 << "-3"
                                   << "THIN takes a whole number of at least 1, not \"-3\".";
    // Unlike NIMPS, BURN and THIN, SEED has no lower bound in its message; the sound text above
    // uses -7.
    QTest::newRow("seed a word") << "SEED: clock;\n"
                                 << 1 << "clock"
                                 << "SEED takes a whole number, not \"clock\".";
}

void TestCommandChecker::oneMistakeEach()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, underlined);
    QFETCH(QString, message);

    const auto problems = CommandChecker::check(CommandScript(text));
    QCOMPARE(problemsText(problems), QStringLiteral("%1: %2").arg(line).arg(message));
    // Reading at(0) needs a non-empty list, which the comparison before it ensures, since a failed
    // QCOMPARE leaves the function.
    QCOMPARE(text.mid(problems.at(0).position, problems.at(0).length), underlined);
}

void TestCommandChecker::namesFollowTheSettings()
{
    // A marker other than "#", and keywords compared in case only when asked to.
    const QString text = "// note: not a command;\nnimps: 5;\nFOO: 1;\n";
    const CommandScript loose(text, "//", {"NIMPS", "FOO"}, Qt::CaseInsensitive);
    QCOMPARE(problemsText(CommandChecker::check(loose)), QString());
    // The same text and names give one problem once case counts: nimps no longer matches NIMPS,
    // while FOO still does.
    const CommandScript strict(text, "//", {"NIMPS", "FOO"}, Qt::CaseSensitive);
    QCOMPARE(problemsText(CommandChecker::check(strict)),
        QString("2: \"nimps\" is not a command the tool knows."));
}

void TestCommandChecker::dataFileLook_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("no header") << QByteArray("1 2 3\n4 5 6\n") << 3 << QStringList();
    // Leading empty lines are skipped, and the semicolon separates the columns, so "2,5" stays a
    // single value.
    QTest::newRow("header") << QByteArray("\n\nid;score;group\n1;2,5;3\n") << 3
                            << QStringList({"id", "score", "group"});
    QTest::newRow("quoted header")
        << QByteArray("\"a\",\"b, c\"\n1,2\n") << 2 << QStringList({"a", "b, c"});
    // The first line is 30000 times four bytes, 120000 in all, and must be counted to its end. The
    // blank that closes it adds no column.
    QTest::newRow("a first line longer than the sample") << QByteArray("1.5 ").repeated(30000)
            + "\n2 3\n" << 30000 << QStringList();
    // A column count of -1 stands for a file with nothing to count.
    QTest::newRow("empty") << QByteArray() << -1 << QStringList();
}

void TestCommandChecker::dataFileLook()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, columns);
    QFETCH(QStringList, names);

    QTemporaryDir dir;
    const QString path = writeFixture(dir, "data.dat", bytes);
    DataFileGlance glance;
    // The spy is connected before the first look, since that call starts the reading whose signal
    // it must catch.
    QSignalSpy looked(&glance, &DataFileGlance::did_look);
    QCOMPARE(glance.look(path).state, DataFileGlance::Pending);
    QVERIFY(looked.wait());
    const DataFileGlance::Look look = glance.look(path);
    QCOMPARE(look.state, DataFileGlance::Read);
    QCOMPARE(look.columns, columns);
    QCOMPARE(look.names, names);

    // The count is checked against VARIABLES; a file that changes is read again.
    const QString text = QStringLiteral("DATA: %1;\nVARIABLES: a b;\n").arg(path);
    const QString expected = columns == 2 || columns < 0
        ? QString()
        : QStringLiteral("2: VARIABLES names 2 variables, but the data file has %1 columns.")
              .arg(columns);
    QCOMPARE(problemsText(CommandChecker::check(CommandScript(text), &look)), expected);

    writeFixture(dir, "data.dat", "1 2\n3 4 5 6 7 8\n");
    QFile changed(path);
    QVERIFY(changed.open(QIODevice::Append));
    // The time is set five seconds past the one in the earlier look, so the change shows even if
    // both writes fall within one tick of the file clock. Append mode opens the file for this
    // without truncating it.
    QVERIFY(changed.setFileTime(look.modified.addSecs(5), QFileDevice::FileModificationTime));
    changed.close();
    QCOMPARE(glance.look(path).state, DataFileGlance::Pending);
    QVERIFY(looked.wait());
    // The count comes from the first line, "1 2", not from the six values on the second.
    QCOMPARE(glance.look(path).columns, 2);
}

void TestCommandChecker::missingAndUnreadableDataFiles()
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("DATA: \"%1\";\n").arg(dir.filePath("gone.dat"));
    DataFileGlance glance;
    const CommandScript script(text);
    const QString path = DataFileGlance::resolve(script.valueText(*script.command("DATA")), "");
    // A missing file is reported by the first look itself, with no Pending state to wait through.
    const DataFileGlance::Look gone = glance.look(path);
    QCOMPARE(gone.state, DataFileGlance::Missing);
    QCOMPARE(problemsText(CommandChecker::check(script, &gone)),
        QStringLiteral("1: The data file \"%1\" does not exist.").arg(dir.filePath("gone.dat")));

    // A folder exists but can't be read as a file, which gives Unreadable without relying on file
    // permissions.
    const DataFileGlance::Look folder = DataFileGlance::read(dir.path(), {});
    QCOMPARE(folder.state, DataFileGlance::Unreadable);
    // value(0) gives a default Problem when the list is empty, so a failure shows up as a mismatch
    // instead of an out-of-range access.
    QCOMPARE(CommandChecker::check(CommandScript("DATA: x;"), &folder).value(0).message,
        QString("The data file \"x\" cannot be read."));
    // Not known yet: nothing is said.
    const DataFileGlance::Look pending;
    QVERIFY(CommandChecker::check(CommandScript("DATA: x;\nVARIABLES: a;"), &pending).isEmpty());
}

void TestCommandChecker::relativeDataPaths()
{
    // The second argument is the path of the command file, and its folder is the base. Outer
    // blanks and quotes are taken off the value first.
    QCOMPARE(DataFileGlance::resolve(" \"in/data.dat\" ", "/projects/a/model.imp"),
        QString("/projects/a/in/data.dat"));
    // The ".." is folded away: from /projects/a it leads to /projects.
    QCOMPARE(DataFileGlance::resolve("../data.dat", "/projects/a/model.imp"),
        QString("/projects/data.dat"));
    QCOMPARE(DataFileGlance::resolve("/abs/data.dat", ""), QString("/abs/data.dat"));
    // Not yet saved: there is no folder to read a relative path against.
    QCOMPARE(DataFileGlance::resolve("data.dat", ""), QString());
    // A blank value resolves to an empty path rather than to the folder of the command file.
    QCOMPARE(DataFileGlance::resolve("  ", "/projects/a/model.imp"), QString());
}

// QTEST_MAIN creates the application object whose event loop the signal waits need. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCommandChecker)
#include "tst_commandchecker.moc"
