/*
 * Writes one line a turn with the number of allocations since the last, taken from a counter
 * function found in the running process. FromEnvironment opens the file, Turn writes to it and the
 * destructor closes it.
 */
#include "app/tasks/AllocationTrace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::unique_ptr<TAllocationTrace> TAllocationTrace::FromEnvironment() {
    const char* path = std::getenv("XAL_ALLOCATION_TRACE");
    if (!path || !*path) return nullptr;
    auto count = reinterpret_cast<unsigned long long (*)()>(dlsym(RTLD_DEFAULT, "xal_malloc_count"));
    if (!count) return nullptr;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TAllocationTrace>(new TAllocationTrace(count, fd));
}

TAllocationTrace::TAllocationTrace(unsigned long long (*count)(), int fd) : FCount(count), FFd(fd), FLast(count()) {}

TAllocationTrace::~TAllocationTrace() { close(FFd); }

void TAllocationTrace::Turn(int32_t turn) {
    const unsigned long long now = FCount();
    char line[64];
    // The longest line takes 46 characters, so 64 is enough.
    const int n = std::snprintf(line, sizeof line, "turn %d mallocs %llu\n", int(turn), now - FLast);
    // After a failed write FLast stays, so the next line covers both turns.
    if (n > 0 && write(FFd, line, size_t(n)) < 0) return;
    // What the line's own writing made is not the next turn's.
    FLast = FCount();
}
