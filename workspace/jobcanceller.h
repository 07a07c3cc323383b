#pragma once

#include "clusterjobrecord.h"

#include <QObject>
#include <QStringList>

// Cancels batch jobs in the background for windows that are closing: the window goes at once,
// and the answer lands in the job's record, whether the scheduler took the request or not.
class JobCanceller : public QObject
{
    Q_OBJECT

public:
    // One for the whole program, owned by the application, so it outlives every window.
    static JobCanceller& instance();

    void cancel(const ClusterJobRecord& vJob);
    // More ssh options (e.g. "-F" and a config file), as for the runner.
    void setSshOptions(const QStringList& vOptions) { sshOptions = vOptions; }
    // How long a login host may take before the cancel counts as not confirmed.
    void setTimeout(int vMs) { timeoutMs = vMs; }
    // Waits for the cancels on their way, at most vMs in all; the program does so as it ends,
    // when no window is left to freeze, rather than cutting them off.
    void waitForPending(int vMs);

signals:
    // vError: why the cancel could not be confirmed; empty when the scheduler took it.
    void did_cancel(ClusterJobRecord vJob, QString vError);

private:
    explicit JobCanceller(QObject* parent);
    void settle(const ClusterJobRecord& vJob, const QString& vError);

    QStringList sshOptions;
    int timeoutMs = 30000;
};
