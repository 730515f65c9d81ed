// Costs of the routines called on every file access and every measured section: the CRC of
// pack entries, mask matching of file lists, case-insensitive path resolution (cached and
// not), and the cycle counter read by the profiler.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "foundation/text/XalUtils.h"
#include "platform/FileSystem.h"
#include "bench/BenchMain.h"

namespace {

void BM_ComputeCRC_64KB(benchmark::State& state) {
    std::string data(65536, '\0');
    // 31 is odd, so the low byte runs through all 256 values before repeating: i = 9 gives 279,
    // stored as 23.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 31);
    for (auto _ : state) benchmark::DoNotOptimize(ComputeCRC(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ComputeCRC_64KB);

void BM_MatchMask(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::MatchMask("*.qdl", "Units/Sub/WarriorOfTheNorth.QDL"));
        // The mask's ? takes one character, but several Z stand between the only c and the final
        // d, so by the usual wildcard rules this fails after both stars have been tried.
        benchmark::DoNotOptimize(platform::MatchMask("a*b*c?d", "aXXbYYYYYcZZZZZZZZZZd"));
    }
}
BENCHMARK(BM_MatchMask);

// Root depends only on the process id: processes running together stay apart, but two trees alive
// in one process would share a folder, and the first destroyed would delete it for both.
struct TTree {
    TTree() {
        Root = (std::filesystem::temp_directory_path() / ("xalbench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(Root + "/Data/Units/Warriors");
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before a lookup starts.
        for (int i = 0; i < 200; ++i) std::ofstream(Root + "/Data/Units/Warriors/Unit" + std::to_string(i) + ".qdl") << "x";
    }
    ~TTree() { std::filesystem::remove_all(Root); }
    std::string Root;
};

void BM_ResolvePath_ExactCase(benchmark::State& state) {
    TTree t;
    const std::string p = t.Root + "/Data/Units/Warriors/Unit150.qdl";
    for (auto _ : state) benchmark::DoNotOptimize(platform::ResolvePath(p));
}
BENCHMARK(BM_ResolvePath_ExactCase);

void BM_ResolvePath_MixedCaseCached(benchmark::State& state) {
    TTree t;
    // Only the part below Root changes case and separators; Root keeps its real spelling.
    const std::string p = t.Root + "\\DATA\\units\\WARRIORS\\unit150.QDL";
    for (auto _ : state) benchmark::DoNotOptimize(platform::ResolvePath(p));
}
BENCHMARK(BM_ResolvePath_MixedCaseCached);

void BM_ResolvePath_MixedCaseCold(benchmark::State& state) {
    TTree t;
    const std::string p = t.Root + "\\DATA\\units\\WARRIORS\\unit150.QDL";
    for (auto _ : state) {
        // Clearing sits inside the timed loop, so its cost is counted; done once before the loop,
        // it would leave only the first iteration cold.
        platform::ClearFolderCache();
        benchmark::DoNotOptimize(platform::ResolvePath(p));
    }
}
BENCHMARK(BM_ResolvePath_MixedCaseCold);

void BM_ReadCycleCounter(benchmark::State& state) {
    // DoNotOptimize keeps the otherwise unused reading from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(ReadCycleCounter());
}
BENCHMARK(BM_ReadCycleCounter);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
