#pragma once
// The program's two heap arenas. Arena 0 serves the general blocks of the memory layer (list
// item arrays, the pile's block); arena 1 serves root objects and the cell managers, so the
// program's objects stay packed together, apart from the churn of temporary blocks.
//
// The arenas are reached only through class-level allocation and the memory layer's own calls:
// the process's malloc is never replaced, because the libraries' own threads (audio, network)
// allocate through it. An arena takes no lock; it belongs to the game thread.
//
// Blocks up to the direct threshold come from segregated free lists carved out of 1 MB chunks;
// larger blocks get their own allocation. Every release names the block's size (sized delete,
// the lists' capacities), so blocks carry no header. Chunks and large blocks come from the C
// library, so leak checkers still see the memory and what it points to.

#include <cstddef>
#include <cstdint>

#include "foundation/memory/MemoryPoison.h"
#include "foundation/memory/OwningThread.h"

struct TXalHeapStatistics {
    size_t ArenaBytes = 0;       // bytes held in chunks
    size_t FreeChunks = 0;       // blocks waiting in the free lists
    size_t FreeBytes = 0;        // their total size
    size_t DirectBlocks = 0;     // blocks at or above the direct threshold, in use
    size_t DirectBytes = 0;
    size_t Allocated = 0;        // bytes in use (rounded sizes), chunks and direct blocks
    size_t MaxAllocated = 0;
    size_t Allocations = 0;      // calls served since the start
};

class TXalHeapArena {
public:
    static constexpr size_t kDirectThreshold = 0x20000;  // 128 KB: own block above this
    static constexpr size_t kChunkSize = 0x100000;       // 1 MB
    static constexpr size_t kAlignment = 16;

    constexpr TXalHeapArena() = default;
    ~TXalHeapArena();
    TXalHeapArena(const TXalHeapArena&) = delete;
    TXalHeapArena& operator=(const TXalHeapArena&) = delete;

    // Small blocks with a waiting free block are served here; the rest by AllocSlow.
    void* Alloc(size_t size) {
        XalCheckOwningThread("a heap arena");
        if (size <= 256 && !FPlatform) {
            const int cls = size ? int((size + 15) / 16) - 1 : 0;
            const size_t sz = size_t(cls + 1) * 16;
            if (void* head = TakeFree(cls, sz)) {
                Count(sz);
                return head;
            }
        }
        return AllocSlow(size);
    }
    void Free(void* p, size_t size) {
        XalCheckOwningThread("a heap arena");
        if (p && size <= 256 && !FPlatform) {
            const int cls = size ? int((size + 15) / 16) - 1 : 0;
            const size_t sz = size_t(cls + 1) * 16;
            *static_cast<void**>(p) = FFree[cls];
            FFree[cls] = p;
            xal_mem::Poison(p, sz);
            ++FStats.FreeChunks;
            FStats.FreeBytes += sz;
            FStats.Allocated -= sz;
            return;
        }
        FreeSlow(p, size);
    }
    // Keeps the block when the new size falls in the same size class.
    void* Realloc(void* p, size_t oldSize, size_t newSize);

    // The platform's manager in place of the arena's own lists; only before the first block.
    // Answers false when blocks were already handed out (the choice then stays as it is).
    bool UsePlatformManager(bool on);
    bool UsesPlatformManager() const { return FPlatform; }

    TXalHeapStatistics GetStatistics() const;

    // Size classes (exposed for tests and the census).
    static int SizeClass(size_t size);       // -1 at or above the direct threshold
    static size_t ClassSize(int sizeClass);
    static constexpr int kClassCount = 52;

private:
    struct TChunk {
        TChunk* Next;
    };
    void* AllocSlow(size_t size);
    // The head of the class's free list, taken off it; nil when the list is empty.
    void* TakeFree(int cls, size_t sz) {
        void* head = FFree[cls];
        if (!head) return nullptr;
        xal_mem::Unpoison(head, sz);
        FFree[cls] = *static_cast<void**>(head);
        // A free list runs in the order its blocks were freed, which after a while of mixed
        // work is scattered over the arena: reading each block's link when it is taken would
        // wait on memory once per allocation. The new head's link is asked for as the old one
        // goes.
        __builtin_prefetch(FFree[cls]);
        --FStats.FreeChunks;
        FStats.FreeBytes -= sz;
        return head;
    }
    void FreeSlow(void* p, size_t size);
    void Count(size_t sz) {
        ++FStats.Allocations;
        FStats.Allocated += sz;
        if (FStats.Allocated > FStats.MaxAllocated) FStats.MaxAllocated = FStats.Allocated;
    }
    void* Carve(size_t blockSize);
    void NewChunk();

    void* FFree[kClassCount] = {};
    TChunk* FChunks = nullptr;
    char* FBump = nullptr;
    char* FBumpEnd = nullptr;
    bool FPlatform = false;
    bool FUsed = false;
    TXalHeapStatistics FStats{};
};

// The sanitizer mode: the arenas, the pile and the cell managers hand out one malloc block
// per request, so the address sanitizer tracks each root object and cell on its own and
// reports a dangling pointer at its first use. On when the environment variable
// XAL_SYSTEM_ALLOC is 1 or the build has the XAL_SYSTEM_ALLOC option; read once, at the first
// allocation, and never changed after. The flag word, the release protocol and the counts of
// the pile and the cells behave as in the normal mode; page and chunk layouts do not exist.
bool XalSystemAllocMode();

// The arena of index 0 (general) or 1 (objects).
TXalHeapArena& XalHeapArena(int index);
// Statistics of one arena.
TXalHeapStatistics GetHeapStatistics(int arena);
