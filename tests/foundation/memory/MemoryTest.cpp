/*
 * Exercises the places an object's memory can come from: the pile, opened and closed by brackets,
 * cells cut from 4 KB and 64 KB pages, and arenas with size classes. Small probe classes are
 * created through the class system or XalNew, released with XalFree, and the counters read before
 * and after are compared. The pile, the page stock and the object arena are shared by the tests,
 * so a test has to give back what it took. Several of them first assert that the pile holds no
 * live block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPageAllocator.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/ObjectMemory.h"
#include "foundation/memory/PileAlloc.h"
#include "foundation/services/StartupSwitches.h"

// Tests of the page, chunk and bump layouts, which the sanitizer mode replaces by malloc blocks.
#define SKIP_IN_SYSTEM_ALLOC_MODE() \
    if (XalSystemAllocMode()) GTEST_SKIP() << "no page or bump layout in the sanitizer mode"

namespace {

// Counts its own ends: Released rises in ReleaseResources and Destroyed in the destructor, so a
// test can tell a single complete release from a missing or a doubled one. The counters are static
// and keep their values between tests, so they must be reset before they are compared.
class TPileProbe : public TSuperXalObject {
    XAL_CLASS(TPileProbe, TSuperXalObject)
public:
    ~TPileProbe() override { ++Destroyed; }
    void ReleaseResources() override { ++Released; TSuperXalObject::ReleaseResources(); }
    int64_t Payload = 0;
    static inline int Destroyed = 0;
    static inline int Released = 0;
};

// Twenty of these need more than 80000 bytes, which the overflow test uses to ask for more than
// the pile can hold.
class TBigProbe : public TSuperXalObject {
    XAL_CLASS(TBigProbe, TSuperXalObject)
public:
    char Bytes[4000] = {};
};

class TCellProbe : public TSuperXalObject {
    XAL_CLASS(TCellProbe, TSuperXalObject)
    XAL_CELL_ALLOCATED(TCellProbe, TCellPages::Page64K)
public:
    int32_t A = 1;
};

// Inherits the cell allocation of TCellProbe but is at least 200 bytes larger, so it needs another
// manager from the same set, which is searched by object size.
class TCellProbeBig : public TCellProbe {
    XAL_CLASS(TCellProbeBig, TCellProbe)
public:
    char More[200] = {};
};

class TCellProbe4K : public TSuperXalObject {
    XAL_CLASS(TCellProbe4K, TSuperXalObject)
    XAL_CELL_ALLOCATED(TCellProbe4K, TCellPages::Page4K)
public:
    char Body[100] = {};
};

// The 32 extra bytes make it larger than a plain TNewList, so it cannot share the cells made for
// plain lists.
class TBigList : public TNewList {
    XAL_CLASS(TBigList, TNewList)
public:
    int64_t Extra[4] = {};
};

// Deferred release installed for the test's length: XalFree hands objects to `Handed`.
struct TDeferredMode {
    static inline std::vector<TSuperXalObject*> Handed;
    TDeferredMode() {
        Handed.clear();
        SetDeferredReleaseHooks([] { return false; }, [](TSuperXalObject* o) { Handed.push_back(o); });
    }
    ~TDeferredMode() {
        // The hooks go first. If they were still installed, an object released by a destructor
        // during the loop would be pushed onto Handed, and that push could invalidate the
        // iterators the loop is using.
        SetDeferredReleaseHooks(nullptr, nullptr);
        for (TSuperXalObject* o : Handed) o->Free();
        Handed.clear();
    }
};

TPileAlloc& Pile() { return *GetPileAlloc(); }

}  // namespace

XAL_IMPLEMENT_CLASS(TPileProbe)
XAL_IMPLEMENT_CLASS(TBigProbe)
XAL_IMPLEMENT_CLASS(TCellProbe)
XAL_IMPLEMENT_CLASS(TCellProbeBig)
XAL_IMPLEMENT_CLASS(TCellProbe4K)
XAL_IMPLEMENT_CLASS(TBigList)

// ---- pile ----

TEST(Pile, ObjectFromThePileIsDestroyedAtOnceInDeferredModeAndGivesItsMemoryBack) {
    // Its destructor runs when the test returns and frees what is still in Handed, here `plain`.
    TDeferredMode deferred;
    const int live = Pile().GetLiveBlocks();
    const size_t used = Pile().GetUsedBytes();
    TPileProbe::Destroyed = TPileProbe::Released = 0;

    // CreateInPile puts this one object in the pile without a bracket, so the pile is not active
    // afterwards.
    auto* o = static_cast<TPileProbe*>(TPileProbe::StaticClass()->CreateInPile());
    EXPECT_TRUE(o->IsCreatedInPile());
    EXPECT_TRUE(XalPileOwns(o));
    EXPECT_FALSE(XalPileIsActive());
    EXPECT_EQ(Pile().GetLiveBlocks(), live + 1);
    XalFree(o);
    EXPECT_EQ(TPileProbe::Destroyed, 1);
    EXPECT_EQ(TPileProbe::Released, 1);
    // A pile object bypasses the deferred hook. A postponed release would keep its block live;
    // released at once, as the newest block, it brings the used bytes back to the earlier mark.
    EXPECT_TRUE(TDeferredMode::Handed.empty());
    EXPECT_EQ(Pile().GetLiveBlocks(), live);
    EXPECT_EQ(Pile().GetUsedBytes(), used);

    // An arena object in the same mode takes the deferred road.
    TSuperXalObject* plain = TPileProbe::StaticClass()->Create();
    EXPECT_FALSE(plain->IsCreatedInPile());
    XalFree(plain);
    EXPECT_EQ(TDeferredMode::Handed.size(), 1u);
}

TEST(Pile, BracketsNestAndThePileEmptiesWithItsLastBlock) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    ASSERT_EQ(Pile().GetLiveBlocks(), 0);
    // The depth goes 1, 2, 1, so one XalEndPile leaves the outer bracket open and both objects
    // still land in the pile.
    XalBeginPile();
    XalBeginPile();
    XalEndPile();
    EXPECT_TRUE(XalPileIsActive());
    TSuperXalObject* a = TPileProbe::StaticClass()->Create();
    TSuperXalObject* b = TPileProbe::StaticClass()->Create();
    XalEndPile();
    EXPECT_FALSE(XalPileIsActive());
    XalEndPile();  // unbalanced: stays at depth 0
    EXPECT_EQ(Pile().GetDepth(), 0);
    EXPECT_TRUE(a->IsCreatedInPile());
    EXPECT_TRUE(b->IsCreatedInPile());
    const size_t used = Pile().GetUsedBytes();
    XalFree(a);  // released after the bracket, in creation order: nothing moves yet
    EXPECT_EQ(Pile().GetUsedBytes(), used);
    // This takes the live count from 1 to 0, which resets the used bytes to 0. That includes the
    // space of `a`, which its own release had left in place.
    XalFree(b);
    EXPECT_EQ(Pile().GetUsedBytes(), 0u);
    EXPECT_EQ(Pile().GetLiveBlocks(), 0);

    // Reverse order gives the memory back block by block.
    XalBeginPile();
    a = TPileProbe::StaticClass()->Create();
    const size_t afterA = Pile().GetUsedBytes();
    b = TPileProbe::StaticClass()->Create();
    XalEndPile();
    XalFree(b);
    EXPECT_EQ(Pile().GetUsedBytes(), afterA);
    XalFree(a);
    EXPECT_EQ(Pile().GetUsedBytes(), 0u);

    // Suspended, the bracket serves nothing until the matching Resume.
    XalBeginPile();
    XalSuspendPile();
    EXPECT_FALSE(XalPileIsActive());
    TSuperXalObject* c = TPileProbe::StaticClass()->Create();
    XalResumePile();
    EXPECT_TRUE(XalPileIsActive());
    XalEndPile();
    EXPECT_FALSE(c->IsCreatedInPile());
    XalFree(c);
}

TEST(Pile, OverflowIsServedFromTheArenaWithoutBit7) {
    TDeferredMode deferred;
    ASSERT_EQ(Pile().GetLiveBlocks(), 0);
    std::vector<TSuperXalObject*> objs;
    XalBeginPile();
    for (int i = 0; i < 20; ++i) objs.push_back(TBigProbe::StaticClass()->Create());
    XalEndPile();
    int inPile = 0;
    for (TSuperXalObject* o : objs) {
        // The object's own mark and the ownership query must agree on both sides of the overflow.
        EXPECT_EQ(o->IsCreatedInPile(), XalPileOwns(o));
        inPile += o->IsCreatedInPile();
    }
    // An object that does not fit in the bytes left goes to the arena, so the count is an integer
    // quotient. For example, 10000 bytes would hold two blocks of 4032 and leave 1936 unused.
    EXPECT_EQ(inPile, int(TPileAlloc::kBlockSize / TPileAlloc::Rounded(sizeof(TBigProbe))));
    EXPECT_LE(Pile().GetUsedBytes(), TPileAlloc::kBlockSize);
    for (TSuperXalObject* o : objs) XalFree(o);
    // The overflowed ones follow the ordinary (here deferred) release.
    EXPECT_EQ(int(TDeferredMode::Handed.size()), 20 - inPile);
    EXPECT_EQ(Pile().GetLiveBlocks(), 0);
}

TEST(Pile, SwitchedOffAtStartUpOnlyTheDepthMoves) {
    // The switch is global and is set back before the checks, since later tests would otherwise
    // get no pile. The depth is still counted while it is off, so begin and end stay balanced.
    XalStartupState().PileEnabled = false;
    XalBeginPile();
    EXPECT_EQ(Pile().GetDepth(), 1);
    EXPECT_FALSE(XalPileIsActive());
    TSuperXalObject* o = TPileProbe::StaticClass()->Create();
    XalEndPile();
    XalStartupState().PileEnabled = true;
    EXPECT_FALSE(o->IsCreatedInPile());
    EXPECT_FALSE(XalPileOwns(o));
    XalFree(o);
}

TEST(Pile, ListsInThePileReserve64SlotsGrowInPlaceAndMoveWhenOvertaken) {
    ASSERT_EQ(Pile().GetLiveBlocks(), 0);
    XalBeginPile();
    TNewList* l = XalNew<TNewList>();
    XalEndPile();
    EXPECT_TRUE(l->IsCreatedInPile());
    EXPECT_EQ(l->GetCapacity(), 64);
    EXPECT_EQ(l->GetCount(), 0);
    // Fills the 64 reserved slots exactly, so no growth has happened when `before` is read. The
    // bracket is already closed: the array later grows in the pile because its block lies there,
    // not because a bracket is open.
    for (int i = 0; i < 64; ++i) l->Add(l);
    const size_t before = Pile().GetUsedBytes();
    l->Add(nullptr);  // newest block: grows in place
    EXPECT_EQ(l->GetCapacity(), 80);
    // The 16 new slots (80 - 64) take 128 bytes with 8-byte pointers. A move would have added a
    // whole array of 80 slots instead.
    EXPECT_EQ(Pile().GetUsedBytes(), before + 16 * sizeof(void*));

    XalBeginPile();
    // Takes the top of the pile, so the list's array is no longer the newest block and cannot be
    // extended where it lies.
    TSuperXalObject* other = TPileProbe::StaticClass()->Create();
    XalEndPile();
    // Raises the count from 65 to the full capacity of 80, so the next Add has to grow the array.
    l->SetCount(80);
    l->Add(other);    // overtaken: moves to the top, keeping all items
    EXPECT_EQ(l->GetCount(), 81);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(l->GetItem(i), l);
    EXPECT_EQ(l->GetItem(80), other);
    // `other` now lies below the moved array, so the used bytes are checked after the list and its
    // array are gone too.
    XalFree(other);
    XalFree(l);
    EXPECT_EQ(Pile().GetLiveBlocks(), 0);
    EXPECT_EQ(Pile().GetUsedBytes(), 0u);
}

TEST(Pile, AListArrayTooBigForThePileLeavesItAndTheCountFollows) {
    ASSERT_EQ(Pile().GetLiveBlocks(), 0);
    XalBeginPile();
    TNewList* l = XalNew<TNewList>();
    XalEndPile();
    // The items are made-up pointer values from 1 to 10000, compared but not followed by the test.
    // With 8-byte pointers they need 80000 bytes, more than the pile can serve.
    for (int i = 0; i < 10000; ++i) l->Add(reinterpret_cast<TSuperXalObject*>(intptr_t(i + 1)));
    EXPECT_EQ(Pile().GetLiveBlocks(), 1);  // the list itself; its array moved to the arena
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(l->GetItem(i), reinterpret_cast<TSuperXalObject*>(intptr_t(i + 1)));
    // Empties the list first, so that its release meets none of the made-up pointers.
    l->Clear();
    XalFree(l);
    EXPECT_EQ(Pile().GetLiveBlocks(), 0);
    EXPECT_EQ(Pile().GetUsedBytes(), 0u);
}

TEST(Pile, AShrinkingMoveCopiesOnlyWhatFits) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    TPileAlloc& p = Pile();
    ASSERT_EQ(p.GetLiveBlocks(), 0);
    auto* a = static_cast<unsigned char*>(p.Alloc(512));
    for (int i = 0; i < 512; ++i) a[i] = static_cast<unsigned char>(i);
    // Leaves 32 bytes, since 512 + (kBlockSize - 512 - 32) is kBlockSize - 32. It also lies above
    // `a`, which forces the Realloc below to move that block.
    void* filler = p.Alloc(TPileAlloc::kBlockSize - 512 - 32);
    ASSERT_NE(filler, nullptr);
    // The arguments are block, new size, old size, the reverse of the order in
    // TXalHeapArena::Realloc. Copying all 512 old bytes would run 480 bytes past the end of the
    // pile, so the copy must stop at the new size.
    auto* q = static_cast<unsigned char*>(p.Realloc(a, 32, 512));  // exactly 32 bytes left
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(p.GetUsedBytes(), TPileAlloc::kBlockSize);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], i);
    EXPECT_EQ(p.Realloc(q, 64, 32), nullptr);  // cannot grow past the block
    EXPECT_EQ(p.Realloc(filler, 64, 16), nullptr);  // below the top it must move: no room
    EXPECT_EQ(p.Alloc(16), nullptr);
    // The refused calls left `q` and `filler` as they were, so both are freed with their existing
    // sizes. `a` needs no FreeBlock, because its move already released it.
    p.FreeBlock(q, 32);
    p.FreeBlock(filler, TPileAlloc::kBlockSize - 512 - 32);
    EXPECT_EQ(p.GetLiveBlocks(), 0);
    EXPECT_EQ(p.GetUsedBytes(), 0u);
}

// ---- cells ----

TEST(Cells, PagesGoBackToTheStockAndEarlierPagesServeFirst) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    // The stock is shared with other tests, so page counts are compared with this snapshot and not
    // with fixed numbers.
    const TPageStockStats stock0 = GetMemoryPageAllocator().GetStats();
    std::vector<TCellProbe*> objs;
    TCellProbe* first = XalNew<TCellProbe>();
    TBlocMem_Manager* m = TCellProbe::XalCellManagers.Find(sizeof(TCellProbe));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCellSize(), TBlocMem_Manager::CellSizeFor(sizeof(TCellProbe)));
    const int perPage = m->GetCellsPerPage();
    EXPECT_EQ(perPage, TPageMemoire::CellsPerPage(m->GetCellSize(), false));
    objs.push_back(first);
    while (int(objs.size()) < perPage + 5) objs.push_back(XalNew<TCellProbe>());
    // The loop made perPage + 5 objects: one full page and five cells on a second. Both pages came
    // out of the stock, so its count is down by 2.
    EXPECT_EQ(m->GetPageCount(), 2);
    EXPECT_EQ(GetMemoryPageAllocator().GetStats().Count64K, stock0.Count64K - 2);
    // Cells never cross a 4 KB boundary and know their page.
    for (TCellProbe* o : objs) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(o);
        // Equal quotients put the first and last byte of the cell in the same 4 KB block. A
        // 112-byte cell at offset 4000 would end at 4111 and give 0 against 1.
        EXPECT_EQ(a / 4096, (a + m->GetCellSize() - 1) / 4096);
        EXPECT_EQ(TPageMemoire::OfCell(o)->FOwner, m);
        EXPECT_FALSE(o->IsCreatedInPile());
    }
    // A cell freed in the first page makes that page current again.
    XalFree(objs[3]);
    // Refilling early pages first gives later ones a chance to empty, and an emptied page goes
    // back to the stock.
    EXPECT_EQ(m->GetCurrentPage(), m->GetFirstPage());
    objs[3] = XalNew<TCellProbe>();
    EXPECT_EQ(TPageMemoire::OfCell(objs[3]), m->GetFirstPage());
    // Emptying the second page sends it back to the stock.
    for (size_t i = size_t(perPage); i < objs.size(); ++i) XalFree(objs[i]);
    // Drops the pointers to the cells just freed, or the last loop would free them a second time.
    objs.resize(size_t(perPage));
    EXPECT_EQ(m->GetPageCount(), 1);
    EXPECT_EQ(GetMemoryPageAllocator().GetStats().Count64K, stock0.Count64K - 1);
    for (TCellProbe* o : objs) XalFree(o);
    EXPECT_EQ(m->GetPageCount(), 0);
    EXPECT_EQ(GetMemoryPageAllocator().GetStats().Count64K, stock0.Count64K);
}

TEST(Cells, ReleasingTheCurrentPageLeavesTheSearchForRoomToTheNextAllocation) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    std::vector<TCellProbe*> objs{XalNew<TCellProbe>()};
    TBlocMem_Manager* m = TCellProbe::XalCellManagers.Find(sizeof(TCellProbe));
    ASSERT_EQ(m->GetUsedCells(), 1);
    const size_t perPage = size_t(m->GetCellsPerPage());
    while (objs.size() < 3 * perPage + 1) objs.push_back(XalNew<TCellProbe>());
    // The 3 * perPage + 1 objects make three full pages and a fourth holding a single cell, the
    // one page with room.
    ASSERT_EQ(m->GetPageCount(), 4);
    TPageMemoire* second = TPageMemoire::OfCell(objs[perPage]);
    TPageMemoire* last = TPageMemoire::OfCell(objs.back());
    // The first page, emptied, goes back; its full successor becomes current without a walk
    // over the later pages (a bulk release would repeat that walk for every page).
    for (size_t i = 0; i < perPage; ++i) XalFree(objs[i]);
    EXPECT_EQ(m->GetPageCount(), 3);
    EXPECT_EQ(m->GetCurrentPage(), second);
    // The next allocation moves past the full pages to the one with room.
    objs[0] = XalNew<TCellProbe>();
    EXPECT_EQ(TPageMemoire::OfCell(objs[0]), last);
    // Still 3 pages: the search found the room on the last page, so no new page was taken.
    EXPECT_EQ(m->GetPageCount(), 3);
    XalFree(objs[0]);
    for (size_t i = perPage; i < objs.size(); ++i) XalFree(objs[i]);
    EXPECT_EQ(m->GetPageCount(), 0);
}

TEST(OwningThread, AnotherThreadUsingTheAllocatorsStopsWithAMessage) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds only";
#else
    // In the threadsafe style the child process runs the test binary again instead of continuing
    // from a bare fork, which suits a statement that starts a thread. The statement runs in that
    // child, so the parent's allocators are not touched by it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            XalFree(XalNew<TPileProbe>());  // this thread owns the allocators
            std::thread worker([] { XalFree(XalNew<TCellProbe>()); });
            worker.join();
        },
        "used from a thread that does not own it");
#endif
}

TEST(Cells, ALargerSubclassGetsCellsOfItsOwnSize) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    TCellProbeBig* big = XalNew<TCellProbeBig>();
    TCellProbe* small = XalNew<TCellProbe>();
    small->A = 7;
    std::memset(big->More, 0xAB, sizeof big->More);  // would run over `small` in a too-small cell
    // Both sizes are looked up in the set of TCellProbe; the subclass declares none of its own.
    TBlocMem_Manager* mb = TCellProbe::XalCellManagers.Find(sizeof(TCellProbeBig));
    TBlocMem_Manager* ms = TCellProbe::XalCellManagers.Find(sizeof(TCellProbe));
    ASSERT_NE(mb, nullptr);
    ASSERT_NE(ms, nullptr);
    EXPECT_NE(mb, ms);
    EXPECT_GE(mb->GetCellSize(), sizeof(TCellProbeBig));
    EXPECT_EQ(TPageMemoire::OfCell(big)->FOwner, mb);
    EXPECT_EQ(small->A, 7);
    XalFree(big);
    XalFree(small);
    EXPECT_EQ(mb->GetUsedCells(), 0);
}

TEST(Cells, FourKilobytePagesAndTheStockLimit) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    TCellProbe4K* o = XalNew<TCellProbe4K>();
    TBlocMem_Manager* m = TCellProbe4K::XalCellManagers.Find(sizeof(TCellProbe4K));
    ASSERT_NE(m, nullptr);
    // Cells start at kFirstCellOffset, and a remainder too small for another cell stays unused.
    EXPECT_EQ(m->GetCellsPerPage(), int((4096 - TPageMemoire::kFirstCellOffset) / m->GetCellSize()));
    EXPECT_TRUE(TPageMemoire::OfCell(o)->Is4K());
    XalFree(o);

    // Cells per page: a 112-byte cell on a 64 KB page.
    EXPECT_EQ(TPageMemoire::CellsPerPage(112, false), (4096 - 64) / 112 + 15 * ((4096 - 16) / 112));
    // The 112-byte case above gives 4032 / 112 = 36 cells in the first 4 KB and 4080 / 112 = 36 in
    // each of the 15 others, 576 in all. A 5000-byte cell would cross a 4 KB boundary wherever it
    // lay, so a page holds none.
    EXPECT_EQ(TPageMemoire::CellsPerPage(5000, false), 0);

    // This allocator starts with one 64 KB page in stock and keeps no more than one. The 2 pages
    // counted as taken from the system are therefore that first page and the one fetched for `p2`.
    TMemoryPageAllocator local(0, 2, 1, 1);
    void* p1 = local.Take64K();
    void* p2 = local.Take64K();  // stock empty: from the system
    EXPECT_EQ(local.GetStats().TakenFromSystem, 2);
    local.Give64K(p1);
    local.Give64K(p2);           // stock full: back to the system
    EXPECT_EQ(local.GetStats().Count64K, 1);
    EXPECT_EQ(local.GetStats().ReturnedToSystem, 1);
}

TEST(Cells, NewListInstancesUseCellsOutsideThePileAndTheRootOtherwise) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    TNewList* l = XalNew<TNewList>();
    ASSERT_NE(NewListCellManager(), nullptr);
    EXPECT_EQ(TPageMemoire::OfCell(l)->FOwner, NewListCellManager());
    TNewListNoMemCount* same = XalNew<TNewListNoMemCount>();
    EXPECT_EQ(TPageMemoire::OfCell(same)->FOwner, NewListCellManager());
    // Read while `l` and `same` are alive, so it includes their two cells. `big` and `piled` must
    // leave it unchanged, and freeing all four lowers it by exactly 2.
    const int64_t used = NewListCellManager()->GetUsedCells();
    TBigList* big = XalNew<TBigList>();
    EXPECT_EQ(NewListCellManager()->GetUsedCells(), used);
    XalBeginPile();
    TNewList* piled = XalNew<TNewList>();
    XalEndPile();
    EXPECT_TRUE(piled->IsCreatedInPile());
    EXPECT_EQ(NewListCellManager()->GetUsedCells(), used);
    for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(l), static_cast<TSuperXalObject*>(same),
                               static_cast<TSuperXalObject*>(big), static_cast<TSuperXalObject*>(piled)})
        XalFree(o);
    EXPECT_EQ(NewListCellManager()->GetUsedCells(), used - 2);
}

// ---- arenas ----

TEST(Arena, SizeClassesCoverEverySizeBelowTheDirectThreshold) {
    // Pairs such as 256 and 257 probe both sides of a possible class edge. The checks require the
    // smallest class that fits: its size is at least `s`, and the size of the class before it is
    // below `s`.
    for (size_t s : {size_t(1), size_t(16), size_t(17), size_t(256), size_t(257), size_t(320), size_t(321),
                     size_t(4096), size_t(65536), size_t(65537), size_t(131071)}) {
        const int c = TXalHeapArena::SizeClass(s);
        ASSERT_GE(c, 0) << s;
        EXPECT_GE(TXalHeapArena::ClassSize(c), s);
        if (c > 0) {
            EXPECT_LT(TXalHeapArena::ClassSize(c - 1), s);
        }
        EXPECT_EQ(TXalHeapArena::ClassSize(c) % 16, 0u);
    }
    // At the threshold there is no class and the result is -1, so a caller must test for it before
    // using the result as an index.
    EXPECT_EQ(TXalHeapArena::SizeClass(TXalHeapArena::kDirectThreshold), -1);
    EXPECT_EQ(TXalHeapArena::SizeClass(131071), TXalHeapArena::kClassCount - 1);
}

TEST(Arena, BlocksAreReusedAndCounted) {
    SKIP_IN_SYSTEM_ALLOC_MODE();
    TXalHeapArena a;
    // The caller passes the size to Free and Realloc. It must be the size last asked for, which is
    // why `p` is freed with 40 here and with 33 after its reuse.
    void* p = a.Alloc(40);
    void* q = a.Alloc(48);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    a.Free(p, 40);
    EXPECT_EQ(a.Alloc(33), p);  // same class, same block
    void* big = a.Alloc(300000);
    EXPECT_EQ(a.GetStatistics().DirectBlocks, 1u);
    a.Free(big, 300000);
    // The arguments are block, old size, new size. Going from 48 to 40 bytes stays in one class,
    // so the block does not move. 1000 bytes need a larger class, and index 39, the last of the
    // old 40 bytes, shows that the copy reached the end.
    void* r = a.Realloc(q, 48, 40);
    EXPECT_EQ(r, q);
    std::memset(r, 7, 40);
    void* s = a.Realloc(r, 40, 1000);
    EXPECT_EQ(static_cast<unsigned char*>(s)[39], 7);
    a.Free(s, 1000);
    a.Free(p, 33);
    EXPECT_EQ(a.GetStatistics().Allocated, 0u);
    EXPECT_EQ(a.GetStatistics().DirectBlocks, 0u);
    EXPECT_FALSE(a.UsePlatformManager(true));  // too late: blocks were handed out

    TXalHeapArena plat;
    EXPECT_TRUE(plat.UsePlatformManager(true));
    void* m = plat.Alloc(24);
    plat.Free(m, 24);
    // No arena bytes are reserved, because the platform's manager served the block.
    EXPECT_EQ(plat.GetStatistics().ArenaBytes, 0u);
}

TEST(Arena, RootObjectsLiveInTheObjectArena) {
    // Index 1 selects the object arena. The test asks for a rise and an exact return to `before`,
    // not for a given size, so it does not depend on how sizes are rounded.
    const size_t before = GetHeapStatistics(1).Allocated;
    TSuperXalObject* o = TPileProbe::StaticClass()->Create();
    EXPECT_GT(GetHeapStatistics(1).Allocated, before);
    XalFree(o);
    EXPECT_EQ(GetHeapStatistics(1).Allocated, before);
}
