#pragma once

// The table model and the import controller exist once per process, from before main() until
// after it returns; the program's one definition file orders their construction.
class MImport;
class CImport;

extern MImport mImport;
extern CImport cImport;
