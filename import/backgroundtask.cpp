#include "backgroundtask.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include "waitcursor.h"

namespace {

std::atomic<int> thresholdMs {500};

} // namespace

void BackgroundTask::setProgressThreshold(int vMs)
{
    thresholdMs = qMax(0, vMs);
}

BackgroundTask::Result BackgroundTask::run(const QString& vLabel, const Work& vWork)
{
    std::atomic<bool> cancelled {false};
    std::atomic<int> percent {0};
    bool ok = false;
    const Progress progress = [&](int vPercent) {
        percent = vPercent;
        return !cancelled.load();
    };
    std::unique_ptr<QThread> worker(QThread::create([&] { ok = vWork(progress); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer elapsed;
    elapsed.start();
    // The dialog is polled rather than told: the worker never touches a widget.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!dialog && elapsed.elapsed() >= thresholdMs) {
            dialog = std::make_unique<QProgressDialog>(vLabel, QObject::tr("Cancel"), 0, 100);
            dialog->setWindowTitle(QObject::tr("Import Data"));
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            dialog->setMinimumDuration(0);
            QObject::connect(
                dialog.get(), &QProgressDialog::canceled, &loop, [&] { cancelled = true; });
            dialog->show();
            loop.quit(); // again, now taking user input for Cancel
        }
        if (dialog) {
            if (dialog->wasCanceled())
                cancelled = true;
            dialog->setValue(percent);
        }
    });
    tick.start(50);
    const WaitCursor busy;
    worker->start();
    while (!worker->isFinished()) {
        loop.exec(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    worker->wait();
    dialog.reset();
    if (cancelled)
        return Cancelled;
    return ok ? Done : Failed;
}
