// Mesh figures on the null device. Duplicate vertices: the clean-up machine's hashed walk
// against the plain quadratic walk (the smallest earlier vertex that is the same) on a welded
// grid of two frames; both must give the same representatives, and the ratio is printed (median
// of paired rounds, thread CPU time; above 1: the machine faster).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchPairedRounds.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/mesh/CleanUpMachines.h"
#include "render/scene/mesh/MeshForXFile.h"

namespace {

using namespace platform;

// ---- mesh parts: the device and the vertex types, as the 3D base start-up makes them ----
struct TMeshPartsRig {
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System = std::make_shared<TNullGraphicsSystem>();
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;

    TMeshPartsRig() {
        SetClock(&Clock);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(640, 480, 32, true, true);
        CreateVertexClassesAndTypes();
    }
    ~TMeshPartsRig() {
        ReleaseVertexClassesAndTypes();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        SetClock(nullptr);
    }
};

TMeshPartsRig& MeshPartsRig() {
    static TMeshPartsRig rig;
    return rig;
}

// Two frames of a grid whose cells each carry their own four corners (as a mesh export lists
// them per face), so most vertices repeat a neighbour's; a little noise below the tolerance.
std::vector<ZIDMeshForXFile*> WeldedFrames(int cells) {
    MeshPartsRig();
    TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Vertex);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-0.0002f, 0.0002f);
    std::vector<ZIDMeshForXFile*> frames;
    const int n = cells * cells * 4;
    for (int f = 0; f < 2; ++f) {
        auto* p = XalNew<ZIDMeshForXFile>(n, type, 0);
        int w = 0;
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                for (int c = 0; c < 4; ++c) {
                    const float px = float(x + (c & 1)), py = float(y + (c >> 1));
                    const float v[8] = {px + noise(rng), py + noise(rng), float(f), 0, 0, 1, px / float(cells),
                                        py / float(cells)};
                    std::memcpy(p->Vertex(w++), v, sizeof v);
                }
        frames.push_back(p);
    }
    return frames;
}

void FreeFrames(std::vector<ZIDMeshForXFile*>& frames) {
    for (ZIDMeshForXFile* p : frames) XalFree(p);
    frames.clear();
}

void BM_DuplicateVertices_Machine(benchmark::State& state) {
    std::vector<ZIDMeshForXFile*> frames = WeldedFrames(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TNewXalXFileRemoveDuplicateVerticesMachine::Representatives(frames));
    state.SetItemsProcessed(int64_t(state.iterations()) * frames[0]->GetVertexCount());
    FreeFrames(frames);
}
BENCHMARK(BM_DuplicateVertices_Machine)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_DuplicateVertices_BruteForce(benchmark::State& state) {
    std::vector<ZIDMeshForXFile*> frames = WeldedFrames(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TNewXalXFileRemoveDuplicateVerticesMachine::RepresentativesBruteForce(frames));
    state.SetItemsProcessed(int64_t(state.iterations()) * frames[0]->GetVertexCount());
    FreeFrames(frames);
}
BENCHMARK(BM_DuplicateVertices_BruteForce)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// The machine against the plain walk on the same frames: same answer, and the ratio.
void DuplicateVertexRows() {
    std::printf("\nDuplicate vertices (welded grid, two frames; 5 paired rounds, CPU time):\n");
    std::printf("%-10s %8s %12s %12s %-8s %s\n", "cells", "vertices", "machine ms", "plain ms", "same", "ratio (spread)");
    for (int cells : {20, 40}) {
        std::vector<ZIDMeshForXFile*> frames = WeldedFrames(cells);
        const bool same = TNewXalXFileRemoveDuplicateVerticesMachine::Representatives(frames) ==
                          TNewXalXFileRemoveDuplicateVerticesMachine::RepresentativesBruteForce(frames);
        auto timed = [&](bool hashed) {
            return [&frames, hashed] {
                const double t0 = CpuSeconds();
                if (hashed) benchmark::DoNotOptimize(TNewXalXFileRemoveDuplicateVerticesMachine::Representatives(frames));
                else benchmark::DoNotOptimize(TNewXalXFileRemoveDuplicateVerticesMachine::RepresentativesBruteForce(frames));
                return CpuSeconds() - t0;
            };
        };
        const TPairedTimes t = RunPairedRounds({{"machine", timed(true)}, {"plain", timed(false)}}, 5);
        std::printf("%-10d %8d %12.2f %12.2f %-8s %s\n", cells, frames[0]->GetVertexCount(), t.Median("machine") * 1e3,
                    t.Median("plain") * 1e3, same ? "yes" : "NO", RatioText(t, "plain", "machine").c_str());
        FreeFrames(frames);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    DuplicateVertexRows();
    benchmark::Shutdown();
    return 0;
}
