#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "clusterjob.h"
#include "fixtures.h"

using namespace ClusterJob;

// Lets the enum be a column type in the data tables. It has to stand at global scope, ahead of the
// code that uses the type in addColumn and QFETCH.
Q_DECLARE_METATYPE(RunOutcome::Kind)

class TestClusterJob : public QObject
{
    Q_OBJECT

private slots:
    void scriptKeepsEveryArgumentWhole_data();
    void scriptKeepsEveryArgumentWhole();
    void scriptKeepsTheExitStatus();
    void submitOptions();
    void setupLinesAndTaskCopies_data();
    void setupLinesAndTaskCopies();
    void arrayProgress_data();
    void arrayProgress();
    void arrayOutcomes_data();
    void arrayOutcomes();
    void dataCommand_data();
    void dataCommand();
    void outcomes_data();
    void outcomes();
    void controllerAndQueueAnswers();
};

// A row that gets out of its quotes leaves a mark: a PWNED file in the working folder, or output
// that differs from the argument.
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
    // The tool prints each --out value on a line of its own. The closing "end" shows that the
    // options after the tested argument still arrive as separate words.
    const QString script = batchScript(tool, {"--quiet", "--out", argument, "--out", "end"});
    QProcess shell;
    // The script writes its status file into the current folder, and a stray touch would land
    // there too, so an empty folder of its own makes both visible.
    shell.setWorkingDirectory(dir.path());
    shell.start("sh", {"-c", script});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), argument + "\nend\n");
    // Only the tool's exit status is left beside it, for when the scheduler has forgotten the job.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"quarn-exit-status"});
    QCOMPARE(readBytes(dir.filePath("quarn-exit-status")), QByteArray("0\n"));
    // Removed so that the second half can expect a folder with no files at all.
    QVERIFY(QFile::remove(dir.filePath("quarn-exit-status")));

    // The same quoting carries a command through a remote shell.
    QProcess remote;
    remote.setWorkingDirectory(dir.path());
    // printf repeats its format for each argument left, so every word ends in a bar. Were "x y"
    // split, the output would end in "x|y|" rather than "x y|".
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
    // The script still has to write the status file after the tool has ended, and that write must
    // not turn its own exit status into 0.
    QCOMPARE(shell.exitCode(), 3);
    QCOMPARE(readBytes(dir.filePath("quarn-exit-status")), QByteArray("3\n"));
}

// One settings object serves the whole test, so partition, time limit, CPUs and memory set at the
// top still hold in the later array step.
void TestClusterJob::submitOptions()
{
    ClusterSettings settings;
    // The blanks around the name are dropped: the result is --partition=short.
    settings.partition = " short ";
    settings.timeLimit = "0:30:00";
    settings.cpusPerTask = 4;
    settings.memory = "2G";
    // Split into words as a shell would do it: quotes may start inside a word, and a backslash
    // keeps a blank. Thus --qos="a b" becomes the one argument --qos=a b, with the quotes gone.
    settings.extraOptions = "--account 'my lab' --qos=\"a b\" --comment=x\\ y";
    QStringList arguments;
    QString error;
    QVERIFY(sbatchArguments(settings, "/w/job 1", "/w/job 1/quarn-job.sh", &arguments, &error));
    // The order matters at the end: sbatch takes whatever follows the script's path as arguments
    // for the script, so the extra options must come before it.
    QCOMPARE(arguments,
        QStringList({"sbatch", "--parsable", "--job-name=quarn", "--chdir=/w/job 1",
            "--output=quarn-%j.out", "--error=quarn-%j.err", "--partition=short", "--time=0:30:00",
            "--cpus-per-task=4", "--mem=2G", "--account", "my lab", "--qos=a b", "--comment=x y",
            "/w/job 1/quarn-job.sh"}));

    // Nothing set: only what every job needs.
    QVERIFY(sbatchArguments(ClusterSettings(), "/w", "/w/s.sh", &arguments, &error));
    // The list held 15 entries from the call before, so 8 also shows that a call replaces the list
    // instead of adding to it.
    QCOMPARE(arguments.size(), 8);
    QVERIFY(arguments.contains("--cpus-per-task=1"));

    // A project's own account and a job array with an output pair per task.
    settings.extraOptions.clear();
    settings.account = " my-lab ";
    settings.runs = 20;
    QVERIFY(sbatchArguments(settings, "/w", "/w/s.sh", &arguments, &error));
    // With more than one run the file names change from %j, the job's number, to %A_%a, the
    // array's number and the task's index. Otherwise the names would not show which task wrote
    // them.
    QCOMPARE(arguments.mid(4, 3),
        QStringList({"--output=quarn-%A_%a.out", "--error=quarn-%A_%a.err", "--array=1-20"}));
    QVERIFY(arguments.contains("--account=my-lab"));
    // The trial differs from the real submission by one option, put right after the program's
    // name, so sbatch checks the very arguments it would be given later.
    QCOMPARE(testOnly(arguments).mid(0, 3), QStringList({"sbatch", "--test-only", "--parsable"}));
    QCOMPARE(testOnly(arguments).size(), arguments.size() + 1);

    // The star with which Slurm marks the default partition, the blanks and the repeated name all
    // go, and the order of first appearance stays.
    QCOMPARE(partitions("debug*\nlong\n  gpu \nlong\n"), QStringList({"debug", "long", "gpu"}));
    QCOMPARE(partitions(""), QStringList());

    // An open quote can't be split into words, so the call fails and the message quotes the text
    // for the user to find.
    settings.extraOptions = "--comment 'unclosed";
    QVERIFY(!sbatchArguments(settings, "/w", "/w/s.sh", &arguments, &error));
    QVERIFY(error.contains("--comment 'unclosed"));
}

void TestClusterJob::setupLinesAndTaskCopies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("taskId"); // empty: not a task of an array
    QTest::addColumn<QString>("copy");
    QTest::newRow("task 7") << "model.imp"
                            << "7"
                            << "model-task7.imp";
    QTest::newRow("a single run is run 1") << "model.imp"
                                           << ""
                                           << "model-task1.imp";
    // The task number goes before the last suffix only, so ".v2" stays part of the name. The shell
    // characters must come through as plain text.
    QTest::newRow("quotes and substitutions in the name")
        << "it's $(touch PWNED) `x`.v2.imp"
        << "12"
        << "it's $(touch PWNED) `x`.v2-task12.imp";
    QTest::newRow("no suffix") << "model"
                               << "3"
                               << "model-task3";
}

// Through a real shell, as the scheduler runs it: the user's lines first, then the tool on the
// task's own copy, every ${TASK} replaced and nothing else touched.
void TestClusterJob::setupLinesAndTaskCopies()
{
    QFETCH(QString, name);
    QFETCH(QString, taskId);
    QFETCH(QString, copy);
    QTemporaryDir dir;
    const QString task = taskId.isEmpty() ? "1" : taskId;
    // The braced ${TASK} is a placeholder, but the bare $TASK at the end is not and must survive
    // as it is.
    const QString file
        = writeFixture(dir, name, "SEED: 1000${TASK};\nSAVE: imp${TASK}.dat; $TASK\n");
    // The name worked out here has to agree with the one the script gives its copy at run time,
    // which is checked against the same column below.
    QCOMPARE(taskFileName(file, task.toInt()), dir.filePath(copy));
    // The final 2 is the zero-based place of the command file among the tool's arguments. The
    // script swaps that one for the task's copy, which the tool, counting from one, reports as
    // argument 3.
    const QString script = batchScript(standInToolPath(), {"--out", "tool", file},
        "echo \"set up in $(basename \"$PWD\")\"\nexport X=1", 2);
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An index inherited from the surroundings, as when the tests run inside a job array
    // themselves, would spoil the row for a single run.
    environment.remove("SLURM_ARRAY_TASK_ID");
    if (!taskId.isEmpty())
        environment.insert("SLURM_ARRAY_TASK_ID", taskId);
    shell.setProcessEnvironment(environment);
    shell.start("sh", {"-c", script});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    QVERIFY2(
        out.startsWith("set up in " + QFileInfo(dir.path()).fileName() + "\n"), qPrintable(out));
    QVERIFY2(out.contains("argument 3: " + dir.filePath(copy) + "\n"), qPrintable(out));
    // For task 7 this gives "SEED: 10007;" and "imp7.dat", with $TASK left alone.
    const QByteArray replaced
        = "SEED: 1000" + task.toUtf8() + ";\nSAVE: imp" + task.toUtf8() + ".dat; $TASK\n";
    QCOMPARE(readBytes(dir.filePath(copy)), replaced);
    QVERIFY(out.contains(QString::fromUtf8(replaced)));
    // All tasks of an array start from this one file, so a task that changed it would spoil the
    // others.
    QCOMPARE(readBytes(file), QByteArray("SEED: 1000${TASK};\nSAVE: imp${TASK}.dat; $TASK\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath("PWNED")));

    // Without a task file nor setup lines the script only starts the tool and keeps its status.
    const QString plain = batchScript("tool", {"a"});
    // The exact count of line breaks means that a line added to the plain script has to be matched
    // here.
    QVERIFY2(!plain.contains("task=") && plain.count('\n') == 6, qPrintable(plain));
}

// squeue lists the tasks that are still waiting or at work, so the number done is the total less
// the active ones. Records may be parted by blanks as well as by line breaks.
void TestClusterJob::arrayProgress_data()
{
    QTest::addColumn<QString>("squeue");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<QString>("text");
    QTest::newRow("all queued, lines joined")
        << "PENDING||0:00 PENDING||0:00 PENDING||0:00" << 3 << "0 of 3 done";
    // COMPLETING still counts as active: three of the five are listed as active, which leaves 2
    // done.
    QTest::newRow("running and queued") << "RUNNING|n1|0:05\nCOMPLETING|n1|0:09\nPENDING||0:00\n"
                                        << 5 << "2 of 5 done";
    QTest::newRow("twelve of twenty")
        << QString("RUNNING|n1|1:00\n").repeated(8) << 20 << "12 of 20 done";
    QTest::newRow("none left") << "" << 3 << "3 of 3 done";
    // Tasks can stay listed for a while after they end. Their state counts, not their presence: 2
    // less 0 active is 2 done.
    QTest::newRow("ended states are done")
        << "COMPLETED|n1|0:05 FAILED|n1|0:01" << 2 << "2 of 2 done";
}

void TestClusterJob::arrayProgress()
{
    QFETCH(QString, squeue);
    QFETCH(int, tasks);
    QFETCH(QString, text);
    QCOMPARE(progressText(fromSqueueTasks(squeue, tasks)), text);
}

void TestClusterJob::arrayOutcomes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("sacct");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<RunOutcome::Kind>("kind");
    QTest::addColumn<QString>("reason");
    // The first arg() call fills every %1, so the task's index is also its run time in seconds.
    // The next call fills the state and the exit code. Task 3 is thus the longest, with 3 seconds.
    const QString line = "JobId=%1 ArrayJobId=9 ArrayTaskId=%1 JobState=%2 Reason=None "
                         "ExitCode=%3 RunTime=00:00:0%1 NodeList=vm\n";
    const QString three = line.arg(1).arg("COMPLETED", "0:0") + line.arg(2).arg("COMPLETED", "0:0")
        + line.arg(3).arg("COMPLETED", "0:0");
    QTest::newRow("all completed") << three << false << false << RunOutcome::Finished << "";
    QTest::newRow("one exit code") << line.arg(1).arg("COMPLETED", "0:0")
            + line.arg(2).arg("FAILED", "2:0") + line.arg(3).arg("COMPLETED", "0:0")
                                   << false << false << RunOutcome::Failed << "1 of 3 runs failed";
    // Task 2 has no record. Since the expected total is passed in separately, a missing task
    // counts as failed instead of going unnoticed.
    QTest::newRow("one forgotten")
        << line.arg(1).arg("COMPLETED", "0:0") + line.arg(3).arg("COMPLETED", "0:0") << false
        << false << RunOutcome::Failed << "1 of 3 runs failed";
    QTest::newRow("stopped") << line.arg(1).arg("COMPLETED", "0:0")
            + line.arg(2).arg("CANCELLED", "0:15") + line.arg(3).arg("CANCELLED", "0:15")
                             << false << true << RunOutcome::Stopped << "";
    // Without a stop by the user, cancelled tasks count as failures just like the one over its
    // time limit, hence 3 of 3.
    QTest::newRow("cancelled by someone else")
        << line.arg(1).arg("CANCELLED", "0:15") + line.arg(2).arg("CANCELLED", "0:15")
            + line.arg(3).arg("TIMEOUT", "0:0")
        << false << false << RunOutcome::Failed << "3 of 3 runs failed";
    QTest::newRow("accounting") << "COMPLETED|0:0|00:00:01|vm\nOUT_OF_MEMORY|0:125|00:00:03|vm\n"
                                   "COMPLETED|0:0|00:00:02|vm\n"
                                << true << false << RunOutcome::Failed << "1 of 3 runs failed";
}

void TestClusterJob::arrayOutcomes()
{
    QFETCH(QString, answer);
    QFETCH(bool, sacct);
    QFETCH(bool, stopped);
    QFETCH(RunOutcome::Kind, kind);
    QFETCH(QString, reason);
    const QList<State> tasks = sacct ? tasksFromSacct(answer) : tasksFromScontrol(answer);
    const RunOutcome result = arrayOutcome(tasks, 3, stopped);
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.reason, reason);
    // An array has no single exit code. Even where one task ended with 2, the code stays 0 and the
    // reason text carries the news.
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.elapsedMs, qint64(3000)); // the longest task's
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
    // The commented line is passed over. The blanks around the value are left out of the returned
    // name, yet they and the \r\n stay in the rewritten text.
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
    // An empty name does not mean that the command is missing: the rewrite still fills in the file
    // here, while the rows without a match leave the text unchanged.
    QTest::newRow("empty value") << "DATA: ;\n"
                                 << false << ""
                                 << "DATA: survey.dat;\n";
    // The command has to match as a whole word, not as the end of a longer one.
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
    // A tool that ends by itself counts as Finished whatever its code, although Slurm says FAILED.
    // In an array the same state makes the run a failed one.
    QTest::newRow("exit code 3") << "FAILED|3:0|00:00:02|node1" << false << RunOutcome::Finished
                                 << 3 << qint64(2000);
    // The number after the colon is a signal. With the state FAILED it turns the outcome into
    // Crashed.
    QTest::newRow("killed by a signal")
        << "FAILED|0:11|00:00:04|node1" << false << RunOutcome::Crashed << 0 << qint64(4000);
    // Slurm says CANCELLED whoever did it, so the stopped flag decides between Stopped here and
    // Cancelled in the next row.
    QTest::newRow("stopped by the user") << "CANCELLED by 1000|0:15|00:00:09|node1" << true
                                         << RunOutcome::Stopped << 0 << qint64(9000);
    // A leading "1-" counts days: 86400 + 9 seconds give 86409000 ms.
    QTest::newRow("cancelled by someone else") << "CANCELLED by 0|0:15|1-00:00:09|node1" << false
                                               << RunOutcome::Cancelled << 0 << qint64(86409000);
    QTest::newRow("time limit") << "TIMEOUT|0:0|00:10:00|node1" << false << RunOutcome::TimedOut
                                << 0 << qint64(600000);
    // Two parts are minutes and seconds, so 05:00 is 300 seconds. The state outranks the signal
    // number: this is not a crash.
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
    // The reason is the whole first field, so "CANCELLED by 1000" keeps the user's number.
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
    // 00:01:31 is 91 seconds, taken from RunTime and not from the TimeLimit field after it.
    QCOMPARE(control.elapsedMs, qint64(91000));
    QCOMPARE(control.signal, 15);
    // Signal 15 is set as well, but the TIMEOUT state decides the kind.
    QCOMPARE(outcome(control, false).kind, RunOutcome::TimedOut);
    // An error text or an empty answer gives an unknown state, which a caller can tell apart from
    // a job that has ended.
    QVERIFY(!fromScontrol("slurm_load_jobs error: Invalid job id specified\n").known);
    QVERIFY(!fromSacct("").known);

    // squeue's fields are state, node and time, without the exit code that sacct puts second.
    const State running = fromSqueue("RUNNING|node7|1:02:03\n");
    QVERIFY(running.known && isActive(running.state));
    QCOMPARE(running.node, QString("node7"));
    // Minutes run on past 60 instead of turning into hours: 1:02:03 is 62 minutes and 3 seconds.
    QCOMPARE(minutesSeconds(running.elapsedMs), QString("62:03"));
    // A waiting job has no node yet. The empty field must still be counted, or the time would be
    // read from the wrong place.
    QCOMPARE(minutesSeconds(fromSqueue("PENDING||0:05").elapsedMs), QString("0:05"));
    QVERIFY(!fromSqueue("").known);
}

// Starts the tests with a core application and no GUI, so no display is needed. The moc file is
// included after it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestClusterJob)
#include "tst_clusterjob.moc"
