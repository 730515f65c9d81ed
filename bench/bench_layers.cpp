// The layers' sorted draw: 10,000 objects over k stage-0 states x m render states, in ns per
// object, beside drawing the same commands unsorted (every state applied for every object).
// The counters give the state applications per frame of each way.
//
// Then, in paired rounds beside a reference: preset switches per second and device calls per
// switch (the game's presets against every family re-sent at each switch, as a flat state block
// would), and AllocGeometry's throughput (against appending to two plain growing arrays).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchPairedRounds.h"
#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/DisplayCritere.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/DisplayCritereTexture.h"

namespace {

// Stands in for a real state: applying it only adds to the scene's counter, so the times show the
// cost of ordering and walking, not of a device.
struct TCounting : TDisplayCritere {
    int64_t* Applies;
    explicit TCounting(int64_t* a) : Applies(a) {}
    void Apply() override { ++*Applies; }
};

struct TCommand : TDisplayCommand {
    TDisplayCritere* C[4];
    int64_t* Drawn;
    TCommand(TDisplayCritere* a, TDisplayCritere* b, TDisplayCritere* c, TDisplayCritere* d, int64_t* drawn)
        : TDisplayCommand(4), C{a, b, c, d}, Drawn(drawn) {}
    // There is no range check: level must be 0 to 3, in line with the four levels announced to the
    // base class.
    TDisplayCritere* GetCritere(int32_t level) override { return C[level]; }
    void Execute() override { ++*Drawn; }
};

// The criteria and commands hold the addresses of Applies and Drawn, so a scene must stay where it
// was built and outlive them.
struct TScene {
    int64_t Applies = 0, Drawn = 0;
    std::vector<TDisplayCritere*> Criteres;
    TXalList* List = XalNew<TXalListWithAdd>();
    TDisplayCritere* Root = XalNew<TDisplayCritere>();
    TScene(int objects, int k, int m) {
        // The first k are the stage-0 states, the next m the render states, and the last two are
        // shared by every command. With 12 and 12 that makes 26, the shared ones at 24 and 25.
        for (int i = 0; i < k + m + 2; ++i) Criteres.push_back(XalNew<TCounting>(&Applies));
        // A fixed seed gives the sorted and the unsorted benchmark the same commands in the same
        // order.
        uint32_t seed = 12345;
        for (int i = 0; i < objects; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The shifts take the higher bits, since the low ones of such a generator repeat
            // quickly. They also keep the value within a positive int, so the remainder is a valid
            // index.
            const int t = int(seed >> 8) % k, p = int(seed >> 20) % m;
            XalNew<TCommand>(Criteres[size_t(t)], Criteres[size_t(k + m)], Criteres[size_t(k + p)],
                             Criteres[size_t(k + m + 1)], &Drawn)
                ->AppendTo(List);
        }
    }
    // The loop asks for the head until there is none, so it relies on a freed node leaving the
    // list. The criteria go last because the commands point to them.
    ~TScene() {
        while (TXalListNode* n = List->Head()) XalFree(n);
        XalFree(List);
        XalFree(Root);
        for (auto* c : Criteres) XalFree(c);
    }
};

constexpr int kObjects = 10000;

void BM_SortedDraw(benchmark::State& state) {
    TScene s(kObjects, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) s.Root->DrawCommands(s.List);
    // An inverted rate is time divided by count, held in seconds: a frame of 1 ms over 10,000
    // objects is 1e-7, or 100 ns.
    state.counters["ns_per_object"] =
        benchmark::Counter(double(kObjects) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
    // Applies runs on over all the iterations, so dividing by them gives one frame's share.
    state.counters["applies_per_frame"] = double(s.Applies) / double(state.iterations());
}

void BM_UnsortedDraw(benchmark::State& state) {
    TScene s(kObjects, int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        for (TXalListNode* n = s.List->Head(); n; n = n->GetNext()) {
            // The cast holds because TScene puts nothing but TCommand in the list.
            auto* c = static_cast<TCommand*>(n);
            for (TDisplayCritere* k : c->C) k->Apply();
            c->Execute();
        }
    state.counters["ns_per_object"] =
        benchmark::Counter(double(kObjects) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
    // This comes to 40,000 whatever k and m are: four criteria for each of the 10,000 objects.
    state.counters["applies_per_frame"] = double(s.Applies) / double(state.iterations());
}

BENCHMARK(BM_SortedDraw)->Args({12, 12})->Args({100, 69})->Args({1, 1})->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnsortedDraw)->Args({12, 12})->Args({100, 69})->Args({1, 1})->Repetitions(5)->ReportAggregatesOnly(true);

// ---- paired rounds ----

// The null device behind the wrapper, the game's grouper and presets.
struct TPresetRig {
    platform::TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<platform::TNullGraphicsSystem> System = std::make_shared<platform::TNullGraphicsSystem>();
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TXalD3DRenderStateUseSubModeDico* Dico = nullptr;
    TSubModeMegaGrouper_Kardun* G = nullptr;
    std::vector<TXalD3DRenderStateUseSubMode*> Sequence;
    TPresetRig() {
        // The global clock points at a member from here on, so the rig must not be moved, and the
        // destructor takes the pointer back.
        platform::SetClock(&Clock);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(640, 480, 32, true, true);
        Dico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        G = XalNew<TSubModeMegaGrouper_Kardun>();
        G->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        CreateGamePresets();
        // A frame's worth of switches between presets drawn one after the other, never the same twice.
        uint32_t seed = 99;
        int last = -1;
        while (Sequence.size() < 1000) {
            seed = seed * 1664525u + 1013904223u;
            // Presets are numbered from 1. At least two are needed: with a single one, n would
            // equal last for ever and the loop would not end.
            const int n = 1 + int(seed >> 12) % kGamePresetsAtStartUp;
            if (n == last) continue;
            last = n;
            Sequence.push_back(GamePreset(n));
        }
    }
    // Undoes the constructor in reverse order: the presets go before the grouper and dictionary
    // they were created after, and the clock is given up last.
    ~TPresetRig() {
        ReleaseGamePresets();
        XalFree(G);
        XalFree(Dico);
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        platform::SetClock(nullptr);
    }
    // Every switch of the sequence; `flat` re-sends every family, as a whole state block would.
    void Switch(bool flat) {
        for (TXalD3DRenderStateUseSubMode* p : Sequence) {
            // The reset comes before each Apply, not once a pass, so no switch can profit from
            // what the one before it left set.
            if (flat) G->ResetAll();
            p->Apply();
        }
    }
};

constexpr int kSwitchPasses = 20;

// One timing covers 20 passes over 1000 presets, 20,000 switches. The rig keeps its state between
// passes and between calls.
double SwitchSeconds(TPresetRig& rig, bool flat) {
    const double start = CpuSeconds();
    for (int i = 0; i < kSwitchPasses; ++i) rig.Switch(flat);
    return CpuSeconds() - start;
}

// Only chooses the vertex layout. The type is looked up at each call, so the vertex types must
// have been created before the cache is used.
class TQuadCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Vertex); }
};

constexpr int kQuadsPerFrame = 2500, kFrames = 200;

// Quads pushed through a cache for kFrames frames: reserve, write four vertices and six indices.
double CacheSeconds(TObjetARendreCache* cache) {
    // The size comes from the cache's own type, so the copies below match the stride of the memory
    // AllocGeometry hands out.
    const size_t vertexSize = size_t(cache->GetTypeVertex()->GetVertexSize());
    std::vector<uint8_t> vertex(vertexSize, 7);
    const double start = CpuSeconds();
    for (int f = 0; f < kFrames; ++f) {
        cache->BeginFrame();
        for (int q = 0; q < kQuadsPerFrame; ++q) {
            int32_t first = 0;
            uint16_t* indices = nullptr;
            uint8_t* vertices = nullptr;
            cache->AllocGeometry(4, 6, first, indices, vertices);
            for (int v = 0; v < 4; ++v) std::memcpy(vertices + size_t(v) * vertexSize, vertex.data(), vertexSize);
            const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
            // The indices must count from the first vertex that AllocGeometry reports, not from
            // the quad's own: with first at 8 they are 8, 9, 10, 8, 10, 11.
            for (int i = 0; i < 6; ++i) indices[i] = uint16_t(first + quad[i]);
        }
        cache->EndFrame();
        benchmark::DoNotOptimize(cache->ContainerCount());
    }
    return CpuSeconds() - start;
}

// The same quads appended to two arrays kept from frame to frame.
double ArraySeconds(size_t vertexSize) {
    // Both arrays are local, so each call grows them anew during its first frame; clearing them
    // keeps the memory for the frames after.
    std::vector<uint8_t> vertex(vertexSize, 7), vertices;
    std::vector<uint16_t> indices;
    const double start = CpuSeconds();
    for (int f = 0; f < kFrames; ++f) {
        vertices.clear();
        indices.clear();
        for (int q = 0; q < kQuadsPerFrame; ++q) {
            // Bytes divided by the vertex size give the number of vertices so far, so the size
            // must not be zero. A frame ends at 10,000 vertices, well within 16-bit indices.
            const size_t first = vertices.size() / vertexSize;
            for (int v = 0; v < 4; ++v) vertices.insert(vertices.end(), vertex.begin(), vertex.end());
            for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(first + i));
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    return CpuSeconds() - start;
}

void PairedRounds() {
    constexpr int kRounds = 9;
    {
        TPresetRig rig;
        // The counter only grows, so each way's calls are the difference across one pass, divided
        // by its 1000 switches. Counting is done apart from the timing, and these two passes also
        // warm the rig up.
        const int64_t before = rig.W->NbEffectiveStateChange;
        rig.Switch(false);
        const double ours = double(rig.W->NbEffectiveStateChange - before) / double(rig.Sequence.size());
        const int64_t middle = rig.W->NbEffectiveStateChange;
        rig.Switch(true);
        const double flat = double(rig.W->NbEffectiveStateChange - middle) / double(rig.Sequence.size());
        const TPairedTimes t = RunPairedRounds({{"ours", [&] { return SwitchSeconds(rig, false); }},
                                                {"flat", [&] { return SwitchSeconds(rig, true); }}},
                                               kRounds);
        // The medians are in seconds for one SwitchSeconds call, so 20,000 switches in 4 ms would
        // print as 5,000,000 a second.
        const double switches = double(kSwitchPasses) * double(rig.Sequence.size());
        std::printf("\nPreset switches over the %d start-up presets, null device (%d paired rounds, process CPU time)\n",
                    kGamePresetsAtStartUp, kRounds);
        std::printf("  ours: %.0f switches/s, %.1f device calls per switch\n", switches / t.Median("ours"), ours);
        std::printf("  flat: %.0f switches/s, %.1f device calls per switch (every family re-sent)\n",
                    switches / t.Median("flat"), flat);
        std::printf("  time flat/ours %s (above 1: ours faster)\n", RatioText(t, "flat", "ours").c_str());
    }
    {
        // Must come before the cache, whose vertex type is looked up among these.
        CreateVertexClassesAndTypes();
        auto* layer = XalNew<TCalqueIMTerminal>(nullptr, "Bench");
        auto* cache = XalNew<TQuadCache>();
        cache->Create(layer, nullptr, nullptr, nullptr);
        const size_t vertexSize = size_t(cache->GetTypeVertex()->GetVertexSize());
        CacheSeconds(cache);  // the containers exist from here on, as in a running game
        const TPairedTimes t = RunPairedRounds({{"cache", [&] { return CacheSeconds(cache); }},
                                                {"arrays", [&] { return ArraySeconds(vertexSize); }}},
                                               kRounds);
        // 2500 quads over 200 frames are 500,000 for each timing.
        const double quads = double(kQuadsPerFrame) * kFrames;
        std::printf("\nAllocGeometry(4, 6) and the quad written, %d quads a frame (%d paired rounds)\n", kQuadsPerFrame,
                    kRounds);
        std::printf("  cache:  %.1f M quads/s\n", quads / t.Median("cache") / 1e6);
        std::printf("  arrays: %.1f M quads/s (two growing arrays kept between frames)\n",
                    quads / t.Median("arrays") / 1e6);
        std::printf("  time arrays/cache %s (above 1: the cache faster)\n", RatioText(t, "arrays", "cache").c_str());
        // The cache goes before the layer it was created on, and the vertex types last, after the
        // default criteria.
        XalFree(cache);
        XalFree(layer);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        ReleaseVertexClassesAndTypes();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Called directly and not registered, so a benchmark filter does not leave these rounds out.
    PairedRounds();
    benchmark::Shutdown();
    return 0;
}
