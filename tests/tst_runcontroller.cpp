/*
 * Tests the checks that stand before a run: a tool must be set, the command file must be saved and
 * still exist, and the tool's arguments must hold the keyword. The checks are tried first as a
 * plain function and then through a controller that works from the stored settings. A refused run
 * may announce its refusal and nothing else, while errors the tool itself writes must arrive as
 * output of a started run. init() resets the settings, so what one test stores there does not
 * reach the next.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures.h"
#include "mclusterstore.h"
#include "msettings.h"
#include "runcontroller.h"

namespace {

const QString noTool = "No command-line tool is set. Choose it under Quarn Location in Settings › "
                       "Quarn, then start the run again.";
const QString unsaved = "This project is not saved as a command file yet. Save it (File › Save), "
                        "then start the run again.";
// The "@" is replaced by the file's path in the tests, because the temporary folder's name is not
// known until they run.
const QString gone = "The command file @ is not there any more. Save the project again (File › "
                     "Save As ...), then start the run again.";
const QString noKeyword
    = "The tool's arguments do not contain \"$COMMANDS\", the word that stands "
      "for the command file. Add it under Quarn Parameters in Settings › Quarn.";

} // namespace

class TestRunController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void checksInOrder_data();
    void checksInOrder();
    void refusalStartsNothing_data();
    void refusalStartsNothing();
    void toolsOwnErrorsAreNoRefusal();

private:
    // "saved", "blank" or "gone".
    QString path(const QString& vFile) const;

    // One folder serves the whole class, so no test may create "removed.imp" or "jobs" in it: the
    // tests count on both being absent.
    QTemporaryDir dir;
    QString commandFile;
};

void TestRunController::init()
{
    QSettings().clear();
    MSettings().setCommandLineToolName(standInToolPath());
    commandFile = writeFixture(dir, "model.imp", "NIMPS: 5;\n");
    QVERIFY(!commandFile.isEmpty());
}

QString TestRunController::path(const QString& vFile) const
{
    // Any other word gives two blanks, which the checks must treat like a project without a file.
    return vFile == "saved" ? commandFile
        : vFile == "gone"   ? dir.filePath("removed.imp")
                            : QString("  ");
}

void TestRunController::checksInOrder_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // "@" stands for the gone file's path

    const QStringList none {"-q"};
    // This row breaks the later rules too, with a blank file and no keyword, so getting noTool
    // shows which check comes first. The tool is a blank, not an empty string, and still counts as
    // unset.
    QTest::newRow("no tool, before all else") << " "
                                              << "blank" << none << noTool;
    QTest::newRow("unsaved, before the keyword") << "tool"
                                                 << "blank" << none << unsaved;
    QTest::newRow("file gone, before the keyword") << "tool"
                                                   << "gone" << none << gone;
    QTest::newRow("keyword missing") << "tool"
                                     << "saved" << none << noKeyword;
    // The keyword has to be an argument of its own; as part of a longer one it does not count.
    QTest::newRow("keyword only inside a word")
        << "tool"
        << "saved" << QStringList {"-f$COMMANDS"} << noKeyword;
    QTest::newRow("all there") << "tool"
                               << "saved" << QStringList {"-q", "$COMMANDS"} << QString();
}

void TestRunController::checksInOrder()
{
    QFETCH(QString, tool);
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    message.replace("@", path(file));
    QCOMPARE(Runner::refusal(tool, path(file), arguments, "$COMMANDS"), message);
}

void TestRunController::refusalStartsNothing_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("tool"); // this machine's
    QTest::addColumn<QString>("clusterTool");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    const int local = RunController::Local;
    const int cluster = RunController::Cluster;
    // A tool path set for the cluster does not help a run on this machine.
    QTest::newRow("local, no tool") << local << ""
                                    << "/opt/tool"
                                    << "saved" << noTool;
    QTest::newRow("local, unsaved") << local << "tool"
                                    << ""
                                    << "blank" << unsaved;
    QTest::newRow("local, file gone") << local << "tool"
                                      << ""
                                      << "gone" << gone;
    QTest::newRow("cluster, no tool anywhere") << cluster << ""
                                               << ""
                                               << "saved" << noTool;
    // The cluster's own tool is enough: the next check is the one that refuses.
    QTest::newRow("cluster, its own tool") << cluster << ""
                                           << "/opt/tool"
                                           << "blank" << unsaved;
    // The cluster has no tool path of its own here, yet the refusal is about the file: this
    // machine's tool name is taken as enough.
    QTest::newRow("cluster, file gone") << cluster << "tool"
                                        << ""
                                        << "gone" << gone;
}

void TestRunController::refusalStartsNothing()
{
    QFETCH(int, target);
    QFETCH(QString, tool);
    QFETCH(QString, clusterTool);
    QFETCH(QString, file);
    QFETCH(QString, message);

    MSettings().setCommandLineToolName(tool == "tool" ? standInToolPath() : tool);
    ClusterSettings cluster;
    cluster.workFolder = dir.filePath("jobs");
    cluster.toolPath = clusterTool;
    MClusterStore().setCluster(cluster);
    message.replace("@", path(file));

    RunController runs;
    runs.setTarget(RunController::Target(target));
    QSignalSpy refused(&runs, &RunController::did_refuse);
    QSignalSpy started(&runs, &RunController::did_start);
    QSignalSpy errors(&runs, &RunController::did_sendErr);
    QSignalSpy ended(&runs, &RunController::did_end);
    // No event loop is run here between this call and the checks, so the refusal has to be out by
    // the time run() returns.
    QVERIFY(!runs.run(path(file)));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), message);
    QVERIFY(!runs.isRunning());
    QVERIFY(!QFile::exists(dir.filePath("jobs")));
    // No count can be negative, so a sum of 0 means that none of the three signals came.
    QCOMPARE(started.size() + errors.size() + ended.size(), 0);
}

// What the tool writes to standard error is its output, however soon it comes.
void TestRunController::toolsOwnErrorsAreNoRefusal()
{
    MSettings().setCommandLineToolParams(
        {"--quiet", "--err", "to log", "--exit", "2", "$COMMANDS"});
    RunController runs;
    QSignalSpy refused(&runs, &RunController::did_refuse);
    QSignalSpy started(&runs, &RunController::did_start);
    QSignalSpy ended(&runs, &RunController::did_end);
    QString errors;
    // Error output may come in several pieces, so they are joined before the comparison.
    connect(&runs, &RunController::did_sendErr, this,
        [&errors](const QString& vData) { errors += vData; });
    QVERIFY(runs.run(commandFile));
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(ended.at(0).at(0).value<RunOutcome>().exitCode, 2);
    // Compared after did_end without a further wait: the error output has to be delivered before
    // the end is announced.
    QCOMPARE(errors, QString("to log\n"));
    QCOMPARE(refused.size(), 0);
}

QTEST_MAIN(TestRunController)
#include "tst_runcontroller.moc"
