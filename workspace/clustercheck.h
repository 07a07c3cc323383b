#pragma once

#include "clustersettings.h"
#include "remoteshell.h"

#include <QObject>
#include <QStringList>

// Tries, one step after another, what a run on the cluster needs (the login, sbatch, squeue, the
// work folder) and says line by line what works and what does not. Never waits on the caller's
// thread: every step is a process of its own.
class ClusterCheck : public QObject
{
    Q_OBJECT

public:
    explicit ClusterCheck(QObject* parent = nullptr);

    // More ssh options (e.g. "-F" and a config file), as the runner takes them.
    void setSshOptions(const QStringList& vOptions);
    void start(const ClusterSettings& vSettings);
    bool isRunning() const { return running; }

signals:
    void did_line(bool vWorks, QString vText);
    void did_finish(bool vAllWork);

private:
    void loggedIn(const QString& vHome, const QString& vError);
    void checkSbatch();
    void checkSqueue();
    void checkFolder();
    void say(bool vWorks, const QString& vText);
    void end();
    // Runs vCommand through sh on the host; vNext gets what it said.
    void step(const QString& vScript, const QStringList& vArguments,
        void (ClusterCheck::*vNext)(const RemoteShell::Result&));
    void sbatchAnswered(const RemoteShell::Result& vResult);
    void squeueAnswered(const RemoteShell::Result& vResult);
    void folderAnswered(const RemoteShell::Result& vResult);

    ClusterSettings settings;
    QString host;
    QString home;
    bool running = false;
    bool allWork = true;
    int generation = 0;
    RemoteShell shell;
};
