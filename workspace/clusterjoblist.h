#pragma once

#include "clusterjobrecord.h"

#include <QObject>

#include <functional>

// Every batch job the program submitted or follows, as kept in the settings, and word of each
// change, so the job list and the project windows show the same thing.
class ClusterJobList : public QObject
{
    Q_OBJECT

public:
    // One for the whole program, owned by the application.
    static ClusterJobList& instance();

    QList<ClusterJobRecord> jobs() const;
    // The newest job of a command file that passes vWanted; empty id when there is none.
    ClusterJobRecord newest(
        const QString& vCommandFile, std::function<bool(const ClusterJobRecord&)> vWanted) const;
    // Adds the job, or replaces the record of the same job.
    void put(const ClusterJobRecord& vJob);
    // Changes the record of this job, when there is one.
    void update(const ClusterJobRecord& vJob, std::function<void(ClusterJobRecord&)> vChange);
    void remove(const ClusterJobRecord& vJob);
    // Drops the records of jobs that ended over keepDays before vNow and have nothing left to
    // fetch; the program does so as it starts.
    void prune(const QDateTime& vNow);

    static constexpr int keepDays = 30;

signals:
    void did_change();

private:
    using QObject::QObject;
};
