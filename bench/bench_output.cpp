// Streams a flood of tool output into a project window's Output pane and measures how long the
// window's event loop is ever blocked, beside a plain read of the same output with no window.

#include "csettings.h"
#include "msettings.h"
#include "processobjects.h"
#include "workspace.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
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

Figures baseline(const QString& vTool, const QStringList& vArguments)
{
    QProcess process;
    QByteArray all;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
        [&] { all += process.readAllStandardOutput(); });
    StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    process.start(vTool, vArguments);
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    all += process.readAllStandardOutput();
    return {timer.elapsed(), meter.longest, int(all.count('\n'))};
}

Figures intoWorkspace(int vLines)
{
    Workspace window;
    QTemporaryDir dir;
    const QString commandFile = dir.filePath("flood.imp");
    QFile(commandFile).open(QIODevice::WriteOnly);
    window.on_open(commandFile);
    auto* out = window.findChild<QTextEdit*>("te_Out");
    auto* run = window.findChild<QAction*>("actionRun");

    StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    run->trigger();
    // Done when the tool has ended and every line is in the pane.
    while (!run->isEnabled() || out->document()->blockCount() < vLines)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return {timer.elapsed(), meter.longest, out->document()->blockCount()};
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 500000;
    const QString tool = QCoreApplication::applicationDirPath() + "/../bin/quarn-standin";
    const QStringList arguments {"--quiet", "--flood", QString::number(lines), "$COMMANDS"};
    MSettings().setCommandLineToolName(tool);
    MSettings().setCommandLineToolParams(arguments);
    emit cSettings.do_apply();

    std::printf(
        "Tool output flood: %d lines of about 60 bytes (%.1f MB)\n", lines, lines * 60.0 / 1e6);
    const Figures plain = baseline(tool, {"--quiet", "--flood", QString::number(lines)});
    const Figures shown = intoWorkspace(lines);
    std::printf("%-44s %10s %14s %10s\n", "", "total ms", "longest stall", "lines");
    std::printf("%-44s %10lld %11lld ms %10d\n", "baseline: read it all, no window", plain.total,
        plain.stall, plain.lines);
    std::printf("%-44s %10lld %11lld ms %10d\n", "project window: Output pane", shown.total,
        shown.stall, shown.lines);
    std::printf("peak memory: %ld MiB\n", peakMemoryKiB() / 1024);
    return 0;
}
