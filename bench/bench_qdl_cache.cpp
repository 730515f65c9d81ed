// The same data files loaded through the loading driver from their cached binaries (zzGen)
// and from their text. After the runs a line gives the text/binary load-time ratio: the median
// of paired rounds, each load in a fresh process with its release, and the rounds' spread; then
// the same rounds warm, in one process that has loaded both ways once.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchPairedRounds.h"
#include "BenchQDLParse.h"

#include "foundation/containers/NewList.h"
#include "foundation/services/FileUtils.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/LoadingSingletons.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/parsing/QDLParser.h"

namespace {

constexpr int kFiles = 20;
constexpr int kObjectsPerFile = 200;

class TCacheBenchUnit : public TSuperXalObject {
    XAL_CLASS(TCacheBenchUnit, TSuperXalObject)
public:
    int32_t FHealth = 0;
    double FSpeed = 0;
    std::string FLabel;
    bool FActive = false;
    TCacheBenchUnit* FRef = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCacheBenchUnit)
void TCacheBenchUnit::BindProperties(TPropertyBinder<TCacheBenchUnit>& b) {
    b.prop("Health", &TCacheBenchUnit::FHealth);
    b.prop("Speed", &TCacheBenchUnit::FSpeed);
    b.prop("Label", &TCacheBenchUnit::FLabel);
    b.prop("Active", &TCacheBenchUnit::FActive);
    b.prop("Ref", &TCacheBenchUnit::FRef);
}

namespace {

std::string gRoot;

void Setup() {
    static const bool done = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TCacheBenchUnit::StaticClass());
        XalNew<TQDLParser>();
        XalNew<TQDLDatabase>();
        char pattern[] = "/tmp/xalbench-cache-XXXXXX";
        gRoot = std::string(mkdtemp(pattern)) + "/Kardun/";
        platform::CreateFolders(gRoot + "Data/Bench");
        for (int f = 0; f < kFiles; ++f) {
            std::string t;
            for (int i = 0; i < kObjectsPerFile; ++i) {
                const std::string n = std::to_string(f) + "_" + std::to_string(i);
                t += "object Unit" + n + " : TCacheBenchUnit\n  Health = " + std::to_string(100 + i) + " Speed = " +
                     std::to_string(i) + ".5 Label = 'unit number " + n + "' Active = true";
                if (i > 0) t += " Ref = Unit" + std::to_string(f) + "_" + std::to_string(i - 1);
                t += "\nend\n";
            }
            const std::string path = gRoot + "Data/Bench/f" + std::to_string(f) + ".qdl";
            platform::WriteWholeFile(path, t);
            // Dated well before their caches: a source of its cache's two-second tick counts as
            // changed, and every "cached" load would parse it again.
            std::error_code ec;
            std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60), ec);
        }
        platform::ClearFolderCache();
        TDirectoryManager::CreateOnRoot(gRoot);
        CreateLoadingSingletons();
        return true;
    }();
    (void)done;
}

void ReleaseLoaded() {
    TNewList* all = TQDLDatabase::Global()->ListAllObjects();
    for (int i = 0; i < all->GetCount(); ++i) XalFree(all->GetItem(i));
    XalFree(all);
}

// One load of every file (or of the files `mask` names); `fromText` forces the parse and writes
// no binary.
void LoadAll(bool fromText, const char* mask = "Data\\Bench\\*.qdl") {
    TXalFileLoaderQDL::DefaultKind()->Force = fromText ? 1 : 0;
    TQDLDatabase_Load::Global()->LoadFiles(mask, false);
    ReleaseLoaded();
}

// Writes the caches: the timed loads are the starts that follow. Each binary carries a copy of
// its dependency list, so those starts read no list, even within the two seconds the lists were
// written in.
void SettleCaches() { LoadAll(false); }

void BM_LoadFromText(benchmark::State& state) {
    Setup();
    for (auto _ : state) LoadAll(true);
    state.SetItemsProcessed(state.iterations() * kFiles * kObjectsPerFile);
}
BENCHMARK(BM_LoadFromText)->Unit(benchmark::kMillisecond);

void BM_LoadFromCachedBinary(benchmark::State& state) {
    Setup();
    SettleCaches();
    for (auto _ : state) LoadAll(false);
    state.SetItemsProcessed(state.iterations() * kFiles * kObjectsPerFile);
}
BENCHMARK(BM_LoadFromCachedBinary)->Unit(benchmark::kMillisecond);

double TimedLoad(bool fromText) {
    const double start = CpuSeconds();
    LoadAll(fromText);
    return CpuSeconds() - start;
}

// The load alone, its release untimed, and the release alone after a cached load: what the
// cache can change, apart from the release both ways share.
double TimedLoadOnly(bool fromText) {
    TXalFileLoaderQDL::DefaultKind()->Force = fromText ? 1 : 0;
    const double start = CpuSeconds();
    TQDLDatabase_Load::Global()->LoadFiles("Data\\Bench\\*.qdl", false);
    const double seconds = CpuSeconds() - start;
    ReleaseLoaded();
    return seconds;
}

double TimedReleaseOnly() {
    TXalFileLoaderQDL::DefaultKind()->Force = 0;
    TQDLDatabase_Load::Global()->LoadFiles("Data\\Bench\\*.qdl", false);
    const double start = CpuSeconds();
    ReleaseLoaded();
    return CpuSeconds() - start;
}

// The first file alone: what a process pays once whatever it loads (its first writes to the
// heap it shares with its parent, the code it runs for the first time), beside one file's work.
double TimedFirstFile(bool fromText) {
    const double start = CpuSeconds();
    LoadAll(fromText, "Data\\Bench\\f0.qdl");
    return CpuSeconds() - start;
}

// The pages one load of the first file touches for the first time in a fresh process (minor
// faults): the fixed cost of a first load, whichever form it reads.
double FirstFilePages(bool fromText) {
    return TimedInFreshProcess([fromText] {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        LoadAll(fromText, "Data\\Bench\\f0.qdl");
        getrusage(RUSAGE_SELF, &after);
        return double(after.ru_minflt - before.ru_minflt);
    });
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Setup();
    SettleCaches();
    const TPairedTimes times = RunPairedRounds({{"text", [] { return TimedLoad(true); }},
                                                {"cached binary", [] { return TimedLoad(false); }}},
                                               9);
    std::printf("load through the driver, %d files of %d objects, paired rounds in fresh processes: text %.2f ms, "
                "cached binary %.2f ms, text / cached binary %s (goal >= 10: %s)\n",
                kFiles, kObjectsPerFile, times.Median("text") * 1000, times.Median("cached binary") * 1000,
                RatioText(times, "text", "cached binary").c_str(),
                times.Median("text") >= 10 * times.Median("cached binary") ? "met" : "missed");
    const TPairedTimes first = RunPairedRounds({{"text", [] { return TimedFirstFile(true); }},
                                                {"cached binary", [] { return TimedFirstFile(false); }}},
                                               9);
    std::printf("one file of %d objects alone, paired rounds in fresh processes: text %.2f ms, cached binary %.2f ms, "
                "text / cached binary %s\n",
                kObjectsPerFile, first.Median("text") * 1000, first.Median("cached binary") * 1000,
                RatioText(first, "text", "cached binary").c_str());
    std::printf("  pages first touched by that one file's load (fresh process): text %.0f, cached binary %.0f\n",
                FirstFilePages(true), FirstFilePages(false));
    const TPairedTimes warm = RunWarmRounds({{"text", [] { return TimedLoad(true); }},
                                             {"cached binary", [] { return TimedLoad(false); }}},
                                            9);
    std::printf("the same in one process after a first load of each (warm): text %.2f ms, cached binary %.2f ms, "
                "text / cached binary %s (goal >= 10: %s)\n",
                warm.Median("text") * 1000, warm.Median("cached binary") * 1000, RatioText(warm, "text", "cached binary").c_str(),
                warm.Median("text") >= 10 * warm.Median("cached binary") ? "met" : "missed");
    const TPairedTimes parts = RunWarmRounds({{"text", [] { return TimedLoadOnly(true); }},
                                              {"cached binary", [] { return TimedLoadOnly(false); }},
                                              {"release", [] { return TimedReleaseOnly(); }}},
                                             9);
    std::printf("  in parts (warm): the load alone, text %.2f ms, cached binary %.2f ms, text / cached binary %s; "
                "the release of the %d objects, the same both ways, %.2f ms\n",
                parts.Median("text") * 1000, parts.Median("cached binary") * 1000,
                RatioText(parts, "text", "cached binary").c_str(), kFiles * kObjectsPerFile, parts.Median("release") * 1000);
    DeleteFolderTree(gRoot.substr(0, gRoot.size() - std::string("Kardun/").size()));
    benchmark::Shutdown();
    return 0;
}
