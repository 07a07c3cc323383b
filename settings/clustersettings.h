#pragma once

#include <QString>

// Where and how a project runs as a batch job: the "Cluster" settings group.
struct ClusterSettings
{
    QString loginHost; // empty: submit on this machine; otherwise user@host reached with ssh
    QString workFolder; // the job folders go under it
    QString toolPath; // empty: the same path as for a run on this computer
    QString partition;
    QString timeLimit;
    int cpusPerTask = 1;
    QString memory;
    QString extraOptions; // more sbatch options, split like a command line
    // The project folder has the same path on the cluster: jobs run in place, nothing is copied.
    bool sharedFolder = false;
    // Only ever a command file's own; the Cluster settings have none.
    QString account;
    QString setupLines; // shell run in the batch script before the tool
    int runs = 1; // more than one: a job array, one task per run
    int connectTimeout = 15; // seconds ssh may take to reach the login host
};
