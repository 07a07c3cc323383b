// The statistics-file reader on any bytes, read as each format it knows. Its seeds were written
// by ReadStat's own writer (as the tests' fixtures are), one or more for every format.
// Target: import/statsreader.cpp
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <cstdlib>

#include "fuzzsupport.h"
#include "statsreader.h"

namespace {

// One suffix for each parser: .zsav goes to the .sav parser.
const char* const suffixes[] = {".sav", ".por", ".dta", ".sas7bdat", ".xpt"};
// The reader program allows a table of a quarter of its memory; here a little is plenty.
constexpr size_t maxCells = size_t(1) << 22;

// The harness is broken, not the reader, when a seed gives no table: every input would then
// stop where the seed did, and the fuzzing would only look busy.
void checkSeeds()
{
    const QDir seeds(QStringLiteral(QUARN_FUZZ_SEEDS));
    QStringList unread;
    QSet<QString> formats;
    for (const QString& name : seeds.entryList(QDir::Files)) {
        StatsTable table;
        QString reason;
        const QString path = seeds.filePath(name);
        if (StatsReader::read(path, table, &reason, {}, maxCells) != StatsReader::Ok
            || table.columns() < 3 || table.rows < 2 || table.valueLabels.size() != table.columns())
            unread.append(name + QStringLiteral(": ") + reason);
        else
            formats.insert(QFileInfo(name).suffix() == QLatin1String("zsav")
                    ? QStringLiteral("sav")
                    : QFileInfo(name).suffix());
    }
    for (const char* suffix : suffixes)
        if (!formats.contains(QString::fromLatin1(suffix + 1)))
            unread.append(QStringLiteral("no seed read as ") + QLatin1String(suffix));
    if (!unread.isEmpty()) {
        std::fprintf(stderr, "fuzz_statsreader: seeds in %s give no table:\n%s\n", QUARN_FUZZ_SEEDS,
            qPrintable(unread.join(QLatin1Char('\n'))));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    checkSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    for (const char* suffix : suffixes) {
        const QString path = fuzzScratchFile(QLatin1String(suffix));
        if (!fuzzWrite(path, bytes))
            continue;
        StatsTable table;
        if (StatsReader::read(path, table, nullptr, {}, maxCells) != StatsReader::Ok)
            continue;
        // A table that claims more than it holds shows here.
        const int columns = table.columns();
        if (table.values.size() != size_t(table.rows) * size_t(columns)
            || table.labels.size() != columns || table.valueLabels.size() != columns
            || table.floatColumns.size() != columns)
            std::abort();
    }
    return 0;
}
