// Clear and present on the OpenGL backend: one frame's fixed cost. Needs a display (run it
// under xvfb-run -a for a software figure); without one it reports an error and measures nothing.

#include <benchmark/benchmark.h>

#include "platform/Dialog.h"
#include "platform/gl/GLGraphicsSystem.h"
#include "bench/BenchMain.h"

namespace {

using namespace platform;

void BM_GLClearAndPresent(benchmark::State& state) {
    if (!HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    TGLGraphicsSystem sys;
    TPresentParameters pp;
    pp.BackBufferWidth = uint32_t(state.range(0));
    pp.BackBufferHeight = uint32_t(state.range(1));
    pp.BackBufferFormat = kFmtX8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = kFmtD24X8;
    std::unique_ptr<IDevice> d;
    if (sys.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, d) != kDeviceOk) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    uint32_t color = 0;
    for (auto _ : state) {
        d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u | (color += 0x010101u), 1.0f, 0);
        d->Present(nullptr, nullptr, 0);
    }
}
BENCHMARK(BM_GLClearAndPresent)->Args({800, 600})->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
