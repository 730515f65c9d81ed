// What a frame costs beside what it draws, and what it no longer pays:
// - a null-device frame of 64 calls with the call log off (as the game runs) and on (a test's
//   ring of the latest 100,000 calls), and the texts each way holds after 20,000 frames;
// - a particle launcher's births and deaths in its pool, beside the same particles taken one by
//   one from the object arena (XalNew, as the launcher did before its pool) and from malloc (the
//   reference): a steady crowd where each turn the oldest die and as many are born.
//
// Google Benchmark's figures first (ns per frame, per particle), then paired rounds: each round
// times every side in a fresh process, back to back; medians, the rounds' spread and the ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/containers/XalList.h"
#include "platform/device/NullDevice.h"
#include "render/world/particles/Particule.h"
#include "render/world/particles/ParticulePool.h"

namespace {

using namespace platform;

// ---- the null-device frame ----

constexpr int kDrawsPerFrame = 15;  // 4 calls each, with BeginScene, Clear, EndScene, Present: 64
constexpr int kLogFrames = 20000;

struct TFrameRig {
    TNullGraphicsSystem System;
    std::unique_ptr<IDevice> Device;
    TDeviceTexture* Texture = nullptr;
    TDeviceVertexBuffer* VB = nullptr;
    TDeviceIndexBuffer* IB = nullptr;

    TFrameRig() {
        TPresentParameters pp;
        // Small: a clear of the target fills the null back buffer's bytes, which is not the cost here.
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 48;
        pp.BackBufferFormat = kFmtX8R8G8B8;
        pp.Windowed = true;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = kFmtD24X8;
        if (System.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, Device) != kDeviceOk) {
            std::fprintf(stderr, "bench_frame_costs: no null device\n");
            std::exit(1);
        }
        Device->CreateTexture(8, 8, 1, 0, kFmtA8R8G8B8, kPoolDefault, Texture);
        Device->CreateVertexBuffer(4096, 0, 0x142, kPoolDefault, VB);
        Device->CreateIndexBuffer(4096, 0, kFmtIndex16, kPoolDefault, IB);
        Device->SetIndices(IB, 0);
    }
    ~TFrameRig() {
        Device->SetTexture(0, nullptr);
        Device->SetStreamSource(0, nullptr, 0);
        Device->SetIndices(nullptr, 0);
        Texture->Release();
        VB->Release();
        IB->Release();
    }
    void Frame(uint32_t n) {
        IDevice* d = Device.get();
        d->BeginScene();
        d->Clear(0, nullptr, kClearZBuffer, 0xFF000000u | n, 1.0f, 0);
        for (uint32_t i = 0; i < kDrawsPerFrame; ++i) {
            d->SetTexture(0, i % 2 ? Texture : nullptr);
            d->SetRenderState(27, (n + i) & 1);
            d->SetStreamSource(0, VB, 16);
            d->DrawIndexedPrimitive(kPrimTriangleList, 0, 4 * i + 4, 6 * i, 2);
        }
        d->EndScene();
        d->Present(nullptr, nullptr, 0);
    }
};

double FrameSeconds(TFrameRig& rig, bool log) {
    rig.System.RecordCalls(log);
    const double start = CpuSeconds();
    for (uint32_t f = 0; f < kLogFrames; ++f) rig.Frame(f);
    const double seconds = CpuSeconds() - start;
    rig.System.RecordCalls(false);
    return seconds;
}

void BM_NullFrame(benchmark::State& state) {
    TFrameRig rig;
    rig.System.RecordCalls(state.range(0) != 0);
    uint32_t n = 0;
    for (auto _ : state) rig.Frame(n++);
    state.counters["texts held"] = double(rig.System.CallCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_NullFrame)->Arg(0)->Arg(1)->ArgName("log");

// ---- the particles ----

// The largest kind, from malloc: the reference.
class TMallocParticule : public TParticule_ClassiqueAvecVitesseEtPhysique {
    XAL_CLASS(TMallocParticule, TParticule_ClassiqueAvecVitesseEtPhysique)
public:
    using TParticule_ClassiqueAvecVitesseEtPhysique::TParticule_ClassiqueAvecVitesseEtPhysique;
    static void* operator new(size_t size) {
        if (void* p = std::malloc(size)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p, size_t) { std::free(p); }
};

using TPhysique = TParticule_ClassiqueAvecVitesseEtPhysique;
static_assert(sizeof(TMallocParticule) == sizeof(TPhysique));

enum class TFrom { Pool, Arena, Malloc };

constexpr int kLive = 2000, kBornPerTurn = 100, kTurns = 2000;

TParticule* Born(TFrom from, TParticulePool& pool, float x) {
    const TD3DVector at{x, 0, 0};
    switch (from) {
    case TFrom::Pool: return TParticule_Classique::NewInPool<TPhysique>(pool, at);
    case TFrom::Arena: return XalNew<TPhysique>(at);
    case TFrom::Malloc: return XalNew<TMallocParticule>(at);
    }
    return nullptr;
}

// A son's list of kLive particles; each turn the oldest kBornPerTurn die and as many are born.
struct TCrowd {
    TFrom From;
    TParticulePool* Pool = TParticulePool::Create(sizeof(TPhysique));
    TXalListWithAdd* List = XalNew<TXalListWithAdd>();
    float X = 0;

    explicit TCrowd(TFrom from) : From(from) {
        for (int i = 0; i < kLive; ++i) List->AddLast(Born(From, *Pool, X += 1));
    }
    ~TCrowd() {
        XalFree(List);  // with its particles
        Pool->Abandon();
    }
    void Turn() {
        for (int i = 0; i < kBornPerTurn; ++i) XalFree(List->Head());
        for (int i = 0; i < kBornPerTurn; ++i) List->AddLast(Born(From, *Pool, X += 1));
    }
};

double CrowdSeconds(TFrom from) {
    TCrowd crowd(from);
    const double start = CpuSeconds();
    for (int t = 0; t < kTurns; ++t) crowd.Turn();
    benchmark::DoNotOptimize(crowd.List->Head());
    return CpuSeconds() - start;
}

void BM_ParticleChurn(benchmark::State& state) {
    TCrowd crowd(TFrom(state.range(0)));
    for (auto _ : state) crowd.Turn();
    state.SetItemsProcessed(int64_t(state.iterations()) * kBornPerTurn);
}
BENCHMARK(BM_ParticleChurn)->Arg(int(TFrom::Pool))->Arg(int(TFrom::Arena))->Arg(int(TFrom::Malloc))->ArgName("from");

void PairedRounds() {
    constexpr int kRounds = 9;
    {
        TFrameRig rig;
        const TPairedTimes t = RunPairedRounds({{"off", [&] { return FrameSeconds(rig, false); }},
                                                {"on", [&] { return FrameSeconds(rig, true); }}},
                                               kRounds);
        // What each way holds at the end of the run.
        rig.System.RecordCalls(true);
        for (uint32_t f = 0; f < kLogFrames; ++f) rig.Frame(f);
        size_t bytes = 0;
        for (const std::string& c : rig.System.Calls()) bytes += sizeof(std::string) + c.capacity();
        std::printf("\nNull-device frames of 64 calls, %d frames (%d paired rounds, process CPU time)\n", kLogFrames,
                    kRounds);
        std::printf("  log off: %.0f ns/frame, no text held\n", t.Median("off") / kLogFrames * 1e9);
        std::printf("  log on:  %.0f ns/frame, %zu texts held (%llu dropped), about %.1f MB\n",
                    t.Median("on") / kLogFrames * 1e9, rig.System.CallCount(),
                    static_cast<unsigned long long>(rig.System.DroppedCalls()), double(bytes) / 1e6);
        std::printf("  time on/off %s (above 1: the log costs that much)\n", RatioText(t, "on", "off").c_str());
        rig.System.RecordCalls(false);
    }
    {
        const TPairedTimes t = RunPairedRounds({{"pool", [] { return CrowdSeconds(TFrom::Pool); }},
                                                {"arena", [] { return CrowdSeconds(TFrom::Arena); }},
                                                {"malloc", [] { return CrowdSeconds(TFrom::Malloc); }}},
                                               kRounds);
        const double births = double(kTurns) * kBornPerTurn;
        std::printf("\nParticles born and dying, %d alive, %d a turn, %d turns (%d paired rounds)\n", kLive,
                    kBornPerTurn, kTurns, kRounds);
        std::printf("  pool:   %.1f ns per birth and death\n", t.Median("pool") / births * 1e9);
        std::printf("  arena:  %.1f ns per birth and death (XalNew / XalFree)\n", t.Median("arena") / births * 1e9);
        std::printf("  malloc: %.1f ns per birth and death (the reference)\n", t.Median("malloc") / births * 1e9);
        std::printf("  time malloc/pool %s, arena/pool %s (above 1: the pool faster)\n",
                    RatioText(t, "malloc", "pool").c_str(), RatioText(t, "arena", "pool").c_str());
    }
}

}  // namespace

XAL_IMPLEMENT_CLASS(TMallocParticule)

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PairedRounds();
    benchmark::Shutdown();
    return 0;
}
