#pragma once

// The settings store and its controller exist once per process, from before main() until after
// it returns; the program's one definition file orders their construction.
class MSettings;
class CSettings;

extern MSettings mSettings;
extern CSettings cSettings;
