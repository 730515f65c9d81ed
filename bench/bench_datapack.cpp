// Reading every file of a data tree from a data pack against reading the same files from the
// folders: the demo data (data/Kardun, packed by the packer as the build packs it) and a larger
// made-up tree of 400 text files of 1 to 24 KiB in 20 folders, stored the same way
// (uncompressed, byte-substituted). The ratio pack / folders is printed for each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataTreePacker.h"
#include "bench/BenchMain.h"

#ifndef XAL_DEMO_DATA_ROOT
#define XAL_DEMO_DATA_ROOT ""
#endif

namespace {

struct TTree {
    std::filesystem::path Root;        // the folders
    std::filesystem::path PackFolder;  // where the pack lives (removed at the end)
    std::vector<std::string> Names;    // relative, "\" between folders
    TDataBigFile* Pack = nullptr;

    // The made-up tree.

    TTree() {
        char tmpl[] = "/tmp/xalbench-pack-XXXXXX";
        Root = ::mkdtemp(tmpl);
        const std::string packFile = (Root / "Data01.dat").string();
        Pack = TDataBigFile::CreateNew(packFile);
        uint32_t seed = 5;
        for (int i = 0; i < 400; ++i) {
            const std::string folder = "Data\\Folder" + std::to_string(i % 20);
            const std::string name = folder + "\\object" + std::to_string(i) + ".qdl";
            std::filesystem::create_directories(Root / ("Data/Folder" + std::to_string(i % 20)));
            seed = seed * 1103515245u + 12345u;
            std::string text;
            const size_t size = 1024 + (seed >> 8) % (23 * 1024);
            while (text.size() < size) text += "object Unit" + std::to_string(text.size()) + " : TThing Speed = 12; end\n";
            std::ofstream(Root / ("Data/Folder" + std::to_string(i % 20) + "/object" + std::to_string(i) + ".qdl"),
                          std::ios::binary)
                << text;
            TMemoryStream s;
            s.WriteBuffer(text.data(), text.size());
            Pack->AddEntry(name, s, 0, 0, enumTypeCryptage::etcSimpleCryptage, false);
            Names.push_back(name);
        }
        Pack->Flush();
        PackFolder = Root;
    }
    // An existing data tree, packed into a temp folder by the packer.
    explicit TTree(const std::string& dataRoot) : Root(dataRoot) {
        char tmpl[] = "/tmp/xalbench-demo-XXXXXX";
        PackFolder = ::mkdtemp(tmpl);
        const std::string packFile = (PackFolder / "Data01.dat").string();
        PackDataTree(dataRoot, packFile, {false});
        Pack = TDataBigFile::CreateOnFile(packFile);
        TDataFatComponent* table = Pack->GetFatComponent();
        for (int i = 0; i < table->Count(); ++i) Names.push_back(table->Record(i)->FileName);
    }
    ~TTree() {
        XalFree(Pack);
        std::error_code ec;
        std::filesystem::remove_all(PackFolder, ec);
    }
    // The disk file of a name (the pack keeps names upper-cased: found without regard to case).
    std::string DiskPath(std::string name) const {
        for (char& c : name)
            if (c == '\\') c = '/';
        return platform::ResolvePath((Root / name).string());
    }
};

TTree& MadeUpTree() {
    static TTree tree;
    return tree;
}

TTree& DemoTree() {
    static TTree tree(XAL_DEMO_DATA_ROOT);
    return tree;
}

void ReadAllFromPack(benchmark::State& state, TTree& t) {
    int64_t bytes = 0;
    for (auto _ : state)
        for (const std::string& n : t.Names) {
            TXalMemoryStream* s = t.Pack->ReadEntry(n);
            bytes += s->GetSize();
            XalFree(s);
        }
    state.SetBytesProcessed(bytes);
}

void ReadAllFromFolders(benchmark::State& state, TTree& t) {
    // The names are resolved once, outside the timing: the game's disk source resolves them
    // through its own folder cache.
    std::vector<std::string> paths;
    for (const std::string& n : t.Names) paths.push_back(t.DiskPath(n));
    int64_t bytes = 0;
    for (auto _ : state)
        for (const std::string& p : paths) {
            TXalMemoryStream* s = TXalMemoryStream::CreateFromFile(p);
            bytes += s->GetSize();
            XalFree(s);
        }
    state.SetBytesProcessed(bytes);
}

void BM_DemoData_Pack(benchmark::State& state) { ReadAllFromPack(state, DemoTree()); }
void BM_DemoData_Folders(benchmark::State& state) { ReadAllFromFolders(state, DemoTree()); }
void BM_MadeUpTree_Pack(benchmark::State& state) { ReadAllFromPack(state, MadeUpTree()); }
void BM_MadeUpTree_Folders(benchmark::State& state) { ReadAllFromFolders(state, MadeUpTree()); }
BENCHMARK(BM_DemoData_Pack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DemoData_Folders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MadeUpTree_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MadeUpTree_Folders)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* tree : {"DemoData", "MadeUpTree"}) {
        auto p = reporter.Times.find(std::string("BM_") + tree + "_Pack");
        auto f = reporter.Times.find(std::string("BM_") + tree + "_Folders");
        if (p != reporter.Times.end() && f != reporter.Times.end() && f->second > 0)
            std::printf("%s: reading every file from the pack takes %.2f times the time from the folders\n", tree,
                        p->second / f->second);
    }
    benchmark::Shutdown();
    return 0;
}
