/*
 * Checks the missing-data picture and the view around it, from a small mask to files read back
 * from disk. The helpers turn a mask into a shared MissingSummary, which is set on the picture or
 * the view. Colours are then sampled at the rectangles matrixCell reports, so layout and painting
 * are checked against each other. Exports go to a temporary folder shared by the tests, and the
 * button tests queue dialog answers in a ModalWatcher before they click.
 */
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures.h"
#include "modalwatcher.h"
#include "toplevels.h"
#include "vmissingdata.h"
#include "wmissingpicture.h"

namespace {

// Rows of "M." as in the summary's own tests; M marks a missing cell.
std::shared_ptr<const MissingSummary> summaryOf(const QStringList& vRows)
{
    // The first row fixes the column count, so the list must not be empty and no later row may be
    // longer than the first.
    MissingMask mask(vRows.size(), vRows.first().size());
    for (int r = 0; r < vRows.size(); ++r)
        for (int c = 0; c < vRows.at(r).size(); ++c)
            if (vRows.at(r).at(c) == QLatin1Char('M'))
                mask.set(r, c);
    return std::make_shared<const MissingSummary>(mask);
}

// Every pattern distinct: row r misses the columns of r's bits.
std::shared_ptr<const MissingSummary> distinctPatterns(int vRows, int vColumns)
{
    // Row 5 is binary 101 and misses columns 0 and 2. The patterns stay distinct only up to
    // 2^vColumns rows: 64 rows just fit in 6 columns.
    MissingMask mask(vRows, vColumns);
    // Columns from 31 on are never missing: the c < 31 test comes first and keeps the shift below
    // the width of a 32-bit int, where it would be undefined.
    for (int r = 0; r < vRows; ++r)
        for (int c = 0; c < vColumns; ++c)
            if (c < 31 && (r >> c & 1))
                mask.set(r, c);
    return std::make_shared<const MissingSummary>(mask);
}

} // namespace

class TestVMissingData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanup();
    void pictureShowsThePatterns();
    void exports();
    void patternsCapped();
    void manyColumnsStayNarrow();
    void exportButtons();
    void exportDialogFolderAndName_data();
    void exportDialogFolderAndName();

private:
    QTemporaryDir dir;
};

// Runs after each test and data row, so a window left open is charged to the test that opened it.
void TestVMissingData::cleanup()
{
    verifyNoTopLevels();
}

void TestVMissingData::pictureShowsThePatterns()
{
    WMissingPicture picture;
    picture.setSummary(summaryOf({"M..", "M.M", "...", "M.."}), {"a", "b", "c"});
    const QImage image = picture.image();
    QCOMPARE(image.size(), picture.pictureSize());
    // Patterns by frequency: "M.." twice, then "M.M" and "..." once each.
    const QStringList expected {"M..", "M.M", "..."};
    QCOMPARE(picture.patternsShown(), 3);
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c) {
            const QColor want = expected.at(p).at(c) == QLatin1Char('M')
                ? WMissingPicture::missingColour
                : WMissingPicture::observedColour;
            const QRect cell = picture.matrixCell(p, c);
            // An empty rectangle would still give a centre to sample, so it is ruled out first.
            QVERIFY(!cell.isEmpty());
            QCOMPARE(image.pixelColor(cell.center()), want);
        }
    // Patterns count from 0, so 3 is one past the last and has no cell.
    QVERIFY(picture.matrixCell(3, 0).isEmpty());
    QVERIFY(picture.morePatternsText().isEmpty());
}

void TestVMissingData::exports()
{
    WMissingPicture picture;
    picture.setSummary(summaryOf({"M..", "..M", "..."}), {"x", "y", "z"});
    const QString png = dir.filePath("picture.png");
    const QString svg = dir.filePath("picture.svg");
    QString reason;
    QVERIFY(picture.exportPng(png, &reason));
    QVERIFY(picture.exportSvg(svg, &reason));

    const QImage read(png);
    QCOMPARE(read.size(), picture.pictureSize());
    const QRect cell = picture.matrixCell(0, 0); // the first of three single-row patterns
    QCOMPARE(read.pixelColor(cell.center()), WMissingPicture::missingColour);

    const QByteArray svgBytes = readBytes(svg);
    QVERIFY(svgBytes.contains("<svg"));
    QVERIFY(svgBytes.contains(QStringLiteral("viewBox=\"0 0 %1 %2\"")
                                  .arg(picture.pictureSize().width())
                                  .arg(picture.pictureSize().height())
                                  .toUtf8()));
    // The text checks above cannot tell whether the document as a whole can be parsed; the
    // renderer can.
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox().size(), picture.pictureSize());

    // A failed write says why and leaves nothing.
    QVERIFY(!picture.exportPng(dir.filePath("none/p.png"), &reason));
    QVERIFY(!reason.isEmpty());
    // Without this the reason left by the PNG failure would satisfy the check on the SVG one.
    reason.clear();
    QVERIFY(!picture.exportSvg(dir.filePath("none/p.svg"), &reason));
    QVERIFY(!reason.isEmpty());
}

void TestVMissingData::patternsCapped()
{
    WMissingPicture picture;
    const auto summary = distinctPatterns(64, 6);
    picture.setSummary(summary, {});
    QCOMPARE(int(summary->patterns.size()), 64);
    QCOMPARE(picture.patternsShown(), WMissingPicture::maxPatternsShown);
    // Of 64 patterns 24 are left out, so the cap is 40; each pattern has one row, hence 24 rows as
    // well.
    QCOMPARE(picture.morePatternsText(), QString("24 more patterns (24 rows)"));
    QVERIFY(picture.matrixCell(WMissingPicture::maxPatternsShown, 0).isEmpty());
    QVERIFY(!picture.matrixCell(WMissingPicture::maxPatternsShown - 1, 5).isEmpty());
    // One pattern over the cap, 41 in all, brings the singular wording.
    picture.setSummary(distinctPatterns(WMissingPicture::maxPatternsShown + 1, 6), {});
    QCOMPARE(picture.morePatternsText(), QString("1 more pattern (1 row)"));
}

void TestVMissingData::manyColumnsStayNarrow()
{
    WMissingPicture picture;
    picture.setSummary(distinctPatterns(100, 1000), {});
    QVERIFY(picture.pictureSize().width() <= 1200);
    QCOMPARE(picture.matrixCell(0, 1).left() - picture.matrixCell(0, 0).left(), 1);
    // Each pattern occurs once, so the checks below count on equal frequencies keeping row order:
    // pattern 1 is row 1.
    const QImage image = picture.image();
    // Row 1 misses column 0 only.
    QCOMPARE(image.pixelColor(picture.matrixCell(1, 0).center()), WMissingPicture::missingColour);
    QCOMPARE(image.pixelColor(picture.matrixCell(1, 1).center()), WMissingPicture::observedColour);
}

void TestVMissingData::exportButtons()
{
    VMissingData view;
    auto* png = view.findChild<QPushButton*>("pbExportPng");
    auto* svg = view.findChild<QPushButton*>("pbExportSvg");
    QVERIFY(!png->isEnabled()); // nothing to draw before a table
    view.setSummary(summaryOf({"M.", ".."}), {"a", "b"});
    // One of 2 × 2 = 4 cells is missing, hence 25.0 %.
    QCOMPARE(view.findChild<QLabel*>("lblMissingSummary")->text(),
        QString("2 rows × 2 columns; 1 value missing (25.0 %) in 1 column; 1 row incomplete"));

    ModalWatcher watcher;
    watcher.answerFileDialog(dir.filePath("button.png"));
    png->click();
    QVERIFY(!QImage(dir.filePath("button.png")).isNull());
    watcher.answerFileDialog(dir.filePath("button.svg"));
    svg->click();
    QVERIFY(QSvgRenderer(dir.filePath("button.svg")).isValid());
    // The folder none does not exist, so this click brings two windows, answered in order: the
    // file dialog, then the message box.
    watcher.answerFileDialog(dir.filePath("none/button.svg"));
    watcher.answerMessageBox(QMessageBox::Ok);
    svg->click();
    // One window for each of the first two clicks and two for the third.
    QCOMPARE(watcher.seen().size(), 4);
    QCOMPARE(watcher.seen().last().caption, QString("Import Data"));
    QVERIFY(watcher.seen().last().text.startsWith("The picture could not be written to "));
}

void TestVMissingData::exportDialogFolderAndName_data()
{
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QString>("format");

    QTest::newRow("PNG beside the data file") << true << "png";
    QTest::newRow("SVG, no data file and no desktop folder") << false << "svg";
}

// The export dialog starts where the other save dialogs would, offers a name of its own, and a
// name typed without an extension gets the format's.
void TestVMissingData::exportDialogFolderAndName()
{
    QFETCH(bool, withData);
    QFETCH(QString, format);

    QSettings().clear(); // no folder remembered from an earlier export
    QTemporaryDir home; // without a Desktop folder
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    VMissingData view;
    view.setSummary(summaryOf({"M.", ".."}), {"a", "b"});
    if (withData)
        view.setSourceFile(writeFixture(dir, "survey.data.csv", "1 2\n"));
    const QString folder = withData ? dir.path() : home.path();
    ModalWatcher watcher;
    watcher.answerFileDialog(folder + "/plot");
    view.findChild<QPushButton*>(format == "png" ? "pbExportPng" : "pbExportSvg")->click();
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // changed HOME to later tests.
    qputenv("HOME", oldHome);

    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().directory, folder);
    // Only the last extension goes: survey.data.csv gives survey.data-missing.png.
    QCOMPARE(watcher.seen().first().fileName,
        (withData ? "survey.data-missing." : "data-missing.") + format);
    const QString written = folder + "/plot." + format;
    QVERIFY(format == "png" ? !QImage(written).isNull() : QSvgRenderer(written).isValid());
    QVERIFY(!QFileInfo::exists(folder + "/plot"));
}

// The class with Q_OBJECT lives in a .cpp file, so its meta-object code is included here, after
// the class.
QTEST_MAIN(TestVMissingData)
#include "tst_vmissingdata.moc"
