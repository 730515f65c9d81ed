/*
 * Creates the pile singleton and its block, and resizes arrays in it. In normal mode FTop moves
 * through one arena block and FLiveBlocks tells when it can rewind. In the sanitizer mode a map
 * from start address to rounded size tracks separate malloc blocks, and FSystemBytes holds their
 * total to the same limit. FSystem is fixed at construction, so one pile never mixes the two.
 */
#include "foundation/memory/PileAlloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPoison.h"
#include "foundation/services/StartupSwitches.h"

namespace {
bool gCreatingPile = false;
}  // namespace

TPileAlloc* gXalPileAlloc = nullptr;

XAL_IMPLEMENT_CLASS(TPileAlloc)

TPileAlloc* GetPileAlloc() {
    // The flag makes a nested call during construction return null instead of starting a second
    // pile.
    if (!gXalPileAlloc && !gCreatingPile) {
        gCreatingPile = true;
        XalNew<TPileAlloc>();
        gCreatingPile = false;
    }
    return gXalPileAlloc;
}

TPileAlloc::~TPileAlloc() {
    if (gXalPileAlloc == this) gXalPileAlloc = nullptr;
    for (auto& [block, size] : FSystemBlocks) std::free(block);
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
    if (FSystem) return SystemRealloc(p, newSize, oldSize);
    EnsureBlock();
    const size_t n = Rounded(newSize);
    if (newSize == 0) return nullptr;
    char* c = static_cast<char*>(p);
    // Only the newest block can change size in place. A 40-byte array at offset 64 takes 48 bytes
    // and ends at 112; if that is FTop, growing it to 100 bytes takes 112 and moves FTop to 176.
    if (c && c + Rounded(oldSize) == FTop) {
        if (n > size_t(FEnd - c)) return nullptr;
        xal_mem::Unpoison(c, n);
        if (c + n < FTop) xal_mem::Poison(c + n, size_t(FTop - (c + n)));
        FTop = c + n;
        return c;
    }
    if (n > size_t(FEnd - FTop)) return nullptr;
    char* q = FTop;
    // FLiveBlocks stays unchanged: a moved array keeps the count it got from Alloc, and its old
    // place is regained only when the pile empties.
    FTop += n;
    xal_mem::Unpoison(q, n);
    // Only what fits: a shrinking array that moves must not be written past its new end.
    if (c) std::memcpy(q, c, oldSize < newSize ? oldSize : newSize);
    return q;
}

// ---- the sanitizer mode: one malloc block per request ----
void* TPileAlloc::SystemAlloc(size_t n) {
    if (FSystemBytes + n > FBlockSize) return nullptr;  // the same overflow as the real block
    auto* p = static_cast<char*>(std::malloc(n));
    if (!p) throw std::bad_alloc();
    FSystemBlocks.emplace(p, n);
    FSystemBytes += n;
    ++FLiveBlocks;
    return p;
}

char* TPileAlloc::SystemBlockOf(const void* p) const {
    // The block before the first one that starts after p is the only candidate. With 32 bytes at
    // 0x1000, p = 0x1010 finds that block, while 0x1020 is already past its end and gives null.
    auto it = FSystemBlocks.upper_bound(static_cast<char*>(const_cast<void*>(p)));
    if (it == FSystemBlocks.begin()) return nullptr;
    --it;
    return static_cast<const char*>(p) < it->first + it->second ? it->first : nullptr;
}

void TPileAlloc::SystemFree(void* p) {
    char* block = SystemBlockOf(p);
    if (!block) return;
    auto it = FSystemBlocks.find(block);
    FSystemBytes -= it->second;
    FSystemBlocks.erase(it);
    std::free(block);
    if (FLiveBlocks > 0) --FLiveBlocks;
}

void* TPileAlloc::SystemRealloc(void* p, size_t newSize, size_t oldSize) {
    if (newSize == 0) return nullptr;
    char* old = p ? SystemBlockOf(p) : nullptr;
    const size_t oldBytes = old ? FSystemBlocks.find(old)->second : 0;
    const size_t n = Rounded(newSize);
    // The old bytes leave the sum because their block is about to go: with 65024 in use, growing
    // 1024 to 1536 gives exactly 65536 and still fits.
    if (FSystemBytes - oldBytes + n > FBlockSize) return nullptr;
    // Always a new block: a pointer to the old place is then reported, as a move would be.
    auto* q = static_cast<char*>(std::malloc(n));
    if (!q) throw std::bad_alloc();
    if (p) std::memcpy(q, p, oldSize < newSize ? oldSize : newSize);
    if (old) {
        FSystemBytes -= oldBytes;
        FSystemBlocks.erase(old);
        std::free(old);
    } else {
        // A replaced block hands its count to the new one; only a block with no known predecessor
        // adds one.
        ++FLiveBlocks;
    }
    FSystemBlocks.emplace(q, n);
    FSystemBytes += n;
    return q;
}
