#pragma once
// The arenas, the cell managers and the class descriptors' lazy set-up take no lock: they
// belong to the thread that used them first (the game thread). Debug builds check it, so a
// sound or network worker that creates a root object stops at once with a message instead of
// corrupting a free list some frames later. Release builds check nothing.

#include <cstdint>

#ifdef NDEBUG
inline void XalCheckOwningThread(const char*) {}
#else
namespace xal_mem {
// 1 once this thread is known to be the owner.
inline thread_local int8_t tIsOwningThread = 0;
[[gnu::cold]] void CheckOwningThreadSlow(const char* what);
}  // namespace xal_mem
inline void XalCheckOwningThread(const char* what) {
    if (xal_mem::tIsOwningThread != 1) xal_mem::CheckOwningThreadSlow(what);
}
#endif
