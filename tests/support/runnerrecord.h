#pragma once

#include "runner.h"

#include <QSignalSpy>
#include <QStringList>

// What one runner sent through its signals, for the tests that run batch jobs.
struct RunnerRecord
{
    explicit RunnerRecord(Runner& vRunner)
        : started(&vRunner, &Runner::did_start), ended(&vRunner, &Runner::did_end)
    {
        QObject::connect(&vRunner, &Runner::did_sendOut, &vRunner,
            [this](const QString& vData) { out += vData; });
        QObject::connect(&vRunner, &Runner::did_sendErr, &vRunner,
            [this](const QString& vData) { err += vData; });
        QObject::connect(&vRunner, &Runner::did_status, &vRunner,
            [this](const QString& vText) { statuses << vText; });
    }
    RunOutcome outcome() const { return ended.value(0).value(0).value<RunOutcome>(); }
    bool hasStatus(const QString& vStart) const
    {
        for (const QString& status : statuses)
            if (status.startsWith(vStart))
                return true;
        return false;
    }
    // Seen running for at least a second by the scheduler's own clock.
    bool seenRunningASecond() const
    {
        for (const QString& status : statuses)
            if (status.startsWith("Running on ") && !status.endsWith(" 0:00"))
                return true;
        return false;
    }
    QSignalSpy started;
    QSignalSpy ended;
    QString out;
    QString err;
    QStringList statuses;
};
