/*
 * Checks the status texts for a run in progress and for one that has ended, and whether the ended
 * one counts as alarming. Both tests are tables of times or outcomes with the result expected for
 * them.
 */
#include <QTest>

#include "runstatus.h"

class TestRunStatus : public QObject
{
    Q_OBJECT

private slots:
    void running_data();
    void running();
    void ended_data();
    void ended();
};

void TestRunStatus::running_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");

    QTest::newRow("start") << qint64(0) << "Running 0:00";
    QTest::newRow("under a second") << qint64(999) << "Running 0:00";
    // Part seconds are cut off while a run goes on: 9500 ms is shown as 9 s, not 10.
    QTest::newRow("seconds") << qint64(9500) << "Running 0:09";
    QTest::newRow("a minute") << qint64(60000) << "Running 1:00";
    // Minutes are not turned into hours: 3725000 ms is 3725 s, and 62 * 60 + 5 = 3725.
    QTest::newRow("past an hour") << qint64(3725000) << "Running 62:05";
}

void TestRunStatus::running()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    QCOMPARE(RunStatus::running(elapsed), text);
}

void TestRunStatus::ended_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");

    QTest::newRow("exit 0") << int(RunOutcome::Finished) << 0 << qint64(1234) << ""
                            << "Finished with exit code 0 after 1.2 s" << false;
    // The final time is rounded to a tenth, so 61.96 s becomes 62.0 s, and it stays in seconds
    // past the first minute.
    QTest::newRow("exit 3, rounded up") << int(RunOutcome::Finished) << 3 << qint64(61960) << ""
                                        << "Finished with exit code 3 after 62.0 s" << true;
    QTest::newRow("negative exit code") << int(RunOutcome::Finished) << -1 << qint64(50) << ""
                                        << "Finished with exit code -1 after 0.1 s" << true;
    // The exit code plays no part in a crash: 9 is neither shown nor alarming here.
    QTest::newRow("crashed") << int(RunOutcome::Crashed) << 9 << qint64(400) << ""
                             << "Crashed after 0.4 s" << false;
    QTest::newRow("stopped") << int(RunOutcome::Stopped) << 15 << qint64(3000) << ""
                             << "Stopped after 3.0 s" << false;
    QTest::newRow("could not start")
        << int(RunOutcome::FailedToStart) << 0 << qint64(0) << "Permission denied"
        << "Could not start the tool: Permission denied" << false;
}

void TestRunStatus::ended()
{
    QFETCH(int, kind);
    QFETCH(int, exitCode);
    QFETCH(qint64, elapsed);
    QFETCH(QString, reason);
    QFETCH(QString, text);
    QFETCH(bool, red);

    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind(kind);
    outcome.exitCode = exitCode;
    outcome.elapsedMs = elapsed;
    outcome.reason = reason;
    QCOMPARE(RunStatus::ended(outcome), text);
    QCOMPARE(RunStatus::isAlarming(outcome), red);
}

QTEST_GUILESS_MAIN(TestRunStatus)
#include "tst_runstatus.moc"
