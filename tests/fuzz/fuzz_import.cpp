// A data file's way into the imported table: reading, the separator check, the header, the rows.
// Target: import/cimport.cpp import/mimport.cpp import/textfilereader.cpp
// Target: import/rowparser.cpp import/textlines.cpp import/numbertext.cpp
#include "cimport.h"
#include "fuzzsupport.h"
#include "mimport.h"
#include "importobjects.h"

#include <cstdlib>

// Answers why the bytes did not become rows of the table, or nothing when they did.
static QString import(const QByteArray& vBytes)
{
    if (!fuzzWrite(fuzzScratchFile(".dat"), vBytes))
        return "the scratch file cannot be written";
    bool ok = false;
    cImport.read(&ok);
    if (!ok)
        return "not read: " + cImport.failure();
    if (!cImport.importData())
        return "read but not imported";
    const int rows = qMin(mImport.rowCount(), 64);
    const int columns = qMin(mImport.columnCount(), 64);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            mImport.data(mImport.index(row, column));
    mImport.headersText();
    if (rows == 0 || columns == 0)
        return "imported, but the table is empty";
    return {};
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    const QString path = fuzzScratchFile(".dat");
    fuzzWrite(path, "1 2 3\n");
    fuzzSetDialogAnswer(path);
    bool chosen = false;
    cImport.open(&chosen);
    if (!chosen)
        abort(); // the harness itself is broken: nothing below would run
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, import);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    import(fuzzBytes(data, size));
    return 0;
}
