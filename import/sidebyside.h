#pragma once

#include <exception>
#include <thread>

// Runs vSecond on a thread of its own while vFirst runs on this one. An exception from either,
// such as running out of memory, comes out here once both have ended: escaping a thread, it
// would end the program with every unsaved project in it.
template <typename First, typename Second> void runSideBySide(First&& vFirst, Second&& vSecond)
{
    std::exception_ptr failed;
    std::thread helper([&] {
        try {
            vSecond();
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        vFirst();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failed)
        std::rethrow_exception(failed);
}
