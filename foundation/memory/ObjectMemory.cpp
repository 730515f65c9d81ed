/*
 * Routes memory requests between the pile, arena 1 for root objects and arena 0 for arrays and
 * plain blocks. An allocation may try the pile first and falls back to its arena; a release or
 * resize decides by address. Blocks must be released through the family that gave them, because
 * the fallback arena differs. Only XalBeginPile and XalArrayAlloc can create the pile; the others
 * use it if it exists.
 */
#include "foundation/memory/ObjectMemory.h"

#include <cstring>

#include "foundation/memory/HeapArena.h"
#include "foundation/memory/PileAlloc.h"

namespace {
TXalHeapArena& ObjectArena() { return XalHeapArena(1); }
TXalHeapArena& GeneralArena() { return XalHeapArena(0); }
}  // namespace

void* XalRootAlloc(size_t size) {
    TPileAlloc* pile = PileAllocIfAny();
    if (pile && pile->IsActive())
        if (void* p = pile->Alloc(size)) return p;
    return ObjectArena().Alloc(size);
}

void XalRootFree(void* p, size_t size) {
    if (!p) return;
    TPileAlloc* pile = PileAllocIfAny();
    // Ownership is tested, not IsActive: a block taken inside a bracket may be released after the
    // bracket has ended.
    if (pile && pile->Contains(p)) pile->FreeBlock(p, size);
    else ObjectArena().Free(p, size);
}

bool XalPileOwns(const void* p) {
    TPileAlloc* pile = PileAllocIfAny();
    return pile && pile->Contains(p);
}

bool XalPileIsActive() {
    TPileAlloc* pile = PileAllocIfAny();
    return pile && pile->IsActive();
}

void* XalPileTryAlloc(size_t size) {
    TPileAlloc* pile = PileAllocIfAny();
    return (pile && pile->IsActive()) ? pile->Alloc(size) : nullptr;
}

void XalBeginPile() {
    if (TPileAlloc* pile = GetPileAlloc()) pile->BeginPile();
}

void XalEndPile() {
    if (TPileAlloc* pile = PileAllocIfAny()) pile->EndPile();
}

void XalSuspendPile() {
    if (TPileAlloc* pile = PileAllocIfAny()) pile->Suspend();
}

void XalResumePile() {
    if (TPileAlloc* pile = PileAllocIfAny()) pile->Resume();
}

// IsActive is not asked here, so with fromPile set an array can come from the pile outside a
// BeginPile bracket.
void* XalArrayAlloc(size_t bytes, bool fromPile) {
    if (fromPile)
        if (TPileAlloc* pile = GetPileAlloc())
            if (void* p = pile->Alloc(bytes)) return p;
    return GeneralArena().Alloc(bytes);
}

void* XalArrayRealloc(void* p, size_t oldBytes, size_t newBytes) {
    TPileAlloc* pile = PileAllocIfAny();
    if (p && pile && pile->Contains(p)) {
        if (void* q = pile->Realloc(p, newBytes, oldBytes)) return q;
        // The pile is full: the array leaves it for good, and its count with it.
        void* q = GeneralArena().Alloc(newBytes);
        std::memcpy(q, p, oldBytes < newBytes ? oldBytes : newBytes);
        // This must follow the copy: if it releases the last counted block, the pile rewinds and
        // its bytes are poisoned.
        pile->FreeBlock(p, oldBytes);
        return q;
    }
    return GeneralArena().Realloc(p, oldBytes, newBytes);
}

void XalArrayFree(void* p, size_t bytes) {
    if (!p) return;
    TPileAlloc* pile = PileAllocIfAny();
    if (pile && pile->Contains(p)) pile->FreeBlock(p, bytes);
    else GeneralArena().Free(p, bytes);
}

void* XalHeapAlloc(size_t size) { return GeneralArena().Alloc(size); }
void XalHeapFree(void* p, size_t size) { GeneralArena().Free(p, size); }
void* XalHeapRealloc(void* p, size_t oldSize, size_t newSize) { return GeneralArena().Realloc(p, oldSize, newSize); }
