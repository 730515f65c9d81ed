// The headless game on the duel map: what one turn of a match costs, against the 50 ms a turn
// has at 20 turns a second. The program runs as the player starts it (null device, the duel
// map, no intro), twice, for a short and a long match: the difference of their processor time
// over the difference of their turns is a turn's cost without the start-up. Processor time,
// not wall time, is the figure: the loading screens sleep out the rest of their turns.
//   bench_game_frame [--benchmark_filter=...]      (VARGANTS names another program)

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#ifndef XAL_VARGANTS_EXE
#define XAL_VARGANTS_EXE "vargants"
#endif

std::string Program() {
    const char* e = std::getenv("VARGANTS");
    return e && *e ? e : XAL_VARGANTS_EXE;
}

// Processor seconds (user + system) of one run of `turns` turns; negative when it failed.
double RunMatch(int turns) {
    const std::string exe = Program();
    const std::string quit = "-QuitAfterTurns=" + std::to_string(turns);
    std::vector<std::string> args = {exe, "-directx=1", "-StartWindow=0", "-map=Duel", "-intro=0",
                                     "-backend=null", "-seed=1", quit};
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("VARGANTS_HEADLESS", "1", 1);
        if (FILE* f = std::freopen("/dev/null", "w", stdout)) (void)f;
        if (FILE* f = std::freopen("/dev/null", "w", stderr)) (void)f;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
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

}  // namespace

BENCHMARK_MAIN();
