// A new project from imported data: the command names from the settings filled with the data
// file, the names and the missing-value code.
// Target: workspace/workspace.cpp
#include "csettings.h"
#include "fuzzsupport.h"
#include "settingsobjects.h"
#include "workspace.h"

#include <cstdlib>

static Workspace* workspace = nullptr;

// Input, parts split at NULs: the data, names and missing commands, then the data file, the
// names and the missing value; the commands keep their defaults when left empty. Answers why
// the input did not reach the fill, or nothing when it did.
static QString fill(const QByteArray& vInput)
{
    const QStringList parts
        = fuzzParts(reinterpret_cast<const uint8_t*>(vInput.constData()), size_t(vInput.size()), 6);
    const QString data = parts.at(0).isEmpty() ? QStringLiteral("DATA") : parts.at(0);
    const QString variables = parts.at(1).isEmpty() ? QStringLiteral("VARIABLES") : parts.at(1);
    const QString missing = parts.at(2).isEmpty() ? QStringLiteral("MISSING") : parts.at(2);
    cSettings.setDataCommand(data);
    cSettings.setVariablesCommand(variables);
    cSettings.setMissingCommand(missing);
    // The setters write the store; what the fill reads follows only at an apply.
    emit cSettings.do_apply();
    if (cSettings.dataCommand() != data || cSettings.variablesCommand() != variables
        || cSettings.missingCommand() != missing)
        return "the command names did not reach the settings the fill reads";
    workspace->on_import(parts.at(3), parts.at(4), parts.at(5));
    const QString text = workspace->editorText();
    if (text.isEmpty())
        return "no project text";
    if (!parts.at(3).trimmed().isEmpty() && data == QLatin1String("DATA")
        && !text.contains("DATA: " + parts.at(3) + ";"))
        return "the data file was not filled in";
    return {};
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    workspace = new Workspace;
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, fill);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fill(fuzzBytes(data, size));
    return 0;
}
