// fuzz-libs: xal_render_world xal_world xal_render_scene xal_render_core xal_app xal_qdl xal_foundation xal_platform
// The terrain's error cache reader on arbitrary bytes: a generated ".SIN" image for a terrain of
// 4 × 4 tiles and finest level 2 is either applied to every tile or refused with the tiles left
// as they were. Seed corpus: fuzz/corpus/terrain_sin (a sound file the terrain wrote, and that
// file cut short).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "qdl/files/DirectoryManager.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.h"
#include "world/grid/XalArraySingle.h"

namespace {

// One terrain for the whole run, built once over a scratch data root.
struct TFuzzTerrain {
    TFuzzTerrain() {
        Root = (std::filesystem::temp_directory_path() / ("xal-fuzz-terrain-" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(Root + "Data");
        Dm = TDirectoryManager::CreateOnRoot(Root);
        CreateVertexClassesAndTypes();
        Heights = XalNew<TXalArraySingle>();
        Heights->CreateSized(33, 0, 33);
        for (int32_t x = 0; x < 33; ++x)
            for (int32_t y = 0; y < 33; ++y) Heights->SetItem(x, y, float((x * 7 + y * 3) % 11) * 20.0f);
        World = XalNew<TGameWorld_NewDalle3D_Concrete>();
        World->CreateWithError(Heights, 0, 0, 4000, 4, nullptr, "Data/Fuzz.IFF", "Data/Fuzz", 0, 2);
    }
    // The scratch root goes with the run; the objects are left to the process's end.
    ~TFuzzTerrain() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    std::string Root;
    TDirectoryManager* Dm = nullptr;
    TXalArraySingle* Heights = nullptr;
    TGameWorld_NewDalle3D_Concrete* World = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzTerrain terrain;
    TGameWorld_NewDalle3D_Concrete* w = terrain.World;
    if (!w->ReadErrorImage(data, size)) {
        // Refused: every tile keeps a sound box and a level in range.
        for (TSuperNewDalle3D* t : w->Dalles())
            if (t->NoBox || t->Level < 0 || t->Level > 2) std::abort();
    }
    return 0;
}
