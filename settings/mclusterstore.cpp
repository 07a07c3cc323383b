/*
 * Keeps the shared cluster settings, what single command files chose for themselves, and the list
 * of batch jobs, all under the "Cluster" group of one settings object. Values for a file are
 * stored under its encoded path, and clusterFor() combines them with the shared settings at each
 * call. The methods use full keys, so a group or array opened on the shared object must be closed
 * before another method is called. Changes are finished with sync().
 */
#include "mclusterstore.h"

#include <QUrl>

#include <algorithm>

namespace {

QString clusterKey(const char* vName)
{
    return QStringLiteral("Cluster/") + QLatin1String(vName);
}

// A path holds the group separator, so it becomes a key of its own only encoded.
QString pathKey(const char* vGroup, const QString& vPath)
{
    // The path "/data/a.txt" under "Cluster/Targets/" gives "Cluster/Targets/%2Fdata%2Fa.txt". The
    // encoded form is plain ASCII, so the Latin-1 conversion loses nothing.
    return QLatin1String(vGroup) + QString::fromLatin1(QUrl::toPercentEncoding(vPath));
}

} // namespace

ClusterSettings MClusterStore::cluster() const
{
    ClusterSettings cluster;
    cluster.loginHost = settings.value(clusterKey("LoginHost")).toString();
    // The default folder applies only when the key is absent; a stored empty text comes back
    // empty.
    cluster.workFolder
        = settings.value(clusterKey("WorkFolder"), QStringLiteral("quarn-jobs")).toString();
    cluster.toolPath = settings.value(clusterKey("ToolPath")).toString();
    cluster.partition = settings.value(clusterKey("Partition")).toString();
    cluster.timeLimit = settings.value(clusterKey("TimeLimit")).toString();
    cluster.cpusPerTask = settings.value(clusterKey("CpusPerTask"), 1).toInt();
    cluster.memory = settings.value(clusterKey("Memory")).toString();
    cluster.extraOptions = settings.value(clusterKey("ExtraOptions")).toString();
    cluster.sharedFolder = settings.value(clusterKey("SharedFolder"), false).toBool();
    cluster.connectTimeout = settings.value(clusterKey("ConnectTimeout"), 15).toInt();
    // toInt() gives 0 for text that is no number, so such a value falls back to 15 just as 0 and
    // negatives do.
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
    settings.setValue(clusterKey("SharedFolder"), vCluster.sharedFolder);
    settings.setValue(clusterKey("ConnectTimeout"), vCluster.connectTimeout);
    settings.sync();
}

QString MClusterStore::runTarget(const QString& vCommandFile) const
{
    return settings.value(pathKey("Cluster/Targets/", vCommandFile)).toString();
}

void MClusterStore::setRunTarget(const QString& vCommandFile, const QString& vTarget)
{
    // An empty target becomes an invalid QVariant, which keepForFile() takes as the order to
    // remove the key, so runTarget() answers empty again.
    keepForFile("Cluster/Targets/", vCommandFile, vTarget.isEmpty() ? QVariant() : vTarget);
}

ClusterResources MClusterStore::resources(const QString& vCommandFile) const
{
    // Each file has a group of its own, and absent keys read as the values of a default
    // ClusterResources, which is what lets setResources() store nothing for one.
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
    // Clearing first means a file set back to the defaults leaves no group behind.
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

// Not const: reading may also convert entries kept in the form of one job per file and write the
// list back.
QList<ClusterJobRecord> MClusterStore::jobs()
{
    QList<ClusterJobRecord> jobs;
    const int count = settings.beginReadArray(clusterKey("JobList"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        ClusterJobRecord job;
        job.commandFile = settings.value(QStringLiteral("CommandFile")).toString();
        job.id = settings.value(QStringLiteral("Id")).toString();
        job.folder = settings.value(QStringLiteral("Folder")).toString();
        job.loginHost = settings.value(QStringLiteral("LoginHost")).toString();
        job.inputs = settings.value(QStringLiteral("Inputs")).toStringList();
        job.tasks = std::max(1, settings.value(QStringLiteral("Tasks"), 1).toInt());
        job.submitted = settings.value(QStringLiteral("Submitted")).toDateTime();
        job.state = settings.value(QStringLiteral("State")).toString();
        job.exitCode = settings.value(QStringLiteral("ExitCode")).toInt();
        job.ended = settings.value(QStringLiteral("Ended")).toDateTime();
        job.fetched = settings.value(QStringLiteral("Fetched")).toBool();
        // Without a number a job cannot be told apart by sameJob(), so the row is left out.
        if (!job.id.isEmpty())
            jobs << job;
    }
    // The array must be closed first, or the full keys used by takeOverLeftJobs() would be looked
    // up inside it.
    settings.endArray();
    takeOverLeftJobs(&jobs);
    return jobs;
}

void MClusterStore::setJobs(const QList<ClusterJobRecord>& vJobs)
{
    // Going from five rows to three would otherwise leave the keys of rows four and five in the
    // store.
    settings.remove(clusterKey("JobList"));
    settings.beginWriteArray(clusterKey("JobList"), vJobs.size());
    for (int i = 0; i < vJobs.size(); ++i) {
        const ClusterJobRecord& job = vJobs.at(i);
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("CommandFile"), job.commandFile);
        settings.setValue(QStringLiteral("Id"), job.id);
        settings.setValue(QStringLiteral("Folder"), job.folder);
        settings.setValue(QStringLiteral("LoginHost"), job.loginHost);
        settings.setValue(QStringLiteral("Inputs"), job.inputs);
        settings.setValue(QStringLiteral("Tasks"), job.tasks);
        settings.setValue(QStringLiteral("Submitted"), job.submitted);
        settings.setValue(QStringLiteral("State"), job.state);
        settings.setValue(QStringLiteral("ExitCode"), job.exitCode);
        settings.setValue(QStringLiteral("Ended"), job.ended);
        settings.setValue(QStringLiteral("Fetched"), job.fetched);
    }
    settings.endArray();
    settings.sync();
}

// Earlier versions kept one job per command file, left running when its window closed: the
// values were the number, the folder, the login host, then the inputs.
void MClusterStore::takeOverLeftJobs(QList<ClusterJobRecord>* vJobs)
{
    settings.beginGroup(clusterKey("Jobs"));
    const QStringList keys = settings.childKeys();
    QList<ClusterJobRecord> left;
    for (const QString& key : keys) {
        const QStringList values = settings.value(key).toStringList();
        // The values 42, /jobs/a, login1, x.dat become number 42, folder /jobs/a, login host
        // login1 and the single input x.dat; with fewer than three, at(2) would be out of range.
        if (values.size() < 3)
            continue;
        ClusterJobRecord job;
        job.commandFile = QUrl::fromPercentEncoding(key.toLatin1());
        job.id = values.at(0);
        job.folder = values.at(1);
        job.loginHost = values.at(2);
        job.inputs = values.mid(3);
        // The real state is not known here. Running with no end time keeps hasEnded() false, so
        // the job still counts as one to follow.
        job.state = QLatin1String(ClusterJobRecord::Running);
        left << job;
    }
    // Closed before the calls below, whose keys start at the root again.
    settings.endGroup();
    // With nothing to convert, reading the list writes nothing.
    if (keys.isEmpty())
        return;
    // Removing the old group makes this happen once: the next jobs() finds no keys here, and the
    // converted entries are then in the list.
    settings.remove(clusterKey("Jobs"));
    *vJobs << left;
    setJobs(*vJobs);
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
