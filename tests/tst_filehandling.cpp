/*
 * Exercises FileHandling, which keeps one current file and its lines, together with a UTF-8 check
 * and the choice between import and command file. Cases get a fresh temporary folder and a fresh
 * ModalWatcher, which is told beforehand how to answer a dialog and lists the windows it saw.
 * Results are checked through return values, signal spies and the bytes on disk; failures are
 * expected as text in warning() or errorString(), not as a box. The desktop folder and the
 * settings outlive a single case, so dialogStartFolder() and dialogRemembersFolderPerKind() clear
 * the remembered folders before and after their work.
 */
#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "csettings.h"
#include "datafilekinds.h"
#include "filebytes.h"
#include "filehandling.h"
#include "fixtures.h"
#include "modalwatcher.h"
#include "msessionstore.h"
#include "settingsobjects.h"
#include "toplevels.h"

namespace {

// Every file and folder under a root with its bytes, to show that nothing changed on disk.
QMap<QString, QByteArray> snapshot(const QString& vRoot)
{
    QMap<QString, QByteArray> entries;
    // Hidden entries count too, so a temporary file left behind under a dotted name would show up
    // as a difference.
    QDirIterator it(vRoot, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders get a marker in place of bytes, so an empty folder that appears or vanishes
        // changes the map as well.
        entries.insert(path, QFileInfo(path).isDir() ? QByteArray("<folder>") : readBytes(path));
    }
    return entries;
}

// Caps the size of any file this process writes, so a write fails even for root.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, including a test log written to a file, so an object
    // of this class should live only as long as the write it is meant to break. Fixtures have to
    // be written before.
    explicit FileSizeLimit(rlim_t vBytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without special rights.
        limit.rlim_cur = vBytes;
        // Ignored, the signal turns into a failing write instead of killing the test.
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit is lifted before the handler returns, so at no moment can a write hit the limit
    // while the signal would kill the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previousHandler);
    }
    // False when the limit could not be set; a save would then succeed, and the test has to check
    // this before it draws conclusions.
    bool active = false;

private:
    rlimit previous {};
    void (*previousHandler)(int) = nullptr;
};

enum SaveFailure { FolderRemoved, TargetIsFolder, FileTooLarge };

} // namespace

// Needed for SaveFailure to serve as a column type in addColumn() and QFETCH. The macro
// specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SaveFailure)

class TestFileHandling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setFile_data();
    void setFile();
    void readAndSaveBack_data();
    void readAndSaveBack();
    void readFailure_data();
    void readFailure();
    void firstInvalidUtf8_data();
    void firstInvalidUtf8();
    void opensInImport_data();
    void opensInImport();
    void readsPastTheMeasuredSize();
    void noFileSet_data();
    void noFileSet();
    void openDialogStartsOnDesktop();
    void dialogStartFolder_data();
    void dialogStartFolder();
    void dialogRemembersFolderPerKind();
    void cancelledOpenDropsFile();
    void saveAsThenSave();
    void cancelledSaveAs();
    void failedSaveKeepsFile_data();
    void failedSaveKeepsFile();
    void removeFirstLine_data();
    void removeFirstLine();
    void removeFirstLineChangedOnDisk();
    void removeFirstLineWithoutLines();
    void checkSeparator_data();
    void checkSeparator();
    void headerLine_data();
    void headerLine();

private:
    // A box that shows up unexpectedly is answered instead of hanging the test.
    void answerStrayBox() { watcher->answerMessageBox(QMessageBox::Ok); }
    // The file reports its warnings; the screens that drive it show them.
    void verifyWarning(const FileHandling& vFile, const QString& vText);

    // Lives as long as the test object, because XDG_CONFIG_HOME points into it for the whole run.
    QTemporaryDir configHome;
    QString desktop;
    std::unique_ptr<QTemporaryDir> dir;
    // Built anew for each row, so the counts of seen() start at zero.
    std::unique_ptr<ModalWatcher> watcher;
};

void TestFileHandling::initTestCase()
{
    // A desktop folder of our own that exists, so the dialogs' start folder is a real check.
    QVERIFY(configHome.isValid());
    desktop = configHome.filePath("Desktop");
    QVERIFY(QDir().mkpath(desktop));
    // QStandardPaths reads this file from the configuration folder on Linux; the format is that of
    // a shell assignment with the path in quotes.
    const QByteArray dirs = "XDG_DESKTOP_DIR=\"" + desktop.toUtf8() + "\"\n";
    QVERIFY(!writeFixture(configHome, "user-dirs.dirs", dirs).isEmpty());
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // Confirms that Qt took up the new setting. When a check fails in here, Qt Test runs none of
    // the test functions.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), desktop);
    emit cSettings.do_apply(); // the words that mean missing, as stored: the defaults
}

void TestFileHandling::init()
{
    // A folder an earlier case chose must not land in this one's settings.
    MSessionStore::finishSaving();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    watcher = std::make_unique<ModalWatcher>();
}

void TestFileHandling::cleanup()
{
    // The watcher goes before the check for leftover windows, so it can't answer one of them while
    // they are being looked for.
    watcher.reset();
    dir.reset();
    verifyNoTopLevels();
}

// A failing check leaves only this helper, not the test that called it, although the test is still
// marked as failed. It is therefore best called last, or where the lines after it don't depend on
// it.
void TestFileHandling::verifyWarning(const FileHandling& vFile, const QString& vText)
{
    QCOMPARE(vFile.warning(), vText);
    QVERIFY(watcher->seen().isEmpty());
}

void TestFileHandling::setFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");

    QTest::newRow("existing file") << "file" << true;
    // setFile() asks only whether the path exists, so a folder passes here; readFailure() shows
    // that reading it is what fails.
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("missing path") << "missing" << false;
    QTest::newRow("empty path") << "empty" << false;
}

void TestFileHandling::setFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, exists);

    QString path;
    if (kind == "file")
        path = writeFixture(*dir, "data.csv", "1,2\n");
    else if (kind == "folder")
        path = dir->path();
    else if (kind == "missing")
        path = dir->filePath("no-such-file.csv");

    FileHandling fh;
    // With a file already set, a failing setFile() has to clear both the name and the valid flag
    // instead of falling back on the earlier file.
    QVERIFY(fh.setFile(writeFixture(*dir, "previous.csv", "x")));
    fh.setContent("kept");
    // Created after the first setFile(), so it counts only the signal of the call under test.
    QSignalSpy opened(&fh, &FileHandling::did_open);

    QCOMPARE(fh.setFile(path), exists);
    QCOMPARE(fh.valid, exists);
    QCOMPARE(fh.fileName, exists ? path : QString());
    QCOMPARE(opened.count(), exists ? 1 : 0);
    // Choosing a file doesn't touch the lines, whether it succeeds or not; they change on reading.
    QCOMPARE(fh.lines(), QStringList {"kept"});
}

void TestFileHandling::readAndSaveBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("savedBytes");

    // Splitting at the line feed leaves an empty last entry after a trailing one. Joining {"a,b",
    // "1,2", ""} again gives back the same bytes, so whether the file ended in a line feed is not
    // lost.
    QTest::newRow("trailing line feed")
        << QByteArray("a,b\n1,2\n") << QStringList {"a,b", "1,2", ""} << QByteArray("a,b\n1,2\n");
    QTest::newRow("no trailing line feed")
        << QByteArray("1 2\n3 4") << QStringList {"1 2", "3 4"} << QByteArray("1 2\n3 4");
    QTest::newRow("empty file") << QByteArray() << QStringList {""} << QByteArray();
    QTest::newRow("single line") << QByteArray("x") << QStringList {"x"} << QByteArray("x");
    QTest::newRow("blank lines kept")
        << QByteArray("\n\na\n\n") << QStringList {"", "", "a", "", ""} << QByteArray("\n\na\n\n");
    // The CR before a line feed is dropped on reading and not put back, so this file is shorter by
    // two bytes after saving.
    QTest::newRow("CR LF read as LF")
        << QByteArray("a\r\nb\r\n") << QStringList {"a", "b", ""} << QByteArray("a\nb\n");
    QTest::newRow("lone CR stays in its line")
        << QByteArray("a\rb\r\nc") << QStringList {"a\rb", "c"} << QByteArray("a\rb\nc");
    // The explicit length of 8 carries the NUL and what follows into the array; without it the
    // literal would end at the NUL. Saving writes the text as read, so the file then holds just
    // "ab".
    QTest::newRow("NUL byte ends the text")
        << QByteArray("ab\0cd\nef", 8) << QStringList {"ab"} << QByteArray("ab");
    // The literals are split before the "e" because a hex escape takes in as many hex digits as
    // follow, and "e" is one.
    QTest::newRow("UTF-8 both ways") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                                   "e;\xe2\x82\xac\n")
                                     << QStringList {QString::fromUtf8("Größe;€"), ""}
                                     << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                                   "e;\xe2\x82\xac\n");
    // The bytes FF and FE become one replacement character each. Saving writes each of them as
    // three bytes, so the original bytes are not restored.
    const QString replaced = QString("a") + QChar(QChar::ReplacementCharacter)
        + QChar(QChar::ReplacementCharacter) + " b";
    QTest::newRow("invalid UTF-8 replaced")
        << QByteArray("a\xff\xfe b\n") << QStringList {replaced, ""} << (replaced.toUtf8() + "\n");
    // Five megabytes without a line feed show that a long line is neither cut nor split.
    const QByteArray longLine(5 * 1024 * 1024, '7');
    QTest::newRow("line of megabytes")
        << (longLine + ",1\n2,3") << QStringList {QString::fromLatin1(longLine) + ",1", "2,3"}
        << (longLine + ",1\n2,3");
}

void TestFileHandling::readAndSaveBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, savedBytes);

    const QString path = writeFixture(*dir, "data.txt", bytes);
    FileHandling fh;
    QVERIFY(fh.setFile(path));
    QSignalSpy readSpy(&fh, &FileHandling::did_read);
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);

    bool ok = false;
    // With the pointer, read() returns the text and reports success through it; without it, other
    // cases use the overload that returns the success itself.
    const QString text = fh.read(&ok);
    QVERIFY(ok);
    QCOMPARE(fh.lines(), lines);
    QCOMPARE(text, lines.join('\n'));
    QCOMPARE(readSpy.count(), 1);

    // Saves exactly what was read, so a difference between bytes and savedBytes comes from the
    // conversion alone.
    QVERIFY(fh.save(fh.content()));
    QCOMPARE(readBytes(path), savedBytes);
    QCOMPARE(fh.lines(), lines);
    QCOMPARE(savedSpy.count(), 1);
}

void TestFileHandling::readFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder") << "folder"
                            << "It is a folder, not a file.";
    QTest::newRow("file vanished after setFile") << "vanished"
                                                 << "No such file or directory";
    QTest::newRow("FIFO") << "fifo"
                          << "It is not a regular file.";
    QTest::newRow("endless device") << "device"
                                    << "It is not a regular file.";
    // The units are powers of 1024: a file of 1 << 30 bytes is given as 1.0 GB, and it exceeds the
    // default limit of 512 MB.
    QTest::newRow("a gigabyte, default limit")
        << "gigabyte"
        << "It is 1.0 GB large; files of this kind larger than 512.0 MB are not opened.";
    // The file has 1024 bytes and the limit is 1023, so a single byte too many is enough to refuse
    // it.
    QTest::newRow("larger than the limit")
        << "large"
        << "It is 1.0 kB large; files of this kind larger than 1023 bytes are not opened.";
}

// Nothing blocks, runs without end or throws: the read fails and says why.
void TestFileHandling::readFailure()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    // Each kind needs its own obstacle. Opening a FIFO that has no writer would block, and
    // /dev/zero never ends, so both have to be refused before any reading starts. The gigabyte
    // file is only stretched to its size, which takes hardly any space on disk.
    QString path = dir->filePath(kind);
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "vanished" || kind == "large")
        writeFixture(*dir, kind, QByteArray(1024, '1'));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "gigabyte")
        QVERIFY(QFile(writeFixture(*dir, kind, "1")).resize(qint64(1) << 30)); // sparse
    else
        path = "/dev/zero";
    FileHandling fh;
    // The gigabyte row keeps the limit a new object starts with; the others use a small one to
    // keep their files small.
    if (kind != "gigabyte")
        fh.sizeLimit = 1023;
    // Old lines are put in place to show that a failed read empties them instead of leaving text
    // that belongs to another file.
    fh.setContent("old\nlines");
    QVERIFY(fh.setFile(path));
    // The file can be removed only after setFile(), which refuses a path that doesn't exist.
    if (kind == "vanished")
        QVERIFY(QFile::remove(path));
    QSignalSpy readSpy(&fh, &FileHandling::did_read);
    answerStrayBox();

    // Starts as true, so the false checked below must have been written by read().
    bool ok = true;
    QCOMPARE(fh.read(&ok), QString());
    QVERIFY(!ok);
    QCOMPARE(fh.errorString(), reason);
    QCOMPARE(fh.warning(), QString());
    QVERIFY(fh.lines().isEmpty());
    QCOMPARE(readSpy.count(), 0);
    QVERIFY(watcher->seen().isEmpty());

    // A file within the limit reads, and the reason of the earlier failure is gone.
    fh.sizeLimit = 1024;
    // The file has 1024 bytes and so has the limit: a file of exactly the limit is still read.
    QVERIFY(fh.setFile(writeFixture(*dir, "small", QByteArray(1024, '2'))));
    QVERIFY(fh.read());
    QCOMPARE(fh.errorString(), QString());
}

// Files under /proc say they are empty and still hold text; the limit counts what is read.
void TestFileHandling::readsPastTheMeasuredSize()
{
    FileHandling fh;
    QVERIFY(fh.setFile("/proc/self/status"));
    // The premise of the test: the reported size is 0, so a check of that size alone would let any
    // limit pass.
    QCOMPARE(QFileInfo(fh.fileName).size(), 0);
    QVERIFY(fh.read());
    QVERIFY(fh.lines().size() > 5);
    QVERIFY(fh.lines().first().startsWith("Name:"));

    // A limit of 10 is above the reported size of 0 but below the bytes that arrive, so only
    // counting while reading can catch it.
    fh.sizeLimit = 10;
    QVERIFY(!fh.read());
    QVERIFY(fh.errorString().contains("larger than 10 bytes"));
}

void TestFileHandling::noFileSet_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("read") << "read";
    QTest::newRow("save") << "save";
    QTest::newRow("removeFirstLine") << "removeFirstLine";
}

// The three operations share one guard: they return false, leave the same warning and touch
// nothing. The lines stay too, unlike after a failed read of a file that was set.
void TestFileHandling::noFileSet()
{
    QFETCH(QString, operation);

    FileHandling fh;
    fh.setContent("a\nb");
    QSignalSpy readSpy(&fh, &FileHandling::did_read);
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);
    answerStrayBox();

    // Starts as true, so the outcome has to come from the operation.
    bool result = true;
    if (operation == "read")
        result = fh.read();
    else if (operation == "save")
        result = fh.save("new text");
    else
        result = fh.removeFirstLine();

    QVERIFY(!result);
    verifyWarning(fh, "No file is open yet. Please choose Open to pick a file first.");
    QCOMPARE(fh.lines(), (QStringList {"a", "b"}));
    QCOMPARE(readSpy.count() + savedSpy.count(), 0);
    // Nothing was written to this folder, so even a single entry would be a file that one of the
    // operations created.
    QVERIFY(snapshot(dir->path()).isEmpty());
}

void TestFileHandling::openDialogStartsOnDesktop()
{
    const QString path = writeFixture(*dir, "data.dat", "1 2\n");
    FileHandling fh;
    QSignalSpy opened(&fh, &FileHandling::did_open);
    // The answer is arranged before open(), because open() returns only once its dialog has been
    // closed.
    watcher->answerFileDialog(path);

    bool ok = false;
    QCOMPARE(fh.open(&ok), path);
    QVERIFY(ok);
    QVERIFY(fh.valid);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(watcher->seen().size(), 1);
    QCOMPARE(watcher->seen().first().kind, QString("QFileDialog"));
    QCOMPARE(watcher->seen().first().caption, QString("Select file to open"));
    // No file is set and no remembered folder applies, so the desktop is the start.
    QCOMPARE(watcher->seen().first().directory, desktop);
}

// The rows spell out an order of preference: the folder of the file already set, then the folder
// remembered for this kind of file if it still exists, then the desktop if it exists, then the
// home folder.
void TestFileHandling::dialogStartFolder_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("atHand"); // "", or the file already set
    QTest::addColumn<QString>("remembered"); // "", "folder", "gone", "other kind"
    QTest::addColumn<bool>("desktopExists");
    QTest::addColumn<QString>("start"); // "desktop", "home", "folder", "dir"
    QTest::addColumn<QString>("offered"); // the name the dialog fills in

    QTest::newRow("open, nothing else") << false << ""
                                        << "" << true << "desktop"
                                        << "";
    QTest::newRow("open, no desktop folder") << false << ""
                                             << "" << false << "home"
                                             << "";
    QTest::newRow("save, no desktop folder") << true << ""
                                             << "" << false << "home"
                                             << "";
    QTest::newRow("open, folder of an earlier run") << false << ""
                                                    << "folder" << true << "folder"
                                                    << "";
    // The missing desktop makes no difference here, since the remembered folder comes first.
    QTest::newRow("save, folder of an earlier run") << true << ""
                                                    << "folder" << false << "folder"
                                                    << "";
    QTest::newRow("remembered folder removed since") << false << ""
                                                     << "gone" << true << "desktop"
                                                     << "";
    QTest::newRow("folder of another kind of file") << false << ""
                                                    << "other kind" << true << "desktop"
                                                    << "";
    // Both a file and a remembered folder are available, and the file's own folder wins. Opening
    // offers no name, while saving in the next row offers the name of the file at hand.
    QTest::newRow("open, file at hand") << false << "data.dat"
                                        << "folder" << true << "dir"
                                        << "";
    QTest::newRow("save, file at hand") << true << "data.dat"
                                        << "folder" << true << "dir"
                                        << "data.dat";
}

// The dialogs start where the user works and never offer a folder's name as the file name.
void TestFileHandling::dialogStartFolder()
{
    QFETCH(bool, save);
    QFETCH(QString, atHand);
    QFETCH(QString, remembered);
    QFETCH(bool, desktopExists);
    QFETCH(QString, start);
    QFETCH(QString, offered);

    const QString folder = dir->filePath("surveys");
    QVERIFY(QDir().mkpath(folder));
    QSettings settings;
    // Earlier cases that answered a dialog with a file may have left a remembered folder, which
    // would decide the start in place of the desktop.
    settings.remove("Folders");
    if (remembered == "folder")
        settings.setValue("Folders/Data", folder);
    else if (remembered == "gone")
        settings.setValue("Folders/Data", dir->filePath("removed"));
    else if (remembered == "other kind")
        settings.setValue("Folders/Commands", folder);
    if (!desktopExists)
        QVERIFY(QDir(desktop).removeRecursively());
    FileHandling fh;
    if (!atHand.isEmpty())
        QVERIFY(fh.setFile(writeFixture(*dir, atHand, "1\n")));
    // An empty answer cancels the dialog: its start folder is recorded and no file is chosen.
    watcher->answerFileDialog(QString());

    if (save)
        QVERIFY(!fh.saveAs("x"));
    else
        QVERIFY(!fh.openDialog());
    // Put back before the comparisons, because a failing one leaves the function at once and later
    // rows use the same desktop folder.
    QVERIFY(QDir().mkpath(desktop));
    const QString expected = start == "desktop" ? desktop
        : start == "home"                       ? QDir::homePath()
        : start == "folder"                     ? folder
                                                : dir->path();
    QCOMPARE(watcher->seen().size(), 1);
    QCOMPARE(watcher->seen().first().directory, expected);
    QCOMPARE(watcher->seen().first().fileName, offered);
    settings.remove("Folders");
}

// The folder a file was chosen in is remembered for that kind of file, in the settings.
void TestFileHandling::dialogRemembersFolderPerKind()
{
    QSettings().remove("Folders");
    QVERIFY(QDir().mkpath(dir->filePath("data")));
    QVERIFY(QDir().mkpath(dir->filePath("projects")));
    FileHandling data;
    watcher->answerFileDialog(writeFixture(*dir, "data/a.csv", "1\n"));
    QVERIFY(data.openDialog());
    FileHandling commands;
    commands.folderKind = "Commands";
    // The name given below has no ending, so "projects/model" has to become "projects/model.imp"
    // before it is written.
    commands.defaultSuffix = "imp";
    watcher->answerFileDialog(dir->filePath("projects/model"));
    QVERIFY(commands.saveAs("DATA: ;\n"));
    QCOMPARE(commands.fileName, dir->filePath("projects/model.imp"));
    QCOMPARE(readBytes(commands.fileName), QByteArray("DATA: ;\n"));

    // Saved on a worker, and read back at once meanwhile.
    QCOMPARE(MSessionStore().lastFolder("Data"), dir->filePath("data"));
    // Waits for the worker. Until then lastFolder() may already know a folder that a plain
    // QSettings object doesn't have yet.
    MSessionStore::finishSaving();
    QCOMPARE(QSettings().value("Folders/Data").toString(), dir->filePath("data"));
    QCOMPARE(QSettings().value("Folders/Commands").toString(), dir->filePath("projects"));
    // New objects without a file, so a start folder can only come from what was remembered for
    // their kind.
    FileHandling nextData;
    FileHandling nextCommands;
    nextCommands.folderKind = "Commands";
    // Two cancelling answers, one for each of the two dialogs that follow.
    watcher->answerFileDialog(QString());
    watcher->answerFileDialog(QString());
    QVERIFY(!nextData.saveAs("x"));
    QVERIFY(!nextCommands.openDialog());
    // The dialogs at 0 and 1 were the ones that chose the files; 2 and 3 are the cancelled ones.
    QCOMPARE(watcher->seen().at(2).directory, dir->filePath("data"));
    QCOMPARE(watcher->seen().at(3).directory, dir->filePath("projects"));
    // A cancelled dialog changes nothing that is remembered.
    QCOMPARE(QSettings().value("Folders/Data").toString(), dir->filePath("data"));
    QSettings().remove("Folders");
}

// Cancelling the open dialog gives up the current file, whereas cancelledSaveAs() shows that
// cancelling a save keeps it.
void TestFileHandling::cancelledOpenDropsFile()
{
    FileHandling fh;
    fh.openCaption = "Select Syntax File to Open";
    QVERIFY(fh.setFile(writeFixture(*dir, "run.imp", "DATA: x;\n")));
    watcher->answerFileDialog(QString());

    bool ok = true;
    QCOMPARE(fh.open(&ok), QString());
    QVERIFY(!ok);
    QVERIFY(!fh.valid);
    QCOMPARE(watcher->seen().first().caption, QString("Select Syntax File to Open"));

    answerStrayBox();
    // Reading behaves as if no file had ever been set. The count of windows stays at 1, so the
    // warning is only reported and not shown in a box.
    QVERIFY(!fh.read());
    QCOMPARE(watcher->seen().size(), 1);
    QCOMPARE(
        fh.warning(), QString("No file is open yet. Please choose Open to pick a file first."));
}

void TestFileHandling::saveAsThenSave()
{
    const QString first = writeFixture(*dir, "first.imp", "old");
    // This file doesn't exist yet; saveAs() creates it, while setFile() would refuse the path.
    const QString chosen = dir->filePath("chosen.imp");
    FileHandling fh;
    QVERIFY(fh.setFile(first));
    QSignalSpy opened(&fh, &FileHandling::did_open);
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);
    watcher->answerFileDialog(chosen);

    QVERIFY(fh.saveAs("one\n"));
    QCOMPARE(fh.fileName, chosen);
    QCOMPARE(readBytes(chosen), QByteArray("one\n"));
    QCOMPARE(watcher->seen().size(), 1);
    QCOMPARE(watcher->seen().first().caption, QString("Enter file name to save"));
    QCOMPARE(watcher->seen().first().directory, dir->path()); // the folder of the file at hand

    // The name chosen in the dialog has become the current file, so a plain save goes there and
    // the first file keeps "old".
    QVERIFY(fh.save("two"));
    QCOMPARE(readBytes(chosen), QByteArray("two"));
    QCOMPARE(readBytes(first), QByteArray("old"));
    QCOMPARE(fh.lines(), QStringList {"two"});
    QCOMPARE(savedSpy.count(), 2);
    // The switch to another file through saveAs() is announced as a save and not as an opening.
    QCOMPARE(opened.count(), 0);
}

void TestFileHandling::cancelledSaveAs()
{
    const QString first = writeFixture(*dir, "first.imp", "old");
    FileHandling fh;
    QVERIFY(fh.setFile(first));
    fh.setContent("old");
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);
    // Taken after the fixtures are written, so any later difference is due to the cancelled call.
    const auto before = snapshot(dir->path());
    watcher->answerFileDialog(QString());

    QVERIFY(!fh.saveAs("new"));
    QCOMPARE(fh.fileName, first);
    QVERIFY(fh.valid);
    QCOMPARE(fh.lines(), QStringList {"old"});
    QCOMPARE(savedSpy.count(), 0);
    QCOMPARE(snapshot(dir->path()), before);
}

void TestFileHandling::failedSaveKeepsFile_data()
{
    QTest::addColumn<SaveFailure>("failure");
    QTest::addColumn<int>("textSize");

    QTest::newRow("folder removed after setFile") << FolderRemoved << 10;
    QTest::newRow("target is a folder") << TargetIsFolder << 10;
    // The limit is a third of the text: 3 MiB against 1 MiB here, and 100 bytes against 33 in the
    // row below, so neither text can be written in full.
    QTest::newRow("text larger than the size limit") << FileTooLarge << 3 * 1024 * 1024;
    // Small enough to sit in the write buffer until the file is closed.
    QTest::newRow("buffered text over the size limit") << FileTooLarge << 100;
}

void TestFileHandling::failedSaveKeepsFile()
{
    QFETCH(SaveFailure, failure);
    QFETCH(int, textSize);

    const QByteArray original = "name;age\n1;2\n";
    // Only the size row gets its file here; the other two name a target below, one in a folder
    // that will be removed and one that is a folder itself.
    const QString target = failure == FolderRemoved ? dir->filePath("sub/data.csv")
        : failure == TargetIsFolder                 ? dir->filePath("folder")
                                                    : writeFixture(*dir, "data.csv", original);
    if (failure == FolderRemoved) {
        QVERIFY(QDir().mkpath(dir->filePath("sub")));
        QVERIFY(!writeFixture(*dir, "sub/data.csv", original).isEmpty());
    }
    if (failure == TargetIsFolder) {
        QVERIFY(QDir().mkpath(target));
        // A file inside the target folder, so replacing or emptying the folder would show in the
        // comparison of snapshots.
        QVERIFY(!writeFixture(*dir, "folder/inside.csv", original).isEmpty());
    }

    FileHandling fh;
    QVERIFY(fh.setFile(target));
    // Has to come after setFile(), which accepts only an existing path.
    if (failure == FolderRemoved)
        QVERIFY(QDir(dir->filePath("sub")).removeRecursively());
    // These lines must survive: a failed save may not replace them with the text that never
    // reached the disk.
    fh.setContent("before");
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);
    const auto before = snapshot(dir->path());
    const QString text = QString(textSize, QChar('9'));
    answerStrayBox();

    bool saved = true;
    {
        // The pointer lets the limit exist for the size rows only, and the block ends it right
        // after the save. The snapshot, the log and the second save then work without it.
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == FileTooLarge) {
            limit = std::make_unique<FileSizeLimit>(textSize / 3);
            QVERIFY(limit->active);
        }
        saved = fh.save(text);
    }

    QVERIFY(!saved);
    QVERIFY(watcher->seen().isEmpty());
    const QString lead = QString("Cannot save file '%1':\n").arg(target);
    // What follows the fixed opening of the warning. It must be a real cause, neither empty nor
    // Qt's general "Unknown error", and the same text as errorString().
    const QString reason = fh.warning().mid(lead.size());
    QVERIFY2(fh.warning().startsWith(lead) && !reason.isEmpty() && reason != "Unknown error",
        qPrintable(fh.warning()));
    QCOMPARE(fh.errorString(), reason);
    QCOMPARE(fh.lines(), QStringList {"before"});
    QCOMPARE(savedSpy.count(), 0);
    const auto after = snapshot(dir->path());
    // The names are compared first, so a lost target or a leftover temporary file is reported as
    // such before contents are compared.
    QCOMPARE(after.keys(), before.keys());
    QVERIFY(after == before);

    // The next save that works leaves nothing for a screen to warn of.
    fh.fileName = dir->filePath("other.csv");
    // The name is assigned directly because the file doesn't exist yet and setFile() would refuse
    // it.
    QVERIFY(fh.save("after"));
    QCOMPARE(fh.warning(), QString());
    QCOMPARE(fh.errorString(), QString());
}

// The removal works on the bytes of the file and not on the decoded lines, which is why several
// rows expect more on disk than lines() shows.
void TestFileHandling::removeFirstLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("remaining");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("two lines") << QByteArray("name age\n1 2") << QByteArray("1 2")
                               << QStringList {"1 2"};
    QTest::newRow("trailing line feed")
        << QByteArray("h\n1\n2\n") << QByteArray("1\n2\n") << QStringList {"1", "2", ""};
    // Without a line feed the whole file is its first line. It becomes an empty file, and the
    // lines become a single empty one, as for an empty file that is read.
    QTest::newRow("one line") << QByteArray("h") << QByteArray() << QStringList {""};
    // Unlike save(), which writes line feeds only, this leaves the line ends of the remaining text
    // alone.
    QTest::newRow("CR LF kept") << QByteArray("h\r\n1\r\n2") << QByteArray("1\r\n2")
                                << QStringList {"1", "2"};
    // Of 8 bytes the first 2, "h" and its line feed, are removed and 6 remain. The lines show only
    // "1", because the text ends at the NUL.
    QTest::newRow("bytes after a NUL kept")
        << QByteArray("h\n1\0z\n2\n", 8) << QByteArray("1\0z\n2\n", 6) << QStringList {"1"};
    // The byte FF stays as it is on disk and is a replacement character only in the lines; saving
    // the decoded text would have changed it.
    QTest::newRow("bytes that are not UTF-8 kept")
        << QByteArray("h\xe9\n1\xff\n") << QByteArray("1\xff\n") << QStringList {"1\ufffd", ""};
}

void TestFileHandling::removeFirstLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, remaining);
    QFETCH(QStringList, lines);

    const QString path = writeFixture(*dir, "data.csv", bytes);
    FileHandling fh;
    QVERIFY(fh.setFile(path));
    // The file has to be read first: the removal relies on the first line as it was read, and
    // without lines it does nothing.
    QVERIFY(fh.read());
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);

    QVERIFY(fh.removeFirstLine());
    QCOMPARE(readBytes(path), remaining);
    QCOMPARE(fh.lines(), lines);
    QCOMPARE(savedSpy.count(), 1);
}

// A first line changed on disk since the file was read is not the one the user agreed to lose.
void TestFileHandling::removeFirstLineChangedOnDisk()
{
    const QString path = writeFixture(*dir, "data.csv", "h\n1\n");
    FileHandling fh;
    QVERIFY(fh.setFile(path));
    QVERIFY(fh.read());
    // Rewrites the same path without telling the object, as another program would do.
    QVERIFY(writeFixture(*dir, "data.csv", "5\n6\n") == path);
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);
    answerStrayBox();

    QVERIFY(!fh.removeFirstLine());
    QCOMPARE(readBytes(path), QByteArray("5\n6\n"));
    // The lines keep the state that was read, so they still differ from the file until it is read
    // again.
    QCOMPARE(fh.lines(), (QStringList {"h", "1", ""}));
    QCOMPARE(savedSpy.count(), 0);
    verifyWarning(fh, QString("File '%1' has changed since it was read.").arg(path));
}

void TestFileHandling::removeFirstLineWithoutLines()
{
    const QString path = writeFixture(*dir, "data.csv", "h\n1\n");
    FileHandling fh;
    // The file is set but not read, so there is no line to remove. The call returns false without
    // a warning, unlike the case in which no file is set.
    QVERIFY(fh.setFile(path));
    QSignalSpy savedSpy(&fh, &FileHandling::did_save);
    answerStrayBox();

    QVERIFY(!fh.removeFirstLine());
    QCOMPARE(readBytes(path), QByteArray("h\n1\n"));
    QCOMPARE(savedSpy.count(), 0);
    verifyWarning(fh, QString());
}

void TestFileHandling::checkSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("consistent");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("decimalComma");

    // Signs, decimal points and exponents belong to the numbers, so only the comma is left as a
    // separator.
    QTest::newRow("comma") << "a,b\n1,2\n-3.5,+4e-2\n" << true << QChar(',') << false;
    QTest::newRow("semicolon") << "a;b\n1;2\n3;4" << true << QChar(';') << false;
    QTest::newRow("single space") << "a b\n1 2\n3 4" << true << QChar(' ') << false;
    // A blank after a comma is padding and doesn't count as a second separator.
    QTest::newRow("comma and space") << "a, b\n1, 2\n3, 4" << true << QChar(',') << false;
    QTest::newRow("tab") << "a\tb\n1\t2\n3\t4" << true << QChar('\t') << false;
    // The first line may hold names with other marks in them, so its semicolon has no say.
    QTest::newRow("header line left out") << "x;y\n1,2\n3,4" << true << QChar(',') << false;
    // One header line and twenty lines of data fill the sample. The line "3;4" comes after it and
    // can't make the result inconsistent.
    QString beyondSample = "a,b\n";
    for (int i = 0; i < 20; ++i)
        beyondSample += "1,2\n";
    QTest::newRow("only twenty lines sampled") << beyondSample + "3;4\n"
                                               << true << QChar(',') << false;
    QTest::newRow("commas and semicolons") << "a,b\n1,2\n3;4" << false << QChar(',') << false;
    QTest::newRow("upper-case exponent") << "a,b\n1E5,2\n-2.5E-3,1" << true << QChar(',') << false;
    // Words, missing tokens and what stands in quotes separate nothing.
    QTest::newRow("text code") << "a,b\n1,NA" << true << QChar(',') << false;
    // With the first line left out nothing remains to judge, so the answer is consistent and the
    // separator is a space.
    QTest::newRow("single line") << "1,2" << true << QChar(' ') << false;
    QTest::newRow("no line") << "" << true << QChar(' ') << false;
    QTest::newRow("pipe") << "a|b\n1|2\n3|4" << true << QChar('|') << false;
    // The semicolon, the comma and the line feed inside the quotes are text; only the comma
    // outside them separates.
    QTest::newRow("quoted text holding separators")
        << "\"a\",\"b\"\n\"x; y, z\",1\n\"two\nlines\",2\n"
        << true << QChar(',') << false;
    QTest::newRow("missing tokens and words")
        << "a;b\nNA;x\n1;N/A\n.;2" << true << QChar(';') << false;
    // Semicolons separate in both lines, so the commas in 1,5 and -0,25 are read as decimal marks.
    QTest::newRow("decimal comma, semicolons")
        << "a;b\n1,5;2\n-0,25;3" << true << QChar(';') << true;
    QTest::newRow("decimal comma, tabs") << "a\tb\n1,5\t2\n3\t4" << true << QChar('\t') << true;
    // Thirty plain lines come before the first decimal comma, beyond the twenty that settle the
    // separator, so decimal commas are looked for further on.
    QTest::newRow("decimal comma beyond the separator sample")
        << "a;b\n" + QString("1;2\n").repeated(30) + "1,5;2\n"
        << true << QChar(';') << true;
    // 1.5 uses a point and 2,5 a comma, and both can't be the decimal mark. The semicolon is still
    // reported, but as not consistent.
    QTest::newRow("semicolons, points and commas")
        << "a;b\n1.5;2,5\n3;4" << false << QChar(';') << false;
    // With commas alone, each one counts as a separator, so 1,5,2 is three fields. That the header
    // has only two is not compared here.
    QTest::newRow("commas and decimal commas")
        << "a,b\n1,5,2\n3,4,5" << true << QChar(',') << false;
}

void TestFileHandling::checkSeparator()
{
    QFETCH(QString, text);
    QFETCH(bool, consistent);
    QFETCH(QChar, separator);
    QFETCH(bool, decimalComma);

    FileHandling fh;
    fh.setContent(text);
    answerStrayBox();

    QCOMPARE(fh.checkSeparator(), consistent);
    QCOMPARE(fh.separator, separator);
    QCOMPARE(fh.decimalComma, decimalComma);
    verifyWarning(fh, consistent ? QString() : QString("Not a consistent separator"));
}

// The first line counts as a header as soon as one of its fields is neither a number, nor empty,
// nor a word for a missing value. Without a header the returned text is empty.
void TestFileHandling::headerLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("header");

    // Blanks at the ends are dropped, and each run of blanks or tabs inside becomes one space.
    QTest::newRow("names") << "  id   age\tweight \n1 2 3" << QChar(' ') << true << "id age weight";
    // A word that means missing is a value, not a name; quotes aside, a number is a number.
    QTest::newRow("starts with NA") << "NA,1,2\n3,4,5" << QChar(',') << false << "";
    QTest::newRow("quoted names") << "\"id\",\"age\"\n1,2" << QChar(',') << true
                                  << "\"id\",\"age\"";
    QTest::newRow("quoted numbers") << "\"1\",\"2\"\n3,4" << QChar(',') << false << "";
    // The first field is a number, but 2.5.1 is not, and one such field is enough.
    QTest::newRow("not a number") << "1.5,2.5.1" << QChar(',') << true << "1.5,2.5.1";
    // Although many parsers accept "inf" as a number, here it counts as a name.
    QTest::newRow("infinity") << "inf,2" << QChar(',') << true << "inf,2";
    QTest::newRow("upper-case exponent") << "1.5E3,2" << QChar(',') << false << "";
    QTest::newRow("blanks after separators") << "1, 2,\t3" << QChar(',') << false << "";
    QTest::newRow("empty field") << "1,,3" << QChar(',') << false << "";
    // Nothing is split at the semicolon, so "1,2" is a single field and as such not a number.
    QTest::newRow("other separator") << "1,2" << QChar(';') << true << "1,2";
    QTest::newRow("plain numbers") << "1,2,3\nx" << QChar(',') << false << "";
    QTest::newRow("signed numbers") << "-1;+2.5;-.3" << QChar(';') << false << "";
    QTest::newRow("lower-case exponent") << "1e5\t-2.5e-3" << QChar('\t') << false << "";
    QTest::newRow("space separated") << "1 2 3" << QChar(' ') << false << "";
    // Only the first line is looked at; the name in the second one doesn't count.
    QTest::newRow("empty first line") << "\nid" << QChar(' ') << false << "";
}

void TestFileHandling::headerLine()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, found);
    QFETCH(QString, header);

    FileHandling fh;
    fh.setContent(text);
    // Set by hand, so the result doesn't depend on what checkSeparator() would have found.
    fh.separator = separator;

    // Starts as the opposite of the expected value, so the comparison fails if headerLine() leaves
    // it unset.
    bool isHeader = !found;
    QCOMPARE(fh.headerLine(&isHeader), header);
    QCOMPARE(isHeader, found);
}

// The expected number is the offset in bytes at which the first bad sequence begins, or -1 when
// the bytes are valid throughout.
void TestFileHandling::firstInvalidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("at");

    QTest::newRow("ASCII") << QByteArray("NIMPS: 5;\n") << -1;
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << -1;
    // E9 announces a sequence of three bytes, but "!" can't continue it, so the offset is that of
    // E9 itself, 3.
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xE9!") << 3;
    // Two of three bytes are present. The offset is where the sequence begins, 2, and not the end
    // of the data.
    QTest::newRow("cut short at the end") << QByteArray("ab\xE2\x82") << 2;
    // C0 AF would decode to "/", which has to be written as one byte; UTF-8 forbids longer forms.
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF") << 1;
    QTest::newRow("overlong in three bytes") << QByteArray("\xE0\x80\xAF") << 0;
    // ED A0 80 would be U+D800, half of a UTF-16 pair and no character of its own.
    QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80") << 1;
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
    QTest::newRow("lone continuation byte") << QByteArray("ok\x80") << 2;
}

void TestFileHandling::firstInvalidUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, at);
    // The cast gives both sides the same type, which QCOMPARE asks for.
    QCOMPARE(FileBytes::firstInvalidUtf8(bytes), qsizetype(at));
}

// The ending decides where it can. For .txt the bytes are looked at, unless the file is already
// known to hold commands.
void TestFileHandling::opensInImport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("knownCommandFile");
    QTest::addColumn<bool>("import");

    // The bytes look like data, but the ending .imp settles it.
    QTest::newRow("command file") << "model.imp" << QByteArray("1,2\n") << false << false;
    QTest::newRow("no ending") << "model" << QByteArray("1,2\n") << false << false;
    QTest::newRow("data, ending in capitals") << "a.CSV" << QByteArray("x") << false << true;
    QTest::newRow("SAS data set") << "a.sas7bdat" << QByteArray("x") << false << true;
    QTest::newRow("compressed SPSS") << "a.zsav" << QByteArray("x") << false << true;
    QTest::newRow("workbook") << "a.XLSX" << QByteArray("x") << false << true;
    QTest::newRow("OpenDocument sheet") << "a.ods" << QByteArray("x") << false << true;
    // Being known as a command file doesn't outweigh an ending that stands for data; in the last
    // row it does decide for .txt.
    QTest::newRow("data, known as a command file") << "a.dat" << QByteArray("x") << true << true;
    QTest::newRow("text of data") << "a.txt" << QByteArray("id age\n1 2\n") << false << true;
    // The comment line and the blanks before the command are passed over, so NIMPS is still
    // recognized.
    QTest::newRow("text of commands after a comment")
        << "a.txt" << QByteArray("# model\n  NIMPS: 5;\n") << false << false;
    QTest::newRow("text with a colon that is no command")
        << "a.txt" << QByteArray("12:30;4\n") << false << true;
    QTest::newRow("text known as a command file")
        << "a.txt" << QByteArray("1 2\n") << true << false;
}

void TestFileHandling::opensInImport()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, knownCommandFile);
    QFETCH(bool, import);

    QTemporaryDir kinds;
    const QString path = writeFixture(kinds, name, bytes);
    QCOMPARE(DataFileKinds::opensInImport(path, knownCommandFile), import);
}

QTEST_MAIN(TestFileHandling)
#include "tst_filehandling.moc"
