#pragma once

#include <QString>

#include <atomic>
#include <functional>

// How far a reader on a worker thread has come, and whether it should stop.
class ReadProgress
{
public:
    explicit ReadProgress(std::function<void(int)> vSink = {}) : sink(std::move(vSink)) { }

    bool cancelled() const { return stop.load(std::memory_order_relaxed); }
    void cancel() { stop.store(true, std::memory_order_relaxed); }
    // Thousandths done; only a change reaches the GUI thread.
    void report(int vPermille)
    {
        if (vPermille != last && sink) {
            last = vPermille;
            sink(vPermille);
        }
    }

private:
    std::atomic<bool> stop {false};
    std::function<void(int)> sink;
    int last = -1;
};

// One source of data read into a table: a delimited text file, a statistics file, ...
//
// DataLoad runs `read` on a worker thread, shows progress for long reads and offers Cancel.
// `read` must not touch anything the GUI thread uses: it fills the reader's own members, and the
// caller takes them over on the GUI thread only after a successful read. A failed or cancelled
// read therefore leaves the program's file and table exactly as they were. A reader polls
// `cancelled()` often (at least every few megabytes) and answers false when it is set.
class DataReader
{
public:
    virtual ~DataReader() = default;

    // Runs on a worker thread. False when the read failed (`error()` says why) or was cancelled.
    virtual bool read(ReadProgress& vProgress) = 0;

    QString error() const { return reason; }

protected:
    QString reason;

    friend class DataLoad;
};
