// Measures the missing-data summary (counts per column, distinct patterns sorted by frequency)
// beside two references on the same mask, in the same run: a plain open-addressing hash that
// only counts the distinct patterns, and one pass that reads every word of the mask. The three
// take turns; the table shows medians of thread CPU time, which is what the work costs.
//
//   bench_summary [--repeats N]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "missingsummary.h"

namespace {

double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Each cell missing with a chance of 1 in vOneIn, as a file with a code in one value in fifty;
// with vFew, four rows in five take one of twenty patterns, the rest are drawn afresh.
MissingMask makeMask(int vRows, int vColumns, int vOneIn, bool vFew)
{
    MissingMask mask(vRows, vColumns);
    QRandomGenerator random(5);
    const auto draw = [&](int vRow) {
        for (int c = 0; c < vColumns; ++c)
            if (random.bounded(vOneIn) == 0)
                mask.set(vRow, c);
    };
    for (int r = 0; r < vRows; ++r) {
        if (vFew && r >= 20 && random.bounded(5) != 0) {
            const int from = int(random.bounded(20));
            for (int c = 0; c < vColumns; ++c)
                if (mask.test(from, c))
                    mask.set(r, c);
        } else {
            draw(r);
        }
    }
    return mask;
}

// The reference: a table of twice the rows, never grown, each slot the first row of a pattern
// and its count; rows compared word by word with that first row.
size_t plainHashCount(const MissingMask& vMask)
{
    const int words = vMask.words();
    size_t size = 1;
    while (size < size_t(vMask.rows()) * 2)
        size *= 2;
    struct Slot
    {
        int row = -1;
        int count = 0;
    };
    std::vector<Slot> table(size);
    size_t distinct = 0;
    for (int r = 0; r < vMask.rows(); ++r) {
        const quint64* row = vMask.row(r);
        quint64 h = 0;
        for (int w = 0; w < words; ++w)
            h = (h ^ row[w]) * 0x9e3779b97f4a7c15ULL, h ^= h >> 31;
        for (size_t at = h & (size - 1);; at = (at + 1) & (size - 1)) {
            Slot& slot = table[at];
            if (slot.row < 0) {
                slot = {r, 1};
                ++distinct;
                break;
            }
            if (std::memcmp(vMask.row(slot.row), row, size_t(words) * sizeof(quint64)) == 0) {
                ++slot.count;
                break;
            }
        }
    }
    return distinct;
}

quint64 onePass(const MissingMask& vMask)
{
    quint64 sum = 0;
    const quint64* words = vMask.row(0);
    const size_t count = size_t(vMask.rows()) * size_t(vMask.words());
    for (size_t i = 0; i < count; ++i)
        sum += words[i];
    return sum;
}

double median(std::vector<double> vValues)
{
    std::sort(vValues.begin(), vValues.end());
    const size_t n = vValues.size();
    return n % 2 ? vValues[n / 2] : (vValues[n / 2 - 1] + vValues[n / 2]) / 2;
}

struct Case
{
    int rows;
    int columns;
    int oneIn;
    bool few;
};

// Returns whether the summary stayed within twice the plain hash.
bool runCase(const Case& vCase, int vRepeats)
{
    const MissingMask mask = makeMask(vCase.rows, vCase.columns, vCase.oneIn, vCase.few);
    std::vector<double> summary, hash, pass;
    size_t patterns = 0;
    size_t distinct = 0;
    volatile quint64 sink = 0;
    for (int repeat = 0; repeat < vRepeats; ++repeat) {
        for (int turn = 0; turn < 3; ++turn) {
            // The screen hands its mask over to the summary; the copy is not timed.
            MissingMask handed = (turn + repeat) % 3 == 0 ? mask : MissingMask();
            const double start = threadMs();
            switch ((turn + repeat) % 3) {
            case 0:
                patterns = MissingSummary(std::move(handed)).patterns.size();
                summary.push_back(threadMs() - start);
                break;
            case 1:
                distinct = plainHashCount(mask);
                hash.push_back(threadMs() - start);
                break;
            default:
                sink = sink + onePass(mask);
                pass.push_back(threadMs() - start);
            }
        }
    }
    const double ratio = median(summary) / median(hash);
    std::printf("%9d x %-5d 1/%-3d %-5s %9zu %10.1f %10.1f %9.1f %7.2f%s\n", vCase.rows,
        vCase.columns, vCase.oneIn, vCase.few ? "few" : "many", patterns, median(summary),
        median(hash), median(pass), ratio,
        patterns == distinct ? "" : "  (pattern counts differ!)");
    return patterns == distinct && ratio <= 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const char* vName, int vDefault) {
        const int at = args.indexOf(QLatin1String(vName));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : vDefault;
    };
    const int repeats = qMax(1, option("--repeats", 7));
    const int only = option("--only", 0); // one case, for a profiler
    std::printf("Missing-data summary beside a plain open-addressing hash count and one pass over "
                "the mask\n(each cell missing by the share under \"cells\"; \"few\": four rows "
                "in five take one of 20 patterns);\n%d turns each, median thread CPU ms; load "
                "average before: %s\n\n",
        repeats, qPrintable(loadAverage()));
    std::printf("%17s %-5s %-5s %9s %10s %10s %9s %7s\n", "mask", "cells", "kind", "patterns",
        "summary", "plain hash", "one pass", "ratio");
    bool within = true;
    const Case cases[] = {{300000, 100, 50, false}, {300000, 100, 10, false},
        {300000, 1000, 50, false}, {300000, 1000, 10, false}, {300000, 100, 50, true}};
    for (int c = 0; c < int(std::size(cases)); ++c)
        if (only == 0 || only == c + 1)
            within = runCase(cases[c], repeats) && within;
    std::printf("\nload average after: %s\nsummary within 2 x the plain hash: %s\n",
        qPrintable(loadAverage()), within ? "yes" : "no");
    return 0;
}
