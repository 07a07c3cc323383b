#include "documentfill.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <chrono>

std::shared_ptr<DocumentFill> DocumentFill::start(const QByteArray& vUtf8)
{
    auto fill = std::make_shared<DocumentFill>();
    QThread* gui = QCoreApplication::instance()->thread();
    // A pool thread, not a thread object of its own: this may be called on a worker thread
    // without an event loop, where nothing would ever delete such an object, and the pool
    // waits for a fill still running when the program ends.
    QThreadPool::globalInstance()->start([fill, vUtf8, gui] {
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(QString::fromUtf8(vUtf8));
        document->setModified(false);
        // Its view and layout live on the GUI thread.
        document->moveToThread(gui);
        const std::lock_guard<std::mutex> lock(fill->mutex);
        fill->document = std::move(document);
        fill->done = true;
        fill->full.notify_all();
    });
    return fill;
}

bool DocumentFill::wait(ReadProgress& vProgress)
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!done) {
        if (vProgress.cancelled())
            return false;
        full.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

bool DocumentFill::isDone() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return done;
}

std::unique_ptr<QTextDocument> DocumentFill::take()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return std::move(document);
}
