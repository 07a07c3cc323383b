#pragma once

#include "clusterresources.h"
#include "clustersettings.h"

#include <QSettings>
#include <QStringList>

// The "Cluster" settings group: where batch jobs run, each command file's run target, and the
// jobs left running when their window closed. Built where it is needed, like MSettings().
class MClusterStore
{
public:
    MClusterStore() = default;

    ClusterSettings cluster() const;
    void setCluster(const ClusterSettings& vCluster);
    QString runTarget(const QString& vCommandFile) const;
    void setRunTarget(const QString& vCommandFile, const QString& vTarget); // empty: forget it
    ClusterResources resources(const QString& vCommandFile) const;
    // All defaults: forget them.
    void setResources(const QString& vCommandFile, const ClusterResources& vResources);
    // The Cluster settings with the file's own resources over them.
    ClusterSettings clusterFor(const QString& vCommandFile) const;
    QStringList leftJob(const QString& vCommandFile) const;
    void setLeftJob(const QString& vCommandFile, const QStringList& vJob); // empty: forget it

private:
    // An invalid value forgets what was kept for the file.
    void keepForFile(const char* vGroup, const QString& vCommandFile, const QVariant& vValue);

    // The process-wide MSettings has set the program's identity, so this is its location too.
    QSettings settings;
};
