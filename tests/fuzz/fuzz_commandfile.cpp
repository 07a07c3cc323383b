// A command file opened into a project window: reading, decoding, the editor and its colours.
#include "filebytes.h"
#include "fuzzsupport.h"
#include "workspace.h"

#include <QApplication>

#include <cstdlib>

static Workspace* workspace = nullptr;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    workspace = new Workspace;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzScratchFile(".imp");
    const QByteArray bytes = fuzzBytes(data, size);
    if (!fuzzWrite(path, bytes))
        return 0;
    // A readable file of text must open; anything else (a NUL, bytes that are not UTF-8) never.
    if (workspace->on_open(path) != FileBytes(bytes).notTextReason().isEmpty())
        abort();
    QCoreApplication::processEvents();
    return 0;
}
