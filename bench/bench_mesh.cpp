// Meshes in the game. Mesh parts rows: the duplicate-vertex machine's hashed walk against the
// plain quadratic walk (the smallest earlier vertex that is the same) on a welded grid of two
// frames; both must give the same representatives, and the ratio is printed (above 1: the
// machine faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/mesh/CleanUpMachines.h"
#include "render/scene/mesh/MeshForXFile.h"

namespace {

// ---- mesh parts rows ----

// The vertex types, as the 3D base start-up makes them, and two frames of a grid whose cells
// each carry their own four corners (as a mesh export lists them per face), so most vertices
// repeat a neighbour's, with a little noise below the tolerance.
struct TWeldedFrames {
    explicit TWeldedFrames(int cells) {
        CreateVertexClassesAndTypes();
        TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Vertex);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> noise(-0.0002f, 0.0002f);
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
            Frames.push_back(p);
        }
    }
    ~TWeldedFrames() {
        for (ZIDMeshForXFile* p : Frames) XalFree(p);
        ReleaseVertexClassesAndTypes();
    }
    std::vector<ZIDMeshForXFile*> Frames;
};

void BM_DuplicateVerticesMachine(benchmark::State& state) {
    TWeldedFrames env(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TNewXalXFileRemoveDuplicateVerticesMachine::Representatives(env.Frames));
    state.SetItemsProcessed(int64_t(state.iterations()) * env.Frames[0]->GetVertexCount());
}
BENCHMARK(BM_DuplicateVerticesMachine)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// The machine against the plain walk on the same frames: same answer, and the ratio.
void BM_DuplicateVerticesMachineAgainstPlainWalk(benchmark::State& state) {
    TWeldedFrames env(int(state.range(0)));
    const bool same = TNewXalXFileRemoveDuplicateVerticesMachine::Representatives(env.Frames) ==
                      TNewXalXFileRemoveDuplicateVerticesMachine::RepresentativesBruteForce(env.Frames);
    double machine = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(TNewXalXFileRemoveDuplicateVerticesMachine::Representatives(env.Frames));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(TNewXalXFileRemoveDuplicateVerticesMachine::RepresentativesBruteForce(env.Frames));
        auto t2 = std::chrono::steady_clock::now();
        machine += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["machine_ms"] = machine / double(state.iterations()) * 1e3;
    state.counters["plain_ms"] = plain / double(state.iterations()) * 1e3;
    std::printf("duplicate vertices, %d vertices: plain walk / machine: %.2f (same answer: %s)\n",
                env.Frames[0]->GetVertexCount(), machine > 0 ? plain / machine : 0, same ? "yes" : "NO");
}
BENCHMARK(BM_DuplicateVerticesMachineAgainstPlainWalk)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
