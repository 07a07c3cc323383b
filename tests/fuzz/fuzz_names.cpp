// Variable names as typed in the header editor: separators, ranges such as x1-x10, counts.
#include "csettings.h"
#include "fuzzsupport.h"
#include "mimport.h"
#include "processobjects.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    return 0;
}

// Input: the names, then (after a NUL) the separator, then the number of columns in its first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList parts = fuzzParts(data, size, 3);
    const int columns = parts.at(2).isEmpty() ? 3 : parts.at(2).at(0).unicode() % 40;
    QList<QStringList> rows {QStringList()};
    for (int column = 0; column < columns; ++column)
        rows.first() << QString::number(column);
    mImport.setRows(rows, columns);
    cSettings.setVariablesSeparator(parts.at(1).isEmpty() ? QStringLiteral(" ") : parts.at(1));
    mImport.setHeader(parts.at(0));
    mImport.headersText();
    mImport.checkNamesCount();
    for (int column = 0; column < mImport.columnCount(); ++column)
        mImport.headerData(column, Qt::Horizontal);
    return 0;
}
