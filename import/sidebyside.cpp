#include "sidebyside.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "workerpool.h"

void runSideBySide(const std::function<void()>& vFirst, const std::function<void()>& vSecond)
{
    std::exception_ptr failed;
    // Caught here: the pool would store anything else as an exception of its own.
    QFuture<void> helper = QtConcurrent::run(&workerPool(), [&] {
        try {
            vSecond();
        } catch (...) {
            failed = std::current_exception();
        }
    });
    // A helper that no thread has taken up yet is run by the wait itself, so a full pool slows
    // the work down but never leaves it waiting for itself.
    try {
        vFirst();
    } catch (...) {
        helper.waitForFinished();
        throw;
    }
    helper.waitForFinished();
    if (failed)
        std::rethrow_exception(failed);
}
