// vargants: the game's entry point. It grows into the game with every subsystem.
#include <cstdio>

#include "foundation/containers/NewList.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPageAllocator.h"
#include "foundation/memory/PileAlloc.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalMemMonitor.h"
#include "foundation/services/EarlySwitchReader.h"
#include "foundation/services/StartupSwitches.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalProfile.h"
#include "game/modules/XalCluster_SkullRing.h"
#include "platform/Dialog.h"
#include "platform/SystemInfo.h"

namespace {

void PrintArena(int index, const char* role) {
    const TXalHeapStatistics s = GetHeapStatistics(index);
    std::printf("  arena %d (%s): %zu KB held, %zu bytes in use, %zu blocks served\n", index, role,
                s.ArenaBytes / 1024, s.Allocated, s.Allocations);
}

void PrintMemoryReport() {
    const TXalStartupState& st = XalStartupState();
    std::printf("Vargants Arena: memory layer\n");
    std::printf("  memory manager: %s\n",
                st.OwnHeap ? "own arenas (segregated free lists)" : "platform manager (switch off)");
    PrintArena(0, "general");
    PrintArena(1, "objects");
    TPileAlloc* pile = PileAllocIfAny();
    std::printf("  pile: %s, block of %zu KB%s\n", st.PileEnabled ? "enabled" : "disabled",
                pile ? pile->GetBlockSize() / 1024 : size_t(0), pile && pile->HasBlock() ? " in use" : " not taken yet");
    const TPageStockStats pages = GetMemoryPageAllocator().GetStats();
    std::printf("  page stock: %d of 64 KB (at most %d), %d of 4 KB (at most %d)\n", pages.Count64K,
                pages.Max64K, pages.Count4K, pages.Max4K);
    if (TBlocMem_Manager* m = NewListCellManager())
        std::printf("  cell allocator TNewList: cells of %zu bytes, %d a page, %d page(s)\n", m->GetCellSize(),
                    m->GetCellsPerPage(), m->GetPageCount());
    const TXalGCModes& modes = XalGCModes();
    std::printf("  collector mode: %s (%s, %s)\n", st.CollectorMode,
                modes.ImmediateFree ? "immediate free" : "deferred release", modes.NoRing ? "no ring" : "rings");
}

}  // namespace

int main(int argc, char** argv) {
    // The switches that choose the memory manager are read before the first root object.
    SetEarlyArguments(argc, argv);
    SetUpMemoryLayer();
    platform::SetProcessArguments(argc, argv);
    // A person sits at the game: on a display its boxes wait for them, unless a policy answers.
    platform::SetAttendedProgram(true);

    // The engine base (the first module) resolves the options; until then only this.
    SetDebugMessagesOn(EarlyDebugMessagesAsked());

    // A first list, so the report shows the cell allocator at work.
    TNewList* probe = XalNew<TNewList>();
    PrintMemoryReport();
    XalFree(probe);

    // The start-up modules, then the main loop until the program quits.
    const int status = RunVargants();
    DoneProfileCategories();
    return status;
}
