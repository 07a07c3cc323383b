#include "dataload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <new>

#include "datareader.h"
#include "waitcursor.h"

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
    std::unique_ptr<QProgressDialog> dialog;
    ReadProgress progress([this](int vPermille) {
        QMetaObject::invokeMethod(
            this, [this, vPermille] { emit did_progress(vPermille); }, Qt::QueuedConnection);
    });
    // The dialog follows the reports on the GUI thread: the worker never touches it.
    const QMetaObject::Connection shown
        = connect(this, &DataLoad::did_progress, this, [&dialog](int vPermille) {
              if (dialog)
                  dialog->setValue(vPermille);
          });

    bool ok = false;
    bool finished = false;
    bool woken = false; // the loop ended for one of our own reasons
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // Refused rather than the program ended with every unsaved project in it.
        try {
            ok = vReader.read(progress);
        } catch (const std::bad_alloc&) {
            vReader.reason = tr("There is not enough memory to read it.");
            ok = false;
        }
    }));
    // Queued behind every progress report the worker sent before it ended.
    connect(worker.get(), &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer due;
    due.setSingleShot(true);
    connect(&due, &QTimer::timeout, &loop, [&] {
        woken = true;
        loop.quit();
    });
    WaitCursor busy;
    worker->start();

    while (!finished) {
        if (!dialog && !progress.cancelled() && elapsed.elapsed() >= thresholdMs) {
            dialog = std::make_unique<QProgressDialog>(vLabel, tr("Cancel"), 0, 1000);
            dialog->setWindowTitle(tr("Import Data"));
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            dialog->setMinimumDuration(0);
            if (!vCancellable)
                dialog->setCancelButton(nullptr);
            // Escape and closing the dialog cancel too; where there is nothing to cancel, the
            // dialog comes back, so that nothing else is started meanwhile.
            const auto cancel = [&, vCancellable] {
                if (!vCancellable) {
                    QTimer::singleShot(0, dialog.get(), [&dialog] { dialog->show(); });
                    return;
                }
                progress.cancel();
                woken = true;
                loop.quit();
            };
            connect(dialog.get(), &QProgressDialog::canceled, &loop, cancel);
            // Escape reaches the dialog as a rejection, not as Cancel, while the dialog is not
            // yet the active window; it must cancel all the same, not just hide the dialog.
            connect(dialog.get(), &QDialog::rejected, &loop, cancel);
            // Cancel is there to be pressed.
            busy.release();
            dialog->show();
        } else if (!dialog && !progress.cancelled()) {
            due.start(int(qMax<qint64>(1, thresholdMs - elapsed.elapsed())));
        }
        woken = false;
        // Until Cancel can be pressed, user input waits for the load to end.
        const bool input = dialog && !progress.cancelled();
        loop.exec(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        // Nothing of ours ended the loop: the program is quitting, so the read stops.
        if (!finished && !woken)
            progress.cancel();
    }
    worker->wait();
    dialog.reset();
    disconnect(shown);
    if (progress.cancelled())
        return Cancelled;
    return ok ? Done : Failed;
}
