#include "importobjects.h"
#include "settingsobjects.h"

#include "cimport.h"
#include "csettings.h"
#include "mimport.h"
#include "msettings.h"

#include <QtGlobal>

// Everything here is defined in one file because C++ orders static construction only within a
// file: the resources must be registered before the settings store reads its identity from them,
// and the stores must exist before the controllers that use them.
// The resource macros declare functions and so must stand outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

static void unregisterResources()
{
    Q_CLEANUP_RESOURCE(resources);
}

namespace {

struct ResourceRegistration
{
    ResourceRegistration() { registerResources(); }
    ~ResourceRegistration() { unregisterResources(); }
};

const ResourceRegistration resourceRegistration;

} // namespace

MSettings mSettings;
MImport mImport;
CSettings cSettings;
CImport cImport;
