// A new project from imported data: the command names from the settings filled with the data
// file, the names and the missing-value code.
#include "csettings.h"
#include "fuzzsupport.h"
#include "processobjects.h"
#include "workspace.h"

static Workspace* workspace = nullptr;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    workspace = new Workspace;
    return 0;
}

// Input, parts split at NULs: the data, names and missing commands, then the data file, the
// names and the missing value; the commands keep their defaults when left empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList parts = fuzzParts(data, size, 6);
    cSettings.setDataCommand(parts.at(0).isEmpty() ? QStringLiteral("DATA") : parts.at(0));
    cSettings.setVariablesCommand(
        parts.at(1).isEmpty() ? QStringLiteral("VARIABLES") : parts.at(1));
    cSettings.setMissingCommand(parts.at(2).isEmpty() ? QStringLiteral("MISSING") : parts.at(2));
    workspace->on_import(parts.at(3), parts.at(4), parts.at(5));
    return 0;
}
