#pragma once

#include <QObject>
#include <QString>

class DataReader;

// Runs a data reader off the GUI thread. The window stays live; after a moment a progress
// dialog with Cancel shows, and until then user input waits, so nothing starts a second load.
class DataLoad : public QObject
{
    Q_OBJECT

public:
    enum Result { Done, Failed, Cancelled };

    using QObject::QObject;

    // Returns when the reader has finished, failed or been cancelled. A step too short to be
    // worth undoing offers no Cancel.
    Result run(DataReader& vReader, const QString& vLabel, bool vCancellable = true);

    // How long a load runs before its progress dialog shows (ms); tests lower it.
    static void setProgressThreshold(int vMs);
    static int progressThreshold();

signals:
    // Thousandths done, on the GUI thread.
    void did_progress(int vPermille);
};
