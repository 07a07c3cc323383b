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
};

void TestMClusterStore::clusterDefaultsAndRoundTrip()
{
    const ClusterSettings absent = MClusterStore().cluster();
    QCOMPARE(absent.workFolder, QString("quarn-jobs"));
    QCOMPARE(absent.cpusPerTask, 1);
    QCOMPARE(absent.connectTimeout, 15);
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
    chosen.connectTimeout = 40;
    MClusterStore().setCluster(chosen);

    QSettings settings;
    settings.beginGroup("Cluster");
    QCOMPARE(settings.childKeys(),
        (QStringList {"ConnectTimeout", "CpusPerTask", "ExtraOptions", "LoginHost", "Memory",
            "Partition", "TimeLimit", "ToolPath", "WorkFolder"}));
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
    QCOMPARE(read.connectTimeout, 40);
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

QTEST_GUILESS_MAIN(TestMClusterStore)
#include "tst_mclusterstore.moc"
