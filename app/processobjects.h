#pragma once

// The objects that exist once per process, from before main() until after it returns.
class MSettings;
class MImport;
class CSettings;
class CImport;

extern MSettings mSettings;
extern MImport mImport;
extern CSettings cSettings;
extern CImport cImport;
