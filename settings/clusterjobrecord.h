#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A batch job the program submitted or follows, kept between sessions so its results can still
// be fetched and the job followed or cancelled after the window or the program has closed.
struct ClusterJobRecord
{
    // The last state seen. Stable words, since they are stored; the job list has their texts.
    static constexpr const char* Queued = "PENDING";
    static constexpr const char* Running = "RUNNING";
    static constexpr const char* Finished = "COMPLETED"; // the tool ended by itself
    static constexpr const char* Stopped = "STOPPED";
    static constexpr const char* Cancelled = "CANCELLED";
    static constexpr const char* CancelUnconfirmed = "CANCEL_UNCONFIRMED";
    static constexpr const char* Failed = "FAILED";

    QString commandFile;
    QString id;
    QString folder;
    QString loginHost; // empty: this machine
    QStringList inputs; // the files put in the job folder; Fetch leaves them there
    int tasks = 1; // more than one: a job array
    QDateTime submitted;
    QString state;
    int exitCode = 0;
    QDateTime ended; // invalid while the job may still run
    bool fetched = false;

    bool hasEnded() const { return ended.isValid(); }
    // Results worth a reminder: the tool ran to its end and nothing was copied back yet.
    bool hasUnfetchedResults() const
    {
        return hasEnded() && !fetched && state == QLatin1String(Finished);
    }
    // The same job: a number is unique only on its cluster.
    bool sameJob(const ClusterJobRecord& vOther) const
    {
        return id == vOther.id && loginHost == vOther.loginHost;
    }
};
Q_DECLARE_METATYPE(ClusterJobRecord)
