// The allocations a turn of the game makes: a headless computer-only duel (the duel map, seed 7,
// no sound) is played with a counter of the C library's allocations preloaded
// (libxal_malloc_count, bench/malloc_count) and the program's turn trace on
// (XAL_ALLOCATION_TRACE). The turns after the match's first 100 (to its turn 280) are counted, their allocations by
// the game's thread summed: a turn in a steady match should make none. The figure is a count of
// work, not a time, and has no reference to run beside it: the goal is 0.
//   bench_turn_allocations [--benchmark_filter=...]     (VARGANTS names another program)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchVargantsRun.h"
#include "bench/BenchMain.h"

namespace {

#ifndef XAL_MALLOC_COUNT_LIB
#define XAL_MALLOC_COUNT_LIB ""
#endif

// The seed 7 duel ends at its turn 289 (a computer-only match then quits): the count stops before.
constexpr int kMatchTurns = 280;
constexpr int kSkippedTurns = 100;

// One run of the match in the per-user folders below `dir`, its turns traced into `trace` when
// given; false when it failed.
bool PlayMatch(const std::string& dir, const std::string& trace) {
    TVargantsRun run;
    run.Args = {"-directx=1", "-StartWindow=0", "-map=MapDuel", "-intro=0", "-son=0",
                "-IAContreIA=1", "-seed=7", "-MatchTurns=" + std::to_string(kMatchTurns)};
    // Per-user folders of the run's own: the cache it fills goes with it.
    run.Folders = dir;
    if (!trace.empty()) run.Environment = {{"LD_PRELOAD", XAL_MALLOC_COUNT_LIB}, {"XAL_ALLOCATION_TRACE", trace}};
    return RunVargants(run).Ok;
}

// The allocations of each step of the traced run, in order; empty when a run failed.
std::vector<unsigned long long> TraceMatch(std::string& why) {
    char folder[] = "/tmp/xal-allocations-XXXXXX";
    if (!mkdtemp(folder)) {
        why = "no temporary folder";
        return {};
    }
    const std::string dir = folder;
    const std::string trace = dir + "/trace.txt";
    // The same match once untraced first: it fills the per-user cache with what the data pack's
    // texts and pictures generate, which the traced run then reads as a player's second start
    // does.
    const bool played = PlayMatch(dir, "") && PlayMatch(dir, trace);
    std::vector<unsigned long long> steps;
    std::ifstream in(trace);
    std::string word;
    int turn = 0;
    unsigned long long mallocs = 0;
    while (in >> word >> turn >> word >> mallocs) steps.push_back(mallocs);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!played) why = "the program " + VargantsProgram() + " did not play the duel";
    else if (steps.empty()) why = "no turn traced: the counter " XAL_MALLOC_COUNT_LIB " was not preloaded";
    if (!why.empty()) steps.clear();
    return steps;
}

void BM_AllocationsPerSteadyTurn(benchmark::State& state) {
    std::vector<unsigned long long> counted;
    for (auto _ : state) {
        std::string why;
        const std::vector<unsigned long long> steps = TraceMatch(why);
        // The match's turns are the run's last steps (the loading screens' come before): those
        // after its first hundred.
        const size_t steady = size_t(kMatchTurns - kSkippedTurns);
        if (steps.size() < steady) {
            state.SkipWithError((why.empty() ? std::string("too few turns traced") : why).c_str());
            return;
        }
        counted.assign(steps.end() - long(steady), steps.end());
    }
    unsigned long long total = 0, most = 0;
    for (unsigned long long m : counted) total += m, most = std::max(most, m);
    std::vector<unsigned long long> sorted = counted;
    std::sort(sorted.begin(), sorted.end());
    state.counters["turns"] = double(counted.size());
    state.counters["mallocs_per_turn"] = double(total) / double(counted.size());
    state.counters["median"] = double(sorted[sorted.size() / 2]);
    state.counters["max"] = double(most);
    std::printf("allocations per turn after the first %d of a %d-turn duel: %.3f (%llu in %zu turns, median %llu, at "
                "most %llu in one)\n",
                kSkippedTurns, kMatchTurns, double(total) / double(counted.size()), total, counted.size(),
                sorted[sorted.size() / 2], most);
}
BENCHMARK(BM_AllocationsPerSteadyTurn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
