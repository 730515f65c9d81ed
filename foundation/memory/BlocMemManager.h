#pragma once
// Fixed-size cell allocators for the small classes created and freed by the thousand.
//
// A served class gets its instances from cells cut out of 64 KB (or 4 KB) pages; a page goes
// back to the page stock when its last cell is freed. A class opts in with one line in its body:
//     class TFoo : public TSuperXalObject {
//         XAL_CLASS(TFoo, TSuperXalObject)
//         XAL_CELL_ALLOCATED(TFoo, TCellPages::Page64K)
//     ...
// Cell managers are keyed by the real instance size that C++ hands to operator new and to the
// sized operator delete, so a subclass with more fields gets cells of its own size. A served
// class holds no fields that need the pile: cells are never taken from the pile, so such
// objects never carry bit 7. In the sanitizer mode (XalSystemAllocMode) every cell is a malloc
// block of its own; the managers still count them, but hold no pages.

#include <cstddef>
#include <cstdint>

#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPageAllocator.h"
#include "foundation/memory/MemoryPoison.h"
#include "foundation/memory/ObjectMemory.h"
#include "foundation/memory/OwningThread.h"
#include "foundation/object/SuperXalObject.h"

enum class TCellPages : uint8_t { Page64K, Page4K };

class TBlocMem_Manager : public TSuperXalObject {
    XAL_CLASS(TBlocMem_Manager, TSuperXalObject)
public:
    // Cells of `cellSize` bytes (rounded up to 16) for instances of `servedName`.
    explicit TBlocMem_Manager(size_t cellSize, const char* servedName = "");
    ~TBlocMem_Manager() override;

    // The fast paths (a free cell on the current page; a cell whose page keeps others) are
    // inline: served classes create and release objects by the thousand per frame.
    void* Alloc() {
        XalCheckOwningThread("a cell manager");
        TPageMemoire* pg = FCurrent;
        if (!FSystem && pg && pg->FUsed < FCellsPerPage)
            if (void* head = pg->FFreeList) {
                xal_mem::Unpoison(head, FCellSize);
                pg->FFreeList = *static_cast<void**>(head);
                ++pg->FUsed;
                return head;
            }
        return AllocSlow();
    }
    void FreeCell(void* cell) {
        if (!cell) return;
        XalCheckOwningThread("a cell manager");
        if (FSystem) return FreeSystemCell(cell);
        // Pages are aligned on their size, and all of one manager's pages have one size, so
        // the page of a cell is one mask away.
        auto* pg = reinterpret_cast<TPageMemoire*>(reinterpret_cast<uintptr_t>(cell) & FPageMask);
        *static_cast<void**>(cell) = pg->FFreeList;
        pg->FFreeList = cell;
        xal_mem::Poison(cell, FCellSize);
        if (--pg->FUsed == 0) return ReleasePage(pg);
        // Allocation prefers the earliest page with room, so late pages empty and go back. A
        // full current page yields to this one: the next allocation then takes the cell just
        // freed, still in the cache, instead of walking to a page with an older hole. Which
        // page wins is random in steady churn, a branch the processor cannot predict: the
        // choice is a mask select instead.
        TPageMemoire* cur = FCurrent;
        const uintptr_t yield = uintptr_t(0) - uintptr_t((cur->FUsed >= FCellsPerPage) | (pg->FIndex < cur->FIndex));
        FCurrent = reinterpret_cast<TPageMemoire*>((reinterpret_cast<uintptr_t>(pg) & yield) |
                                                   (reinterpret_cast<uintptr_t>(cur) & ~yield));
    }

    // Creates a page with that index, linked after `previous` (64 KB here).
    virtual TPageMemoire* NewPage(uint16_t index, TPageMemoire* previous);

    size_t GetCellSize() const { return FCellSize; }
    int GetCellsPerPage() const { return FCellsPerPage; }
    int GetPageCount() const { return FPageCount; }
    const char* GetServedName() const { return FServedName; }
    TPageMemoire* GetFirstPage() const { return FFirst; }
    TPageMemoire* GetCurrentPage() const { return FCurrent; }
    // Cells in use over all pages.
    int64_t GetUsedCells() const;

    static size_t CellSizeFor(size_t instanceSize) { return (instanceSize + 15) & ~size_t(15); }

protected:
    TPageMemoire* LinkNewPage(TPageMemoire* page, TPageMemoire* previous);
    virtual void GivePageBack(TPageMemoire* page);

    int FCellsPerPage = 0;

private:
    // Everything Alloc does not do inline: the bump position, a walk past full pages, a new
    // page, the sanitizer mode's malloc blocks.
    void* AllocSlow();
    void* TakeSlow();
    // Full pages one search for room visits before it goes on from the last page.
    static constexpr int kLongestWalk = 16;
    void ReleasePage(TPageMemoire* page);
    void* SystemCell();
    void FreeSystemCell(void* cell);

    uint16_t FPageCount = 0;
    TPageMemoire* FFirst = nullptr;
    TPageMemoire* FLast = nullptr;
    TPageMemoire* FCurrent = nullptr;
    uintptr_t FPageMask = 0;  // set by the first page linked
    size_t FCellSize;
    const char* FServedName;
    const bool FSystem = XalSystemAllocMode();
    int64_t FSystemCells = 0;
};

// The same over 4 KB pages.
class TBlocMem_Manager4K : public TBlocMem_Manager {
    XAL_CLASS(TBlocMem_Manager4K, TBlocMem_Manager)
public:
    explicit TBlocMem_Manager4K(size_t cellSize, const char* servedName = "");
    TPageMemoire* NewPage(uint16_t index, TPageMemoire* previous) override;

protected:
    void GivePageBack(TPageMemoire* page) override;
};

// The cell managers of one served class, one per real instance size. Instances too large for
// a cell (or of more sizes than the set keeps) go through the root's allocation.
class TCellManagerSet {
public:
    static constexpr int kMaxSizes = 8;

    constexpr TCellManagerSet(TCellPages pages, const char* servedName) : FPages(pages), FName(servedName) {}

    void* Alloc(size_t size) {
        for (int i = 0; i < FCount; ++i)
            if (FSizes[i] == size) return FManagers[i]->Alloc();
        return AllocSlow(size);
    }
    void Free(void* p, size_t size) {
        for (int i = 0; i < FCount; ++i)
            if (FSizes[i] == size) return FManagers[i]->FreeCell(p);
        ::XalRootFree(p, size);
    }
    // The manager serving instances of `size`, nil when none does.
    TBlocMem_Manager* Find(size_t size) const;
    int GetManagerCount() const { return FCount; }
    TBlocMem_Manager* GetManager(int i) const { return FManagers[i]; }

private:
    void* AllocSlow(size_t size);

    TCellPages FPages;
    const char* FName;
    int FCount = 0;
    size_t FSizes[kMaxSizes] = {};
    TBlocMem_Manager* FManagers[kMaxSizes] = {};
};

// In the class body, after XAL_CLASS. Leaves the access at private.
#define XAL_CELL_ALLOCATED(Cls, Pages)                                                      \
public:                                                                                     \
    static void* operator new(size_t size) { return Cls::XalCellManagers.Alloc(size); }    \
    static void operator delete(void* p, size_t size) { Cls::XalCellManagers.Free(p, size); } \
    static void* operator new(size_t, void* where) { return where; }                       \
    static void operator delete(void*, void*) {}                                            \
    static inline TCellManagerSet XalCellManagers{Pages, #Cls};                             \
                                                                                            \
private:

// In the class body, after XAL_CLASS: only instances of exactly this class's size come from
// cells; a subclass with more fields goes through the root's allocation (the pile included).
// A same-size subclass that must not be served says XAL_ROOT_ALLOCATED. Leaves the access at private.
#define XAL_CELL_ALLOCATED_EXACT(Cls, Pages)                                                   \
public:                                                                                        \
    static void* operator new(size_t size) {                                                   \
        return size == sizeof(Cls) ? Cls::XalCellManagers.Alloc(size) : ::XalRootAlloc(size); \
    }                                                                                          \
    static void operator delete(void* p, size_t size) {                                        \
        if (size == sizeof(Cls)) Cls::XalCellManagers.Free(p, size);                           \
        else ::XalRootFree(p, size);                                                           \
    }                                                                                          \
    static void* operator new(size_t, void* where) { return where; }                          \
    static void operator delete(void*, void*) {}                                               \
    static inline TCellManagerSet XalCellManagers{Pages, #Cls};                                \
                                                                                               \
private:

// In the class body: back to the root's allocation under a served base class.
#define XAL_ROOT_ALLOCATED()                                                              \
public:                                                                                   \
    static void* operator new(size_t size) { return ::XalRootAlloc(size); }              \
    static void operator delete(void* p, size_t size) { ::XalRootFree(p, size); }        \
    static void* operator new(size_t, void* where) { return where; }                     \
    static void operator delete(void*, void*) {}                                          \
                                                                                          \
private:
