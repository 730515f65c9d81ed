#include "foundation/memory/PileAlloc.h"

#include <cstring>

#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPoison.h"
#include "foundation/services/StartupSwitches.h"

namespace {
bool gCreatingPile = false;
}  // namespace

TPileAlloc* gXalPileAlloc = nullptr;

XAL_IMPLEMENT_CLASS(TPileAlloc)

TPileAlloc* GetPileAlloc() {
    if (!gXalPileAlloc && !gCreatingPile) {
        gCreatingPile = true;
        XalNew<TPileAlloc>();
        gCreatingPile = false;
    }
    return gXalPileAlloc;
}

TPileAlloc::~TPileAlloc() {
    if (gXalPileAlloc == this) gXalPileAlloc = nullptr;
    if (FStart) {
        xal_mem::Unpoison(FStart, FBlockSize);
        XalHeapArena(0).Free(FStart, FBlockSize);
    }
}

void TPileAlloc::RegisterVarGlobal() { gXalPileAlloc = this; }

bool TPileAlloc::EnsureBlock() {
    if (FStart) return true;
    FStart = static_cast<char*>(XalHeapArena(0).Alloc(FBlockSize));
    FEnd = FStart + FBlockSize;
    FTop = FStart;
    xal_mem::Poison(FStart, FBlockSize);
    return true;
}

void* TPileAlloc::Realloc(void* p, size_t newSize, size_t oldSize) {
    EnsureBlock();
    const size_t n = Rounded(newSize);
    if (newSize == 0) return nullptr;
    char* c = static_cast<char*>(p);
    if (c && c + Rounded(oldSize) == FTop) {
        if (n > size_t(FEnd - c)) return nullptr;
        xal_mem::Unpoison(c, n);
        if (c + n < FTop) xal_mem::Poison(c + n, size_t(FTop - (c + n)));
        FTop = c + n;
        return c;
    }
    if (n > size_t(FEnd - FTop)) return nullptr;
    char* q = FTop;
    FTop += n;
    xal_mem::Unpoison(q, n);
    // Only what fits: a shrinking array that moves must not be written past its new end.
    if (c) std::memcpy(q, c, oldSize < newSize ? oldSize : newSize);
    return q;
}
