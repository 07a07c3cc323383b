#pragma once

#include <QProcess>

// The tool's process: a process group of its own, so a stop reaches everything the tool started,
// and it dies with this program even when this program is killed.
class ToolProcess : public QProcess
{
    Q_OBJECT

public:
    explicit ToolProcess(QObject* parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    qint64 ownerPid;
};
