/*
 * Checks what MClusterStore leaves in QSettings and what it gives back, for the cluster defaults,
 * per-file run targets and resources, and the list of job records. Values mostly go in through one
 * store object and come out through another, while direct QSettings access pins the key names and
 * the stored forms. The tests share one settings storage, so each depends on it being emptied
 * beforehand. Changing a key or form expected here would cut users off from settings they have
 * already saved.
 */
#include <QSettings>
#include <QTest>

#include "mclusterstore.h"

// The "Cluster" group as stored: the names and forms settings already written depend on.
class TestMClusterStore : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. The tests count on it: one expects an
    // empty job list, others compare whole lists of keys or groups, and an entry left by an
    // earlier test would break them.
    void init() { QSettings().clear(); }
    void clusterDefaultsAndRoundTrip();
    void perFileEntries_data();
    void perFileEntries();
    void fileResourcesOverTheDefaults();
    void jobRecordsRoundTrip();
    void leftJobsOfEarlierVersionsAreTakenOver();
};

void TestMClusterStore::clusterDefaultsAndRoundTrip()
{
    // Read before anything is written, so these values are the store's own fallbacks and not saved
    // ones.
    const ClusterSettings absent = MClusterStore().cluster();
    QCOMPARE(absent.workFolder, QString("quarn-jobs"));
    QCOMPARE(absent.cpusPerTask, 1);
    QCOMPARE(absent.connectTimeout, 15);
    QVERIFY(absent.loginHost.isEmpty());

    // Each field set here differs from the fallback checked above, so a field that is not stored
    // or not read shows up as a mismatch.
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
    chosen.connectTimeout = 40;
    MClusterStore().setCluster(chosen);

    // The whole key list is compared, so a renamed, dropped or additional key fails. The account,
    // setup lines and runs that ClusterSettings also carries have no key here.
    QSettings settings;
    settings.beginGroup("Cluster");
    QCOMPARE(settings.childKeys(),
        (QStringList {"ConnectTimeout", "CpusPerTask", "ExtraOptions", "LoginHost", "Memory",
            "Partition", "SharedFolder", "TimeLimit", "ToolPath", "WorkFolder"}));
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
    // The fallback is false, which shows that the true read back came from the stored entry.
    QVERIFY(!absent.sharedFolder);
    QCOMPARE(read.connectTimeout, 40);
}

// A command file's path, slashes and blanks included, is one key; an empty value forgets it.
void TestMClusterStore::perFileEntries_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // QSettings takes a slash as a group separator. With "/" written as %2F and the blank as %20,
    // "/home/a b/model.imp" stays one key under Targets instead of becoming nested groups.
    QTest::newRow("run target") << "Cluster/Targets/%2Fhome%2Fa%20b%2Fmodel.imp"
                                << QVariant(QString("cluster"));
}

void TestMClusterStore::perFileEntries()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QString file = "/home/a b/model.imp";
    // Both helpers make a new MClusterStore for each call, so the value has to travel through the
    // store's entries and not through a member of one object.
    const auto write
        = [&](const QVariant& vValue) { MClusterStore().setRunTarget(file, vValue.toString()); };
    const auto read = [&]() { return QVariant(MClusterStore().runTarget(file)); };

    write(value);
    QCOMPARE(QSettings().value(key), value);
    QCOMPARE(read(), value);
    // A file in the same folder has no target, so the entry belongs to the full path and not to
    // the folder.
    const QString other = "/home/a b/other.imp";
    QVERIFY(MClusterStore().runTarget(other).isEmpty());

    // An invalid QVariant turns into an empty string. The key must then be gone, not present with
    // an empty value, while reading still gives an empty string.
    write(QVariant());
    QVERIFY(!QSettings().contains(key));
    QCOMPARE(read(), QVariant(QString()));
}

// Builds a running job with fixed values. Exit code, end time and fetched flag stay at their
// defaults, and the tests set them where they matter.
static ClusterJobRecord record(const QString& vId, const QString& vFile)
{
    ClusterJobRecord job;
    job.commandFile = vFile;
    job.id = vId;
    job.folder = "/jobs/" + vId;
    job.loginHost = "me@login";
    job.inputs = QStringList {"model.imp", "survey.dat"};
    job.submitted = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    job.state = ClusterJobRecord::Running;
    return job;
}

// Every field survives, in order; a shorter list leaves nothing of the longer one behind.
void TestMClusterStore::jobRecordsRoundTrip()
{
    QVERIFY(MClusterStore().jobs().isEmpty());
    // The first record is the ended one, with every optional field filled. Its end is 90 seconds
    // after 05:06:07, that is 05:07:37.
    ClusterJobRecord ended = record("7", "/home/a b/model.imp");
    ended.state = ClusterJobRecord::Finished;
    ended.exitCode = 3;
    ended.ended = ended.submitted.addSecs(90);
    ended.fetched = true;
    MClusterStore().setJobs({ended, record("8", "/home/other.imp"), record("9", "/x.imp")});

    const QList<ClusterJobRecord> read = MClusterStore().jobs();
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0].commandFile, ended.commandFile);
    QCOMPARE(read[0].id, QString("7"));
    QCOMPARE(read[0].folder, ended.folder);
    QCOMPARE(read[0].loginHost, ended.loginHost);
    QCOMPARE(read[0].inputs, ended.inputs);
    QCOMPARE(read[0].submitted, ended.submitted);
    // Compared with the literal text and not with the constant, because this word is what saved
    // records contain.
    QCOMPARE(read[0].state, QString("COMPLETED"));
    QCOMPARE(read[0].exitCode, 3);
    QCOMPARE(read[0].ended, ended.ended);
    QVERIFY(read[0].fetched);
    QVERIFY(!read[0].hasUnfetchedResults());
    // A job still running must not pick up the end or the fetched flag of the record stored before
    // it.
    QVERIFY(!read[1].hasEnded() && !read[1].fetched);
    QCOMPARE(read[2].id, QString("9"));

    // Going from three records to one shows that the entries of the other two do not come back.
    MClusterStore().setJobs({read[1]});
    QCOMPARE(MClusterStore().jobs().size(), 1);
    QCOMPARE(MClusterStore().jobs().first().id, QString("8"));
}

// The single job per file that earlier versions kept (number, folder, login host, inputs)
// becomes a record once, and the old entries go.
void TestMClusterStore::leftJobsOfEarlierVersionsAreTakenOver()
{
    // A record in the present form is already there, so taking over the old entry has to add to
    // the list and not replace it.
    MClusterStore().setJobs({record("5", "/kept.imp")});
    QSettings().setValue("Cluster/Jobs/%2Fhome%2Fa%20b%2Fmodel.imp",
        QStringList {"42", "/jobs/model-1", "me@login", "model.imp", "survey.dat"});
    // A list with a number but no folder or login host cannot make a record. Hence two jobs below,
    // "5" and "42", and not three.
    QSettings().setValue("Cluster/Jobs/%2Fbroken.imp", QStringList {"43"});

    // Reading the list is what triggers the takeover; the old job lands after the record already
    // kept.
    const QList<ClusterJobRecord> jobs = MClusterStore().jobs();
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs[0].id, QString("5"));
    QCOMPARE(jobs[1].commandFile, QString("/home/a b/model.imp"));
    QCOMPARE(jobs[1].id, QString("42"));
    QCOMPARE(jobs[1].folder, QString("/jobs/model-1"));
    QCOMPARE(jobs[1].loginHost, QString("me@login"));
    QCOMPARE(jobs[1].inputs, (QStringList {"model.imp", "survey.dat"}));
    // The old form holds no state, so the job counts as not ended.
    QVERIFY(!jobs[1].hasEnded());
    QVERIFY(QSettings().childGroups().contains("Cluster"));
    // The whole Jobs group must be gone, the incomplete entry included, while the Cluster group
    // itself remains.
    QSettings settings;
    settings.beginGroup("Cluster");
    QVERIFY(!settings.childGroups().contains("Jobs"));
    settings.endGroup();
    QCOMPARE(MClusterStore().jobs().size(), 2); // taken over once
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
    // The blanks are deliberate: the file's own entry keeps them as typed, and clusterFor trims
    // them, so " long " is used as "long".
    own.partition = " long ";
    own.account = "lab";
    own.setupLines = "module load quarn\n";
    own.runs = 3;
    MClusterStore().setResources(file, own);
    QCOMPARE(QSettings().value("Cluster/Resources/%2Fhome%2Fa%20b%2Fmodel.imp/Partition"),
        QVariant(" long "));
    QVERIFY(MClusterStore().resources(file) == own);

    // The file's partition wins over "short", while the time limit, CPU count and memory it leaves
    // unset come from the defaults.
    ClusterSettings used = MClusterStore().clusterFor(file);
    QCOMPARE(used.partition, QString("long"));
    QCOMPARE(used.account, QString("lab"));
    QCOMPARE(used.timeLimit, QString("1:00:00"));
    QCOMPARE(used.cpusPerTask, 4);
    QCOMPARE(used.memory, QString("2G"));
    QCOMPARE(used.setupLines, QString("module load quarn\n"));
    QCOMPARE(used.runs, 3);

    // The new limit reaches the file because its entry never copied the old one. Its own 8 CPUs
    // now override the default 4.
    defaults.timeLimit = "2:00:00";
    MClusterStore().setCluster(defaults);
    own.cpusPerTask = 8;
    MClusterStore().setResources(file, own);
    used = MClusterStore().clusterFor(file);
    QCOMPARE(used.timeLimit, QString("2:00:00"));
    QCOMPARE(used.cpusPerTask, 8);
    // A file without resources of its own gets the plain defaults and a single run.
    const ClusterSettings other = MClusterStore().clusterFor("/home/a b/other.imp");
    QCOMPARE(other.partition, QString("short"));
    QCOMPARE(other.runs, 1);

    // Resources with nothing set remove the file's group and leave no empty one. The defaults are
    // direct keys of Cluster, so no child group remains.
    MClusterStore().setResources(file, ClusterResources());
    QSettings settings;
    settings.beginGroup("Cluster");
    QCOMPARE(settings.childGroups(), QStringList());
}

// The store needs no window system, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestMClusterStore)
#include "tst_mclusterstore.moc"
