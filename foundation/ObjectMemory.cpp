/*
 * Serves root objects and arrays straight from malloc, realloc and free, while the pile functions
 * are stubs that own nothing and stay inactive.
 */
#include "foundation/ObjectMemory.h"

#include <cstdlib>
#include <new>

// Plain heap until the arenas and the pile are built.
void* XalRootAlloc(size_t size) {
    // Zero becomes one byte: malloc(0) may return null, which would be taken for exhausted memory.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void XalRootFree(void* p, size_t) { std::free(p); }
bool XalPileOwns(const void*) { return false; }
bool XalPileIsActive() { return false; }
void XalBeginPile() {}
void XalEndPile() {}

void* XalArrayAlloc(size_t bytes, bool) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* XalArrayRealloc(void* p, size_t, size_t newBytes) {
    void* q = std::realloc(p, newBytes ? newBytes : 1);
    if (!q) throw std::bad_alloc();
    return q;
}
void XalArrayFree(void* p, size_t) { std::free(p); }
