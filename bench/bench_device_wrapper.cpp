// The device wrapper's cost per call on the null device (its call log off, as in the game),
// cached and uncached, and per frame of N draws.

#include <benchmark/benchmark.h>

#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "bench/BenchMain.h"

namespace {

using namespace platform;

// Everything one benchmark needs to call the wrapper: a manual clock, the null graphics system,
// the device and one texture, vertex buffer and index buffer. The clock and the hook hold pointers
// into the rig, so it must stay where it was built.
struct TRig {
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System = std::make_shared<TNullGraphicsSystem>();
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TDeviceTexture* Texture = nullptr;
    TXalD3DVideoVertexBuffer VB;
    TXalD3DVideoIndexBuffer IB;

    TRig() {
        SetClock(&Clock);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(640, 480, 32, true, true);
        // The device is fetched after ChangeMode, and the resources below are created on it.
        IDevice* d = Init->XalDirectX8ApplicationInstance()->Device();
        d->CreateTexture(8, 8, 1, 0, kFmtA8R8G8B8, kPoolDefault, Texture);
        d->CreateVertexBuffer(1024, 0, 0x142, kPoolDefault, VB.DeviceBuffer);
        d->CreateIndexBuffer(1024, 0, kFmtIndex16, kPoolDefault, IB.DeviceBuffer);
        // At 16 bytes a vertex the 1024-byte buffer holds 64 vertices; the index buffer of the
        // same size holds 512 16-bit indices.
        VB.VertexSize = 16;
        // Ignores the object it is given and binds the rig's one device texture, which lets the
        // benchmarks pass bare TSuperXalObject instances as textures.
        W->Hooks.BindTexture = [this](int stage, TSuperXalObject*) {
            return W->RealDX_SetTexture(stage, Texture) == kDeviceOk;
        };
    }
    // The device's resources are released before Init is freed, and the clock is uninstalled
    // before the Clock member dies.
    ~TRig() {
        VB.DeviceBuffer->Release();
        IB.DeviceBuffer->Release();
        Texture->Release();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        SetClock(nullptr);
    }
};

// The same object is set each time, so only the first call brings a new texture.
void BM_SetTextureCached(benchmark::State& state) {
    TRig rig;
    TSuperXalObject tex;
    for (auto _ : state) benchmark::DoNotOptimize(rig.W->SetTexture0(&tex));
}
BENCHMARK(BM_SetTextureCached);

void BM_SetTextureUncached(benchmark::State& state) {
    TRig rig;
    TSuperXalObject a, b;
    bool flip = false;
    for (auto _ : state) {
        // flip turns true first, so the calls go a, b, a, b and no call repeats the texture of the
        // one before it.
        benchmark::DoNotOptimize(rig.W->SetTexture0((flip = !flip) ? &a : &b));
    }
}
BENCHMARK(BM_SetTextureUncached);

void BM_SetRenderState(benchmark::State& state) {
    TRig rig;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.W->SetRenderState(7, 1));
    }
}
BENCHMARK(BM_SetRenderState);

void BM_DrawIndexed(benchmark::State& state) {
    TRig rig;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.W->DrawIndexed(kPrimTriangleList, &rig.VB, 0, 30, &rig.IB, 0, 90));
    }
}
BENCHMARK(BM_DrawIndexed);

void BM_FrameOfDraws(benchmark::State& state) {
    TRig rig;
    const int n = int(state.range(0));
    for (auto _ : state) {
        rig.W->BeginScene();
        for (int i = 0; i < n; ++i) rig.W->DrawIndexed(kPrimTriangleList, &rig.VB, 0, 30, &rig.IB, 0, 90);
        rig.W->EndScene();
        rig.W->Present();
    }
    // Counts draws, not frames, so the items per second include each draw's share of BeginScene,
    // EndScene and Present: 1/1000 or 1/10000 of them.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameOfDraws)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
