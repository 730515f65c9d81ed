// vargants: the game's entry point. It grows into the game with every subsystem.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPageAllocator.h"
#include "foundation/memory/PileAlloc.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalMemMonitor.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/EarlySwitchReader.h"
#include "foundation/services/StartupSwitches.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalProfile.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "game/network/NetworkPlay.h"
#include "game/modules/XalCluster_SkullRing.h"
#include "platform/Dialog.h"
#include "platform/SystemInfo.h"
#include "ui/input/UserInputScript.h"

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

// A script plays the game from its first screen: nobody sits at the start window, which would
// wait for them, unless the command line asks for it.
std::vector<std::string> ArgumentsForInputScript(std::vector<std::string> args) {
    if (InputScriptArgument(args).empty()) return args;
    const std::string option = XalUpperAZ(std::string(kStartWindowOption) + "=");
    for (const std::string& a : args)
        if (XalUpperAZ(a.substr(0, option.size())) == option) return args;
    args.push_back(std::string(kStartWindowOption) + "=0");
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    // The usage, and values an option cannot hold, before anything starts.
    const std::vector<std::string> args(argv, argv + argc);
    if (AsksForCommandLineUsage(args)) {
        std::fputs(CommandLineUsage("vargants").c_str(), stdout);
        return 0;
    }
    std::vector<std::string> problems = CheckCommandLineValues(args, GetExeDir());
    TNetworkPlayOptions network;
    if (std::string problem; !ReadNetworkPlayOptions(args, network, problem)) problems.push_back(problem);
    if (!problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "vargants: %s\n", p.c_str());
        std::fprintf(stderr, "vargants: try vargants -help\n");
        return 2;
    }
    // The switches that choose the memory manager are read before the first root object.
    SetEarlyArguments(argc, argv);
    SetUpMemoryLayer();
    const std::vector<std::string> run = ArgumentsForInputScript(args);
    std::vector<const char*> runArgv;
    for (const std::string& a : run) runArgv.push_back(a.c_str());
    platform::SetProcessArguments(int(runArgv.size()), runArgv.data());
    // A person sits at the game: on a display its boxes wait for them, unless a policy answers.
    platform::SetAttendedProgram(true);

    // The engine base (the first module) resolves the options; until then only this.
    SetDebugMessagesOn(EarlyDebugMessagesAsked());

    // A first list, so the report shows the cell allocator at work.
    TNewList* probe = XalNew<TNewList>();
    PrintMemoryReport();
    XalFree(probe);

    // The start-up modules, then the main loop until the program quits.
    int status = RunVargants();
    // The run frees what it made, as a run inside the tests does.
    ReleaseProgramRun(TXalCluster_SkullRing::Global());
    DoneProfileCategories();
    // Unattended, an error a box reported (a data file that does not read) was let go with no
    // person to see it: the run did not do what it was asked, and says so in its status.
    if (status == 0 && !platform::HasDisplay() && platform::ErrorDialogsShown() > 0) {
        std::fprintf(stderr, "vargants: %llu error(s) reported during the run (above)\n",
                     static_cast<unsigned long long>(platform::ErrorDialogsShown()));
        status = 1;
    }
    return status;
}
