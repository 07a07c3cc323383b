#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "clusterjob.h"
#include "fixtures.h"

using namespace ClusterJob;

Q_DECLARE_METATYPE(RunOutcome::Kind)

class TestClusterJob : public QObject
{
    Q_OBJECT

private slots:
    void scriptKeepsEveryArgumentWhole_data();
    void scriptKeepsEveryArgumentWhole();
    void scriptKeepsTheExitStatus();
    void submitOptions();
    void dataCommand_data();
    void dataCommand();
    void outcomes_data();
    void outcomes();
    void controllerAndQueueAnswers();
};

void TestClusterJob::scriptKeepsEveryArgumentWhole_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("blanks") << "my model one.imp";
    QTest::newRow("single quotes") << "it's 'quoted'";
    QTest::newRow("double quotes") << "say \"hi\"";
    QTest::newRow("command substitution") << "$(touch PWNED) `touch PWNED2`";
    QTest::newRow("semicolon") << "a; touch PWNED3";
    QTest::newRow("new line") << "first\ntouch PWNED4";
    QTest::newRow("variables and globs") << "$HOME * ~ \\ &&";
}

// The script goes through a real shell: any quoting fault runs a command or splits a word.
void TestClusterJob::scriptKeepsEveryArgumentWhole()
{
    QFETCH(QString, argument);
    QTemporaryDir dir;
    const QString tool = standInToolPath();
    const QString script = batchScript(tool, {"--quiet", "--out", argument, "--out", "end"});
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.start("sh", {"-c", script});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), argument + "\nend\n");
    // Only the tool's exit status is left beside it, for when the scheduler has forgotten the job.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"quarn-exit-status"});
    QCOMPARE(readBytes(dir.filePath("quarn-exit-status")), QByteArray("0\n"));
    QVERIFY(QFile::remove(dir.filePath("quarn-exit-status")));

    // The same quoting carries a command through a remote shell.
    QProcess remote;
    remote.setWorkingDirectory(dir.path());
    remote.start("sh", {"-c", shellCommand({"printf", "%s|", argument, "x y"})});
    QVERIFY(remote.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(remote.readAllStandardOutput()), argument + "|x y|");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// The job's own exit status, also when it is not 0, in the file and as the script's.
void TestClusterJob::scriptKeepsTheExitStatus()
{
    QTemporaryDir dir;
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.start("sh", {"-c", batchScript(standInToolPath(), {"--quiet", "--exit", "3"})});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 3);
    QCOMPARE(readBytes(dir.filePath("quarn-exit-status")), QByteArray("3\n"));
}

void TestClusterJob::submitOptions()
{
    ClusterSettings settings;
    settings.partition = " short ";
    settings.timeLimit = "0:30:00";
    settings.cpusPerTask = 4;
    settings.memory = "2G";
    settings.extraOptions = "--account 'my lab' --qos=\"a b\" --comment=x\\ y";
    QStringList arguments;
    QString error;
    QVERIFY(sbatchArguments(settings, "/w/job 1", "/w/job 1/quarn-job.sh", &arguments, &error));
    QCOMPARE(arguments,
        QStringList({"sbatch", "--parsable", "--job-name=quarn", "--chdir=/w/job 1",
            "--output=quarn-%j.out", "--error=quarn-%j.err", "--partition=short", "--time=0:30:00",
            "--cpus-per-task=4", "--mem=2G", "--account", "my lab", "--qos=a b", "--comment=x y",
            "/w/job 1/quarn-job.sh"}));

    // Nothing set: only what every job needs.
    QVERIFY(sbatchArguments(ClusterSettings(), "/w", "/w/s.sh", &arguments, &error));
    QCOMPARE(arguments.size(), 8);
    QVERIFY(arguments.contains("--cpus-per-task=1"));

    settings.extraOptions = "--comment 'unclosed";
    QVERIFY(!sbatchArguments(settings, "/w", "/w/s.sh", &arguments, &error));
    QVERIFY(error.contains("--comment 'unclosed"));
}

void TestClusterJob::dataCommand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("rewritten");

    QTest::newRow("plain") << "DATA: /home/me/survey.dat;\nNIMPS: 5;\n"
                           << false << "/home/me/survey.dat"
                           << "DATA: survey.dat;\nNIMPS: 5;\n";
    QTest::newRow("comment before") << "# DATA: old.dat;\n  DATA :  my data.csv ;\r\n"
                                    << false << "my data.csv"
                                    << "# DATA: old.dat;\n  DATA :  survey.dat ;\r\n";
    QTest::newRow("lower case") << "data: a.dat;\n"
                                << false << "a.dat"
                                << "data: survey.dat;\n";
    QTest::newRow("lower case, case-sensitive") << "data: a.dat;\n"
                                                << true << ""
                                                << "data: a.dat;\n";
    QTest::newRow("quoted") << "DATA: \"my data.dat\";\n"
                            << false << "my data.dat"
                            << "DATA: \"survey.dat\";\n";
    QTest::newRow("empty value") << "DATA: ;\n"
                                 << false << ""
                                 << "DATA: survey.dat;\n";
    QTest::newRow("other command ending in DATA") << "NODATA: x;\n"
                                                  << false << ""
                                                  << "NODATA: x;\n";
}

void TestClusterJob::dataCommand()
{
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, file);
    QFETCH(QString, rewritten);
    QCOMPARE(dataFile(text, "DATA", caseSensitive), file);
    QCOMPARE(withDataFile(text, "DATA", caseSensitive, "survey.dat"), rewritten);
}

void TestClusterJob::outcomes_data()
{
    QTest::addColumn<QString>("sacct");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<RunOutcome::Kind>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<qint64>("elapsedMs");

    QTest::newRow("completed") << "COMPLETED|0:0|00:01:05|node1" << false << RunOutcome::Finished
                               << 0 << qint64(65000);
    QTest::newRow("exit code 3") << "FAILED|3:0|00:00:02|node1" << false << RunOutcome::Finished
                                 << 3 << qint64(2000);
    QTest::newRow("killed by a signal")
        << "FAILED|0:11|00:00:04|node1" << false << RunOutcome::Crashed << 0 << qint64(4000);
    QTest::newRow("stopped by the user") << "CANCELLED by 1000|0:15|00:00:09|node1" << true
                                         << RunOutcome::Stopped << 0 << qint64(9000);
    QTest::newRow("cancelled by someone else") << "CANCELLED by 0|0:15|1-00:00:09|node1" << false
                                               << RunOutcome::Cancelled << 0 << qint64(86409000);
    QTest::newRow("time limit") << "TIMEOUT|0:0|00:10:00|node1" << false << RunOutcome::TimedOut
                                << 0 << qint64(600000);
    QTest::newRow("out of memory") << "OUT_OF_MEMORY|0:125|05:00|node1" << false
                                   << RunOutcome::OutOfMemory << 0 << qint64(300000);
    QTest::newRow("node failure") << "NODE_FAIL|0:0|00:00:30|node1" << false << RunOutcome::Failed
                                  << 0 << qint64(30000);
}

void TestClusterJob::outcomes()
{
    QFETCH(QString, sacct);
    QFETCH(bool, stopped);
    QFETCH(RunOutcome::Kind, kind);
    QFETCH(int, exitCode);
    QFETCH(qint64, elapsedMs);
    const State state = fromSacct(sacct + "\n");
    QVERIFY(state.known);
    QVERIFY(!isActive(state.state));
    const RunOutcome result = outcome(state, stopped);
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.elapsedMs, elapsedMs);
    QCOMPARE(result.reason, sacct.section('|', 0, 0));
}

void TestClusterJob::controllerAndQueueAnswers()
{
    // Without accounting the controller's own record gives the outcome.
    const State control = fromScontrol(
        "JobId=7 JobName=quarn UserId=root(0) JobState=TIMEOUT Reason=TimeLimit Dependency=(null) "
        "ExitCode=0:15 RunTime=00:01:31 TimeLimit=00:01:00 NodeList=vm BatchHost=vm\n");
    QVERIFY(control.known);
    QCOMPARE(control.state, QString("TIMEOUT"));
    QCOMPARE(control.node, QString("vm"));
    QCOMPARE(control.elapsedMs, qint64(91000));
    QCOMPARE(control.signal, 15);
    QCOMPARE(outcome(control, false).kind, RunOutcome::TimedOut);
    QVERIFY(!fromScontrol("slurm_load_jobs error: Invalid job id specified\n").known);
    QVERIFY(!fromSacct("").known);

    const State running = fromSqueue("RUNNING|node7|1:02:03\n");
    QVERIFY(running.known && isActive(running.state));
    QCOMPARE(running.node, QString("node7"));
    QCOMPARE(minutesSeconds(running.elapsedMs), QString("62:03"));
    QCOMPARE(minutesSeconds(fromSqueue("PENDING||0:05").elapsedMs), QString("0:05"));
    QVERIFY(!fromSqueue("").known);
}

QTEST_GUILESS_MAIN(TestClusterJob)
#include "tst_clusterjob.moc"
