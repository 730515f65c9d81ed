// soak: runs the game for many turns in one process and watches its heap. The program starts as
// a player starts it headless (the null device, the data pack beside it), but on a clock that
// moves only by what the game sleeps, so the 20 turns a second run as fast as the processor
// allows: an hour of play (72,000 turns) takes seconds in the menus, a minute in a match. It
// runs the turns asked in all; every N turns it prints the heap in use; at the end it says
// whether the heap stayed flat within the tolerance, measured from the first sample on (the
// start-up and the first turns' caches come before it), and ends with 1 when it did not.
//
//     soak --turns=100000                      idles in the shell's menus
//     soak --turns=100000 --map=Duel           plays the duel map's match
//     soak --turns=2000 --every=500 -son=0     game options (one dash) go to the program
//     soak --map=Duel --matches=20             plays the match 20 times, each asked again after
//                                              --match-turns turns as "the map again" asks, and
//                                              samples the heap as each match begins

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/tasks/TaskControler.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/EarlySwitchReader.h"
#include "foundation/services/StartupSwitches.h"
#include "foundation/services/XalProfile.h"
#include "foundation/text/XalUtils.h"
#include "app/tasks/TaskControlerKardun.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "game/modules/XalCluster_SkullRing.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/SystemInfo.h"
#include "tools/common/ToolOptions.h"
#include "game/startup/DataLanguageImports.h"

#if defined(__SANITIZE_ADDRESS__)
#define XAL_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XAL_SOAK_ASAN 1
#endif
#endif
#ifdef XAL_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// What the process holds live: the C library's blocks in use, with the chunks the program's own
// arenas took from it counted by what the arenas serve of them, not by what they hold.
struct THeapSample {
    int64_t Turn = 0;
    size_t Malloc = 0;       // the C library's (or the sanitizer's) bytes in use
    size_t ArenaHeld = 0;    // chunks the arenas took
    size_t ArenaServed = 0;  // bytes the arenas served out of them
    size_t InUse = 0;
};

size_t MallocInUse() {
#ifdef XAL_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

THeapSample SampleHeap(int64_t turn) {
    THeapSample s;
    s.Turn = turn;
    s.Malloc = MallocInUse();
    for (int a = 0; a < 2; ++a) {
        const TXalHeapStatistics st = GetHeapStatistics(a);
        s.ArenaHeld += st.ArenaBytes;
        // Blocks past the threshold are the C library's own, counted there already.
        s.ArenaServed += st.Allocated - std::min(st.Allocated, st.DirectBytes);
    }
    // Every block of the sanitizer mode is a malloc block of its own.
    if (XalSystemAllocMode()) s.ArenaHeld = s.ArenaServed = 0;
    s.InUse = s.Malloc - std::min(s.Malloc, s.ArenaHeld) + s.ArenaServed;
    return s;
}

std::string Grouped(size_t n) {
    std::string digits = std::to_string(n), r;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) r += ',';
        r += digits[i];
    }
    return r;
}

// A clock whose time is what the game thread slept: every turn then sleeps the rest of its
// 50 ms at once, however long its work took, so the game sees 20 turns a second whatever the
// processor, and the turn's sleep is where the soak looks at the heap. Other threads (sound,
// network) sleep in real time and leave the game's time alone.
class TSoakClock : public platform::TClock {
public:
    explicit TSoakClock(std::function<void()> onGameSleep) : FOnGameSleep(std::move(onGameSleep)) {}
    int64_t NowNs() const override { return FOrigin + FSlept.load(std::memory_order_relaxed); }
    platform::TLocalDateTime LocalNow() const override { return FSystem.LocalNow(); }
    void SleepNs(int64_t ns) override {
        if (std::this_thread::get_id() != FGameThread) {
            FSystem.SleepNs(ns);
            return;
        }
        if (ns > 0) FSlept.fetch_add(ns, std::memory_order_relaxed);
        FOnGameSleep();
    }

private:
    platform::TSystemClock FSystem;
    const int64_t FOrigin = FSystem.NowNs();
    std::atomic<int64_t> FSlept{0};
    const std::thread::id FGameThread = std::this_thread::get_id();
    std::function<void()> FOnGameSleep;
};

class TSoak {
public:
    int64_t Turns = 100000;  // in all, the start-up's first turns included
    int64_t Every = 0;       // 0: 10000, or half the turns when they are fewer than 20000
    float TolerancePercent = 1.0f;

    // Called at each sleep of the game thread: samples when a multiple of Every is passed,
    // closes the window once the last turn has run.
    void OnGameSleep() {
        TTaskControler* c = TTaskControler::Global();
        if (!c || FClosing) return;
        const int64_t step = c->GetStepCount();
        if (FFirstStep < 0) FFirstStep = step;
        const int64_t turn = step - FFirstStep;
        if (FNextSample == 0) FNextSample = Every;
        if (turn < FNextSample) return;
        FNextSample += Every;
        const THeapSample s = SampleHeap(turn);
        // Only the first, the last and the extremes are kept: a growing list of samples would
        // be a growth of its own.
        if (FSamples == 0) {
            FFirst = FLowest = FHighest = s.InUse;
            FFirstTurn = turn;
        }
        FLowest = std::min(FLowest, s.InUse);
        FHighest = std::max(FHighest, s.InUse);
        FLast = s.InUse;
        FLastTurn = turn;
        ++FSamples;
        std::printf("turn %8lld: heap in use %14s bytes (C library %s, own arenas serve %s of %s held)\n",
                    static_cast<long long>(s.Turn), Grouped(s.InUse).c_str(), Grouped(s.Malloc).c_str(),
                    Grouped(s.ArenaServed).c_str(), Grouped(s.ArenaHeld).c_str());
        std::fflush(stdout);
        if (turn >= Turns) {
            FClosing = true;
            platform::Application().Terminate();
        }
    }

    // 0 when the heap stayed within the tolerance of the first sample, 1 when not or when the
    // run ended before two samples.
    int Verdict(int programStatus) const {
        if (FSamples < 2) {
            std::printf("soak: the program ended (status %d) after %d sample(s), before turn %lld\n", programStatus,
                        FSamples, static_cast<long long>(Turns));
            return 1;
        }
        const double base = double(FFirst);
        const double spread = 100.0 * (double(FHighest) - double(FLowest)) / base;
        const double change = 100.0 * (double(FLast) - base) / base;
        const bool flat = spread <= double(TolerancePercent);
        const double perTurn = (double(FLast) - base) / double(std::max<int64_t>(1, FLastTurn - FFirstTurn));
        std::printf("soak: turns %lld to %lld: heap in use from %s to %s bytes (%+.2f %%, %+.1f bytes a turn), "
                    "spread %.2f %%: %s within %.2f %%\n",
                    static_cast<long long>(FFirstTurn), static_cast<long long>(FLastTurn), Grouped(FFirst).c_str(),
                    Grouped(FLast).c_str(), change, perTurn, spread, flat ? "flat" : "NOT flat",
                    double(TolerancePercent));
        if (programStatus != 0) std::printf("soak: the program ended with status %d\n", programStatus);
        return flat && programStatus == 0 ? 0 : 1;
    }

private:
    int64_t FFirstStep = -1;
    int64_t FNextSample = 0;
    bool FClosing = false;
    int FSamples = 0;
    int64_t FFirstTurn = 0, FLastTurn = 0;
    size_t FFirst = 0, FLast = 0, FLowest = 0, FHighest = 0;
};

// The map played again and again, as a player who leaves the game running meets it (the match
// ends, the same map loads again): each match is asked again after its first MatchTurns turns, as
// the developer key "the map again" asks, and the heap is sampled as each match begins, its map
// loaded. The first match fills the caches that every later one reuses: the base is the second.
class TMatchSoak {
public:
    int64_t Matches = 0;      // 0: none (the turns' soak)
    int64_t MatchTurns = 100;
    float TolerancePercent = 1.0f;
    int64_t ToleranceBytes = -1;  // from 0: the largest spread in bytes, in place of the percentage

    // At each step, before the input: a step of a match that began, or of the loading between.
    void OnStep() {
        TXalCluster_InAndOutGame* game = TXalCluster_InAndOutGame::Global();
        TTaskControler* c = TTaskControler::Global();
        if (!game || !c || FClosing) return;
        if (!game->MatchBegun()) {
            FInMatch = false;
            return;
        }
        // A match asked again ends before its next step: the next step the game makes is the
        // next match's (its map loads without a step between).
        if (FInMatch && FAskedFor == FPlayed) FInMatch = false;
        if (!FInMatch) {
            FInMatch = true;
            FFirstStep = c->GetStepCount();
            const THeapSample s = SampleHeap(c->GetStepCount());
            ++FPlayed;
            if (FPlayed == 2) FBase = FLowest = FHighest = s.InUse;
            if (FPlayed >= 2) {
                FLowest = std::min(FLowest, s.InUse);
                FHighest = std::max(FHighest, s.InUse);
            }
            FLast = s.InUse;
            std::printf("match %4lld: heap in use %14s bytes as it begins (C library %s, own arenas serve %s of %s "
                        "held)\n",
                        static_cast<long long>(FPlayed), Grouped(s.InUse).c_str(), Grouped(s.Malloc).c_str(),
                        Grouped(s.ArenaServed).c_str(), Grouped(s.ArenaHeld).c_str());
            std::fflush(stdout);
        }
        if (c->GetStepCount() - FFirstStep < MatchTurns) return;
        if (FPlayed >= Matches) {
            FClosing = true;
            platform::Application().Terminate();
            return;
        }
        // Asked once: the match ends at its next step.
        if (FAskedFor != FPlayed) {
            FAskedFor = FPlayed;
            game->PlayMap(game->GetMapPlaying());
        }
    }

    int Verdict(int programStatus) const {
        if (FPlayed < Matches) {
            std::printf("soak: the program ended (status %d) after %lld of %lld match(es)\n", programStatus,
                        static_cast<long long>(FPlayed), static_cast<long long>(Matches));
            return 1;
        }
        const double base = double(FBase);
        const double spread = 100.0 * (double(FHighest) - double(FLowest)) / base;
        const double perMatch = (double(FLast) - base) / double(std::max<int64_t>(1, FPlayed - 2));
        const size_t spreadBytes = FHighest - FLowest;
        const bool flat = ToleranceBytes >= 0 ? spreadBytes <= size_t(ToleranceBytes)
                                              : spread <= double(TolerancePercent);
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.2f %%", double(TolerancePercent));
        const std::string within = ToleranceBytes >= 0 ? Grouped(size_t(ToleranceBytes)) + " bytes" : percent;
        std::printf("soak: matches 2 to %lld: heap in use as they begin from %s to %s bytes (%+.0f bytes a match), "
                    "spread %s bytes (%.2f %%): %s within %s\n",
                    static_cast<long long>(FPlayed), Grouped(FBase).c_str(), Grouped(FLast).c_str(), perMatch,
                    Grouped(spreadBytes).c_str(), spread, flat ? "flat" : "NOT flat", within.c_str());
        if (programStatus != 0) std::printf("soak: the program ended with status %d\n", programStatus);
        return flat && programStatus == 0 ? 0 : 1;
    }

private:
    bool FInMatch = false;
    bool FClosing = false;
    int64_t FFirstStep = 0;
    int64_t FPlayed = 0;
    int64_t FAskedFor = 0;
    size_t FBase = 0, FLast = 0, FLowest = 0, FHighest = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    TSoak soak;
    std::string map;
    std::vector<std::string> gameOptions;
    TToolOptions args("soak", "[options] [-GameOption=value ...]",
                      "Runs the game headless for many turns on a clock that moves only as the game sleeps, prints the\n"
                      "heap in use every N turns and says whether it stayed flat (status 1 when not).");
    args.Int("--turns", soak.Turns, 2, 100000000, "N", "turns to run in all (default 100000)");
    args.Int("--every", soak.Every, 1, 100000000, "N",
             "turns between samples, the first one the base (default 10000, or half the turns when fewer)");
    args.Real("--tolerance", soak.TolerancePercent, 0.0, 100.0, "PCT",
              "largest spread of the samples, in percent of the first (default 1)");
    args.Text("--map", map, "NAME", "plays that map's match (default: idles in the shell's menus)");
    TMatchSoak matches;
    args.Int("--matches", matches.Matches, 3, 100000, "N",
             "with --map: plays the match N times and samples the heap as each begins (--turns, --every unused)");
    args.Int("--match-turns", matches.MatchTurns, 1, 100000000, "N",
             "with --matches: turns of each match before the map is asked again (default 100)");
    args.Int("--tolerance-bytes", matches.ToleranceBytes, 0, 1000000000, "N",
             "with --matches: largest spread of the samples in bytes, in place of --tolerance");
    args.Other = [&gameOptions](const std::string& a) {
        if (a.size() < 2 || a[1] == '-') return 0;
        gameOptions.push_back(a);
        return 1;
    };
    args.More = "The program reads the data pack beside it, as vargants does; the samples count the C library's\n"
                "blocks in use, with the chunks of the program's own arenas counted by what they serve.\n";
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    if (matches.Matches > 0 && map.empty()) {
        std::fprintf(stderr, "soak: --matches plays a map's match again and again: --map names it\n");
        return 2;
    }
    matches.TolerancePercent = soak.TolerancePercent;

    // Headless and unattended: no window, every box answered, a silent sound output.
    setenv("VARGANTS_HEADLESS", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<std::string> game = {"vargants", "-directx=1", "-backend=null", "-intro=0"};
    if (!map.empty()) game.insert(game.end(), {"-StartWindow=0", "-map=" + map, "-seed=1"});
    // The menus' soak idles there on purpose, as long as its turns last.
    else game.push_back("-MenuWait=0");
    game.insert(game.end(), gameOptions.begin(), gameOptions.end());
    if (const std::vector<std::string> problems = CheckCommandLineValues(game, GetExeDir()); !problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "soak: %s\n", p.c_str());
        return 2;
    }
    std::vector<char*> gameArgv;
    for (std::string& a : game) gameArgv.push_back(a.data());
    gameArgv.push_back(nullptr);
    const int gameArgc = int(game.size());

    // The samples fall on turns Every, 2 Every, ...: the last one at or after the turns asked,
    // the first one (after the start-up and the first turns' caches) the base of the others.
    if (soak.Every == 0) soak.Every = std::min<int64_t>(10000, soak.Turns / 2);
    if (soak.Turns < 2 * soak.Every) {
        std::fprintf(stderr, "soak: --turns=%lld is fewer than two samples of --every=%lld\n",
                     static_cast<long long>(soak.Turns), static_cast<long long>(soak.Every));
        return 2;
    }
    soak.Turns = ((soak.Turns + soak.Every - 1) / soak.Every) * soak.Every;
    // A match nobody watches never sleeps: its turns are counted where the input is taken.
    TSoakClock clock([&soak, &matches] {
        if (matches.Matches == 0) soak.OnGameSleep();
    });
    if (matches.Matches > 0) StepHooks().SwapInput = [&matches] { matches.OnStep(); };
    platform::SetClock(&clock);
    SetEarlyArguments(gameArgc, gameArgv.data());
    SetUpMemoryLayer();
    platform::SetProcessArguments(gameArgc, gameArgv.data());
    platform::SetAttendedProgram(false);
    if (matches.Matches > 0)
        std::printf("soak: the match on %s %lld times, each asked again after %lld turns\n", map.c_str(),
                    static_cast<long long>(matches.Matches), static_cast<long long>(matches.MatchTurns));
    else
        std::printf("soak: %s for %lld turns, a sample every %lld\n",
                    map.empty() ? "the shell's menus" : ("the match on " + map).c_str(),
                    static_cast<long long>(soak.Turns), static_cast<long long>(soak.Every));
    std::fflush(stdout);
    const int status = RunVargants();
    DoneProfileCategories();
    platform::SetClock(nullptr);
    return matches.Matches > 0 ? matches.Verdict(status) : soak.Verdict(status);
}
