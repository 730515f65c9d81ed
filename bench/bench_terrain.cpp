// The tiled terrain: what a frame costs per visible tile (cached vertices copied, against the
// vertices computed again when recorders are off), what building the displayer sets costs, and
// the measure of one tile's error at every level and kind, on 16 × 16 tiles of finest level 3.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "qdl/files/DirectoryManager.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "world/grid/XalArraySingle.h"
#include "bench/BenchMain.h"

namespace {

// A side has 16 × 16 + 1 = 257 heights: 16 steps per tile, tiles sharing their border heights, and
// one more to close the last tile.
constexpr int32_t kTiles = 16, kLevel = 3, kSide = kTiles * 16 + 1;

// A frame cache in plain memory, emptied before each frame.
class TBenchTerrainSink : public TSuperXalObject, public IIXalTriangleExportFilter {
public:
    // Hands out the next free stretch of both arrays. The first vertex is a vertex number, not a
    // byte offset: with 1,200 bytes used at 12 a vertex, the next caller gets 100.
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        firstVertex = int32_t(VertexBytes / 12);
        // Growing may move the storage, so pointers given by an earlier call hold only until the
        // next one: each caller must have written its geometry by then.
        if (VertexBytes + size_t(vertexCount) * 12 > Vertices.size()) Vertices.resize(VertexBytes + size_t(vertexCount) * 12);
        if (IndexCount + size_t(indexCount) > Indices.size()) Indices.resize(IndexCount + size_t(indexCount));
        vertices = Vertices.data() + VertexBytes;
        indices = Indices.data() + IndexCount;
        VertexBytes += size_t(vertexCount) * 12;
        IndexCount += size_t(indexCount);
        return true;
    }
    // Only the cursors go back to zero. The vectors keep their size, so a later frame of the same
    // size writes over the same memory without allocating.
    void Clear() { VertexBytes = IndexCount = 0; }
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
    // The first counts bytes, the second 16-bit indices.
    size_t VertexBytes = 0, IndexCount = 0;
};

// One terrain over hills, its error data measured once in a scratch data root.
struct TBenchTerrain {
    TBenchTerrain() {
        // The process id keeps two runs at once apart; the closing slash lets paths be appended
        // directly.
        Root = (std::filesystem::temp_directory_path() / ("xal-bench-terrain-" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(Root + "Data");
        Dm = TDirectoryManager::CreateOnRoot(Root);
        CreateVertexClassesAndTypes();
        Heights = XalNew<TXalArraySingle>();
        Heights->CreateSized(kSide, 0, kSide);
        // Waves of height 200 at most, plus a ramp beyond x = 200 that climbs 20 a step: x = 210
        // adds 200, the last column, 256, adds 1,120.
        for (int32_t x = 0; x < kSide; ++x)
            for (int32_t y = 0; y < kSide; ++y)
                Heights->SetItem(x, y, 200 * std::sin(float(x) / 9) * std::cos(float(y) / 7) + (x > 200 ? float(x - 200) * 20 : 0));
        World = XalNew<TGameWorld_NewDalle3D_Concrete>();
        World->CreateWithError(Heights, 0, 0, 1000.0f * kTiles, kTiles, nullptr, "Data/Bench.IFF", "Data/Bench", 0, kLevel);
        Set = XalNew<TNewDalle3DAffichorContainer_Set_CalculError>(TypeVertex(TVertexTypeKind::D3DVector), World);
        Pool = XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::D3DVector));
    }
    ~TBenchTerrain() {
        // The tiles drop their recorders first, while the pool and the world that holds the tiles
        // both still exist. The rest then goes in the reverse order of its making.
        for (TSuperNewDalle3D* t : World->Dalles()) t->ResetRecorder();
        XalFree(Pool);
        XalFree(Set);
        XalFree(World);
        XalFree(Heights);
        ReleaseVertexClassesAndTypes();
        XalFree(Dm);
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    std::string Root;
    TDirectoryManager* Dm = nullptr;
    TXalArraySingle* Heights = nullptr;
    TGameWorld_NewDalle3D_Concrete* World = nullptr;
    TNewDalle3DAffichorContainer_Set* Set = nullptr;
    TAffichorCalculRecorderPool* Pool = nullptr;
};

// Built on the first call and shared by every case here, so the costly set-up runs once, outside
// the timed loops, and tile state left by one case is seen by the next.
TBenchTerrain& Terrain() {
    static TBenchTerrain t;
    return t;
}

void DrawAllTiles(benchmark::State& state, bool recorder) {
    TBenchTerrain& t = Terrain();
    TBenchTerrainSink sink;
    int64_t triangles = 0;
    // The sink's arrays start empty, so the first frame also pays for their growth.
    for (auto _ : state) {
        sink.Clear();
        for (TSuperNewDalle3D* tile : t.World->Dalles()) {
            TNewDalle3DAffichor* d = GetAffichor(tile, t.Set);
            AddToObjetARendre(d, tile, t.Pool, &sink, nullptr, nullptr, recorder);
            triangles += d->TriangleCount();
        }
        benchmark::DoNotOptimize(sink.Indices.data());
    }
    // The rate divides by the run's time: 1,000 frames of 256 tiles in half a second give 512,000
    // tiles/s.
    state.counters["tiles/s"] = benchmark::Counter(double(state.iterations()) * kTiles * kTiles, benchmark::Counter::kIsRate);
    // The floor of 1 avoids a division by zero when no frame was run.
    state.counters["triangles/frame"] = double(triangles) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_TerrainFrameFromRecorders(benchmark::State& state) { DrawAllTiles(state, true); }
void BM_TerrainFrameComputed(benchmark::State& state) { DrawAllTiles(state, false); }

void BM_TerrainDisplayerSet(benchmark::State& state) {
    TBenchTerrain& t = Terrain();
    for (auto _ : state) {
        auto* set = XalNew<TNewDalle3DAffichorContainer_Set_CalculError>(TypeVertex(TVertexTypeKind::D3DVector), t.World);
        benchmark::DoNotOptimize(set->GetContainer(0)->BuiltCount());
        // Freed inside the loop, so the figure covers destroying a set as well as building it.
        XalFree(set);
    }
}

void BM_TerrainTileErrorAllLevels(benchmark::State& state) {
    TBenchTerrain& t = Terrain();
    TSuperNewDalle3D* tile = t.World->GetDalle(kTiles - 2, kTiles / 2);
    // One iteration measures 4 levels × 3 kinds = 12 errors on the same tile; divide the reported
    // time by 12 for a single measure.
    for (auto _ : state) {
        for (int32_t l = 0; l <= kLevel; ++l) {
            const int32_t own[4] = {l, l, l, l};
            for (int k = 0; k < 3; ++k) {
                // The cast is unchecked: it relies on these containers holding displayers of the
                // concrete class.
                auto* d = static_cast<TNewDalle3DAffichor_Concrete*>(t.Set->GetContainer(k)->GetAffichor(l, own));
                benchmark::DoNotOptimize(t.World->TileError(d, tile, t.Set));
            }
        }
    }
}

}  // namespace

BENCHMARK(BM_TerrainFrameFromRecorders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainFrameComputed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainDisplayerSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainTileErrorAllLevels)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
