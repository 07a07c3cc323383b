#include "dataload.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <new>

#include "datareader.h"
#include "waitcursor.h"
#include "workerpool.h"

namespace {

std::atomic<int> thresholdMs {500};

} // namespace

void DataLoad::setProgressThreshold(int vMs)
{
    thresholdMs = qMax(0, vMs);
}

int DataLoad::progressThreshold()
{
    return thresholdMs;
}

DataLoad::Result DataLoad::run(DataReader& vReader, const QString& vLabel, bool vCancellable)
{
    // Refused rather than the program ended with every unsaved project in it.
    try {
        return start(
            vLabel, [&vReader](ReadProgress& vProgress) { return vReader.read(vProgress); },
            vCancellable);
    } catch (const std::bad_alloc&) {
        vReader.reason = tr("There is not enough memory to read it.");
        return Failed;
    }
}

DataLoad::Result DataLoad::run(const QString& vLabel, const Work& vWork, bool vCancellable)
{
    try {
        return start(vLabel, vWork, vCancellable);
    } catch (const std::bad_alloc&) {
        return Failed;
    }
}

void DataLoad::wait(const QFuture<void>& vRunning, const QString& vLabel)
{
    ReadProgress nobodyCancels;
    follow(vRunning, nobodyCancels, vLabel, false);
}

DataLoad::Result DataLoad::start(const QString& vLabel, const Work& vWork, bool vCancellable)
{
    ReadProgress progress([this](int vPermille) {
        QMetaObject::invokeMethod(
            this, [this, vPermille] { emit did_progress(vPermille); }, Qt::QueuedConnection);
    });
    bool ok = false;
    std::exception_ptr failed;
    // Caught here: the pool would store anything else as an exception of its own.
    QFuture<void> running = QtConcurrent::run(&workerPool(), [&] {
        try {
            ok = vWork(progress);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    follow(running, progress, vLabel, vCancellable);
    // Returns at once, and makes what the work wrote seen here.
    running.waitForFinished();
    if (failed)
        std::rethrow_exception(failed);
    if (progress.cancelled())
        return Cancelled;
    return ok ? Done : Failed;
}

// Keeps the window live until the work has ended, with the dialog once it takes long.
void DataLoad::follow(const QFuture<void>& vRunning, ReadProgress& vProgress, const QString& vLabel,
    bool vCancellable)
{
    std::unique_ptr<QProgressDialog> dialog;
    // The dialog follows the reports on the GUI thread: the worker never touches it.
    const QMetaObject::Connection shown
        = connect(this, &DataLoad::did_progress, this, [&dialog](int vPermille) {
              if (dialog)
                  dialog->setValue(vPermille);
          });
    bool finished = false;
    bool woken = false; // the loop ended for one of our own reasons
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    // Queued behind every progress report the work sent before it ended.
    connect(&watcher, &QFutureWatcherBase::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    watcher.setFuture(vRunning);
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer due;
    due.setSingleShot(true);
    connect(&due, &QTimer::timeout, &loop, [&] {
        woken = true;
        loop.quit();
    });
    WaitCursor busy;
    while (!finished) {
        if (!dialog && !vProgress.cancelled() && elapsed.elapsed() >= thresholdMs) {
            dialog = makeDialog(vLabel, vCancellable, [&] {
                vProgress.cancel();
                woken = true;
                loop.quit();
            });
            // Cancel is there to be pressed.
            busy.release();
            dialog->show();
        } else if (!dialog && !vProgress.cancelled()) {
            due.start(int(qMax<qint64>(1, thresholdMs - elapsed.elapsed())));
        }
        woken = false;
        // Until Cancel can be pressed, user input waits for the work to end.
        const bool input = dialog && !vProgress.cancelled();
        loop.exec(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        // Nothing of ours ended the loop: the program is quitting, so the work stops.
        if (!finished && !woken)
            vProgress.cancel();
    }
    dialog.reset();
    disconnect(shown);
}

std::unique_ptr<QProgressDialog> DataLoad::makeDialog(
    const QString& vLabel, bool vCancellable, const std::function<void()>& vCancel)
{
    auto dialog = std::make_unique<QProgressDialog>(vLabel, tr("Cancel"), 0, 1000);
    dialog->setWindowTitle(tr("Import Data"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    if (!vCancellable)
        dialog->setCancelButton(nullptr);
    // Escape and closing the dialog cancel too; where there is nothing to cancel, the dialog
    // comes back, so that nothing else is started meanwhile.
    QProgressDialog* shown = dialog.get();
    const auto cancel = [shown, vCancellable, vCancel] {
        if (vCancellable)
            vCancel();
        else
            QTimer::singleShot(0, shown, [shown] { shown->show(); });
    };
    connect(shown, &QProgressDialog::canceled, shown, cancel);
    // Escape reaches the dialog as a rejection, not as Cancel, while the dialog is not yet the
    // active window; it must cancel all the same, not just hide the dialog.
    connect(shown, &QDialog::rejected, shown, cancel);
    return dialog;
}
