#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "datareader.h"

class QProgressDialog;

// Runs the Import Data screen's background work, such as a data reader, on a worker thread.
// The window stays live; after a moment a progress dialog with Cancel shows, and until then
// user input waits, so nothing starts a second load.
class DataLoad : public QObject
{
    Q_OBJECT

public:
    enum Result { Done, Failed, Cancelled };
    // Runs on a worker thread; answers false when it failed or stopped for a cancel. It reports
    // the thousandths done to vProgress and polls it for a cancel.
    using Work = std::function<bool(ReadProgress& vProgress)>;

    using QObject::QObject;

    // Each returns when the work has finished, failed or been cancelled. A step too short to be
    // worth undoing offers no Cancel. Work that runs out of memory fails; any other exception
    // it throws comes out here.
    Result run(DataReader& vReader, const QString& vLabel, bool vCancellable = true);
    Result run(const QString& vLabel, const Work& vWork, bool vCancellable = true);
    // Waits the same way, without Cancel, for work that runs on a worker thread already.
    void wait(const QFuture<void>& vRunning, const QString& vLabel);

    // How long a load runs before its progress dialog shows (ms); tests lower it.
    static void setProgressThreshold(int vMs);
    static int progressThreshold();

signals:
    // Thousandths done, on the GUI thread.
    void did_progress(int vPermille);

private:
    Result start(const QString& vLabel, const Work& vWork, bool vCancellable);
    void follow(const QFuture<void>& vRunning, ReadProgress& vProgress, const QString& vLabel,
        bool vCancellable);
    static std::unique_ptr<QProgressDialog> makeDialog(
        const QString& vLabel, bool vCancellable, const std::function<void()>& vCancel);
};
