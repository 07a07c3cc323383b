// Measures opening a data file in the Import Data screen, with and without a missing-value code
// typed, beside references on the same file in the same run: pandas read_csv told the same code,
// a one-thread loop that converts every field with std::from_chars, and the floor of reading the
// file and finding its separators. Each measurement runs in a process of its own, so that each
// peak of memory and each CPU figure is its own, and they take turns, so that a busy machine
// hurts all alike.
//
//   import_bench [--rows N,N,...] [--columns N] [--repeats N] [--pandas SCRIPT]
//   import_bench --measure screen FILE CODE      one measurement; prints key=value lines
//   import_bench --measure loop|floor FILE SEPARATOR [CODE]
// With IMPORT_BENCH_BEFORE naming another build's import_bench, that build's screen takes its
// turns too, so that a change is measured against what it replaces in the same run.
//   import_bench --stall [--big]                 the longest GUI stall, without and with a code
// With IMPORT_BENCH_GAPS set, each gap of the GUI thread over 60 ms is told on the error output
// with the CLOCK_MONOTONIC time it ended, to be found in a profile (perf record -k
// CLOCK_MONOTONIC).

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "csettings.h"
#include "settingsobjects.h"
#include "vimport.h"
#include "wtextlinesview.h"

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

// User and system time of every thread of this process so far.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void report(const char* vKey, double vValue)
{
    std::printf("%s=%.2f\n", vKey, vValue);
    std::fflush(stdout);
}

// A header line, then numbers with two decimals separated by spaces; one value in vOneIn (fifty
// unless told) is -99.
bool generate(const QString& vPath, int vRows, int vColumns, int vOneIn = 50)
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
            if (random.bounded(vOneIn) == 0)
                line += "-99";
            else
                line += QByteArray::number(random.bounded(100000) / 100.0, 'f', 2);
        }
        file.write(line + '\n');
    }
    return true;
}

// As R and pandas export: a quoted header, commas, one cell in twenty NA, one value in five
// hundred in quotes.
bool generateQuoted(const QString& vPath, int vRows, int vColumns)
{
    QFile file(vPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray line;
    for (int column = 0; column < vColumns; ++column)
        line += (column ? ",\"x" : "\"x") + QByteArray::number(column + 1) + '"';
    file.write(line + '\n');
    QRandomGenerator random(7);
    for (int row = 0; row < vRows; ++row) {
        line.clear();
        for (int column = 0; column < vColumns; ++column) {
            if (column)
                line += ',';
            const int draw = random.bounded(1000);
            const QByteArray value = QByteArray::number(random.bounded(100000) / 100.0, 'f', 2);
            if (draw < 50)
                line += "NA";
            else if (draw < 52)
                line += '"' + value + '"';
            else
                line += value;
        }
        file.write(line + '\n');
    }
    return true;
}

// The whole file in one buffer, read as the import reads it; empty on failure.
std::vector<char> readAll(const QString& vPath)
{
    std::vector<char> bytes;
    std::FILE* file = std::fopen(vPath.toLocal8Bit().constData(), "rb");
    if (!file)
        return bytes;
    std::fseek(file, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t got = std::fread(bytes.data() + done, 1, bytes.size() - done, file);
        if (got == 0)
            break;
        done += got;
    }
    std::fclose(file);
    bytes.resize(done);
    return bytes;
}

// The reference: one thread reads the bytes and converts every field after the header line to
// a double, counting those that equal the missing-value code.
int measureLoop(const QString& vPath, char vSeparator, double vCode)
{
    const long startKb = statusKb("VmRSS:");
    const double cpu = cpuMs();
    QElapsedTimer timer;
    timer.start();
    const std::vector<char> bytes = readAll(vPath);
    std::vector<double> values;
    values.reserve(bytes.size() / 4);
    const char* end = bytes.data() + bytes.size();
    const char* p = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    p = p ? p + 1 : end;
    qint64 codes = 0;
    while (p < end) {
        while (p < end && (*p == vSeparator || *p == '\n'))
            ++p;
        double value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc()) {
            ++p;
        } else {
            values.push_back(value);
            codes += value == vCode;
        }
        p = next > p ? next : p;
    }
    report("wall_ms", timer.elapsed());
    report("cpu_ms", cpuMs() - cpu);
    report("peak_mb", (statusKb("VmHWM:") - startKb) / 1024.0);
    report("values", double(values.size()));
    report("codes", double(codes));
    return 0;
}

// The floor: read the bytes and find every separator and line end, and nothing more.
int measureFloor(const QString& vPath, char vSeparator)
{
    const long startKb = statusKb("VmRSS:");
    const double cpu = cpuMs();
    QElapsedTimer timer;
    timer.start();
    const std::vector<char> bytes = readAll(vPath);
    qint64 found[2] = {0, 0};
    const char marks[2] = {vSeparator, '\n'};
    for (int i = 0; i < 2; ++i) {
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        while (const void* at = std::memchr(p, marks[i], size_t(end - p))) {
            ++found[i];
            p = static_cast<const char*>(at) + 1;
        }
    }
    report("wall_ms", timer.elapsed());
    report("cpu_ms", cpuMs() - cpu);
    report("peak_mb", (statusKb("VmHWM:") - startKb) / 1024.0);
    report("fields", double(found[0] + found[1]));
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

// Answers "No" to any question the screen asks while the file opens, such as whether to use a
// code the file seems to hold: the run measures reading, not a second import.
void declineQuestions(QObject* vOwner)
{
    auto* timer = new QTimer(vOwner);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::No);
    });
    timer->start(1);
}

int measureScreen(int argc, char** argv, const QString& vPath, const QString& vCode)
{
    QApplication app(argc, argv);
    emit cSettings.do_apply();
    VImport screen;
    screen.resize(1200, 900);
    screen.show();
    app.processEvents();
    auto* table = screen.findChild<QTableView*>(QStringLiteral("tv_DataFrame"));
    auto* text = screen.findChild<QPlainTextEdit*>(QStringLiteral("te_FileContent"));
    // Typed before Open, as a user who knows the file's code does.
    screen.findChild<QLineEdit*>(QStringLiteral("leImportMissingValue"))->setText(vCode);
    answerFileDialog(vPath);
    // The longest the GUI thread went without serving a timer while the file was opened.
    QElapsedTimer tick;
    double stall = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        const double gap = tick.nsecsElapsed() / 1e6;
        if (gap > 60 && qEnvironmentVariableIsSet("IMPORT_BENCH_GAPS")) {
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(
                stderr, "gap %.0f ms ending at %ld.%09ld\n", gap, long(now.tv_sec), now.tv_nsec);
        }
        stall = std::max(stall, gap);
        tick.restart();
    });
    QObject questions;
    const long startKb = statusKb("VmRSS:");
    const double cpu = cpuMs();
    QElapsedTimer timer;
    timer.start();
    tick.start();
    heartbeat.start(5);
    declineQuestions(&questions);
    screen.findChild<QToolButton*>(QStringLiteral("tb_Open"))->click();
    app.processEvents();
    screen.repaint();
    report("wall_ms", timer.elapsed());
    report("cpu_ms", cpuMs() - cpu);
    report("peak_mb", (statusKb("VmHWM:") - startKb) / 1024.0);
    heartbeat.stop();
    report("stall_ms", stall);
    report("resident_mb", (statusKb("VmRSS:") - startKb) / 1024.0);
    report("rows", table->model()->rowCount());
    // A large text is shown by the lines view in the text view's place.
    const auto* lines = screen.findChild<WTextLinesView*>(QStringLiteral("te_FileLines"));
    report("text_blocks", lines->isVisible() ? lines->blockCount() : text->blockCount());
    report("scroll_page_ms", scrollCost(table, table->verticalScrollBar(), 100, false));
    report("scroll_jump_ms", scrollCost(table, table->verticalScrollBar(), 100, true));
    return 0;
}

using Figures = QMap<QString, double>;

Figures runMeasurement(const QString& vProgram, const QStringList& vArguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(vProgram, vArguments);
    process.waitForFinished(-1);
    Figures figures;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            figures.insert(QString::fromUtf8(line.left(equals)), line.mid(equals + 1).toDouble());
    }
    return figures;
}

// One reader of the file: what it is called, how it is started, and its figures so far.
struct Contender
{
    Contender(const char* vName, const QString& vProgram, const QStringList& vArguments,
        bool vStall = false)
        : name(vName), program(vProgram), arguments(vArguments), stall(vStall)
    {
    }
    const char* name;
    QString program;
    QStringList arguments;
    bool stall;
    QList<double> wall, cpu, peak, stalls;
    void run()
    {
        const Figures figures = runMeasurement(program, arguments);
        wall << figures.value(QStringLiteral("wall_ms"), -1);
        cpu << figures.value(QStringLiteral("cpu_ms"), -1);
        peak << figures.value(QStringLiteral("peak_mb"), -1);
        stalls << figures.value(QStringLiteral("stall_ms"), -1);
    }
};

double median(QList<double> vValues)
{
    if (vValues.isEmpty())
        return -1;
    std::sort(vValues.begin(), vValues.end());
    const int n = vValues.size();
    return n % 2 ? vValues.at(n / 2) : (vValues.at(n / 2 - 1) + vValues.at(n / 2)) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The import's medians over another's, wall and CPU.
struct Ratio
{
    double wall = -1, cpu = -1;
};

Ratio ratio(const Contender& vImport, const Contender& vOther)
{
    return {median(vImport.wall) / median(vOther.wall), median(vImport.cpu) / median(vOther.cpu)};
}

void printRow(const Contender& vContender, const Contender& vImport, double vFileMb)
{
    const Ratio of = ratio(vImport, vContender);
    std::printf("  %-13s %8.0f %8.0f   %7.0f MB (%4.1fx file)", vContender.name,
        median(vContender.wall), median(vContender.cpu), median(vContender.peak),
        median(vContender.peak) / vFileMb);
    if (&vContender != &vImport)
        std::printf("   import/this wall %5.2f cpu %5.2f", of.wall, of.cpu);
    if (vContender.stall)
        std::printf("   longest GUI stall %4.0f ms", median(vContender.stalls));
    std::printf("\n");
}

// What one file is read with: the screen, then its references on the same file.
QList<Contender> contenders(
    const QString& vPath, char vSeparator, const QString& vCode, const QString& vPandas, bool vLoop)
{
    const QString self = QCoreApplication::applicationFilePath();
    // Debian's interpreter, where Debian's pandas is.
    const QString python = qEnvironmentVariable("PYTHON", QStringLiteral("/usr/bin/python3"));
    const QString separator = QString(QLatin1Char(vSeparator));
    QList<Contender> list;
    list.append(Contender("import", self,
        {QStringLiteral("--measure"), QStringLiteral("screen"), vPath, vCode,
            QStringLiteral("-platform"), QStringLiteral("offscreen")},
        true));
    // Another build's screen, to compare a change in the same run.
    const QString before = qEnvironmentVariable("IMPORT_BENCH_BEFORE");
    if (!before.isEmpty()) {
        list.append(Contender("import before", before,
            {QStringLiteral("--measure"), QStringLiteral("screen"), vPath, vCode,
                QStringLiteral("-platform"), QStringLiteral("offscreen")},
            true));
    }
    list.append(Contender("pandas", python, {vPandas, vPath, separator, vCode}));
    if (vLoop) {
        // With no code typed the loop still counts -99: it costs the same either way.
        list.append(Contender("from_chars", self,
            {QStringLiteral("--measure"), QStringLiteral("loop"), vPath, separator,
                vCode.isEmpty() ? QStringLiteral("-99") : vCode}));
    }
    list.append(Contender("read+memchr", self,
        {QStringLiteral("--measure"), QStringLiteral("floor"), vPath, separator}));
    return list;
}

// Reads one file in turns with the references and prints their medians under vHeading;
// returns the import's ratios to pandas.
Ratio compare(const QString& vHeading, QList<Contender> vContenders, double vFileMb, int vRepeats)
{
    const int turns = vContenders.size();
    for (int repeat = 0; repeat < vRepeats; ++repeat)
        for (int turn = 0; turn < turns; ++turn) // a different one goes first each round
            vContenders[(turn + repeat) % turns].run();
    std::printf("\n%s, %.1f MB (load average now %s)\n", qPrintable(vHeading), vFileMb,
        qPrintable(loadAverage()));
    std::printf("  %-13s %8s %8s   %s\n", "", "wall ms", "cpu ms", "peak memory growth");
    for (const Contender& contender : vContenders)
        printRow(contender, vContenders.first(), vFileMb);
    std::fflush(stdout);
    const auto pandas = std::find_if(vContenders.begin(), vContenders.end(),
        [](const Contender& vContender) { return qstrcmp(vContender.name, "pandas") == 0; });
    return ratio(vContenders.first(), *pandas);
}

int drive(const QList<int>& vRows, int vColumns, int vRepeats, const QString& vPandas)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("Open to table: the Import Data screen (text, table and missing-data summary "
                "shown) beside pandas read_csv,\na one-thread loop that reads the file and "
                "converts every field with std::from_chars counting the code, and\nthe floor "
                "that reads the file and finds every separator and line end with memchr. %d "
                "rounds taking\nturns; medians; CPU is user+system of all the process's "
                "threads.\n",
        vRepeats);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    const QString code = QStringLiteral("-99");
    Ratio withCode;
    for (const int rows : vRows) {
        const QString path = dir.filePath(QStringLiteral("bench%1.dat").arg(rows));
        if (!generate(path, rows, vColumns))
            return 1;
        const double fileMb = QFile(path).size() / 1024.0 / 1024.0;
        for (const QString& typed : {QString(), code}) {
            const QString heading
                = QStringLiteral("%1 rows x %2 columns, %3")
                      .arg(rows)
                      .arg(vColumns)
                      .arg(typed.isEmpty() ? QStringLiteral("no missing code")
                                           : QStringLiteral("missing code %1").arg(typed));
            const Ratio got
                = compare(heading, contenders(path, ' ', typed, vPandas, true), fileMb, vRepeats);
            if (!typed.isEmpty() && (rows == 100000 || withCode.cpu < 0))
                withCode = got;
        }
        QFile::remove(path);
    }
    // The quoted file at 100,000 rows, or at the first size when that is not asked for.
    const int quotedRows = vRows.contains(100000) ? 100000 : vRows.value(0, 100000);
    const QString quoted = dir.filePath(QStringLiteral("quoted%1.csv").arg(quotedRows));
    if (!generateQuoted(quoted, quotedRows, vColumns))
        return 1;
    compare(QStringLiteral("Quoted CSV with NA cells: %1 rows x %2 columns, no missing code")
                .arg(quotedRows)
                .arg(vColumns),
        contenders(quoted, ',', QString(), vPandas, false), QFile(quoted).size() / 1024.0 / 1024.0,
        vRepeats);
    QFile::remove(quoted);
    std::printf("\nThe ratio below is import CPU over pandas CPU (medians), missing code -99 set, "
                "%d rows.\n",
        vRows.contains(100000) ? 100000 : vRows.value(0));
    std::printf("import/pandas time ratio: %.2f\n", withCode.cpu);
    return 0;
}

// The longest the GUI thread went without serving a timer while a file was opened and shown,
// missing-data summary included, without and with the code -99: each case in turns with the
// other, the median and the worst of a few runs. --big adds a file of about 1 GB, 1.45 million
// rows, most of them a missing pattern of their own (one value in ten is the code).
int driveStalls(bool vBig)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString self = QCoreApplication::applicationFilePath();
    struct File
    {
        int rows;
        int oneIn;
        int repeats;
    };
    QList<File> files {{10000, 50, 5}, {100000, 50, 5}, {300000, 50, 5}, {300000, 10, 5}};
    if (vBig)
        files << File {1450000, 10, 2};
    std::printf("Longest GUI stall opening a file in the Import Data screen (100 columns), ms; "
                "load average before: %s\n",
        qPrintable(loadAverage()));
    std::printf("%9s %7s %9s   %-8s %8s %8s   %-8s %8s %8s\n", "rows", "-99 in", "MB", "no code",
        "median", "worst", "code -99", "median", "worst");
    for (const File& file : qAsConst(files)) {
        const QString path = dir.filePath(QStringLiteral("stall%1.dat").arg(file.rows));
        if (!generate(path, file.rows, 100, file.oneIn))
            return 1;
        // The stalls of each kind of run.
        struct Stalls
        {
            QList<double> stall;
            void add(const Figures& vFigures)
            {
                stall << vFigures.value(QStringLiteral("stall_ms"), -1);
            }
        } plain, coded;
        for (int repeat = 0; repeat < file.repeats; ++repeat)
            for (int turn = 0; turn < 2; ++turn) {
                const bool code = (turn + repeat) % 2 == 1;
                QStringList arguments {QStringLiteral("--measure"), QStringLiteral("screen"), path};
                if (code)
                    arguments << QStringLiteral("-99");
                arguments << QStringLiteral("-platform") << QStringLiteral("offscreen");
                (code ? coded : plain).add(runMeasurement(self, arguments));
            }
        const auto worst = [](const QList<double>& vValues) {
            return *std::max_element(vValues.cbegin(), vValues.cend());
        };
        std::printf("%9d %7s %9.0f   %-8s %8.0f %8.0f   %-8s %8.0f %8.0f\n", file.rows,
            qPrintable(QStringLiteral("1/%1").arg(file.oneIn)),
            QFile(path).size() / 1024.0 / 1024.0, "", median(plain.stall), worst(plain.stall), "",
            median(coded.stall), worst(coded.stall));
        std::fflush(stdout);
        QFile::remove(path);
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}

QList<int> numbers(const QString& vList)
{
    QList<int> list;
    for (const QString& part : vList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << part.toInt();
    return list;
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
        const QByteArray given = args.value(3).toLatin1();
        const char separator = given.isEmpty() ? ' ' : given.at(0);
        if (args.value(1) == QLatin1String("loop"))
            return measureLoop(args.value(2), separator, args.value(4).toDouble());
        if (args.value(1) == QLatin1String("floor"))
            return measureFloor(args.value(2), separator);
        return measureScreen(argc, argv, args.value(2), args.value(3));
    }
    if (args.contains(QLatin1String("--stall"))) {
        QCoreApplication app(argc, argv);
        return driveStalls(args.contains(QLatin1String("--big")));
    }
    QList<int> rows {10000, 100000, 300000};
    int columns = 100;
    int repeats = 5;
    QString pandas;
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows"))
            rows = numbers(args.at(i + 1));
        else if (args.at(i) == QLatin1String("--columns"))
            columns = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--repeats"))
            repeats = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--pandas"))
            pandas = args.at(i + 1);
    }
    QCoreApplication app(argc, argv);
    return drive(rows, columns, repeats, pandas);
}
