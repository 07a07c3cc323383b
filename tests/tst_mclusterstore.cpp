#include <QSettings>
#include <QTest>

#include "mclusterstore.h"

// The "Cluster" group as stored: the names and forms settings already written depend on.
class TestMClusterStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }
    void clusterDefaultsAndRoundTrip();
    void perFileEntries_data();
    void perFileEntries();
    void fileResourcesOverTheDefaults();
};

void TestMClusterStore::clusterDefaultsAndRoundTrip()
{
    const ClusterSettings absent = MClusterStore().cluster();
    QCOMPARE(absent.workFolder, QString("quarn-jobs"));
    QCOMPARE(absent.cpusPerTask, 1);
    QVERIFY(absent.loginHost.isEmpty());

    ClusterSettings chosen;
    chosen.loginHost = "me@login";
    chosen.workFolder = "jobs";
    chosen.toolPath = "/opt/quarn";
    chosen.partition = "short";
    chosen.timeLimit = "1:00:00";
    chosen.cpusPerTask = 4;
    chosen.memory = "2G";
    chosen.extraOptions = "--qos low";
    chosen.sharedFolder = true;
    MClusterStore().setCluster(chosen);

    QSettings settings;
    settings.beginGroup("Cluster");
    QCOMPARE(settings.childKeys(),
        (QStringList {"CpusPerTask", "ExtraOptions", "LoginHost", "Memory", "Partition",
            "SharedFolder", "TimeLimit", "ToolPath", "WorkFolder"}));
    QCOMPARE(settings.value("LoginHost").toString(), chosen.loginHost);
    QCOMPARE(settings.value("CpusPerTask").toInt(), 4);
    settings.endGroup();

    const ClusterSettings read = MClusterStore().cluster();
    QCOMPARE(read.loginHost, chosen.loginHost);
    QCOMPARE(read.workFolder, chosen.workFolder);
    QCOMPARE(read.toolPath, chosen.toolPath);
    QCOMPARE(read.partition, chosen.partition);
    QCOMPARE(read.timeLimit, chosen.timeLimit);
    QCOMPARE(read.cpusPerTask, chosen.cpusPerTask);
    QCOMPARE(read.memory, chosen.memory);
    QCOMPARE(read.extraOptions, chosen.extraOptions);
    QVERIFY(read.sharedFolder);
    QVERIFY(!absent.sharedFolder);
}

// A command file's path, slashes and blanks included, is one key; an empty value forgets it.
void TestMClusterStore::perFileEntries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("run target") << "target"
                                << "Cluster/Targets/%2Fhome%2Fa%20b%2Fmodel.imp"
                                << QVariant(QString("cluster"));
    QTest::newRow("left job") << "job"
                              << "Cluster/Jobs/%2Fhome%2Fa%20b%2Fmodel.imp"
                              << QVariant(QStringList {"42", "/jobs/model-1", "me@login"});
}

void TestMClusterStore::perFileEntries()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QString file = "/home/a b/model.imp";
    const auto write = [&](const QVariant& vValue) {
        if (kind == "target")
            MClusterStore().setRunTarget(file, vValue.toString());
        else
            MClusterStore().setLeftJob(file, vValue.toStringList());
    };
    const auto read = [&]() {
        return kind == "target" ? QVariant(MClusterStore().runTarget(file))
                                : QVariant(MClusterStore().leftJob(file));
    };

    write(value);
    QCOMPARE(QSettings().value(key), value);
    QCOMPARE(read(), value);
    const QString other = "/home/a b/other.imp";
    QVERIFY(MClusterStore().runTarget(other).isEmpty() && MClusterStore().leftJob(other).isEmpty());

    write(QVariant());
    QVERIFY(!QSettings().contains(key));
    QCOMPARE(read(), kind == "target" ? QVariant(QString()) : QVariant(QStringList()));
}

// A field a file leaves empty follows the Cluster settings, also after they change.
void TestMClusterStore::fileResourcesOverTheDefaults()
{
    ClusterSettings defaults;
    defaults.partition = "short";
    defaults.timeLimit = "1:00:00";
    defaults.cpusPerTask = 4;
    defaults.memory = "2G";
    MClusterStore().setCluster(defaults);

    const QString file = "/home/a b/model.imp";
    ClusterResources own;
    own.partition = " long ";
    own.account = "lab";
    own.setupLines = "module load quarn\n";
    own.runs = 3;
    MClusterStore().setResources(file, own);
    QCOMPARE(QSettings().value("Cluster/Resources/%2Fhome%2Fa%20b%2Fmodel.imp/Partition"),
        QVariant(" long "));
    QVERIFY(MClusterStore().resources(file) == own);

    ClusterSettings used = MClusterStore().clusterFor(file);
    QCOMPARE(used.partition, QString("long"));
    QCOMPARE(used.account, QString("lab"));
    QCOMPARE(used.timeLimit, QString("1:00:00"));
    QCOMPARE(used.cpusPerTask, 4);
    QCOMPARE(used.memory, QString("2G"));
    QCOMPARE(used.setupLines, QString("module load quarn\n"));
    QCOMPARE(used.runs, 3);

    defaults.timeLimit = "2:00:00";
    MClusterStore().setCluster(defaults);
    own.cpusPerTask = 8;
    MClusterStore().setResources(file, own);
    used = MClusterStore().clusterFor(file);
    QCOMPARE(used.timeLimit, QString("2:00:00"));
    QCOMPARE(used.cpusPerTask, 8);
    const ClusterSettings other = MClusterStore().clusterFor("/home/a b/other.imp");
    QCOMPARE(other.partition, QString("short"));
    QCOMPARE(other.runs, 1);

    MClusterStore().setResources(file, ClusterResources());
    QSettings settings;
    settings.beginGroup("Cluster");
    QCOMPARE(settings.childGroups(), QStringList());
}

QTEST_GUILESS_MAIN(TestMClusterStore)
#include "tst_mclusterstore.moc"
