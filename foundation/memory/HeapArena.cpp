/*
 * Serves each request by size. One below the direct threshold is rounded up to a class size and
 * taken from that class's free list, or, when the list is empty, cut from the unused end of the
 * current chunk; a larger one goes to malloc on its own. A freed block keeps the link to the next
 * free one in its first bytes and stays poisoned until it is taken again. Free and Realloc work
 * out the class from the caller's size, so that size must match the allocation's class.
 */
#include "foundation/memory/HeapArena.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/memory/MemoryPoison.h"

namespace {
constexpr size_t RoundUp(size_t n, size_t a) { return (n + a - 1) & ~(a - 1); }
constexpr size_t kChunkHeader = 16;

// The two arenas live as long as the process and are never destroyed: objects still alive at
// exit (singletons) keep their memory, and leak checkers that run after the static destructors
// still see what those objects hold.
union TArenaHolder {
    TXalHeapArena Arenas[2];
    constexpr TArenaHolder() : Arenas{} {}
    ~TArenaHolder() {}
};
// Constant initialisation makes the arenas usable from the constructors of other static objects,
// whatever order those run in.
constinit TArenaHolder gArenas;

void* SystemAlloc(size_t size) {
    void* p = std::malloc(size);
    if (!p) p = std::malloc(size);  // a second try, as the memory manager always did
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

bool XalSystemAllocMode() {
#if defined(XAL_SYSTEM_ALLOC) && XAL_SYSTEM_ALLOC
    return true;
#else
    static const bool on = [] {
        const char* v = std::getenv("XAL_SYSTEM_ALLOC");
        return v && v[0] == '1' && v[1] == 0;
    }();
    return on;
#endif
}

TXalHeapArena& XalHeapArena(int index) { return gArenas.Arenas[index ? 1 : 0]; }
TXalHeapStatistics GetHeapStatistics(int arena) { return XalHeapArena(arena).GetStatistics(); }

TXalHeapArena::~TXalHeapArena() {
    // Only local arenas (tests) get here: they give their chunks back.
    while (FChunks) {
        TChunk* next = FChunks->Next;
        // Free blocks and the uncut end of a chunk are still poisoned, so the marking is lifted
        // before the memory goes back.
        xal_mem::Unpoison(FChunks, kChunkSize);
        std::free(FChunks);
        FChunks = next;
    }
}

int TXalHeapArena::SizeClass(size_t size) {
    if (size >= kDirectThreshold) return -1;
    if (size <= 256) return size == 0 ? 0 : int((size + 15) / 16) - 1;
    // Four classes per power of two: (2^k, 2^k * 5/4], ... , (2^k * 7/4, 2^(k+1)].
    int k = 8;
    while ((size_t(2) << k) < size) ++k;
    // Here 2^k < size <= 2^(k+1). For 700, k is 9, base 512, quarter 128 and j 2, which gives
    // class 21; ClassSize(21) is 512 + 2 * 128 = 768.
    const size_t base = size_t(1) << k;
    const size_t quarter = base / 4;
    const size_t j = (size - base + quarter - 1) / quarter;  // 1..4
    return 16 + (k - 8) * 4 + int(j) - 1;
}

size_t TXalHeapArena::ClassSize(int sizeClass) {
    if (sizeClass < 16) return size_t(sizeClass + 1) * 16;
    const int k = 8 + (sizeClass - 16) / 4;
    const size_t j = size_t((sizeClass - 16) % 4 + 1);
    const size_t base = size_t(1) << k;
    return base + j * (base / 4);
}

bool TXalHeapArena::UsePlatformManager(bool on) {
    // The first allocation fixes the choice, because a block must go back to the manager that gave
    // it. Asking for the setting already in force still answers true.
    if (FUsed) return on == FPlatform;
    if (XalSystemAllocMode()) {  // the sanitizer mode keeps the platform's manager
        FPlatform = true;
        return on;
    }
    FPlatform = on;
    return true;
}

void TXalHeapArena::NewChunk() {
    auto* c = static_cast<TChunk*>(SystemAlloc(kChunkSize));
    c->Next = FChunks;
    FChunks = c;
    // Hand the rest of the old chunk to the free lists before moving on.
    while (FBump && size_t(FBumpEnd - FBump) >= 16) {
        const size_t left = size_t(FBumpEnd - FBump);
        // SizeClass rounds up, so a tail between two class sizes steps down one: 992 bytes give
        // class 23 (1024), then 22 (896), and the next turn files the remaining 96 under class 5.
        int cls = SizeClass(left);
        if (cls < 0) cls = kClassCount - 1;
        else if (ClassSize(cls) > left) --cls;
        const size_t sz = ClassSize(cls);
        void* p = FBump;
        FBump += sz;
        xal_mem::Unpoison(p, sz);
        *static_cast<void**>(p) = FFree[cls];
        FFree[cls] = p;
        xal_mem::Poison(p, sz);
        ++FStats.FreeChunks;
        FStats.FreeBytes += sz;
    }
    FBump = reinterpret_cast<char*>(c) + kChunkHeader;
    FBumpEnd = reinterpret_cast<char*>(c) + kChunkSize;
    xal_mem::Poison(FBump, size_t(FBumpEnd - FBump));
    FStats.ArenaBytes += kChunkSize;
}

void* TXalHeapArena::Carve(size_t blockSize) {
    if (!FBump || size_t(FBumpEnd - FBump) < blockSize) NewChunk();
    void* p = FBump;
    FBump += blockSize;
    xal_mem::Unpoison(p, blockSize);
    return p;
}

void* TXalHeapArena::AllocSlow(size_t size) {
    // The free lists start empty, so the first Alloc has to come through here, and the mode is
    // settled before a block exists.
    if (!FUsed) {
        FUsed = true;
        if (XalSystemAllocMode()) FPlatform = true;
    }
    if (FPlatform) {
        void* p = SystemAlloc(size ? size : 1);
        Count(size);  // every release names its size, so the count stays exact here too
        return p;
    }
    const int cls = SizeClass(size);
    void* p;
    size_t sz;
    if (cls < 0) {
        sz = RoundUp(size, kAlignment);
        p = SystemAlloc(sz);
        ++FStats.DirectBlocks;
        FStats.DirectBytes += sz;
    } else {
        sz = ClassSize(cls);
        p = TakeFree(cls, sz);
        if (!p) p = Carve(sz);
    }
    Count(sz);
    return p;
}

void TXalHeapArena::FreeSlow(void* p, size_t size) {
    if (!p) return;
    if (FPlatform) {
        std::free(p);
        FStats.Allocated -= size;
        return;
    }
    const int cls = SizeClass(size);
    if (cls < 0) {
        const size_t sz = RoundUp(size, kAlignment);
        std::free(p);
        --FStats.DirectBlocks;
        FStats.DirectBytes -= sz;
        FStats.Allocated -= sz;
        return;
    }
    const size_t sz = ClassSize(cls);
    *static_cast<void**>(p) = FFree[cls];
    FFree[cls] = p;
    // Poisoned last, since the link has just been written into the block.
    xal_mem::Poison(p, sz);
    ++FStats.FreeChunks;
    FStats.FreeBytes += sz;
    FStats.Allocated -= sz;
}

void* TXalHeapArena::Realloc(void* p, size_t oldSize, size_t newSize) {
    if (!p) return Alloc(newSize);
    if (FPlatform) {
        void* q = std::realloc(p, newSize ? newSize : 1);
        if (!q) q = std::realloc(p, newSize ? newSize : 1);
        if (!q) throw std::bad_alloc();
        FStats.Allocated = FStats.Allocated - oldSize + newSize;
        if (FStats.Allocated > FStats.MaxAllocated) FStats.MaxAllocated = FStats.Allocated;
        return q;
    }
    const int oc = SizeClass(oldSize);
    const int nc = SizeClass(newSize);
    // Sizes 257 to 320 share class 16, so 300 can grow to 310 in place. Two direct sizes both give
    // -1 and are copied. Alloc runs before Free, so the old block survives if it throws.
    if (oc >= 0 && oc == nc) return p;
    void* q = Alloc(newSize);
    std::memcpy(q, p, oldSize < newSize ? oldSize : newSize);
    Free(p, oldSize);
    return q;
}

TXalHeapStatistics TXalHeapArena::GetStatistics() const { return FStats; }
