// Fifty project windows submit their command files to the single-node Slurm through the sshd that
// bench/run-cluster brought up, then follow their jobs. Reports ssh logins and squeue calls per
// minute while they follow, and how long a keystroke waits for the event loop meanwhile.
// Not a test: bench/run-cluster runs it.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "csettings.h"
#include "mclusterstore.h"
#include "msettings.h"
#include "settingsobjects.h"
#include "workspace.h"
#include "wsyntaxeditor.h"

namespace {

// Counts the lines that contain vWith, or 0 if the file cannot be opened. Callers subtract an
// earlier count, so lines already in a log drop out of the result.
int countLines(const QString& vPath, const QByteArray& vWith)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        count += line.contains(vWith) ? 1 : 0;
    return count;
}

// Returns when vDone holds or the time is up without saying which, so a caller that cares must
// test its condition again, as main does with following().
void waitFor(const std::function<bool()>& vDone, int vMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!vDone() && clock.elapsed() < vMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Posts a key to the editor now and then and times how long it waits before it is handled.
class KeyProbe : public QObject
{
public:
    explicit KeyProbe(QWidget* vTarget) : target(vTarget)
    {
        // The filter sees the key before the target handles it, so the time taken is the wait in
        // the queue, not the cost of typing.
        target->installEventFilter(this);
        connect(&timer, &QTimer::timeout, this, [this] {
            // Ticks are skipped while a key is still queued. If one waits 130 ms, the ticks in
            // between post nothing, so long waits yield fewer samples and keys do not pile up.
            if (posted.isValid())
                return; // one key at a time
            posted.start();
            // Posted, not sent, so it takes its turn behind the events already waiting. Qt deletes
            // the event after delivery.
            QCoreApplication::postEvent(
                target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        });
        timer.start(20);
    }
    bool eventFilter(QObject* vObject, QEvent* vEvent) override
    {
        if (vObject == target && vEvent->type() == QEvent::KeyPress && posted.isValid()) {
            times.push_back(posted.nsecsElapsed() / 1e6);
            posted.invalidate();
        }
        // Lets the key through, so the editor really receives the letter.
        return false;
    }
    std::vector<double> times;

private:
    QWidget* target;
    QTimer timer;
    // Valid only while a key is in the queue; a new QElapsedTimer starts out invalid.
    QElapsedTimer posted;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // QSettings built without arguments takes its location from these two names, so they are set
    // before any settings are written.
    app.setOrganizationName("QuarnBench");
    app.setApplicationName("bench_cluster");
    const QStringList arguments = app.arguments();
    // The first argument is the number of windows, the second the seconds to measure; without them
    // 50 and 60 apply.
    const int windows = arguments.value(1, "50").toInt();
    const int seconds = arguments.value(2, "60").toInt();
    const QString state = qEnvironmentVariable("QUARN_CLUSTER_STATE");
    const QString calls = qEnvironmentVariable("QUARN_SQUEUE_CALLS");
    const QString standIn = qEnvironmentVariable("QUARN_STANDIN");
    if (state.isEmpty() || standIn.isEmpty()) {
        std::fprintf(stderr, "bench_cluster: run it through bench/run-cluster\n");
        return 2;
    }

    QTemporaryDir dir;
    QFile data(dir.filePath("survey.dat"));
    data.open(QIODevice::WriteOnly);
    for (int row = 0; row < 20000; ++row)
        data.write(QByteArray::number(row) + " 1 2 -99 4 5 6 7 8 9\n");
    data.close();
    MSettings settings;
    settings.setCommandLineToolName(standIn);
    // With 60 seconds the sleep argument is 660000: the ten-minute limit on submitting plus the
    // measured span, in milliseconds, so that jobs begun early can last through both waits.
    settings.setCommandLineToolParams({"$COMMANDS", "--quiet", "--out", "begun", "--sleep",
        QString::number((seconds + 600) * 1000), "--out", "done"});
    ClusterSettings cluster;
    cluster.loginHost = "quarn-test-cluster";
    cluster.workFolder = "quarn-bench-jobs";
    cluster.memory = "10M";
    MClusterStore().setCluster(cluster);
    // Announces the stored tool and cluster settings before the first window opens.
    emit cSettings.do_apply();

    const QString sshLog = state + "/sshd.log";
    const int loginsAtStart = countLines(sshLog, "Accepted");
    QElapsedTimer clock;
    clock.start();
    std::vector<Workspace*> open;
    for (int n = 0; n < windows; ++n) {
        const QString path = dir.filePath(QString("model%1.imp").arg(n));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("DATA: survey.dat;\nNIMPS: 5;\n");
        file.close();
        auto* window = new Workspace;
        window->on_open(path);
        window->resize(900, 700);
        window->show();
        // The cluster is chosen as target before the run is triggered, since the run has to go
        // there.
        window->findChild<QAction*>("actionTargetCluster")->trigger();
        window->findChild<QAction*>("actionRun")->trigger();
        open.push_back(window);
    }
    // Judged by the status label's wording, so a change to those texts must be made here too. A
    // window showing any other status keeps this false.
    auto following = [&open] {
        return std::all_of(open.begin(), open.end(), [](Workspace* vWindow) {
            const QString status = vWindow->findChild<QLabel*>("lblRunStatus")->text();
            return status.startsWith("Queued as job") || status.startsWith("Running on");
        });
    };
    waitFor(following, 600000);
    const double submitSeconds = clock.elapsed() / 1000.0;
    const int submitLogins = countLines(sshLog, "Accepted") - loginsAtStart;
    if (!following())
        std::fprintf(stderr, "bench_cluster: not every window was following after 10 minutes\n");

    // Fresh baselines once submitting is over, so its logins do not count towards the rate while
    // following.
    const int loginsBefore = countLines(sshLog, "Accepted");
    const int callsBefore = countLines(calls, "x");
    auto* editor = open.front()->findChild<WSyntaxEditor*>("te_SyntaxEditor");
    editor->setFocus();
    // Created only now, so no wait from the submitting phase gets into the figures.
    KeyProbe probe(editor->viewport());
    clock.restart();
    // The condition never holds, so this just turns the event loop for the whole span.
    waitFor([] { return false; }, seconds * 1000);
    // Uses the time that really passed: 12 logins in 60.5 s give 11.9 per minute.
    const double minutes = clock.elapsed() / 60000.0;
    const int logins = countLines(sshLog, "Accepted") - loginsBefore;
    const int squeues = countLines(calls, "x") - callsBefore;
    std::vector<double> times = probe.times;
    std::sort(times.begin(), times.end());

    std::printf("%d windows on the cluster through ssh\n", windows);
    std::printf(
        "  submitting all:           %8.1f s, %d ssh logins\n", submitSeconds, submitLogins);
    std::printf("  following, %d s:\n", seconds);
    std::printf("    ssh logins per minute:  %8.1f\n", logins / minutes);
    std::printf("    squeue calls per minute:%8.1f\n", squeues / minutes);
    // With no samples, the indexing and back() would read outside the vector.
    if (!times.empty())
        std::printf("    keystroke wait:          median %.2f ms, 95 %% %.2f ms, longest %.2f ms "
                    "(%zu keys)\n",
            times[times.size() / 2], times[times.size() * 95 / 100], times.back(), times.size());
    // _Exit does not flush stdio buffers, so without this the figures could be lost when output
    // goes to a pipe or file.
    std::fflush(stdout);
    // Fifty windows taking their runners down one by one only delays the figures' script; the
    // jobs go with the cluster that bench/run-cluster brings down.
    std::_Exit(0);
}
