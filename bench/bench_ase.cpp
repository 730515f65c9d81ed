// Mesh sources: where each step of the import stands against a reference on the same data.
// - parse: our ASE parse in MB/s against assimp's ASE importer on the same asegen bytes (ratio
//   printed), with the data language's parse rate beside it; reading the parsed model back from
//   its binary QDL cache against parsing it;
// - the same parse through the grammar's tables (the reader before the hand-written scanner);
// - stripifier and vertex cache order: triangles reordered by our stripifier (its strips and its
//   ACMR, FIFO 16, measured by meshopt_analyzeVertexCache) and by our vertex cache optimiser,
//   against the input order and meshopt_optimizeVertexCache, with the ratios printed;
// - welding: the hashed recorder against the linear search it answers as;
// - frames: decoding a compact packet against memcpy of the full vertices, and the packet's
//   bytes against the full vertices'.
// assimp and meshoptimizer serve as references only; without them their rows are left out.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchPairedRounds.h"
#include "bench/BenchQDLParse.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLLoadInstance.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/DifferencePacket.h"
#include "render/scene/mesh/NVStripifier.h"
#include "render/scene/mesh/VertexCacheOptimizer.h"
#include "tools/asegen/AseGenText.h"

#ifdef XAL_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif
#ifdef XAL_BENCH_MESHOPT
#include <meshoptimizer.h>
#endif

namespace {

constexpr int kGrid = 120;

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterDataLanguageClasses();
    RegisterRenderSceneClasses();
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
}

const std::string& GridText() {
    static const std::string t = AseGridText(kGrid, 1);
    return t;
}

// ---- parse ----

double OurParse(const std::string& text) {
    const double t0 = CpuSeconds();
    TMemASE* m = ParseASEText(text, "Grid.ASE");
    XalFree(m);
    return CpuSeconds() - t0;
}

// The lines through the grammar's lexer and parser, then the same model.
double GrammarParse(const std::string& text) {
    const double t0 = CpuSeconds();
    std::vector<TASEEntry> root = ParseASEEntriesWithGrammar(text, "Grid.ASE");
    TMemASE* m = BuildASEModel(root, "Grid.ASE");
    root = {};
    XalFree(m);
    return CpuSeconds() - t0;
}

#ifdef XAL_BENCH_ASSIMP
double AssimpParse(const std::string& text) {
    const double t0 = CpuSeconds();
    Assimp::Importer importer;
    const aiScene* s = importer.ReadFileFromMemory(text.data(), text.size(), 0, "ase");
    if (!s) return -1;
    importer.FreeScene();
    return CpuSeconds() - t0;
}
#endif

void BM_ParseASE(benchmark::State& state) {
    Setup();
    const std::string& text = GridText();
    for (auto _ : state) {
        TMemASE* m = ParseASEText(text, "Grid.ASE");
        benchmark::DoNotOptimize(m);
        XalFree(m);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseASE)->Unit(benchmark::kMillisecond);

// Where the parse goes: the scanner alone (text to its flat lines), and the model built from
// lines scanned once (model released).
void BM_ParseASEScanOnly(benchmark::State& state) {
    const std::string& text = GridText();
    TASETape tape;
    for (auto _ : state) {
        if (!ScanASETape(text, tape)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(tape.Lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseASEScanOnly)->Unit(benchmark::kMillisecond);

void BM_ParseASEModelOnly(benchmark::State& state) {
    Setup();
    const std::string& text = GridText();
    TASETape tape;
    ScanASETape(text, tape);
    for (auto _ : state) {
        TMemASE* m = BuildASEModel(tape, "Grid.ASE");
        benchmark::DoNotOptimize(m);
        XalFree(m);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseASEModelOnly)->Unit(benchmark::kMillisecond);

void BM_ParseASEGrammar(benchmark::State& state) {
    Setup();
    const std::string& text = GridText();
    for (auto _ : state) {
        std::vector<TASEEntry> root = ParseASEEntriesWithGrammar(text, "Grid.ASE");
        TMemASE* m = BuildASEModel(root, "Grid.ASE");
        benchmark::DoNotOptimize(m);
        XalFree(m);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseASEGrammar)->Unit(benchmark::kMillisecond);

#ifdef XAL_BENCH_ASSIMP
void BM_ParseASE_Assimp(benchmark::State& state) {
    const std::string& text = GridText();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* s = importer.ReadFileFromMemory(text.data(), text.size(), 0, "ase");
        if (!s) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseASE_Assimp)->Unit(benchmark::kMillisecond);
#endif

void BM_ParseQDL(benchmark::State& state) {
    Setup();
    RunQDLParse(state, TQDLParser::Global(), ParserBenchTexts().Qdl);
}
BENCHMARK(BM_ParseQDL)->Unit(benchmark::kMillisecond);

// The parsed grid as its binary cache.
struct TBinaryModel {
    std::vector<uint8_t> Bytes;
};
const TBinaryModel& GridBinary() {
    static const TBinaryModel b = [] {
        Setup();
        TBinaryModel r;
        TMemASE* m = ParseASEText(GridText(), "Grid.ASE");
        auto* out = XalNew<TQDLLoadInstance>();
        out->AddLoadedObject(m);
        out->TopLevelObjects.push_back(m);
        TXalMemoryStream* bytes = WriteQDLBinOfInstance(out, "");
        const auto* p = static_cast<const uint8_t*>(bytes->Memory());
        r.Bytes.assign(p, p + bytes->GetSize());
        XalFree(bytes);
        XalFree(out);
        XalFree(m);
        return r;
    }();
    return b;
}

void BM_ReadBinaryModel(benchmark::State& state) {
    const TBinaryModel& b = GridBinary();
    for (auto _ : state) {
        auto* in = XalNew<TQDLLoadInstance>();
        const TQDLBinReadResult r = ReadQDLBinIntoInstance(b.Bytes.data(), b.Bytes.size(), in, "");
        if (r.Stale) state.SkipWithError("stale");
        in->ResolveCorrectors();
        in->SendLoadNotifications({});
        for (TSuperXalObject* o : in->TopLevelObjects) XalFree(o);
        XalFree(in);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GridText().size()));
    state.counters["binary MB"] = double(b.Bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadBinaryModel)->Unit(benchmark::kMillisecond);

// ---- stripifier ----

// A grid's triangles in a scattered order, as meshes often come out of an editor.
std::vector<int32_t> ScatteredGrid(int n) {
    std::vector<std::array<int32_t, 3>> tris;
    const int side = n + 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            tris.push_back({a, b, d});
            tris.push_back({a, d, c});
        }
    uint32_t seed = 12345;
    for (size_t i = tris.size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(tris[i - 1], tris[seed % i]);
    }
    std::vector<int32_t> idx;
    for (const auto& t : tris) idx.insert(idx.end(), t.begin(), t.end());
    return idx;
}

double AcmrFifo16(const std::vector<int32_t>& idx, int vertices) {
#ifdef XAL_BENCH_MESHOPT
    std::vector<unsigned> u(idx.begin(), idx.end());
    return meshopt_analyzeVertexCache(u.data(), u.size(), size_t(vertices), 16, 0, 0).acmr;
#else
    (void)vertices;
    std::vector<int32_t> fifo;
    size_t misses = 0;
    for (int32_t v : idx) {
        if (std::find(fifo.begin(), fifo.end(), v) != fifo.end()) continue;
        ++misses;
        fifo.push_back(v);
        if (fifo.size() > 16) fifo.erase(fifo.begin());
    }
    return idx.size() < 3 ? 0 : double(misses) / double(idx.size() / 3);
#endif
}

void BM_Stripify(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<int32_t> input = ScatteredGrid(n);
    std::vector<int32_t> idx;
    size_t strips = 0;
    for (auto _ : state) {
        idx = input;
        TNVStripifier s;
        TXalIndiceSwaper swaper;
        int leftover = 0;
        TNvStripInfoList list;
        if (s.Stripify(idx, swaper, leftover, &list) != TNVStripifier::kOk) state.SkipWithError("refused");
        strips = list.size();
        s.ReleaseRun();
    }
    const int vertices = (n + 1) * (n + 1);
    state.counters["strips"] = double(strips);
    state.counters["ACMR in"] = AcmrFifo16(input, vertices);
    state.counters["ACMR ours"] = AcmrFifo16(idx, vertices);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size() / 3));
}
BENCHMARK(BM_Stripify)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_VertexCacheOptimize(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<int32_t> input = ScatteredGrid(n);
    const int32_t vertices = (n + 1) * (n + 1);
    std::vector<int32_t> out;
    for (auto _ : state) {
        out = OptimizeVertexCache(input, vertices);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ACMR in"] = AcmrFifo16(input, vertices);
    state.counters["ACMR ours"] = AcmrFifo16(out, vertices);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size() / 3));
}
BENCHMARK(BM_VertexCacheOptimize)->Arg(32)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

#ifdef XAL_BENCH_MESHOPT
void BM_MeshoptOptimizeVertexCache(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<int32_t> input = ScatteredGrid(n);
    const std::vector<unsigned> in(input.begin(), input.end());
    std::vector<unsigned> out(in.size());
    const size_t vertices = size_t((n + 1) * (n + 1));
    for (auto _ : state) meshopt_optimizeVertexCache(out.data(), in.data(), in.size(), vertices);
    state.counters["ACMR meshopt"] = meshopt_analyzeVertexCache(out.data(), out.size(), vertices, 16, 0, 0).acmr;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size() / 3));
}
BENCHMARK(BM_MeshoptOptimizeVertexCache)->Arg(32)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
#endif

// ---- welding ----

std::vector<TD3DVector> WeldInput(int n) {
    std::vector<TD3DVector> v;
    // Each grid point met six times (its triangles), with export noise below the tolerance.
    for (int k = 0; k < 6; ++k)
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) v.push_back({float(x) + 0.0001f * float(k % 3), float(y), 0.25f * float(k % 2) * 0.001f});
    return v;
}

void BM_Weld(benchmark::State& state) {
    const bool hashed = state.range(0) != 0;
    const std::vector<TD3DVector> input = WeldInput(int(state.range(1)));
    int distinct = 0;
    for (auto _ : state) {
        TASEWeldList list(0.001f, hashed);
        for (const TD3DVector& v : input) list.Add(v);
        distinct = list.Count();
    }
    state.counters["distinct"] = distinct;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.SetLabel(hashed ? "hashed" : "linear");
}
BENCHMARK(BM_Weld)->Args({1, 40})->Args({0, 40})->Args({1, 120})->Args({0, 120})->Unit(benchmark::kMillisecond);

// ---- frames ----

struct TFrameData {
    std::vector<TPacketVertex> Vertices;
    std::vector<uint8_t> Packet;
    TD3DVector Centre{0, 0, 0}, Extent{200, 200, 50};
};
const TFrameData& Frame() {
    static const TFrameData f = [] {
        TFrameData r;
        for (int i = 0; i < 20000; ++i) {
            TPacketVertex v;
            v.Position = {float(i % 200) - 100, float(i / 200) - 50, float(i % 7)};
            v.Normal = {0, 0.6f, 0.8f};
            v.U = float(i % 200) / 200;
            v.V = float(i / 200) / 100;
            r.Vertices.push_back(v);
        }
        r.Packet = EncodeDifferencePacket(r.Vertices, false, true, r.Centre, r.Extent);
        return r;
    }();
    return f;
}

void BM_DecodeCompactPacket(benchmark::State& state) {
    const TFrameData& f = Frame();
    std::vector<TPacketVertex> out(f.Vertices.size());
    for (auto _ : state) {
        DecodeDifferencePacket(f.Packet.data(), f.Packet.size(), out, false, true, f.Centre, f.Extent);
        benchmark::DoNotOptimize(out.data());
    }
    // A lit vertex of the display buffer: position, normal, texture coordinates.
    const double full = double(f.Vertices.size()) * 32;
    state.counters["packet/full bytes"] = double(f.Packet.size()) / full;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.Vertices.size()));
}
BENCHMARK(BM_DecodeCompactPacket)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFullVertices(benchmark::State& state) {
    const size_t bytes = Frame().Vertices.size() * 32;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Frame().Vertices.size()));
}
BENCHMARK(BM_MemcpyFullVertices)->Unit(benchmark::kMicrosecond);

// Rounds as RunPairedRounds makes them, every side timed in this process.
TPairedTimes RunPairedRoundsInProcess(const std::vector<TPairedSide>& sides, int rounds) {
    TPairedTimes t;
    for (const TPairedSide& s : sides) t.Names.push_back(s.Name);
    t.Seconds.assign(sides.size(), {});
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t i = r % 2 ? sides.size() - 1 - k : k;
            t.Seconds[i].push_back(sides[i].Run());
        }
    return t;
}

// The parse against assimp's, round after round, each side in a fresh process, then in process.
void PairedParse() {
    Setup();
    const std::string& text = GridText();
    std::vector<TPairedSide> sides{{"ours", [&] { return OurParse(text); }},
                                   {"grammar", [&] { return GrammarParse(text); }}};
#ifdef XAL_BENCH_ASSIMP
    sides.push_back({"assimp", [&] { return AssimpParse(text); }});
#endif
    const double mb = double(text.size()) / 1e6;
    // Fresh processes: each side's first parse, on a heap none of the others touched. In
    // process: the same rounds run one after the other in this process (warm heap and caches).
    for (const bool fresh : {true, false}) {
        const TPairedTimes t = fresh ? RunPairedRounds(sides, 7) : RunPairedRoundsInProcess(sides, 7);
        std::printf("\nASE parse of an asegen grid %d (%.1f MB), median of 7 paired rounds (%s):\n", kGrid, mb,
                    fresh ? "fresh processes" : "in process");
        for (const std::string& n : t.Names)
            if (t.Median(n) > 0) std::printf("  %-8s %8.1f MB/s\n", n.c_str(), mb / t.Median(n));
        std::printf("  grammar/ours time %s (the scanner's gain over the grammar's tables)\n", RatioText(t, "grammar", "ours").c_str());
#ifdef XAL_BENCH_ASSIMP
        std::printf("  assimp/ours time  %s (above 1, ours is faster; goal >= 1.0)\n", RatioText(t, "assimp", "ours").c_str());
        const double ratio = MedianOf(t.Ratios("assimp", "ours"));
        std::printf("  goal | ours | reference | ratio | met: assimp/ours >= 1.0 | %.1f MB/s | assimp %.1f MB/s | %.2f | %s\n",
                    mb / t.Median("ours"), mb / t.Median("assimp"), ratio, ratio >= 1.0 ? "yes" : "no");
        std::printf("  assimp/grammar    %s (the reader before the scanner)\n", RatioText(t, "assimp", "grammar").c_str());
#else
        std::printf("  (assimp not found: no reference)\n");
#endif
    }
    // In a fresh process each page a parse touches first costs a fault, which on a virtual
    // machine can outweigh the parse itself: the pages each side touches, for one parse.
    auto pages = [](const std::function<double()>& run) {
        return TimedInFreshProcess([&] {
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            if (run() < 0) return -1.0;
            getrusage(RUSAGE_SELF, &after);
            return double(after.ru_minflt - before.ru_minflt);
        });
    };
    std::printf("  pages first touched by one parse (fresh process): ours %.0f", pages(sides[0].Run));
#ifdef XAL_BENCH_ASSIMP
    std::printf(", assimp %.0f", pages(sides.back().Run));
#endif
    std::printf("\n");
}

// The vertex cache order against meshoptimizer's on the same scattered grids: time and ACMR.
void PairedVertexCache() {
    std::printf("\nVertex cache order of scattered grids, median of 7 paired rounds (thread CPU time):\n");
    std::printf("  %-6s %10s %10s %10s %10s %12s %14s %10s\n", "grid", "ACMR in", "ours", "meshopt", "ours/mo", "strips ACMR",
                "time ours/mo", "min-max");
    for (int n : {32, 64, 256}) {
        const std::vector<int32_t> input = ScatteredGrid(n);
        const int32_t vertices = (n + 1) * (n + 1);
        std::vector<int32_t> ours;
        std::vector<double> ratios;
        double acmrMeshopt = 0;
        for (int r = 0; r < 7; ++r) {
            double t0 = CpuSeconds();
            ours = OptimizeVertexCache(input, vertices);
            const double a = CpuSeconds() - t0;
#ifdef XAL_BENCH_MESHOPT
            const std::vector<unsigned> in(input.begin(), input.end());
            std::vector<unsigned> out(in.size());
            t0 = CpuSeconds();
            meshopt_optimizeVertexCache(out.data(), in.data(), in.size(), size_t(vertices));
            const double b = CpuSeconds() - t0;
            acmrMeshopt = meshopt_analyzeVertexCache(out.data(), out.size(), size_t(vertices), 16, 0, 0).acmr;
            if (a > 0 && b > 0) ratios.push_back(a / b);
#endif
        }
        double stripsAcmr = 0;
        if (n <= 64) {  // the stripifier's buffers hold fewer than 7,500 indices in the game
            std::vector<int32_t> idx = input;
            TNVStripifier s;
            TXalIndiceSwaper swaper;
            int leftover = 0;
            if (s.Stripify(idx, swaper, leftover) == TNVStripifier::kOk) stripsAcmr = AcmrFifo16(idx, vertices);
            s.ReleaseRun();
        }
        const double acmrOurs = AcmrFifo16(ours, vertices);
        const auto [lo, hi] = ratios.empty() ? std::pair{0.0, 0.0} : std::pair{*std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end())};
        std::printf("  %-6d %10.3f %10.3f %10.3f %10.2f %12.3f %14.2f %4.2f-%-5.2f\n", n, AcmrFifo16(input, vertices),
                    acmrOurs, acmrMeshopt, acmrMeshopt > 0 ? acmrOurs / acmrMeshopt : 0, stripsAcmr, MedianOf(ratios), lo, hi);
    }
    std::printf("  ours/mo: our ACMR over meshoptimizer's (goal <= 1.1); time ours/mo: our time over its (goal <= 10)\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PairedParse();
    PairedVertexCache();
    benchmark::Shutdown();
    return 0;
}
