// The spreadsheet reader on any bytes, read as an .xlsx and as an .ods workbook. Its seeds are
// the tests' fixtures written by pandas and assembled by their script.
// Target: import/spreadsheetreader.cpp and the sheet readers behind it
#include <QString>

#include <cstdlib>

#include "fuzzsupport.h"
#include "spreadsheetreader.h"

namespace {

const char* const suffixes[] = {".xlsx", ".ods"};
// The reader program allows a table of a quarter of its memory; here a little is plenty.
constexpr size_t maxCells = size_t(1) << 22;

// A table that claims more than it holds.
bool consistent(const StatsTable& vTable)
{
    const int columns = vTable.columns();
    return vTable.values.size() == size_t(vTable.rows) * size_t(columns)
        && vTable.labels.size() == columns && vTable.valueLabels.size() == columns
        && vTable.dateColumns.size() == columns && vTable.categories.size() == columns
        && vTable.strayCount >= vTable.strayWords.size() && !vTable.sheetNames.isEmpty();
}

QString readAs(const QByteArray& vBytes, const char* vSuffix)
{
    const QString path = fuzzScratchFile(QLatin1String(vSuffix));
    if (!fuzzWrite(path, vBytes))
        return QStringLiteral("could not be written");
    StatsTable table;
    QString reason;
    SpreadsheetReader::Options options;
    options.missingTokens = QStringList {QStringLiteral("NA")};
    if (SpreadsheetReader::read(path, table, &reason, options, {}, maxCells) != StatsReader::Ok)
        return reason.isEmpty() ? QStringLiteral("no table") : reason;
    if (!consistent(table))
        std::abort();
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    // A seed must give a table read by its own kind.
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, [](const QByteArray& vBytes) {
        const QString xlsx = readAs(vBytes, ".xlsx");
        return xlsx.isEmpty() || readAs(vBytes, ".ods").isEmpty() ? QString() : xlsx;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    for (const char* suffix : suffixes)
        readAs(bytes, suffix);
    return 0;
}
