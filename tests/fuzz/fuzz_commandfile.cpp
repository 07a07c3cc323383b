// A command file opened into a project window: reading, decoding, the editor and its colours.
// Target: import/filehandling.cpp import/filebytes.cpp app/text.cpp editor/syntaxhighlighter.cpp
#include "filebytes.h"
#include "fuzzsupport.h"
#include "workspace.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <cstdlib>

static Workspace* workspace = nullptr;

// Answers why the file did not come up coloured in the editor, or nothing when it did.
static QString open(const QByteArray& vBytes)
{
    const QString path = fuzzScratchFile(".imp");
    if (!fuzzWrite(path, vBytes))
        return "the scratch file cannot be written";
    // A readable file of text must open; anything else (a NUL, bytes that are not UTF-8) never.
    const bool text = FileBytes(vBytes).notTextReason().isEmpty();
    if (workspace->on_open(path) != text)
        abort();
    QCoreApplication::processEvents();
    if (!text || vBytes.trimmed().isEmpty())
        return {};
    if (workspace->editorText().isEmpty())
        return "the editor is empty";
    const QTextDocument* document
        = workspace->findChild<QTextEdit*>(QStringLiteral("te_SyntaxEditor"))->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (!block.layout()->formats().isEmpty())
            return {};
    return "the editor shows no colours";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    workspace = new Workspace;
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, open);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    open(fuzzBytes(data, size));
    return 0;
}
