// The compressor wrapper against liblzo2 called directly, on the same data: the wrapper adds
// its worst-case sizing and the length check of every decompression; its overhead is printed
// at the end in percent.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/services/XalLZO.h"
#include "bench/BenchMain.h"

namespace {

// Text-like data that compresses to about a third, like the game's QDL binaries.
std::vector<uint8_t> Data(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t s = 12345;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        v[i] = (s >> 24) < 64 ? uint8_t('a' + (s >> 16) % 26) : uint8_t("object end Name = 12;\n"[i % 22]);
    }
    return v;
}

const std::vector<uint8_t>& Source() {
    static const std::vector<uint8_t> d = Data(64 * 1024);
    return d;
}

const std::vector<uint8_t>& Packed() {
    static const std::vector<uint8_t> p = [] {
        std::vector<uint8_t> out(TXalLZO::WorstCaseSize(Source().size()));
        out.resize(GetXalLZO()->CompressBuffer(Source().data(), Source().size(), out.size(), out.data()));
        return out;
    }();
    return p;
}

void BM_Compress_Wrapper(benchmark::State& state) {
    const auto& src = Source();
    std::vector<uint8_t> out(TXalLZO::WorstCaseSize(src.size()));
    TXalLZO* lzo = GetXalLZO();
    for (auto _ : state) benchmark::DoNotOptimize(lzo->CompressBuffer(src.data(), src.size(), out.size(), out.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_Compress_Wrapper)->Unit(benchmark::kMicrosecond);

void BM_Compress_Direct(benchmark::State& state) {
    const auto& src = Source();
    std::vector<uint8_t> out(TXalLZO::WorstCaseSize(src.size()));
    std::vector<uint8_t> wrk(LZO1X_999_MEM_COMPRESS);
    lzo_init();
    for (auto _ : state) {
        lzo_uint n = 0;
        lzo1x_999_compress(src.data(), src.size(), out.data(), &n, wrk.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_Compress_Direct)->Unit(benchmark::kMicrosecond);

void BM_Decompress_Wrapper(benchmark::State& state) {
    const auto& p = Packed();
    std::vector<uint8_t> out(Source().size());
    TXalLZO* lzo = GetXalLZO();
    for (auto _ : state) {
        lzo->DecompressBuffer(p.data(), p.size(), out.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_Decompress_Wrapper)->Unit(benchmark::kMicrosecond);

void BM_Decompress_Direct(benchmark::State& state) {
    const auto& p = Packed();
    std::vector<uint8_t> out(Source().size());
    for (auto _ : state) {
        lzo_uint n = out.size();
        lzo1x_decompress_safe(p.data(), p.size(), out.data(), &n, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_Decompress_Direct)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of every run to print the overheads.
class TOverheadReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                Times[r.benchmark_name()] = r.GetAdjustedCPUTime();  // CPU time: the machine may be shared
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    TOverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* op : {"Compress", "Decompress"}) {
        auto w = reporter.Times.find(std::string("BM_") + op + "_Wrapper");
        auto d = reporter.Times.find(std::string("BM_") + op + "_Direct");
        if (w != reporter.Times.end() && d != reporter.Times.end() && d->second > 0)
            std::printf("%s: wrapper overhead %+.1f %%\n", op, (w->second / d->second - 1) * 100);
    }
    benchmark::Shutdown();
    return 0;
}
