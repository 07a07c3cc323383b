// A command file opened into a project window: reading, decoding, the editor and its colours.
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
    if (!fuzzWrite(path, fuzzBytes(data, size)))
        return 0;
    if (!workspace->on_open(path))
        abort(); // a readable file must open
    QCoreApplication::processEvents();
    return 0;
}
