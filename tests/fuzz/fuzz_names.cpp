// Variable names as typed in the header editor: separators, ranges such as x1-x10, counts.
// Target: import/mimport.cpp
#include "csettings.h"
#include "fuzzsupport.h"
#include "mimport.h"
#include "settingsobjects.h"
#include "importobjects.h"

// Input: the names, then (after a NUL) the separator, then the number of columns in its first
// byte. Answers why the names did not reach the header, or nothing when they did.
static QString name(const QByteArray& vInput)
{
    const QStringList parts
        = fuzzParts(reinterpret_cast<const uint8_t*>(vInput.constData()), size_t(vInput.size()), 3);
    const int columns = parts.at(2).isEmpty() ? 3 : parts.at(2).at(0).unicode() % 40;
    QList<QStringList> rows {QStringList()};
    for (int column = 0; column < columns; ++column)
        rows.first() << QString::number(column);
    mImport.setRows(rows, columns);
    const QString separator = parts.at(1).isEmpty() ? QStringLiteral(" ") : parts.at(1);
    cSettings.setVariablesSeparator(separator);
    // The setter writes the store; the split reads what an apply brought over.
    emit cSettings.do_apply();
    if (cSettings.variablesSeparator() != separator)
        return "the separator did not reach the settings the split reads";
    mImport.setHeader(parts.at(0));
    mImport.headersText();
    mImport.checkNamesCount();
    for (int column = 0; column < mImport.columnCount(); ++column)
        mImport.headerData(column, Qt::Horizontal);
    if (!parts.at(0).isEmpty() && mImport.headers().isEmpty())
        return "no names came out of the header";
    return {};
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    name(fuzzBytes(data, size));
    return 0;
}
