#pragma once

#include <QString>
#include <QTextDocument>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "datareader.h"

// A plain document for a text view, filled with a text on a thread of its own. Filling is the
// largest single cost of showing a data file, so it runs while the file's table is parsed.
class DocumentFill
{
public:
    // Starts filling at once; the thread ends by itself, also when nobody waits any more.
    static std::shared_ptr<DocumentFill> start(const QByteArray& vUtf8);

    // Waits until the document is full, or until the wait is cancelled (then false).
    bool wait(ReadProgress& vProgress);
    bool isDone() const;
    // The full document, belonging to the GUI thread; null before it is done or once taken.
    std::unique_ptr<QTextDocument> take();

private:
    mutable std::mutex mutex;
    std::condition_variable full;
    bool done = false;
    std::unique_ptr<QTextDocument> document;
};

// Waits for a document fill, for DataLoad, which keeps the window live meanwhile.
class DocumentWait : public DataReader
{
public:
    explicit DocumentWait(std::shared_ptr<DocumentFill> vFill) : fill(std::move(vFill)) { }
    bool read(ReadProgress& vProgress) override { return fill->wait(vProgress); }

private:
    std::shared_ptr<DocumentFill> fill;
};
