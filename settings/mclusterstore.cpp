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
    cluster.sharedFolder = settings.value(clusterKey("SharedFolder"), false).toBool();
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
    settings.setValue(clusterKey("SharedFolder"), vCluster.sharedFolder);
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

ClusterResources MClusterStore::resources(const QString& vCommandFile) const
{
    const QString group = pathKey("Cluster/Resources/", vCommandFile) + QLatin1Char('/');
    ClusterResources resources;
    resources.partition = settings.value(group + QLatin1String("Partition")).toString();
    resources.account = settings.value(group + QLatin1String("Account")).toString();
    resources.timeLimit = settings.value(group + QLatin1String("TimeLimit")).toString();
    resources.memory = settings.value(group + QLatin1String("Memory")).toString();
    resources.cpusPerTask = settings.value(group + QLatin1String("CpusPerTask"), 0).toInt();
    resources.setupLines = settings.value(group + QLatin1String("SetupLines")).toString();
    resources.runs = qMax(1, settings.value(group + QLatin1String("Runs"), 1).toInt());
    return resources;
}

void MClusterStore::setResources(const QString& vCommandFile, const ClusterResources& vResources)
{
    const QString group = pathKey("Cluster/Resources/", vCommandFile);
    settings.remove(group);
    if (!(vResources == ClusterResources())) {
        settings.beginGroup(group);
        settings.setValue(QStringLiteral("Partition"), vResources.partition);
        settings.setValue(QStringLiteral("Account"), vResources.account);
        settings.setValue(QStringLiteral("TimeLimit"), vResources.timeLimit);
        settings.setValue(QStringLiteral("Memory"), vResources.memory);
        settings.setValue(QStringLiteral("CpusPerTask"), vResources.cpusPerTask);
        settings.setValue(QStringLiteral("SetupLines"), vResources.setupLines);
        settings.setValue(QStringLiteral("Runs"), vResources.runs);
        settings.endGroup();
    }
    settings.sync();
}

ClusterSettings MClusterStore::clusterFor(const QString& vCommandFile) const
{
    return resources(vCommandFile).over(cluster());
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
