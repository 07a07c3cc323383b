#pragma once

#include "clusterjob.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTimer;
class RemoteShell;

// Looks at the queue once per login host for every job the program follows, whichever window
// follows it, and reads the new output of each job in the same call. Looks come every few
// seconds while something starts or changes, and ever more seldom while all runs on unchanged.
class ClusterPoller : public QObject
{
    Q_OBJECT

public:
    struct Report
    {
        QString error; // the look failed; the rest is empty
        ClusterJob::State state; // not known: the queue no longer holds the job
        QString tasks; // an array's tasks in the queue, a line each as squeue -o "%T|%N|%M" gives
        QByteArray out; // new bytes of the job's output files since the last report
        QByteArray err;
    };
    using Receiver = std::function<void(const Report&)>;

    // The first look within vFastestMs after a change; the longest pause is ten times that.
    static constexpr int defaultFastestMs = 3000;

    static ClusterPoller& instance();

    void setFastest(int vMs);
    int fastest() const { return fastestMs; }

    // Follows job vId on vShell's vHost, its output in vOutPath and vErrPath read from the
    // offsets given; vReceiver hears of it after every look until unwatch() or vContext goes.
    // vShell's ssh options and timeout are used; vShell itself may go.
    int watch(const RemoteShell& vShell, const QString& vHost, const QString& vId,
        const QString& vOutPath, const QString& vErrPath, qint64 vOutOffset, qint64 vErrOffset,
        QObject* vContext, Receiver vReceiver);
    void unwatch(int vWatch);

    // How many times the queue was asked, for every host together.
    int looks() const { return lookCount; }
    // Every host is looked at now rather than at its time; the pause after follows as always.
    void lookNow();

signals:
    // After a look at vHost (empty: this machine): the pause before the next one.
    void did_schedule(QString vHost, int vMs);

private:
    explicit ClusterPoller(QObject* parent);

    struct Watch
    {
        QString group;
        QString id;
        QString outPath;
        QString errPath;
        qint64 outOffset = 0;
        qint64 errOffset = 0;
        QPointer<QObject> context;
        Receiver receiver;
    };
    // The jobs on one login host, reached one way.
    struct Group
    {
        QString host;
        RemoteShell* shell = nullptr;
        QTimer* timer = nullptr;
        int intervalMs = 0;
        bool busy = false;
        bool again = false;
        QHash<QString, QString> lastSeen; // job: its state and output sizes at the last look
    };

    void lookSoon(const QString& vGroup);
    void look(const QString& vGroup);
    void looked(const QString& vGroup, const QList<int>& vWatches, const QByteArray& vOut,
        const QString& vError);
    void scheduleNext(const QString& vGroup, bool vChanged);

    QHash<int, Watch> watches;
    QHash<QString, Group> groups;
    int nextWatch = 1;
    int fastestMs = defaultFastestMs;
    int lookCount = 0;
};
