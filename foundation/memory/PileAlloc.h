#pragma once
// The pile: short-lived objects created between BeginPile and EndPile come from one 64 KB
// block by bumping a pointer, and the whole block is taken back when the last of them is
// released. Such objects carry flag bit 7 and are destroyed at once by XalFree.
//
// The pile never runs past its block: a request it cannot serve answers nil, and the caller
// takes the memory from the arenas instead (the object then has no bit 7 and follows the
// ordinary release).
//
// In the sanitizer mode (XalSystemAllocMode) each block is a malloc block of its own, known to
// the pile by its address, so a pointer kept past a release is reported at its first use.

#include <cstddef>
#include <map>

#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPoison.h"
#include "foundation/services/StartupSwitches.h"
#include "foundation/object/SuperXalObject.h"

class TPileAlloc : public TSuperXalObjectSingleton {
    XAL_CLASS(TPileAlloc, TSuperXalObjectSingleton)
public:
    static constexpr size_t kBlockSize = 0x10000;

    TPileAlloc() = default;
    ~TPileAlloc() override;
    void RegisterVarGlobal() override;

    void BeginPile() { ++FDepth; }
    // An unbalanced EndPile stays at depth 0 rather than disabling the next bracket.
    void EndPile() { if (FDepth > 0) --FDepth; }
    // The cell allocators suspend the pile while they take or give back a cell.
    void Suspend() { --FEnabled; }
    void Resume() { ++FEnabled; }
    bool IsActive() const { return FDepth > 0 && FEnabled > 0 && XalStartupState().PileEnabled; }

    // Counted allocation; nil when the block cannot hold `size` more bytes.
    void* Alloc(size_t size) {
        const size_t n = Rounded(size ? size : 1);
        if (FSystem) return SystemAlloc(n);
        if (!FStart) EnsureBlock();
        if (n > size_t(FEnd - FTop)) return nullptr;
        char* p = FTop;
        FTop += n;
        ++FLiveBlocks;
        xal_mem::Unpoison(p, n);
        return p;
    }
    // Counted release; the pile empties when the last counted block goes.
    void FreeBlock(void* p, size_t size) {
        if (FSystem) return SystemFree(p);
        if (!Contains(p)) return;
        const size_t n = Rounded(size ? size : 1);
        char* c = static_cast<char*>(p);
        if (FLiveBlocks > 0) --FLiveBlocks;
        if (FLiveBlocks == 0) {
            xal_mem::Poison(FStart, size_t(FTop - FStart));
            FTop = FStart;
        } else {
            xal_mem::Poison(c, n);
            if (c + n == FTop) FTop = c;
        }
    }
    // Resizes a list's item array: in place when it is the newest block, else by an uncounted
    // bump and a copy. Nil (the old block untouched) when the block cannot serve.
    void* Realloc(void* p, size_t newSize, size_t oldSize);
    bool Contains(const void* p) const { return FSystem ? SystemBlockOf(p) != nullptr : p >= FStart && p < FEnd; }

    int GetDepth() const { return FDepth; }
    int GetLiveBlocks() const { return FLiveBlocks; }
    size_t GetUsedBytes() const { return FSystem ? FSystemBytes : size_t(FTop - FStart); }
    size_t GetBlockSize() const { return FBlockSize; }
    bool HasBlock() const { return FStart != nullptr || !FSystemBlocks.empty(); }

    static size_t Rounded(size_t n) { return (n + 15) & ~size_t(15); }

private:
    bool EnsureBlock();
    void* SystemAlloc(size_t n);
    void SystemFree(void* p);
    void* SystemRealloc(void* p, size_t newSize, size_t oldSize);
    // The block that holds `p` (its start), nil when none does.
    char* SystemBlockOf(const void* p) const;

    int FEnabled = 1;
    int FDepth = 0;
    int FLiveBlocks = 0;
    char* FStart = nullptr;
    char* FEnd = nullptr;
    size_t FBlockSize = kBlockSize;
    char* FTop = nullptr;
    const bool FSystem = XalSystemAllocMode();
    std::map<char*, size_t> FSystemBlocks;  // the sanitizer mode's blocks by start address
    size_t FSystemBytes = 0;
};

// The pile, created on first use (it lives in the object arena and is never freed).
TPileAlloc* GetPileAlloc();
// The pile if it exists yet, without creating it.
extern TPileAlloc* gXalPileAlloc;
inline TPileAlloc* PileAllocIfAny() { return gXalPileAlloc; }
