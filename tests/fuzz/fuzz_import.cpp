// A data file's way into the imported table: reading, the separator check, the header, the rows.
#include "cimport.h"
#include "fuzzsupport.h"
#include "mimport.h"
#include "processobjects.h"

#include <cstdlib>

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWrite(fuzzScratchFile(".dat"), fuzzBytes(data, size)))
        return 0;
    bool ok = false;
    cImport.read(&ok);
    if (!ok)
        return 0;
    cImport.importData();
    const int rows = qMin(mImport.rowCount(), 64);
    const int columns = qMin(mImport.columnCount(), 64);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            mImport.data(mImport.index(row, column));
    mImport.headersText();
    return 0;
}
