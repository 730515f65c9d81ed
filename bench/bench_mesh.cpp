// Meshes in the game. Mesh cache rows: a container asked for by name when the dictionary already
// holds it, against a std::unordered_map look-up of the same key; the parsed model read from its
// parse cache and generated, against the ASE parsed and generated. Ratios are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalXFileData3DS.h"

namespace {

// ---- mesh cache rows ----

// One data tree for the mesh cache rows: the demo meshes copied into a temporary root.
struct TMeshCacheBench {
    TMeshCacheBench() {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        if (!CFFlags()) Flags = XalNew<TCFFlags>();
        char tmpl[] = "/tmp/xal_bench_mesh_XXXXXX";
        Root = std::string(mkdtemp(tmpl)) + "/Kardun/";
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        const std::string from = std::string(src ? src : ".") + "/data/Kardun/Data/XFiles3/Demo/";
        platform::CreateFolders(Root + "Data/XFiles3/Demo");
        for (const char* f : {"FigurineLOD0.ASE", "CaisseLOD0.ASE", "Caisse.tga", "Grille.tga", "Figurine.tga"}) {
            std::string bytes;
            platform::ReadWholeFile(from + f, bytes);
            platform::WriteWholeFile(Root + "Data/XFiles3/Demo/" + f, bytes);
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
    }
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

// The figure's frames generated from a model: the model parsed from the ASE, or read from the
// parse cache that the mesh cache keeps in "zzGenInter".
void BM_FigureFromParseCacheAgainstParse(benchmark::State& state) {
    TMeshCacheBench env;
    const std::string source = "Data\\XFiles3\\Demo\\FigurineLOD0.ASE";
    bool regenerated = false;
    XalFree(TXalXFileData3DS::Global()->LoadASE(source, "", "", regenerated));  // writes the parse cache
    auto generate = [&](TMemASE* model) {
        TASEFrameRequest r;
        r.SourcePath = source;
        auto* corrector = XalNew<ZIDMeshForXFile_TileCorrector_Brutal>();
        for (int f = 0; f < TXalXFileData3DS::Global()->FrameCount; ++f) {
            TD3DMatrix local;
            std::vector<ZIDMeshForXFile*> parts;
            std::vector<TXFileMaterial*> materials;
            PrepareASEFrame(*model, f, r, local)->BuildMeshParts(parts, materials, corrector);
            for (auto* p : parts) XalFree(p);
            for (auto* m : materials) XalFree(m);
        }
        XalFree(corrector);
        XalFree(model);
    };
    double cached = 0, parsed = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        generate(TXalXFileData3DS::Global()->LoadASE(source, "", "", regenerated));
        auto t1 = std::chrono::steady_clock::now();
        generate(ParseASEFile(env.Root + "Data/XFiles3/Demo/FigurineLOD0.ASE"));
        auto t2 = std::chrono::steady_clock::now();
        cached += std::chrono::duration<double>(t1 - t0).count();
        parsed += std::chrono::duration<double>(t2 - t1).count();
    }
    std::printf("figure: parse + generate / parse cache + generate: %.2f\n", cached > 0 ? parsed / cached : 0);
}
BENCHMARK(BM_FigureFromParseCacheAgainstParse)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
