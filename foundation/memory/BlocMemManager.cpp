#include "foundation/memory/BlocMemManager.h"

#include <cstdlib>
#include <new>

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
    FPageMask = ~uintptr_t(page->PageSize() - 1);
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

void* TBlocMem_Manager::AllocSlow() {
    if (FSystem) return SystemCell();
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
    // Only a new page suspends the pile: the walk past full pages is frequent in steady churn
    // (a cell freed in an earlier page pulls the current page back) and must stay cheap.
    if (!FFirst) {
        TPileSuspension suspended;
        FFirst = FLast = FCurrent = NewPage(0, nullptr);
    }
    // A long run of full pages says the holes behind the last page are few: the walk goes on
    // from the last page rather than visit every page in between each time, which made a load
    // of a million objects grow with the square of its page count. A hole skipped this way is
    // found again once a release in its page or before it pulls the current page back.
    int walked = 0;
    while (FCurrent->FUsed >= FCellsPerPage) {
        if (FCurrent == FLast) {
            // Indexes grow along the list, so "lower index" means "earlier page".
            TPileSuspension suspended;
            FLast = NewPage(uint16_t(FLast->FIndex + 1), FLast);
            FCurrent = FLast;
        } else {
            FCurrent = ++walked > kLongestWalk ? FLast : FCurrent->FNext;
        }
    }
    return AllocSlow();
}

void TBlocMem_Manager::ReleasePage(TPageMemoire* page) {
    TPageMemoire* prev = page->FPrev;
    TPageMemoire* next = page->FNext;
    if (prev) prev->FNext = next;
    if (next) next->FPrev = prev;
    if (FFirst == page) FFirst = next;
    if (FLast == page) FLast = prev;
    // No walk to the next page with room here: a bulk release would repeat it for every page
    // and grow with the square of the page count. TakeSlow moves past full pages when it must.
    if (FCurrent == page) FCurrent = next ? next : prev;
    --FPageCount;
    TPileSuspension suspended;
    GivePageBack(page);
}

void* TBlocMem_Manager::SystemCell() {
    void* p = std::malloc(FCellSize);
    if (!p) throw std::bad_alloc();
    ++FSystemCells;
    return p;
}

void TBlocMem_Manager::FreeSystemCell(void* cell) {
    std::free(cell);
    --FSystemCells;
}

int64_t TBlocMem_Manager::GetUsedCells() const {
    int64_t n = FSystemCells;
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
