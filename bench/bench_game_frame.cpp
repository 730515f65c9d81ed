// The headless game on the duel map: what one turn of a match costs, against the 50 ms a turn
// has at 20 turns a second. The program runs as the player starts it (null device, the duel
// map, no intro), twice, for a short and a long match: the difference of their processor time
// over the difference of their turns is a turn's cost without the start-up. Processor time,
// not wall time, is the figure: the loading screens sleep out the rest of their turns.
//
// The first start: a start of the duel with an empty cache (its per-user folders new) generates
// what the data pack's texts and pictures make, which a warm start (the same folders again) reads.
// Printed: both starts' processor and wall seconds, medians of paired rounds, and the generation's
// own processor time, the processor seconds the cold start spends beyond the warm one. The goal:
// the cold start's wall time at most 2× the warm start's plus that generation (what the cold
// start waits for besides computing, its writes to the disk among it, stays small).
//   bench_game_frame [--benchmark_filter=...]      (VARGANTS names another program)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchVargantsRun.h"
#include "bench/BenchMain.h"

namespace {

std::string Program() { return VargantsProgram(); }

std::vector<std::string> DuelArgs(int turns) {
    return {"-directx=1", "-StartWindow=0", "-map=Duel", "-intro=0",
            "-backend=null", "-seed=1", "-QuitAfterTurns=" + std::to_string(turns)};
}

// Processor seconds (user + system) of one run of `turns` turns; negative when it failed.
double RunMatch(int turns) {
    TVargantsRun run;
    run.Args = DuelArgs(turns);
    const TVargantsTimes t = RunVargants(run);
    return t.Ok ? t.CpuSeconds : -1;
}

void BM_HeadlessDuelTurn(benchmark::State& state) {
    const int shortMatch = 10;
    const int longMatch = int(state.range(0));
    double perTurn = 0;
    // The first start generates the data's caches, which every later one reads: a match run
    // beforehand keeps that out of the pairs.
    if (RunMatch(shortMatch) < 0) {
        state.SkipWithError(("the program " + Program() + " did not play the duel map").c_str());
        return;
    }
    for (auto _ : state) {
        // Paired rounds, the median of their differences: a start's own time varies by more
        // than a few hundred turns cost.
        std::vector<double> rounds;
        for (int r = 0; r < 5; ++r) {
            const double a = RunMatch(shortMatch);
            const double b = RunMatch(longMatch);
            if (a < 0 || b < 0) {
                state.SkipWithError(("the program " + Program() + " did not play the duel map").c_str());
                return;
            }
            rounds.push_back((b - a) / double(longMatch - shortMatch));
        }
        std::sort(rounds.begin(), rounds.end());
        perTurn = std::max(0.0, rounds[rounds.size() / 2]);
        std::printf("per turn over 5 paired rounds: %.3f ms (spread %.3f to %.3f)\n", perTurn * 1000.0,
                    rounds.front() * 1000.0, rounds.back() * 1000.0);
        state.SetIterationTime(perTurn);
    }
    // The budget: 20 turns a second, 50 ms a turn.
    state.counters["turn_ms"] = perTurn * 1000.0;
    state.counters["of_50ms_budget"] = perTurn / 0.050;
    state.counters["turns_per_second"] = perTurn > 0 ? 1.0 / perTurn : 0.0;
    std::printf("duel map, headless: %.3f ms of processor a turn, %.1f%% of the 50 ms budget (%.0f turns a second "
                "could run)\n",
                perTurn * 1000.0, perTurn / 0.050 * 100.0, perTurn > 0 ? 1.0 / perTurn : 0.0);
}
BENCHMARK(BM_HeadlessDuelTurn)->Arg(810)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FirstStart(benchmark::State& state) {
    constexpr int kRounds = 3, kTurns = 10;
    std::vector<double> coldCpu, coldWall, warmCpu, warmWall;
    size_t files = 0;
    for (auto _ : state) {
        // Paired rounds: a cold start in new folders, then a warm one in the same.
        for (int r = 0; r < kRounds; ++r) {
            // In the temporary folder (TMPDIR): on a memory file system the disk's own waits drop out.
            std::error_code noTemp;
            std::string pattern = (std::filesystem::temp_directory_path(noTemp) / "xal-first-start-XXXXXX").string();
            char* folder = noTemp ? nullptr : mkdtemp(pattern.data());
            if (!folder) {
                state.SkipWithError("no temporary folder");
                return;
            }
            TVargantsRun run;
            run.Args = DuelArgs(kTurns);
            run.Folders = folder;
            const TVargantsTimes cold = RunVargants(run);
            const TVargantsTimes warm = cold.Ok ? RunVargants(run) : TVargantsTimes{};
            std::error_code ignored;
            files = 0;
            for (std::filesystem::recursive_directory_iterator it(std::string(folder) + "/XDG_CACHE_HOME", ignored), end;
                 it != end; it.increment(ignored))
                files += it->is_regular_file(ignored);
            std::filesystem::remove_all(folder, ignored);
            if (!cold.Ok || !warm.Ok) {
                state.SkipWithError(("the program " + Program() + " did not play the duel map").c_str());
                return;
            }
            coldCpu.push_back(cold.CpuSeconds), coldWall.push_back(cold.WallSeconds);
            warmCpu.push_back(warm.CpuSeconds), warmWall.push_back(warm.WallSeconds);
        }
    }
    const double cCpu = MedianOf(coldCpu), cWall = MedianOf(coldWall), wCpu = MedianOf(warmCpu), wWall = MedianOf(warmWall);
    std::vector<double> extra;
    for (size_t i = 0; i < coldCpu.size(); ++i) extra.push_back(std::max(0.0, coldCpu[i] - warmCpu[i]));
    const double generation = MedianOf(extra);
    const double bound = 2 * wWall + generation;
    state.counters["cold_wall_s"] = cWall;
    state.counters["warm_wall_s"] = wWall;
    state.counters["generation_cpu_s"] = generation;
    std::printf("first start of the duel (%d turns, %d paired rounds, %zu files in the cache after the cold start)\n",
                kTurns, kRounds, files);
    std::printf("%-22s %12s %12s\n", "", "processor s", "wall s");
    std::printf("%-22s %12.3f %12.3f\n", "cold (empty cache)", cCpu, cWall);
    std::printf("%-22s %12.3f %12.3f\n", "warm", wCpu, wWall);
    std::printf("%-22s %12.3f\n", "generation (cold-warm)", generation);
    std::printf("goal | figure | met\n");
    std::printf("cold start at most 2x a warm start plus the generation's CPU | %.3f s <= 2 x %.3f + %.3f = %.3f s | %s\n",
                cWall, wWall, generation, bound, cWall <= bound ? "yes" : "no");
}
BENCHMARK(BM_FirstStart)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
