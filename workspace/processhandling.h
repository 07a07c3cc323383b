#pragma once

#include "runner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTextDecoder>
#include <QTimer>

#include <memory>

class ToolProcess;

// Runs the command-line tool on this machine and turns what the process does into signals.
class ProcessHandling : public Runner
{
    Q_OBJECT

public:
    explicit ProcessHandling(QObject* parent = nullptr);
    ~ProcessHandling() override;

    bool run(QString vSyntaxFile) override;
    // Asks the tool and everything it started to end, and forces them after killDelayMs.
    void stop() override;
    bool isRunning() const override;
    QString toolName() const override;
    // Ends the tool and everything it started at once.
    void kill();

    static constexpr int killDelayMs = 3000;

signals:
    void did_finish(int exitCode);
    void did_errorOccur(QProcess::ProcessError error);

private slots:
    void started();
    void sendOut();
    void sendErr();
    void sendErr(QString vMessage);
    void finished(int exitCode, QProcess::ExitStatus vStatus);
    void errorOccured(QProcess::ProcessError error);

private:
    bool signalGroup(int vSignal) const;
    void killLeftovers();

    ToolProcess* process;
    // One decoder per stream, so a character split between two chunks still arrives whole.
    std::unique_ptr<QTextDecoder> outDecoder;
    std::unique_ptr<QTextDecoder> errDecoder;
    QElapsedTimer clock;
    QTimer forceKill;
    qint64 group = 0; // the tool's process group, until everything in it has been ended
    bool stopRequested = false;
};
