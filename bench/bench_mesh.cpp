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

// Meshes in the game. Mesh cache rows: a container asked for by name when the dictionary already
// holds it, against a std::unordered_map look-up of the same key; a mesh read from its KVO2
// against the same mesh parsed and generated; a frame rebuilt from its differences against a
// copy of its vertex bytes. Ratios are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/ASEMeshParts.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "qdl/loading/LoaderFiles.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalXFileData3DS.h"
#include "tools/asegen/AseGenText.h"
#include "bench/BenchMain.h"

namespace {

// ---- mesh cache rows ----

constexpr int kGrid = 120;

// One data tree for the mesh cache rows: the demo meshes copied into a temporary root.
struct TMeshCacheBench {
    TMeshCacheBench() {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        if (!CFFlags()) Flags = XalNew<TCFFlags>();
        char tmpl[] = "/tmp/xal_bench_mesh_XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made) throw std::runtime_error("bench_mesh: no temporary folder");
        Base = made;
        Root = Base + "/Kardun/";
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        const std::string from = std::string(src ? src : ".") + "/data/Kardun/Data/XFiles3/Demo/";
        platform::CreateFolders(Root + "Data/XFiles3/Demo");
        for (const char* f : {"FigurineLOD0.ASE", "CaisseLOD0.ASE", "Caisse.tga", "Grille.tga", "Figurine.tga"}) {
            std::string bytes;
            platform::ReadWholeFile(from + f, bytes);
            platform::WriteWholeFile(Root + "Data/XFiles3/Demo/" + f, bytes);
        }
        // An asegen grid with its texture beside it: a mesh of some size.
        platform::CreateFolders(Root + "Data/XFiles3/Bench");
        platform::WriteWholeFile(Root + "Data/XFiles3/Bench/GridLOD0.ASE", AseGridText(kGrid, 4));
        std::string damier;
        platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/Data/Textures/Damier.tga", damier);
        platform::WriteWholeFile(Root + "Data/XFiles3/Bench/Damier.tga", damier);
        // Sources dated within their caches' two-second file-time tick count as possibly newer
        // and are generated again: date them a minute back, as files edited earlier would be.
        for (const auto& e : std::filesystem::recursive_directory_iterator(Root)) {
            std::error_code ec;
            if (e.is_regular_file(ec))
                std::filesystem::last_write_time(e.path(), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60), ec);
        }
        Db = XalNew<TQDLDatabase>();
        Dm = TDirectoryManager::CreateOnRoot(Root);
        CreateVertexClassesAndTypes();
    }
    ~TMeshCacheBench() {
        XalFree(MeshCache().ContainerDico);
        XalFree(MeshCache().AssetDico);
        XalFree(MeshCache().ContainerManagor);
        ReleaseVertexClassesAndTypes();
        XalFree(Dm);
        XalFree(Db);
        XalFree(Flags);
        // Each case made its own tree (copies, caches, KVO2s): it goes with the case.
        std::error_code ec;
        std::filesystem::remove_all(Base, ec);
    }
    std::string Base;
    std::string Root;
    TCFFlags* Flags = nullptr;
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
};

void BM_GetContainerHitAgainstUnorderedMap(benchmark::State& state) {
    TMeshCacheBench env;
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    const std::string name = "Data\\XFiles3\\Demo\\Caisse";
    TNewXalXFile_LodContainer* c = dico->GetContainer(name);
    std::unordered_map<std::string, TNewXalXFile_LodContainer*> map{{name + "lod0", c}};
    constexpr int kRounds = 20000;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(dico->GetContainer(name));
        auto t1 = std::chrono::steady_clock::now();
        // The map gets the key the dictionary builds too, so both pay for the name.
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(map.find(name + "lod" + std::to_string(0)));
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ns_per_hit"] = ours / double(state.iterations()) / kRounds * 1e9;
    state.counters["map_ns"] = reference / double(state.iterations()) / kRounds * 1e9;
    std::printf("GetContainer hit / unordered_map: %.2f\n", reference > 0 ? ours / reference : 0);
}
BENCHMARK(BM_GetContainerHitAgainstUnorderedMap)->Unit(benchmark::kMillisecond)->Iterations(5);


// A mesh asset read from its KVO2 against the same asset parsed and generated: the figure, and
// an asegen grid of 120 × 120 cells over 4 frames.
double LoadAsset(const std::string& name, bool fromCache, int& generations) {
    XalFree(MeshCache().AssetDico);
    auto* namer = XalNew<TNamerXalXFile>(name, 0, nullptr, nullptr);
    namer->Parse();
    if (!fromCache) {
        // The parse cache and the KVO2 go: the load parses and generates.
        platform::DeleteFileAt(platform::ResolvePath(platform::ToSlashes(LoaderDataRoot() + namer->Kvo2FileName)));
        const std::string folder = MeshFolderOf(namer->FileName_WithLOD_NoGroup);
        platform::DeleteFileAt(platform::ResolvePath(platform::ToSlashes(
            LoaderDataRoot() + folder + "\\zzGenInter\\" + MeshBaseNameOf(namer->FileName_WithLOD_NoGroup) + ".@qdlbin")));
        platform::ClearFolderCache();
        ++generations;
    }
    const auto t0 = std::chrono::steady_clock::now();
    TNewXalXFile* a = LoadMeshAsset(namer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    a->ReleaseRef();
    XalFree(namer);
    return seconds;
}

void BM_Kvo2LoadAgainstParseAndGenerate(benchmark::State& state) {
    TMeshCacheBench env;
    const std::vector<std::string> names = {"Data\\XFiles3\\Demo\\Figurine", "Data\\XFiles3\\Bench\\Grid"};
    std::vector<double> cached(names.size()), generated(names.size());
    int generations = 0;
    for (const std::string& name : names) LoadAsset(name, false, generations);  // writes the KVO2s
    for (auto _ : state)
        for (size_t i = 0; i < names.size(); ++i) {
            cached[i] += LoadAsset(names[i], true, generations);
            generated[i] += LoadAsset(names[i], false, generations);
        }
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("%s: parse + generate / KVO2 load: %.1f\n", names[i].c_str(),
                    cached[i] > 0 ? generated[i] / cached[i] : 0);
}
BENCHMARK(BM_Kvo2LoadAgainstParseAndGenerate)->Unit(benchmark::kMillisecond)->Iterations(5);

// A frame rebuilt from its differences against copying the same vertex bytes.
void BM_FrameRebuildAgainstMemcpy(benchmark::State& state) {
    TMeshCacheBench env;
    int generations = 0;
    LoadAsset("Data\\XFiles3\\Demo\\Figurine", false, generations);
    auto* namer = XalNew<TNamerXalXFile>("Data\\XFiles3\\Demo\\Figurine", 0, nullptr, nullptr);
    namer->Parse();
    double rebuild = 0, copy = 0;
    std::vector<uint8_t> from, to;
    for (auto _ : state) {
        // A fresh asset each round: its frames are rebuilt on first use.
        TNewXalXFile* a = LoadMeshAsset(namer);
        const auto t0 = std::chrono::steady_clock::now();
        size_t bytes = 0;
        for (int f = 0; f < a->GetFrameCount(); ++f)
            if (TXalXFile* x = a->GetFrameXFile(f))
                for (int32_t i = 0; i < x->GetMeshCount(); ++i)
                    if (ZIDMeshForXFile* p = x->GetMesh(i))
                        bytes += size_t(p->GetVertexCount()) * size_t(p->GetVertexBuffer()->GetByteSize() / std::max(1, p->GetVertexCount()));
        const auto t1 = std::chrono::steady_clock::now();
        from.assign(bytes, 1);
        to.resize(bytes);
        const auto t2 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        const auto t3 = std::chrono::steady_clock::now();
        rebuild += std::chrono::duration<double>(t1 - t0).count();
        copy += std::chrono::duration<double>(t3 - t2).count();
        a->ReleaseRef();
    }
    XalFree(namer);
    std::printf("figure: frame rebuild / memcpy of its vertices: %.1f\n", copy > 0 ? rebuild / copy : 0);
}
BENCHMARK(BM_FrameRebuildAgainstMemcpy)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
