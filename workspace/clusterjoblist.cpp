/*
 * Keeps the record of batch jobs in the settings and tells listeners when it changes. No list is
 * held in memory: reading and changing both load the whole list through a fresh MClusterStore, and
 * a change writes the whole list back before did_change() goes out, so a listener that calls
 * jobs() gets the new list. put() appends a job it does not find, and newest() relies on that
 * order.
 */
#include "clusterjoblist.h"

#include "mclusterstore.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

ClusterJobList& ClusterJobList::instance()
{
    // Owned by the application, so it goes before the settings it writes to.
    static QPointer<ClusterJobList> list;
    if (!list)
        list = new ClusterJobList(QCoreApplication::instance());
    return *list;
}

QList<ClusterJobRecord> ClusterJobList::jobs() const
{
    return MClusterStore().jobs();
}

ClusterJobRecord ClusterJobList::newest(
    const QString& vCommandFile, std::function<bool(const ClusterJobRecord&)> vWanted) const
{
    const QList<ClusterJobRecord> all = jobs();
    // From the back, since put() appends. A replaced record keeps its place, so saving A again in
    // A, B, C does not make it the newest.
    for (auto job = all.crbegin(); job != all.crend(); ++job)
        if (job->commandFile == vCommandFile && vWanted(*job))
            return *job;
    return ClusterJobRecord();
}

void ClusterJobList::put(const ClusterJobRecord& vJob)
{
    MClusterStore store;
    QList<ClusterJobRecord> all = store.jobs();
    auto same = std::find_if(all.begin(), all.end(),
        [&vJob](const ClusterJobRecord& vOther) { return vOther.sameJob(vJob); });
    if (same != all.end())
        *same = vJob;
    else
        all << vJob;
    store.setJobs(all);
    emit did_change();
}

void ClusterJobList::update(
    const ClusterJobRecord& vJob, std::function<void(ClusterJobRecord&)> vChange)
{
    MClusterStore store;
    QList<ClusterJobRecord> all = store.jobs();
    bool changed = false;
    for (ClusterJobRecord& job : all)
        if (job.sameJob(vJob)) {
            // No break: each record of the job is changed, and the list is saved even when vChange
            // leaves the record as it was.
            vChange(job);
            changed = true;
        }
    if (!changed)
        return;
    store.setJobs(all);
    emit did_change();
}

void ClusterJobList::remove(const ClusterJobRecord& vJob)
{
    MClusterStore store;
    QList<ClusterJobRecord> all = store.jobs();
    const int before = all.size();
    all.erase(std::remove_if(all.begin(), all.end(),
                  [&vJob](const ClusterJobRecord& vOther) { return vOther.sameJob(vJob); }),
        all.end());
    if (all.size() == before)
        return;
    store.setJobs(all);
    emit did_change();
}

void ClusterJobList::prune(const QDateTime& vNow)
{
    MClusterStore store;
    QList<ClusterJobRecord> all = store.jobs();
    const QDateTime before = vNow.addDays(-keepDays);
    const int count = all.size();
    all.erase(std::remove_if(all.begin(), all.end(),
                  [&before](const ClusterJobRecord& vJob) {
                      // A job that ended exactly 30 days before vNow still stays, and results not
                      // yet fetched keep a record however old it is.
                      return vJob.hasEnded() && vJob.ended < before && !vJob.hasUnfetchedResults();
                  }),
        all.end());
    if (all.size() == count)
        return;
    store.setJobs(all);
    emit did_change();
}
