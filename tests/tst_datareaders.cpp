#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>

#include <sys/stat.h>

#include <memory>

#include "cstatsimport.h"
#include "datasource.h"
#include "fixtures.h"
#include "rowparser.h"
#include "sidebyside.h"
#include "textfilereader.h"
#include "workerpool.h"

// The readers that fill the import table off the GUI thread, driven here on the test's thread.
class TestDataReaders : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void changedWhileRead_data();
    void changedWhileRead();
    void textAndDocument();
    void cancelled();
    void twoCoresGiveTheSameRows();
    void splitWorkBesideOtherWork();
    void quotedHalvesMeet_data();
    void quotedHalvesMeet();
    void bytesSplitAsTheDecodedText_data();
    void bytesSplitAsTheDecodedText();
    void linesAreViewsIntoTheText_data();
    void linesAreViewsIntoTheText();
    void readInPiecesAsAWhole_data();
    void readInPiecesAsAWhole();
    void readerByKind_data();
    void readerByKind();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestDataReaders::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Pipes block, devices never end, folders hold no text, and a huge file would not fit.
void TestDataReaders::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pipe") << "pipe"
                          << "It is not a regular file.";
    QTest::newRow("device") << "device"
                            << "It is not a regular file.";
    QTest::newRow("folder") << "folder"
                            << "It is not a regular file.";
    QTest::newRow("2 GiB") << "large"
                           << "It holds 2048.0 MB; data files larger than 1536.0 MB are not read.";
}

void TestDataReaders::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = dir->filePath(kind);
    if (kind == "pipe")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "device")
        path = "/dev/zero";
    else if (kind == "folder")
        QVERIFY(QDir(dir->path()).mkdir(kind));
    else {
        QFile large(path); // sparse: nothing is written, and nothing may be read
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(qint64(2048) * 1024 * 1024));
    }
    TextFileReader reader(path, true);
    ReadProgress progress;
    QVERIFY(!reader.read(progress));
    QCOMPARE(reader.error(), reason);
    QVERIFY(!reader.openFailed);
    QVERIFY(reader.lines.isEmpty());
    QVERIFY(!reader.document);
}

// What was read would stand for no file at all.
void TestDataReaders::changedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("shrinks") << "shrinks";
    QTest::newRow("grows") << "grows";
    QTest::newRow("vanishes") << "vanishes";
}

void TestDataReaders::changedWhileRead()
{
    QFETCH(QString, change);
    const QByteArray line(99, '1');
    QByteArray bytes;
    while (bytes.size() < 10 * 1024 * 1024) // several pieces of reading
        bytes += line + '\n';
    const QString path = writeFixture(*dir, "data.dat", bytes);
    bool changed = false;
    // The first report comes after the first piece has been read, on the reading thread.
    ReadProgress progress([&](int) {
        if (changed)
            return;
        changed = true;
        QFile file(path);
        if (change == "shrinks")
            QVERIFY(file.resize(1000));
        else if (change == "grows")
            QVERIFY(file.open(QIODevice::Append) && file.write("2\n") == 2);
        else
            QVERIFY(file.remove());
    });
    TextFileReader reader(path);
    QVERIFY(!reader.read(progress));
    QVERIFY(changed);
    QCOMPARE(reader.error(), QString("It changed while it was read."));
    QVERIFY(reader.lines.isEmpty());
}

void TestDataReaders::textAndDocument()
{
    // A byte order mark starts no line of the text; one further on is a character of its own.
    const QString path = writeFixture(*dir, "data.dat",
        QByteArrayLiteral("\xEF\xBB\xBF"
                          "a\tb\r\n1\r2\r\n\xEF\xBB\xBF\n3\0after\n4"));
    TextFileReader reader(path, true);
    ReadProgress progress;
    QVERIFY(reader.read(progress));
    const QString mark(QChar::ByteOrderMark);
    QCOMPARE(reader.lines.text(), "a\tb\n1\r2\n" + mark + "\n3");
    QCOMPARE(reader.lines.toList(), (QStringList {"a\tb", "1\r2", mark, "3"}));
    QVERIFY(reader.document);
    reader.document->filling().waitForFinished();
    QVERIFY(reader.document->isDone());
    const std::unique_ptr<QTextDocument> document = reader.document->take();
    QVERIFY(document);
    // What the text view showed when it was handed the text itself.
    QTextDocument shown;
    shown.setPlainText(reader.lines.text());
    QCOMPARE(document->toPlainText(), shown.toPlainText());
    QCOMPARE(document->blockCount(), 5);
    QCOMPARE(document->thread(), thread());
    QVERIFY(!document->isModified());
    QVERIFY(!document->isUndoAvailable());
    QVERIFY(!reader.document->take());
}

void TestDataReaders::cancelled()
{
    const QString path = writeFixture(*dir, "data.dat", QByteArray(9 * 1024 * 1024, '1'));
    TextFileReader reader(path);
    ReadProgress progress;
    progress.cancel();
    QVERIFY(!reader.read(progress));
    QVERIFY(reader.error().isEmpty());
    QVERIFY(reader.lines.isEmpty());

    // A gigabyte is read in pieces, and a cancel stops it at the piece it is at (sparse: the
    // pieces not read are never in memory).
    const QString large = dir->filePath("large.dat");
    {
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1024) * 1024 * 1024));
    }
    int reports = 0;
    ReadProgress stopping([&](int) {
        ++reports;
        stopping.cancel();
    });
    TextFileReader gigabyte(large);
    QVERIFY(!gigabyte.read(stopping));
    QCOMPARE(reports, 1);
    QVERIFY(gigabyte.error().isEmpty());
    QVERIFY(gigabyte.lines.isEmpty());

    QStringList lines;
    for (int i = 0; i < 3 * RowParser::linesPerThread; ++i)
        lines << "1 2";
    RowParser parser(TextLines(lines), QLatin1Char(' '), false);
    QVERIFY(!parser.read(progress));
}

// The halves parsed on two cores join into the rows one pass would give, whatever the line
// widths, blank lines and separators around the seam.
void TestDataReaders::twoCoresGiveTheSameRows()
{
    QStringList lines {"a,b,c"};
    QList<QStringList> expected;
    int widest = 0;
    for (int i = 0; i < 2 * RowParser::linesPerThread + 1001; ++i) {
        if (i % 997 == 0) {
            lines << "   ";
            continue;
        }
        QStringList fields;
        for (int f = 0; f <= i % 5; ++f)
            fields << QString::number(i * 10 + f);
        lines << fields.join(QStringLiteral(" , "));
        expected << fields;
        widest = qMax(widest, int(fields.size()));
    }
    lines << "ü,  x  y ,";
    expected << QStringList {"ü", "x y", ""};

    RowParser parser(TextLines(lines), QLatin1Char(','), true);
    ReadProgress progress;
    QVERIFY(parser.read(progress));
    QCOMPARE(parser.widest, widest);
    QCOMPARE(parser.rows.count(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(parser.rows.row(row), expected.at(row));
}

// Records with line breaks in quotes are cut on two cores as one pass would cut them, wherever
// the middle falls, also when a stray quote makes the quotes before it misleading.
void TestDataReaders::quotedHalvesMeet_data()
{
    QTest::addColumn<bool>("stray");
    QTest::newRow("quotes in pairs") << false;
    QTest::newRow("a stray quote early on") << true;
}

void TestDataReaders::quotedHalvesMeet()
{
    QFETCH(bool, stray);
    QByteArray text = "\"id\",\"note\",\"x\"\n";
    QList<QStringList> expected;
    for (int i = 0; i < 2 * RowParser::linesPerThread + 1001; ++i) {
        const QByteArray number = QByteArray::number(i);
        if (stray && i == 5) {
            text += number + ",1\"2,x\n";
            expected << QStringList {number, "1\"2", "x"};
        } else if (i % 3 == 0) {
            text += number + ",\"q " + number + "\nnext\", x\n";
            expected << QStringList {number, "q " + number + " next", "x"};
        } else {
            text += number + ", \"a \"\"b\"\"\" ,x\n";
            expected << QStringList {number, "a \"b\"", "x"};
        }
    }

    RowParser parser(TextLines(text), QLatin1Char(','), true);
    ReadProgress progress;
    QVERIFY(parser.read(progress));
    QVERIFY(parser.quoted);
    QCOMPARE(parser.widest, 3);
    QCOMPARE(parser.rows.count(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(parser.rows.row(row), expected.at(row));
}

// A load runs on a worker and a document fills beside it while the load splits its parse in
// two: the halves still run at once. With every worker busy, the other half runs after the
// first instead of waiting for a worker that never comes.
void TestDataReaders::splitWorkBesideOtherWork()
{
    QThreadPool& pool = workerPool();
    // Shared with the occupying work, which may still be waking when the test has ended.
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    struct Releaser // lets the occupying work end whatever the test found
    {
        std::shared_ptr<QSemaphore> release;
        int count = 0;
        ~Releaser() { release->release(count); }
    } releaser {release};
    const auto occupy = [&](int vCount) {
        for (int i = 0; i < vCount; ++i)
            pool.start([started, release] {
                started->release();
                release->acquire();
            });
        releaser.count += vCount;
        return started->tryAcquire(vCount, 20000);
    };

    QVERIFY(occupy(2));
    QSemaphore secondStarted;
    bool together = false;
    runSideBySide(
        [&] { together = secondStarted.tryAcquire(1, 20000); }, [&] { secondStarted.release(); });
    QVERIFY(together);

    QVERIFY(occupy(pool.maxThreadCount() - 2));
    bool second = false;
    runSideBySide([] {}, [&second] { second = true; });
    QVERIFY(second);
}

// The rows are cut from the bytes, not from the decoded text, yet must be the rows the text
// gives: split at runs of any white space QChar::isSpace knows, or at the separator with each
// field simplified, blank lines left out. Every character of the first plane and some beyond,
// and lines of bytes that are not always UTF-8, with spaces of several bytes among them.
void TestDataReaders::bytesSplitAsTheDecodedText_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("white space") << " ";
    QTest::newRow("comma") << ",";
    QTest::newRow("tab") << "\t";
    QTest::newRow("beyond ASCII") << QString::fromUtf8("§");
}

void TestDataReaders::bytesSplitAsTheDecodedText()
{
    QFETCH(QString, separator);
    const QChar sep = separator.at(0);
    QByteArray bytes = "1 2\n";
    for (uint code = 1; code < 0x30000; code += code < 0x10000 ? 1 : 97) {
        // A quote opens a quoted field beside any separator but a space; those have rows of
        // their own.
        if (code == '\n' || QChar::isSurrogate(code) || (code == '"' && sep != ' '))
            continue;
        const QString c = QString::fromUcs4(&code, 1);
        bytes += QString("1" + c + "2" + sep + " " + c + "x" + c + c + "y " + c + sep + c + "\n")
                     .toUtf8();
    }
    // Pieces of spaces, and bytes that are never UTF-8 or start a character they do not end.
    const QList<QByteArray> pieces {"1", "-9.5", " ", ",", "\t", "\r", "\xC2\xA0", "\xC2", "\xA0",
        "\xE2\x80\x80", "\xE2\x80", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xE1\x9A\x80",
        "\xEF\xBB\xBF", "\xFF", "\xED\xA0\x80", "\xF0\x9D\x91\xA5", "\xC0\xA0", "\xE0\x80\xA0",
        separator.toUtf8()};
    QRandomGenerator random(5);
    for (int line = 0; line < 20000; ++line) {
        const int length = random.bounded(12);
        for (int i = 0; i < length; ++i)
            bytes += pieces.at(random.bounded(pieces.size()));
        bytes += '\n';
    }

    RowParser parser(TextLines(bytes), sep, false);
    ReadProgress progress;
    QVERIFY(parser.read(progress));
    QList<QStringList> expected;
    int widest = 0;
    for (const QString& line : QString::fromUtf8(bytes).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList fields;
        if (sep == QLatin1Char(' ')) {
            fields = line.simplified().split(' ');
        } else {
            for (const QString& field : line.split(sep))
                fields.append(field.simplified());
        }
        expected.append(fields);
        widest = qMax(widest, int(fields.size()));
    }
    QCOMPARE(parser.rows.count(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        if (parser.rows.row(row) != expected.at(row))
            QFAIL(qPrintable(QString("row %1: [%2] instead of [%3]")
                                 .arg(row)
                                 .arg(parser.rows.row(row).join('|'), expected.at(row).join('|'))));
    QCOMPARE(parser.widest, widest);
}

// The one text and its index must give the lines a split at '\n' gives, at both ends too, and
// the text decoded as a whole would give.
void TestDataReaders::linesAreViewsIntoTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("one line") << "1 2 3";
    QTest::newRow("line end last") << "a\nb\n";
    QTest::newRow("only line ends") << "\n\n";
    QTest::newRow("blank lines between") << "h\n\n1\r\n\n2";
    QTest::newRow("not latin") << QString::fromUtf8("ü é\n€\n\xF0\x9D\x91\xA5 longest");
}

void TestDataReaders::linesAreViewsIntoTheText()
{
    QFETCH(QString, text);
    const QStringList expected = text.split(QLatin1Char('\n'));
    const QByteArray bytes = text.toUtf8();
    const TextLines lines(bytes);
    QCOMPARE(lines.toList(), expected);
    QCOMPARE(lines.text(), text);
    QVERIFY(lines.bytes().isSharedWith(bytes));
    QCOMPARE(lines.textSize(), qsizetype(text.size()));
    int longest = -1;
    for (int line = 0; line < expected.size(); ++line)
        if (longest < 0 || expected.at(line).toUtf8().size() > expected.at(longest).toUtf8().size())
            longest = line;
    int longestBytes = 0;
    QCOMPARE(lines.longestLine(&longestBytes), longest);
    QCOMPARE(longestBytes, expected.at(longest).toUtf8().size());
    for (int from = 0; from <= expected.size(); ++from) {
        QCOMPARE(lines.textFrom(from), expected.mid(from).join(QLatin1Char('\n')));
        for (int to = from; to <= expected.size(); ++to)
            QCOMPARE(lines.bytesIn(from, to),
                qsizetype(expected.mid(from, to - from).join("").toUtf8().size()));
    }
    QCOMPARE(TextLines(expected).toList(), expected);
    QVERIFY(TextLines(QStringList()).isEmpty());
}

// The reader looks each piece of a file through as it comes in; what it finds must be what the
// whole text gives, wherever the line ends, CRs and NULs fall among the pieces.
void TestDataReaders::readInPiecesAsAWhole_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("plain") << QByteArray("9 9\n8 8");
    QTest::newRow("CR LF after the first piece") << QByteArray("9 9\r\n8 8\r\n");
    QTest::newRow("NUL after the first piece")
        << QByteArray("9 9\n8", 5) + QByteArray("\0 8\n7", 5);
    QTest::newRow("line end last") << QByteArray("\n");
}

void TestDataReaders::readInPiecesAsAWhole()
{
    QFETCH(QByteArray, tail);
    // Lines of odd lengths, so that line ends fall on and around the piece boundaries.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
        bytes += QByteArray::number(i) + ' ' + QByteArray(i % 37, '5') + '\n';
    bytes += tail;
    const QString path = writeFixture(*dir, "pieces.dat", bytes);
    TextFileReader reader(path);
    ReadProgress progress;
    QVERIFY(reader.read(progress));
    const TextLines whole(TextLines::fileText(bytes));
    QCOMPARE(reader.lines.bytes(), whole.bytes());
    const auto split = [](const TextLines& vLines) {
        QByteArrayList list;
        for (int line = 0; line < vLines.count(); ++line)
            list << QByteArray(vLines.lineData(line), vLines.lineSize(line));
        return list;
    };
    QCOMPARE(split(reader.lines), split(whole));
}

// A file goes to the reader its ending names, in any case; any other file is read as text.
void TestDataReaders::readerByKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("statistics");
    QTest::newRow("SPSS") << "survey.sav" << true;
    QTest::newRow("Stata, upper case") << "SURVEY.DTA" << true;
    QTest::newRow("SAS transport") << "survey.xpt" << true;
    QTest::newRow("comma separated") << "data.csv" << false;
    QTest::newRow("no ending") << "survey" << false;
    QTest::newRow("statistics ending inside the name") << "survey.sav.txt" << false;
}

void TestDataReaders::readerByKind()
{
    QFETCH(QString, file);
    QFETCH(bool, statistics);
    const std::unique_ptr<DataSource> source = DataSource::forFile(dir->filePath(file));
    QCOMPARE(dynamic_cast<CStatsImport*>(source.get()) != nullptr, statistics);
    // Only a statistics file's text is the table's, and only it has labels.
    QCOMPARE(source->ownsText(), !statistics);
    QCOMPARE(source->hasLabels(), statistics);
}

QTEST_GUILESS_MAIN(TestDataReaders)
#include "tst_datareaders.moc"
