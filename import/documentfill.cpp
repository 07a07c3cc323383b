#include "documentfill.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "workerpool.h"

std::shared_ptr<DocumentFill> DocumentFill::start(const QByteArray& vUtf8)
{
    auto fill = std::make_shared<DocumentFill>();
    QThread* gui = QCoreApplication::instance()->thread();
    // Holds the fill, which nobody else may hold any more by the time it is full.
    fill->future = QtConcurrent::run(&workerPool(), [fill, vUtf8, gui] {
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(QString::fromUtf8(vUtf8));
        document->setModified(false);
        // Its view and layout live on the GUI thread.
        document->moveToThread(gui);
        fill->document = std::move(document);
    });
    return fill;
}

std::unique_ptr<QTextDocument> DocumentFill::take()
{
    if (!future.isFinished())
        return nullptr;
    // Also what makes the fill's writes seen here.
    future.waitForFinished();
    return std::move(document);
}
