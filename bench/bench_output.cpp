// Streams a flood of tool output, or one very long line, into a project window's Output pane and
// measures how long the window's event loop is ever blocked, beside a plain read of the same
// output with no window and, for the flood, beside plain QTextEdit and QPlainTextEdit panes that
// take each chunk as it comes.

#include "csettings.h"
#include "msettings.h"
#include "outputfeed.h"
#include "settingsobjects.h"
#include "workspace.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The longest gap between ticks of a fast timer: how long the user would wait for the window.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        clock.start();
        connect(&ticker, &QTimer::timeout, this,
            [this] { longest = std::max(longest, clock.restart()); });
        ticker.start(5);
    }
    qint64 longest = 0;

private:
    QTimer ticker;
    QElapsedTimer clock;
};

long peakMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

struct Figures
{
    qint64 total = 0;
    qint64 stall = 0;
    int lines = 0;
};

// Runs the tool to its end while the event loop serves its output: the time that took and the
// longest stall; the lines are the caller's to count.
Figures runTool(QProcess& vProcess, const QString& vTool, const QStringList& vArguments)
{
    StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    vProcess.start(vTool, vArguments);
    while (vProcess.state() != QProcess::NotRunning || vProcess.bytesAvailable() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return {timer.elapsed(), meter.longest, 0};
}

Figures baseline(const QString& vTool, const QStringList& vArguments)
{
    QProcess process;
    QByteArray all;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
        [&] { all += process.readAllStandardOutput(); });
    Figures figures = runTool(process, vTool, vArguments);
    all += process.readAllStandardOutput();
    figures.lines = int(all.count('\n'));
    return figures;
}

// Each chunk inserted at the end of a plain text widget as it arrives, with nothing in between.
template <typename Pane> Figures intoPane(const QString& vTool, const QStringList& vArguments)
{
    Pane pane;
    pane.show(); // laid out as the user would see it, like the project window
    QProcess process;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        QTextCursor cursor(pane.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromUtf8(process.readAllStandardOutput()));
    });
    Figures figures = runTool(process, vTool, vArguments);
    figures.lines = pane.document()->blockCount() - 1;
    return figures;
}

Figures intoWorkspace()
{
    Workspace window;
    QTemporaryDir dir;
    const QString commandFile = dir.filePath("flood.imp");
    QFile(commandFile).open(QIODevice::WriteOnly);
    window.on_open(commandFile);
    auto* status = window.findChild<QLabel*>("lblRunStatus");
    auto* feed = window.findChild<OutputFeed*>("outputFeed");

    StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    window.findChild<QAction*>("actionRun")->trigger();
    // Done when the tool has ended and every line it wrote is in the pane's tail.
    while (!status->text().startsWith("Finished") || feed->hasPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 total = timer.elapsed();
    const qint64 stall
        = meter.longest; // before reading the saved output back, which is no step of the run
    // Counted in blocks, so the count itself adds nothing to the peak memory.
    QFile saved(feed->spoolPath());
    saved.open(QIODevice::ReadOnly);
    int lines = 0;
    while (!saved.atEnd())
        lines += int(saved.read(1 << 20).count('\n'));
    return {total, stall, lines};
}

void row(const char* vName, const Figures& vFigures)
{
    std::printf(
        "%-52s %10lld %11lld ms %10d\n", vName, vFigures.total, vFigures.stall, vFigures.lines);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // "bench_output [LINES]" floods; "bench_output --long-line BYTES" writes one line.
    const bool longLine = argc > 2 && std::string(argv[1]) == "--long-line";
    const long size = longLine ? std::atol(argv[2]) : argc > 1 ? std::atol(argv[1]) : 100000;
    const QString tool = QCoreApplication::applicationDirPath() + "/../bin/quarn-standin";
    const QStringList what = longLine ? QStringList {"--long-line", QString::number(size)}
                                      : QStringList {"--flood", QString::number(size)};
    MSettings().setCommandLineToolName(tool);
    MSettings().setCommandLineToolParams(
        QStringList {"--quiet"} + what + QStringList {"$COMMANDS"});
    emit cSettings.do_apply();

    if (longLine)
        std::printf("Tool output: one line of %ld bytes (%.1f MB)\n", size, size / 1e6);
    else
        std::printf(
            "Tool output flood: %ld lines of about 60 bytes (%.1f MB)\n", size, size * 60.0 / 1e6);
    std::printf("%-52s %10s %14s %10s\n", "", "total ms", "longest stall", "lines");
    // "--window-only" last: the peak memory is the project window's own.
    const bool windowOnly = std::string(argv[argc - 1]) == "--window-only";
    if (!windowOnly)
        row("baseline: read it all, no window", baseline(tool, QStringList {"--quiet"} + what));
    if (!longLine && !windowOnly) {
        row("baseline: QTextEdit, each chunk as it comes",
            intoPane<QTextEdit>(tool, QStringList {"--quiet"} + what));
        row("baseline: QPlainTextEdit, each chunk as it comes",
            intoPane<QPlainTextEdit>(tool, QStringList {"--quiet"} + what));
    }
    row("project window: Output pane (lines saved)", intoWorkspace());
    std::printf("peak memory: %ld MiB\n", peakMemoryKiB() / 1024);
    return 0;
}
