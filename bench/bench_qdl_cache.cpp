// The same data files loaded through the loading driver from their cached binaries (zzGen)
// and from their text. After the runs a line gives the text/binary load-time ratio from the
// best of several timed loads.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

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
            platform::WriteWholeFile(gRoot + "Data/Bench/f" + std::to_string(f) + ".qdl", t);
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

// One load of every file; `fromText` forces the parse and writes no binary.
void LoadAll(bool fromText) {
    TXalFileLoaderQDL::DefaultKind()->Force = fromText ? 1 : 0;
    TQDLDatabase_Load::Global()->LoadFiles("Data\\Bench\\*.qdl", false);
    ReleaseLoaded();
}

void BM_LoadFromText(benchmark::State& state) {
    Setup();
    for (auto _ : state) LoadAll(true);
    state.SetItemsProcessed(state.iterations() * kFiles * kObjectsPerFile);
}
BENCHMARK(BM_LoadFromText)->Unit(benchmark::kMillisecond);

void BM_LoadFromCachedBinary(benchmark::State& state) {
    Setup();
    LoadAll(false);  // writes the binaries
    for (auto _ : state) LoadAll(false);
    state.SetItemsProcessed(state.iterations() * kFiles * kObjectsPerFile);
}
BENCHMARK(BM_LoadFromCachedBinary)->Unit(benchmark::kMillisecond);

double Best(bool fromText) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        LoadAll(fromText);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Setup();
    LoadAll(false);
    const double text = Best(true);
    const double binary = Best(false);
    std::printf("load through the driver, %d files of %d objects: text %.2f ms, cached binary %.2f ms, ratio %.1fx\n",
                kFiles, kObjectsPerFile, text * 1000, binary * 1000, binary > 0 ? text / binary : 0.0);
    DeleteFolderTree(gRoot.substr(0, gRoot.size() - std::string("Kardun/").size()));
    benchmark::Shutdown();
    return 0;
}
