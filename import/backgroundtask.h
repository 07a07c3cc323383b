#pragma once

#include <QString>

#include <functional>

// Runs one piece of work the way DataLoad reads a data file: on a worker thread while the
// window keeps painting, with a progress dialog and Cancel when it takes long.
class BackgroundTask
{
public:
    enum Result { Done, Failed, Cancelled };
    // Told the percentage done; answers false once the user has cancelled.
    using Progress = std::function<bool(int vPercent)>;
    // Runs on the worker thread; answers false when it failed or stopped for a cancel.
    using Work = std::function<bool(const Progress& vProgress)>;

    static Result run(const QString& vLabel, const Work& vWork);

    // How long work runs before its progress dialog shows (ms); tests lower it.
    static void setProgressThreshold(int vMs);
};
