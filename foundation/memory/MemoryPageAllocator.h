#pragma once
// Pages for the cell allocators: 64 KB and 4 KB pages taken from the system and kept in a
// stock of free pages, so a page freed now is reused rather than returned.
//
// Every 4 KB block of a page names its page in its second word, so the page of any cell is
// one mask and one load away. Page headers are pointer-sized throughout.

#include <cstddef>
#include <cstdint>

class TBlocMem_Manager;

// The header at the start of a page. Cells start at kFirstCellOffset in block 0 and at
// kBlockCellOffset in each further 4 KB block; a cell never crosses a 4 KB boundary.
struct TPageMemoire {
    static constexpr size_t kBlock = 4096;
    static constexpr size_t kFirstCellOffset = 64;
    static constexpr size_t kBlockCellOffset = 16;

    TBlocMem_Manager* FOwner;   // first word
    TPageMemoire* FSelf;        // second word, as in every further 4 KB block of the page
    TPageMemoire* FPrev;
    TPageMemoire* FNext;
    void* FFreeList;            // each free cell's first word links to the next
    char* FBump;                // the next never-used cell position
    int32_t FUsed;
    uint16_t FIndex;
    uint16_t FExtraBlocks;      // 15 on a 64 KB page, 0 on a 4 KB page

    size_t PageSize() const { return kBlock * (size_t(FExtraBlocks) + 1); }
    bool Is4K() const { return FExtraBlocks == 0; }
    char* Base() { return reinterpret_cast<char*>(this); }

    // Lays the header (and the page name of every further block) on raw page memory.
    static TPageMemoire* Init(void* page, bool is4K, TBlocMem_Manager* owner, uint16_t index);
    // The page that holds `cell`.
    static TPageMemoire* OfCell(const void* cell) {
        const uintptr_t block = reinterpret_cast<uintptr_t>(cell) & ~uintptr_t(kBlock - 1);
        return reinterpret_cast<TPageMemoire* const*>(block)[1];
    }
    // Cells of `cellSize` bytes that a page of each kind holds.
    static int CellsPerPage(size_t cellSize, bool is4K);
};
static_assert(sizeof(TPageMemoire) <= TPageMemoire::kFirstCellOffset);

struct TPageStockStats {
    int Count4K, Max4K, Count64K, Max64K;
    int64_t TakenFromSystem, ReturnedToSystem;
};

class TMemoryPageAllocator {
public:
    static constexpr size_t k4K = 0x1000;
    static constexpr size_t k64K = 0x10000;

    // Takes the initial stock from the system: `initial4K` pages of 4 KB kept at most `max4K`,
    // and the same for 64 KB pages.
    TMemoryPageAllocator(int initial4K, int max4K, int initial64K, int max64K);
    ~TMemoryPageAllocator();
    TMemoryPageAllocator(const TMemoryPageAllocator&) = delete;
    TMemoryPageAllocator& operator=(const TMemoryPageAllocator&) = delete;

    void* Take4K() { return Take(FFree4K, FCount4K, k4K); }
    void* Take64K() { return Take(FFree64K, FCount64K, k64K); }
    void Give4K(void* page) { Give(page, FFree4K, FCount4K, FMax4K, k4K); }
    void Give64K(void* page) { Give(page, FFree64K, FCount64K, FMax64K, k64K); }

    TPageStockStats GetStats() const;

private:
    struct TFreePage {
        TFreePage* Next;
    };
    void* Take(TFreePage*& stack, int& count, size_t size);
    void Give(void* page, TFreePage*& stack, int& count, int max, size_t size);

    TFreePage* FFree4K = nullptr;
    TFreePage* FFree64K = nullptr;
    int FCount4K = 0, FMax4K = 0;
    int FCount64K = 0, FMax64K = 0;
    int64_t FTaken = 0, FReturned = 0;
};

// The program's page allocator: 30 pages of 4 KB kept at most 40, 200 of 64 KB kept at most
// 400. Created on first use, never destroyed.
TMemoryPageAllocator& GetMemoryPageAllocator();
