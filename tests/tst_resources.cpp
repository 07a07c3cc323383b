/*
 * Checks the files built into the program through Qt's resource system, so that a lost file, a
 * converted line end or an unwanted compression fails a test. One helper reads texts and images as
 * raw bytes, which are then compared with fixed sizes, line counts and contents. One test goes
 * further and compares the application's identity, as Qt reports it, with the lines of a text
 * resource.
 */
#include <QFile>
#include <QImage>
#include <QResource>
#include <QTest>

#include "msettings.h"
#include "settingsobjects.h"

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void textBytes_data();
    void textBytes();
    void defaultCommandSetLines();
    void keywordsSplitCleanly();
    void projectInformation();
    void images();
    void nothingCompressed();
};

// A resource that cannot be opened gives an empty array, so a missing file shows up in the callers
// as wrong content, a size of 0 against 364 for instance, and not as an error of its own.
static QByteArray resourceBytes(const QString& vPath)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

enum LineEnds { CrLfAfterEvery, LfBetween, LfAfterEvery };
// Data columns need a type known to Qt's meta-type system, and the macro has to stand outside any
// function or class.
Q_DECLARE_METATYPE(LineEnds)

void TestResources::textBytes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::addColumn<LineEnds>("lineEnds");
    // A count of -1 switches the line check off for that row.
    QTest::addColumn<int>("lines");

    QTest::newRow("command set") << ":/strings/sDefaultCommandSet" << 364 << CrLfAfterEvery << 15;
    QTest::newRow("keywords") << ":/strings/sDefaultKeyowrds" << 92 << LfBetween << 14;
    QTest::newRow("project information")
        << ":/strings/sProjectInformation" << 89 << LfAfterEvery << 4;
    QTest::newRow("about") << ":/strings/sAbout" << 356 << CrLfAfterEvery << 4;
    QTest::newRow("change log") << ":/strings/sChangeLog" << 6068 << CrLfAfterEvery << -1;
    QTest::newRow("output sample") << ":/strings/sOutputExample" << 494 << CrLfAfterEvery << 12;
}

void TestResources::textBytes()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(LineEnds, lineEnds);
    QFETCH(int, lines);

    const QByteArray bytes = resourceBytes(path);
    QCOMPARE(bytes.size(), size);
    // Where char is signed, a byte such as 0xC3 is negative and would pass as below 0x80, hence
    // the cast to uchar.
    for (char c : bytes)
        QVERIFY2(uchar(c) < 0x80 && c != '\0', "text resources are plain ASCII");

    const int lf = bytes.count('\n');
    const int crlf = bytes.count("\r\n");
    switch (lineEnds) {
    case CrLfAfterEvery:
        // Equal counts mean that no line feed stands without its carriage return; the next check
        // rules out a carriage return without a line feed.
        QCOMPARE(crlf, lf);
        QCOMPARE(bytes.count('\r'), lf);
        QVERIFY(bytes.endsWith("\r\n"));
        break;
    case LfBetween:
        QCOMPARE(bytes.count('\r'), 0);
        QVERIFY(!bytes.endsWith('\n'));
        break;
    case LfAfterEvery:
        QCOMPARE(bytes.count('\r'), 0);
        QVERIFY(bytes.endsWith('\n'));
        break;
    }
    // Text with line feeds between its lines has one more line than line feeds: the keywords have
    // 13 and count as 14, while the command set has 15 and counts as 15.
    if (lines >= 0)
        QCOMPARE(lineEnds == LfBetween ? lf + 1 : lf, lines);
}

void TestResources::defaultCommandSetLines()
{
    // Splitting at the line feed leaves the carriage return on the line, so the expected values
    // end in one.
    const QList<QByteArray> lines = resourceBytes(":/strings/sDefaultCommandSet").split('\n');
    QCOMPARE(lines.size(), 16); // fifteen lines and the empty rest after the last line end
    QCOMPARE(lines.first(), QByteArray("# hashtag creates a comment line;\r"));
    QCOMPARE(lines.at(1), QByteArray("DATA: ;\r"));
    QCOMPARE(lines.at(5), QByteArray("MISSING: ;\r"));
    QCOMPARE(lines.at(14), QByteArray("SAVE: ;\r"));
    QCOMPARE(lines.last(), QByteArray());
}

void TestResources::keywordsSplitCleanly()
{
    // Nothing is trimmed here, so a carriage return, a stray blank or a line feed at the end would
    // change a word or add an empty one.
    const QStringList keywords
        = QString::fromLatin1(resourceBytes(":/strings/sDefaultKeyowrds")).split('\n');
    const QStringList expected {"DATA", "VARIABLES", "ORDINAL", "NOMINAL", "MISSING", "CLUSTERID",
        "MODEL", "FCS", "SEED", "BURN", "THIN", "NIMPS", "OPTIONS", "SAVE"};
    QCOMPARE(keywords, expected);
}

void TestResources::projectInformation()
{
    const QList<QByteArray> lines = resourceBytes(":/strings/sProjectInformation").split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(!lines.at(0).trimmed().isEmpty());
    QVERIFY(lines.at(1).startsWith("https://"));
    QCOMPARE(lines.at(2), QByteArray("Quarn GUI"));
    QCOMPARE(lines.at(3), QByteArray("Quarn GUI Version 0.7.1"));

    // The store read this identity before main(), so the settings file is found by it.
    QVERIFY(mSettings.parent() == nullptr);
    QCOMPARE(QCoreApplication::organizationName(), QString::fromLatin1(lines.at(0)));
    QCOMPARE(QCoreApplication::organizationDomain(), QString::fromLatin1(lines.at(1)));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quarn GUI"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("Quarn GUI Version 0.7.1"));
}

void TestResources::images()
{
    const QStringList names {"iABOUT", "iCANCEL", "iCLEAN", "iCLEAR", "iCLOSE", "iCONSOLE", "iCOPY",
        "iCSV", "iCUT", "iDOWN", "iFIND_REPLACE", "iFONT_DEC", "iFONT_INC", "iHELP", "iIMPORT",
        "iLEFT", "iLOG", "iLOGO", "iMINUS", "iMODEL_SPEC", "iNEW", "iNEXT", "iOK", "iOPEN",
        "iOPTION", "iOPTION_SPEC", "iOUTPUT", "iPASTE", "iPLOT", "iPLUS", "iPREV", "iQUIT", "iREDO",
        "iRESET", "iRIGHT", "iROWDELETE", "iROWINSERT", "iROWUPDATE", "iRUN", "iSAVE", "iSAVEALL",
        "iSAVEAS", "iSELECTALL", "iSTOP", "iTITLES", "iUNDO", "iUP", "iWINDOW_FULLSCREEN",
        "iWINDOW_MAXIMIZE", "iWINDOW_MINIMIZE", "iWINDOW_RESTORE", "iWINDOW_TILE", "iWORKSPACE",
        "iZOOM_IN", "iZOOM_OUT"};
    QCOMPARE(names.size(), 55);
    // Both lists must agree in order as well as content, so a new image has to be entered at its
    // place in the name order, as iLOG before iLOGO.
    QCOMPARE(QDir(":/images").entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        const QString path = ":/images/" + name;
        // The names have no extension to tell the format, so the PNG signature at the start of the
        // bytes does.
        QVERIFY2(resourceBytes(path).startsWith("\x89PNG\r\n\x1a\n"), qPrintable(path));
        const QImage image(path);
        const QSize size = name == "iLOGO" ? QSize(250, 250) : QSize(80, 80);
        QVERIFY2(image.size() == size, qPrintable(path));
    }
}

void TestResources::nothingCompressed()
{
    for (const QString& dir : {QStringLiteral(":/images"), QStringLiteral(":/strings")})
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            QCOMPARE(QResource(dir + "/" + name).compressionAlgorithm(), QResource::NoCompression);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
