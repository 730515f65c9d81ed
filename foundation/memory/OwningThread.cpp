/*
 * In debug builds, the first thread to arrive here becomes the owner, and any other thread that
 * arrives aborts the process.
 */
#include "foundation/memory/OwningThread.h"

#ifndef NDEBUG
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace xal_mem {
void CheckOwningThreadSlow(const char* what) {
    static std::atomic<std::thread::id> owner{};
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected{};
    // A failed exchange writes the recorded owner into expected, which the second test compares.
    if (owner.compare_exchange_strong(expected, self) || expected == self) {
        tIsOwningThread = 1;
        return;
    }
    std::fprintf(stderr, "fatal: %s used from a thread that does not own it (the game thread does)\n", what);
    std::abort();
}
}  // namespace xal_mem
#endif
