#pragma once

#include <functional>

// Runs vSecond on a worker thread while vFirst runs on this one. An exception from either,
// such as running out of memory, comes out here once both have ended: escaping a worker, it
// would end the program with every unsaved project in it.
void runSideBySide(const std::function<void()>& vFirst, const std::function<void()>& vSecond);
