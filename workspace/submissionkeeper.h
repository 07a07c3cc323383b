#pragma once

#include "clusterjobrecord.h"

#include <QObject>

class ClusterRunner;

// Finishes the submissions of windows that closed while their job was on its way to the
// scheduler, so that no job is ever submitted without its record in the job list; a job the user
// asked to cancel is cancelled once it has a number.
class SubmissionKeeper : public QObject
{
    Q_OBJECT

public:
    // One for the whole program, owned by the application, so it outlives every window.
    static SubmissionKeeper& instance();

    // Takes vRunner over in the middle of its submission of vCommandFile.
    void adopt(ClusterRunner* vRunner, const QString& vCommandFile, bool vCancel);
    // Submissions taken over that have not yet come to a job number or an end.
    int pending() const;
    // Waits for the submissions on their way, at most vMs, but never cuts off an sbatch already
    // at work; the program does so as it ends.
    void waitForPending(int vMs);

signals:
    // A submission taken over came to its end: vJob is the job's record, or has no number when
    // nothing was submitted (vError then says why, if it failed).
    void did_settle(ClusterJobRecord vJob, QString vError);

private:
    explicit SubmissionKeeper(QObject* parent);
    void release(ClusterRunner* vRunner);
};
