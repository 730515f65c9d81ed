/*
 * Keeps two stacks of free pages, one of 4 KB and one of 64 KB, and lays headers on pages that
 * will hold cells. A request pops a page from its stack, or goes to the system when the stack is
 * empty; a returned page is pushed back until the stack holds its maximum, and any further one is
 * freed. The stack link sits in the free page's own first word, so the stock needs no memory
 * besides the pages. A page from Take has no valid header until TPageMemoire::Init has run on it.
 */
#include "foundation/memory/MemoryPageAllocator.h"

#include <cstdlib>
#include <initializer_list>
#include <new>

#include "foundation/memory/MemoryPoison.h"

namespace {
void* SystemPage(size_t size) {
    // Aligned on their own size: the cell managers then find a page's header with one mask,
    // without the load of the block's page word, which in churn over a few pages costs a cache
    // miss on most releases (the block words all share one cache set).
    void* p = std::aligned_alloc(size, size);
    if (!p) p = std::aligned_alloc(size, size);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// ---- TPageMemoire ----
TPageMemoire* TPageMemoire::Init(void* page, bool is4K, TBlocMem_Manager* owner, uint16_t index) {
    const size_t size = is4K ? TMemoryPageAllocator::k4K : TMemoryPageAllocator::k64K;
    xal_mem::Unpoison(page, kFirstCellOffset);
    auto* h = static_cast<TPageMemoire*>(page);
    h->FOwner = owner;
    // Block 0 names the page in its second word like the other blocks, so OfCell needs no special
    // case for cells of the first block.
    h->FSelf = h;
    h->FPrev = nullptr;
    h->FNext = nullptr;
    h->FFreeList = nullptr;
    h->FBump = h->Base() + kFirstCellOffset;
    h->FUsed = 0;
    h->FIndex = index;
    h->FExtraBlocks = is4K ? 0 : uint16_t(size / kBlock - 1);
    for (size_t b = 1; b <= h->FExtraBlocks; ++b) {
        char* block = h->Base() + b * kBlock;
        xal_mem::Unpoison(block, kBlockCellOffset);
        reinterpret_cast<void**>(block)[0] = nullptr;
        // OfCell reads this word: a cell at page + 0x5010 masks down to page + 0x5000, whose
        // second word holds the page.
        reinterpret_cast<TPageMemoire**>(block)[1] = h;
    }
    return h;
}

// Counts per block, since a cell may not cross a 4 KB boundary. For 48-byte cells, block 0 holds
// (4096 - 64) / 48 = 84 and each further block (4096 - 16) / 48 = 85, so a 64 KB page holds 84 +
// 15 * 85 = 1359. A size of 0 or above 4032 bytes gives 0.
int TPageMemoire::CellsPerPage(size_t cellSize, bool is4K) {
    if (cellSize == 0 || cellSize > kBlock - kFirstCellOffset) return 0;
    const size_t first = (kBlock - kFirstCellOffset) / cellSize;
    if (is4K) return int(first);
    return int(first + 15 * ((kBlock - kBlockCellOffset) / cellSize));
}

// ---- TMemoryPageAllocator ----
TMemoryPageAllocator::TMemoryPageAllocator(int initial4K, int max4K, int initial64K, int max64K)
    : FMax4K(max4K), FMax64K(max64K) {
    for (int i = 0; i < initial4K; ++i) {
        ++FTaken;
        // Going through Give applies the maximum here too: surplus pages are freed at once and
        // count as both taken and returned.
        Give(SystemPage(k4K), FFree4K, FCount4K, FMax4K, k4K);
    }
    for (int i = 0; i < initial64K; ++i) {
        ++FTaken;
        Give(SystemPage(k64K), FFree64K, FCount64K, FMax64K, k64K);
    }
}

TMemoryPageAllocator::~TMemoryPageAllocator() {
    for (TFreePage** stack : {&FFree4K, &FFree64K}) {
        while (TFreePage* p = *stack) {
            xal_mem::Unpoison(p, sizeof(TFreePage));
            *stack = p->Next;
            std::free(p);
        }
    }
}

void* TMemoryPageAllocator::Take(TFreePage*& stack, int& count, size_t size) {
    if (TFreePage* p = stack) {
        xal_mem::Unpoison(p, sizeof(TFreePage));
        stack = p->Next;
        --count;
        xal_mem::Poison(p, size);
        return p;
    }
    ++FTaken;
    void* p = SystemPage(size);
    xal_mem::Poison(p, size);
    return p;
}

void TMemoryPageAllocator::Give(void* page, TFreePage*& stack, int& count, int max, size_t size) {
    if (count >= max) {
        ++FReturned;
        xal_mem::Unpoison(page, size);
        std::free(page);
        return;
    }
    xal_mem::Unpoison(page, sizeof(TFreePage));
    auto* p = static_cast<TFreePage*>(page);
    p->Next = stack;
    stack = p;
    ++count;
    // The link word stays open because Take and the destructor read it; the rest of a stocked page
    // is poisoned.
    xal_mem::Poison(static_cast<char*>(page) + sizeof(TFreePage), size - sizeof(TFreePage));
}

TPageStockStats TMemoryPageAllocator::GetStats() const {
    return {FCount4K, FMax4K, FCount64K, FMax64K, FTaken, FReturned};
}

TMemoryPageAllocator& GetMemoryPageAllocator() {
    // Never destroyed: cells of live objects sit in these pages until the process ends.
    static TMemoryPageAllocator* allocator = new TMemoryPageAllocator(30, 40, 200, 400);
    return *allocator;
}
