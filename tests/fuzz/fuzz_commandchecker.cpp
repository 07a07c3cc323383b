// A command file as the checker reads it while the user types, with a data file beside it (the
// part after a NUL byte): every command, name and problem must point into the text it came from.
// Target: workspace/commandscript.cpp workspace/commandchecker.cpp workspace/datafileglance.cpp
#include "commandchecker.h"
#include "commandscript.h"
#include "csettings.h"
#include "datafileglance.h"
#include "fuzzsupport.h"
#include "settingsobjects.h"

#include <QCoreApplication>

#include <cstdlib>

static bool inside(const QString& vText, int vPosition, int vLength)
{
    return vPosition >= 0 && vLength >= 0 && vPosition + vLength <= vText.size();
}

static void verifyPlaces(const QString& vText, const CommandScript& vScript)
{
    for (const CommandScript::Command& command : vScript.commands()) {
        if (!inside(vText, command.namePosition, command.name.size())
            || vText.mid(command.namePosition, command.name.size()) != command.name
            || !inside(vText, command.valuePosition, command.valueLength)
            || vText.mid(command.valuePosition, command.valueLength) != command.value
            || command.line < 1)
            abort();
        for (const CommandScript::Word& word : vScript.words(command))
            if (word.text.isEmpty() || vText.mid(word.position, word.text.size()) != word.text)
                abort();
    }
}

// Answers why the checker had nothing to read, or nothing when it read commands.
static QString check(const QByteArray& vInput)
{
    const QStringList parts
        = fuzzParts(reinterpret_cast<const uint8_t*>(vInput.constData()), size_t(vInput.size()), 2);
    const QString& text = parts.at(0);
    const CommandScript script(text);
    verifyPlaces(text, script);

    const QString data = fuzzScratchFile(".dat");
    if (!fuzzWrite(data, parts.at(1).toUtf8()))
        return "the scratch data file cannot be written";
    const DataFileGlance::Look look = DataFileGlance::read(data, cSettings.importMissingTokens());
    if (look.state != DataFileGlance::Read)
        abort();
    const int lines = text.count(QLatin1Char('\n')) + 1;
    for (const CommandChecker::Problem& problem : CommandChecker::check(script, &look)) {
        if (!inside(text, problem.position, problem.length) || problem.line < 1
            || problem.line > lines || problem.message.isEmpty())
            abort();
    }
    return script.commands().isEmpty() ? QStringLiteral("no command was read") : QString();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    emit cSettings.do_apply();
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, check);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(fuzzBytes(data, size));
    return 0;
}
