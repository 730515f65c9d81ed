// Reading every file of a data tree from a data pack against reading the same files from the
// folders. The tree is made here: 400 text files of 1 to 24 KiB in 20 folders, stored as the
// packer stores them (uncompressed, byte-substituted). The ratio pack / folders is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "platform/Stream.h"
#include "qdl/packs/DataBigFile.h"

namespace {

struct TTree {
    std::filesystem::path Root;
    std::vector<std::string> Names;  // relative, "\" between folders
    TDataBigFile* Pack = nullptr;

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
    }
    ~TTree() {
        XalFree(Pack);
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    std::string DiskPath(std::string name) const {
        for (char& c : name)
            if (c == '\\') c = '/';
        return (Root / name).string();
    }
};

TTree& Tree() {
    static TTree tree;
    return tree;
}

void BM_ReadAll_Pack(benchmark::State& state) {
    TTree& t = Tree();
    int64_t bytes = 0;
    for (auto _ : state)
        for (const std::string& n : t.Names) {
            TXalMemoryStream* s = t.Pack->ReadEntry(n);
            bytes += s->GetSize();
            XalFree(s);
        }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadAll_Pack)->Unit(benchmark::kMillisecond);

void BM_ReadAll_Folders(benchmark::State& state) {
    TTree& t = Tree();
    int64_t bytes = 0;
    for (auto _ : state)
        for (const std::string& n : t.Names) {
            TXalMemoryStream* s = TXalMemoryStream::CreateFromFile(t.DiskPath(n));
            bytes += s->GetSize();
            XalFree(s);
        }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadAll_Folders)->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto p = reporter.Times.find("BM_ReadAll_Pack"), f = reporter.Times.find("BM_ReadAll_Folders");
    if (p != reporter.Times.end() && f != reporter.Times.end() && f->second > 0)
        std::printf("Reading the tree from the pack takes %.2f times the time from the folders\n", p->second / f->second);
    benchmark::Shutdown();
    return 0;
}
