#pragma once

#include <QByteArray>
#include <QFuture>
#include <QTextDocument>

#include <memory>

// A plain document for a text view, filled with a text on a worker thread. Filling is the
// largest single cost of showing a data file, so it runs while the file's table is parsed.
class DocumentFill
{
public:
    // Starts filling at once; the fill ends by itself, also when nobody waits any more.
    static std::shared_ptr<DocumentFill> start(const QByteArray& vUtf8);

    // Finishes once the document is full.
    QFuture<void> filling() const { return future; }
    bool isDone() const { return future.isFinished(); }
    // The full document, belonging to the GUI thread; null before it is done or once taken.
    std::unique_ptr<QTextDocument> take();

private:
    QFuture<void> future;
    // Written by the fill only, and read only once it has finished.
    std::unique_ptr<QTextDocument> document;
};
