#include "mclusterstore.h"

#include <QUrl>

namespace {

QString clusterKey(const char* vName)
{
    return QStringLiteral("Cluster/") + QLatin1String(vName);
}

// A path holds the group separator, so it becomes a key of its own only encoded.
QString pathKey(const char* vGroup, const QString& vPath)
{
    return QLatin1String(vGroup) + QString::fromLatin1(QUrl::toPercentEncoding(vPath));
}

} // namespace

ClusterSettings MClusterStore::cluster() const
{
    ClusterSettings cluster;
    cluster.loginHost = settings.value(clusterKey("LoginHost")).toString();
    cluster.workFolder
        = settings.value(clusterKey("WorkFolder"), QStringLiteral("quarn-jobs")).toString();
    cluster.toolPath = settings.value(clusterKey("ToolPath")).toString();
    cluster.partition = settings.value(clusterKey("Partition")).toString();
    cluster.timeLimit = settings.value(clusterKey("TimeLimit")).toString();
    cluster.cpusPerTask = settings.value(clusterKey("CpusPerTask"), 1).toInt();
    cluster.memory = settings.value(clusterKey("Memory")).toString();
    cluster.extraOptions = settings.value(clusterKey("ExtraOptions")).toString();
    cluster.connectTimeout = settings.value(clusterKey("ConnectTimeout"), 15).toInt();
    if (cluster.connectTimeout < 1)
        cluster.connectTimeout = 15;
    return cluster;
}

void MClusterStore::setCluster(const ClusterSettings& vCluster)
{
    settings.setValue(clusterKey("LoginHost"), vCluster.loginHost);
    settings.setValue(clusterKey("WorkFolder"), vCluster.workFolder);
    settings.setValue(clusterKey("ToolPath"), vCluster.toolPath);
    settings.setValue(clusterKey("Partition"), vCluster.partition);
    settings.setValue(clusterKey("TimeLimit"), vCluster.timeLimit);
    settings.setValue(clusterKey("CpusPerTask"), vCluster.cpusPerTask);
    settings.setValue(clusterKey("Memory"), vCluster.memory);
    settings.setValue(clusterKey("ExtraOptions"), vCluster.extraOptions);
    settings.setValue(clusterKey("ConnectTimeout"), vCluster.connectTimeout);
    settings.sync();
}

QString MClusterStore::runTarget(const QString& vCommandFile) const
{
    return settings.value(pathKey("Cluster/Targets/", vCommandFile)).toString();
}

void MClusterStore::setRunTarget(const QString& vCommandFile, const QString& vTarget)
{
    keepForFile("Cluster/Targets/", vCommandFile, vTarget.isEmpty() ? QVariant() : vTarget);
}

QStringList MClusterStore::leftJob(const QString& vCommandFile) const
{
    return settings.value(pathKey("Cluster/Jobs/", vCommandFile)).toStringList();
}

void MClusterStore::setLeftJob(const QString& vCommandFile, const QStringList& vJob)
{
    keepForFile("Cluster/Jobs/", vCommandFile, vJob.isEmpty() ? QVariant() : vJob);
}

void MClusterStore::keepForFile(
    const char* vGroup, const QString& vCommandFile, const QVariant& vValue)
{
    if (vValue.isValid())
        settings.setValue(pathKey(vGroup, vCommandFile), vValue);
    else
        settings.remove(pathKey(vGroup, vCommandFile));
    settings.sync();
}
