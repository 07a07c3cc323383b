// Measures the Import Data screen on a realistic data file beside a plain read-and-split loop.
//
//   import_bench [--rows N] [--columns N]   generates the file and runs both measurements
//   import_bench --measure baseline|screen FILE   one measurement, in a process of its own, so
//                                                 that each peak of memory is its own

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include "csettings.h"
#include "processobjects.h"
#include "vimport.h"

namespace {

// Resident memory figures of this process in kB: "VmRSS" now, "VmHWM" its peak.
long statusKb(const char* vKey)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(vKey))
            return line.mid(int(qstrlen(vKey)) + 1).simplified().split(' ').value(0).toLong();
    return -1;
}

void report(const char* vKey, double vValue)
{
    std::printf("%s=%.1f\n", vKey, vValue);
    std::fflush(stdout);
}

// A header line, then numbers with two decimals separated by spaces; one value in fifty is -99.
bool generate(const QString& vPath, int vRows, int vColumns)
{
    QFile file(vPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray line;
    for (int column = 0; column < vColumns; ++column)
        line += (column ? " x" : "x") + QByteArray::number(column + 1);
    file.write(line + '\n');
    QRandomGenerator random(7);
    for (int row = 0; row < vRows; ++row) {
        line.clear();
        for (int column = 0; column < vColumns; ++column) {
            if (column)
                line += ' ';
            if (random.bounded(50) == 0)
                line += "-99";
            else
                line += QByteArray::number(random.bounded(100000) / 100.0, 'f', 2);
        }
        file.write(line + '\n');
    }
    return true;
}

int measureBaseline(const QString& vPath)
{
    const long startKb = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.readAll());
    QList<QStringList> rows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) // the first line holds the names
        if (!lines.at(i).trimmed().isEmpty())
            rows.append(lines.at(i).simplified().split(QLatin1Char(' ')));
    report("read_split_ms", timer.elapsed());
    report("rows", rows.size());
    report("peak_mb", (statusKb("VmHWM:") - startKb) / 1024.0);
    return 0;
}

// Accepts the file dialog that Open shows with the given path.
void answerFileDialog(const QString& vPath)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, vPath] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->deleteLater();
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(vPath);
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start(1);
}

// Milliseconds per repaint of the table after each of a number of scroll steps.
double scrollCost(QTableView* vTable, QScrollBar* vBar, int vSteps, bool vRandom)
{
    QRandomGenerator random(11);
    QElapsedTimer timer;
    timer.start();
    for (int step = 0; step < vSteps; ++step) {
        const int value = vRandom ? random.bounded(vBar->maximum() + 1)
                                  : qMin(vBar->maximum(), step * vBar->pageStep());
        vBar->setValue(value);
        vTable->viewport()->repaint();
        vTable->verticalHeader()->viewport()->repaint();
        vTable->horizontalHeader()->viewport()->repaint();
    }
    return double(timer.nsecsElapsed()) / 1e6 / vSteps;
}

int measureScreen(int argc, char** argv, const QString& vPath)
{
    QApplication app(argc, argv);
    emit cSettings.do_apply();
    VImport screen;
    screen.resize(1200, 900);
    screen.show();
    app.processEvents();
    const long startKb = statusKb("VmRSS:");

    auto* table = screen.findChild<QTableView*>(QStringLiteral("tv_DataFrame"));
    auto* text = screen.findChild<QPlainTextEdit*>(QStringLiteral("te_FileContent"));
    answerFileDialog(vPath);
    QElapsedTimer timer;
    timer.start();
    screen.findChild<QToolButton*>(QStringLiteral("tb_Open"))->click();
    app.processEvents();
    screen.repaint();
    report("open_to_table_ms", timer.elapsed());
    report("rows", table->model()->rowCount());
    report("text_blocks", text->blockCount());

    report("scroll_page_ms", scrollCost(table, table->verticalScrollBar(), 200, false));
    report("scroll_jump_ms", scrollCost(table, table->verticalScrollBar(), 200, true));
    report("scroll_sideways_ms", scrollCost(table, table->horizontalScrollBar(), 50, false));

    // The missing code is read at each cell, so a new code costs one repaint.
    timer.restart();
    screen.findChild<QLineEdit*>(QStringLiteral("leImportMissingValue"))->setText("0");
    table->viewport()->repaint();
    report("new_missing_code_ms", timer.elapsed());
    report("peak_mb", (statusKb("VmHWM:") - startKb) / 1024.0);
    report("resident_mb", (statusKb("VmRSS:") - startKb) / 1024.0);
    return 0;
}

QMap<QString, QString> runMeasurement(const QString& vMode, const QString& vPath)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--measure"), vMode, vPath, QStringLiteral("-platform"),
            QStringLiteral("offscreen")});
    process.waitForFinished(-1);
    QMap<QString, QString> figures;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            figures.insert(
                QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return figures;
}

int drive(int vRows, int vColumns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.dat"));
    if (!dir.isValid() || !generate(path, vRows, vColumns))
        return 1;
    const double fileMb = QFile(path).size() / 1024.0 / 1024.0;
    std::printf("Data file: %d rows x %d columns, header line, 2%% missing codes, %.1f MB\n\n",
        vRows, vColumns, fileMb);
    const QMap<QString, QString> baseline = runMeasurement(QStringLiteral("baseline"), path);
    const QMap<QString, QString> screen = runMeasurement(QStringLiteral("screen"), path);
    auto value = [](const QMap<QString, QString>& vFigures, const char* vKey) {
        return vFigures.value(QString::fromLatin1(vKey), QStringLiteral("?")).toUtf8();
    };
    std::printf("%-44s %12s %12s\n", "figure", "screen", "baseline");
    std::printf("%-44s %12s %12s\n", "open to table shown (ms) / read and split",
        value(screen, "open_to_table_ms").constData(),
        value(baseline, "read_split_ms").constData());
    std::printf("%-44s %12s %12s\n", "rows in the table / rows split",
        value(screen, "rows").constData(), value(baseline, "rows").constData());
    std::printf("%-44s %12s %12s\n", "peak memory growth (MB)",
        value(screen, "peak_mb").constData(), value(baseline, "peak_mb").constData());
    std::printf(
        "%-44s %12s\n", "memory growth once open (MB)", value(screen, "resident_mb").constData());
    std::printf("%-44s %12s\n", "scroll one page down, repaint (ms)",
        value(screen, "scroll_page_ms").constData());
    std::printf("%-44s %12s\n", "jump to a random row, repaint (ms)",
        value(screen, "scroll_jump_ms").constData());
    std::printf("%-44s %12s\n", "scroll one page sideways, repaint (ms)",
        value(screen, "scroll_sideways_ms").constData());
    std::printf("%-44s %12s\n", "new missing code, repaint (ms)",
        value(screen, "new_missing_code_ms").constData());
    std::printf("\nfile size %.1f MB; peak memory growth %.1fx the file size (baseline %.1fx)\n",
        fileMb, value(screen, "peak_mb").toDouble() / fileMb,
        value(baseline, "peak_mb").toDouble() / fileMb);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = [argc, argv] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.value(0) == QLatin1String("--measure")) {
        if (args.value(1) == QLatin1String("baseline"))
            return measureBaseline(args.value(2));
        return measureScreen(argc, argv, args.value(2));
    }
    int rows = 100000;
    int columns = 100;
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--columns"))
            columns = args.at(i + 1).toInt();
    }
    QCoreApplication app(argc, argv);
    return drive(rows, columns);
}
