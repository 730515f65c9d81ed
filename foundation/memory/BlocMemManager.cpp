#include "foundation/memory/BlocMemManager.h"

#include "foundation/memory/MemoryPageAllocator.h"
#include "foundation/memory/MemoryPoison.h"

XAL_IMPLEMENT_CLASS(TBlocMem_Manager)
XAL_IMPLEMENT_CLASS(TBlocMem_Manager4K)

namespace {
// No root object may come from the pile while a manager changes its pages.
struct TPileSuspension {
    TPileSuspension() { XalSuspendPile(); }
    ~TPileSuspension() { XalResumePile(); }
};
}  // namespace

// ---- TBlocMem_Manager ----
TBlocMem_Manager::TBlocMem_Manager(size_t cellSize, const char* servedName)
    : FCellSize(CellSizeFor(cellSize)), FServedName(servedName ? servedName : "") {
    FCellsPerPage = TPageMemoire::CellsPerPage(FCellSize, false);
}

TBlocMem_Manager::~TBlocMem_Manager() {
    while (FFirst) {
        TPageMemoire* next = FFirst->FNext;
        GivePageBack(FFirst);
        FFirst = next;
    }
}

TPageMemoire* TBlocMem_Manager::LinkNewPage(TPageMemoire* page, TPageMemoire* previous) {
    ++FPageCount;
    page->FPrev = previous;
    page->FNext = previous ? previous->FNext : nullptr;
    if (previous) previous->FNext = page;
    if (page->FNext) page->FNext->FPrev = page;
    return page;
}

TPageMemoire* TBlocMem_Manager::NewPage(uint16_t index, TPageMemoire* previous) {
    void* raw = GetMemoryPageAllocator().Take64K();
    return LinkNewPage(TPageMemoire::Init(raw, false, this, index), previous);
}

void TBlocMem_Manager::GivePageBack(TPageMemoire* page) { GetMemoryPageAllocator().Give64K(page); }

void* TBlocMem_Manager::Alloc() {
    TPageMemoire* pg = FCurrent;
    if (!pg || pg->FUsed >= FCellsPerPage) return TakeSlow();
    void* cell;
    if (void* head = pg->FFreeList) {
        xal_mem::Unpoison(head, FCellSize);
        pg->FFreeList = *static_cast<void**>(head);
        cell = head;
    } else {
        char* c = pg->FBump;
        const size_t off = size_t(c - pg->Base()) % TPageMemoire::kBlock;
        if (off + FCellSize > TPageMemoire::kBlock)  // would cross: next block's first cell
            c += TPageMemoire::kBlock - off + TPageMemoire::kBlockCellOffset;
        char* next = c + FCellSize;
        if (size_t(next - pg->Base()) % TPageMemoire::kBlock == 0) next += TPageMemoire::kBlockCellOffset;
        pg->FBump = next;
        xal_mem::Unpoison(c, FCellSize);
        cell = c;
    }
    ++pg->FUsed;
    return cell;
}

void* TBlocMem_Manager::TakeSlow() {
    if (FCellsPerPage <= 0) throw EXalClassError(std::string("cell size too large for ") + FServedName);
    {
        TPileSuspension suspended;
        if (!FFirst) {
            FFirst = FLast = FCurrent = NewPage(0, nullptr);
        }
        while (FCurrent->FUsed >= FCellsPerPage) {
            if (FCurrent == FLast) {
                // Indexes grow along the list, so "lower index" means "earlier page".
                FLast = NewPage(uint16_t(FLast->FIndex + 1), FLast);
                FCurrent = FLast;
            } else {
                FCurrent = FCurrent->FNext;
            }
        }
    }
    return Alloc();
}

void TBlocMem_Manager::Free(void* cell) {
    if (!cell) return;
    TPageMemoire* pg = TPageMemoire::OfCell(cell);
    *static_cast<void**>(cell) = pg->FFreeList;
    pg->FFreeList = cell;
    xal_mem::Poison(cell, FCellSize);
    if (--pg->FUsed == 0) {
        ReleasePage(pg);
    } else if (FCurrent && pg->FIndex < FCurrent->FIndex) {
        // Allocation prefers the earliest page with room, so late pages empty and go back.
        FCurrent = pg;
    }
}

void TBlocMem_Manager::ReleasePage(TPageMemoire* page) {
    TPageMemoire* prev = page->FPrev;
    TPageMemoire* next = page->FNext;
    if (prev) prev->FNext = next;
    if (next) next->FPrev = prev;
    if (FFirst == page) FFirst = next;
    if (FLast == page) FLast = prev;
    // The next allocation walks on from here past full pages (TakeSlow): walking now would
    // cost a pass over the pages for every page that a long release empties.
    if (FCurrent == page) FCurrent = next ? next : prev;
    --FPageCount;
    TPileSuspension suspended;
    GivePageBack(page);
}

int64_t TBlocMem_Manager::GetUsedCells() const {
    int64_t n = 0;
    for (TPageMemoire* p = FFirst; p; p = p->FNext) n += p->FUsed;
    return n;
}

// ---- TBlocMem_Manager4K ----
TBlocMem_Manager4K::TBlocMem_Manager4K(size_t cellSize, const char* servedName)
    : TBlocMem_Manager(cellSize, servedName) {
    FCellsPerPage = TPageMemoire::CellsPerPage(GetCellSize(), true);
}

TPageMemoire* TBlocMem_Manager4K::NewPage(uint16_t index, TPageMemoire* previous) {
    void* raw = GetMemoryPageAllocator().Take4K();
    return LinkNewPage(TPageMemoire::Init(raw, true, this, index), previous);
}

void TBlocMem_Manager4K::GivePageBack(TPageMemoire* page) { GetMemoryPageAllocator().Give4K(page); }

// ---- TCellManagerSet ----
TBlocMem_Manager* TCellManagerSet::Find(size_t size) const {
    for (int i = 0; i < FCount; ++i)
        if (FSizes[i] == size) return FManagers[i];
    return nullptr;
}

void* TCellManagerSet::AllocSlow(size_t size) {
    const size_t cell = TBlocMem_Manager::CellSizeFor(size);
    if (FCount == kMaxSizes || TPageMemoire::CellsPerPage(cell, FPages == TCellPages::Page4K) <= 0)
        return XalRootAlloc(size);
    TBlocMem_Manager* m;
    {
        TPileSuspension suspended;  // managers live in the object arena, never in the pile
        if (FPages == TCellPages::Page4K) m = XalNew<TBlocMem_Manager4K>(size, FName);
        else m = XalNew<TBlocMem_Manager>(size, FName);
    }
    FSizes[FCount] = size;
    FManagers[FCount] = m;
    ++FCount;
    return m->Alloc();
}
