#include "foundation/ObjectMemory.h"

#include <cstdlib>
#include <new>

// Plain heap until the arenas and the pile are built.
void* XalRootAlloc(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void XalRootFree(void* p, size_t) { std::free(p); }
bool XalPileOwns(const void*) { return false; }
bool XalPileIsActive() { return false; }
void XalBeginPile() {}
void XalEndPile() {}
