#include "workerpool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

void waitForWorkers();

QThreadPool& makePool()
{
    static QThreadPool pool;
    // A load, the other half of its split work, and document fills that nobody waits for
    // any more; only the first few of them use a core each, the rest wait.
    pool.setMaxThreadCount(qMax(8, 2 * QThread::idealThreadCount()));
    // Work still running when the application object goes ends before it, as with the global
    // pool: a document fill hands its document to the GUI thread.
    qAddPostRoutine(waitForWorkers);
    return pool;
}

void waitForWorkers()
{
    workerPool().waitForDone();
}

} // namespace

QThreadPool& workerPool()
{
    static QThreadPool& pool = makePool();
    return pool;
}
