#pragma once

#include <QString>

#include <functional>

// Runs one piece of work on a worker thread while the window keeps painting. After half a
// second a progress dialog with Cancel shows; until then user input waits, so nothing starts
// a second piece of work meanwhile.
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
