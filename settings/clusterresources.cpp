/*
 * Lays a command file's own batch choices over the shared cluster settings and compares two sets
 * of such choices.
 */
#include "clusterresources.h"

namespace {

QString chosen(const QString& vOwn, const QString& vDefault)
{
    return vOwn.trimmed().isEmpty() ? vDefault : vOwn.trimmed();
}

} // namespace

bool ClusterResources::operator==(const ClusterResources& vOther) const
{
    // MClusterStore::setResources() stores nothing for a value equal to the default, so a field
    // left out here could be lost on saving.
    return partition == vOther.partition && account == vOther.account
        && timeLimit == vOther.timeLimit && memory == vOther.memory
        && cpusPerTask == vOther.cpusPerTask && setupLines == vOther.setupLines
        && runs == vOther.runs;
}

ClusterSettings ClusterResources::over(const ClusterSettings& vDefaults) const
{
    // The copy carries the fields a file cannot choose, such as the login host.
    ClusterSettings settings = vDefaults;
    settings.partition = chosen(partition, vDefaults.partition);
    settings.account = chosen(account, vDefaults.account);
    settings.timeLimit = chosen(timeLimit, vDefaults.timeLimit);
    settings.memory = chosen(memory, vDefaults.memory);
    if (cpusPerTask > 0)
        settings.cpusPerTask = cpusPerTask;
    // Lines are the user's shell, kept as typed; only blank means "none of my own".
    if (!setupLines.trimmed().isEmpty())
        settings.setupLines = setupLines;
    // The defaults' run count is ignored; 0 or less becomes 1.
    settings.runs = qMax(1, runs);
    return settings;
}
