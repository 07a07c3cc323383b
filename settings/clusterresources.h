#pragma once

#include "clustersettings.h"

#include <QString>

// A command file's own batch resources. An empty field, or 0 CPUs, takes the Cluster settings'
// value, so a change there reaches every file that did not choose for itself.
struct ClusterResources
{
    QString partition;
    QString account;
    QString timeLimit;
    QString memory;
    int cpusPerTask = 0;
    QString setupLines;
    int runs = 1;

    bool operator==(const ClusterResources& vOther) const;
    // The settings a job of this file is submitted with.
    ClusterSettings over(const ClusterSettings& vDefaults) const;
};
