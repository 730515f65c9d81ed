// Builds the demo arena's tiled terrain the way a map does (its description, its height-field
// file, its tile error data) and draws it through a common 3D scene, each tile coloured by its
// level of detail and shaded by its slope, with a checker between neighbouring tiles:
//     terrainview [--backend=gl|null] [--mode=800x600x32] [--data=ROOT/] [--frames=N]
//                 [--shot=terrain.tga] [--no-recorder] [--field=NAME --tiles=N --level=P --size=S]
//     terrainview --write-field=FILE
// --plates lays a few plates on the terrain (flat colours: one over the plain, one over the
// hills, one across the terrain's edge, which keeps only the part over its tiles, and one
// above the mountain's slope, faded with the depth of the ground below it) and prints how
// many triangles they drew.
// --shadows stands an obelisk on the plain and lays its real-time shadow on the ground: the
// obelisk is seen from the sun into its block of a shadow render target (drawn here in
// software), and the shadow plate projects that block onto the terrain along the sun.
// --static-shadow stands the same obelisk with a static shadow: its picture is rendered from the
// sun (in software), saved as the game saves generated shadows (in the user's data folder), and
// laid on the ground by the shadow's ground carac with the game's shadow render state.
// It prints where the tile error data came from (computed, or read from its ".SIN" cache file
// beside the height field), the visible tiles with their levels and kinds, and the frame's
// counters. --write-field writes the demo height field (the generator of the committed file).
// --field names another height-field file of the data root (the duel arena's
// "Data/Cartes/MapDuel/MapDuel.IFF" with --size=10880 for its 16 cases), drawn as N × N tiles of
// finest level P over S units.
//     terrainview --map=Duel [--backend=gl|null] [--mode=...] [--frames=N] [--shot=duel.tga] [--no-sea]
// --map loads a map's world file (Data/Cartes/Map<NAME>/MapGameWorld.qdl) the way the arena
// scene does and draws the lightmapped terrain its description builds, with its terrain types
// and the sea's seabed; it prints the tiles, the strategies they chose, the passes and draws.
// --ocean adds the map's sea (Data/Cartes/Map<NAME>/MapGameWorldOcean.qdl) with its waves and the
// reflection scene ("Scene3DReflet.Qdl", "MapGameWorldReflet.qdl"): the land mirrored in the
// water, laid on the sea through its bump map; it prints the sea's tiles and the reflection.
// --decor stands the map's statues on it: the models its decor script ("EffetMap/Decor.qdl" of
// the map's folder, main script "Decor/Main") gives each list as its support, built on a marker
// at the map's corner as the map's main scripts are launched; it prints each model, where it
// stands, its frame and the parts it draws.
// --debug-grid lays the map's case grid over the ground, showing the map's debug picture
// ("DefaultDebugCase.tga" of the map's folder), or the path topology when a game world is loaded.
//     terrainview --arena=NAME [--backend=gl|null] [--mode=...] [--frames=N] [--shot=arena.tga]
// --arena loads a map's world file whose terrain is one model cut into tiles (the demo's
// "Arene": Data/Cartes/MapArene/MapGameWorld.qdl) and draws it; it prints the tiles that hold
// a piece of the model, the visible ones, and what a ray cast down the middle picks.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalException.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Targa.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/world/plates/GraphicCaseAspectNewDalle3D.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "render/world/plates/RectanglePlaqueSurTerrain.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"
#include "render/world/groundtex/GraphicCaracTexOnGround.h"
#include "render/world/shadows/GenerateurOmbreStatique.h"
#include "render/world/shadows/RealTimeShadowRequester.h"
#include "render/world/shadows/StaticShadowNames.h"
#include "render/world/shadows/RenderTargetAllocator.h"
#include "render/world/shadows/ShadowPlate.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "world/grid/HighFieldCarac.h"
#include "world/floors/Plancher.h"
#include "world/grid/XalArraySingle.h"
#include "world/mobiles/MobilePosition.h"
// A map's lightmapped terrain from its world file.
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/terrain/GameWorld_NewDalle3D_CaseDebug.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "world/grid/GameWorld.h"
#include "world/grid/MapInfo.h"
#include "render/world/terrain/StrategieAffichage.h"
#include "render/world/lightmap/TypeTerrain.h"
#include "world/WorldClasses.h"
// The map's statues.
#include "effects/EffectsClasses.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/containers/NewList.h"
#include "render/scene/mesh/PorteXalRepereXalXFile.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
// The arena built from one model.
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"
#include "render/scene/visibility/Ray.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/RenderSceneContext.h"
#include "tools/common/ToolEngine.h"
// The sea and its reflection.
#include "render/world/water/GameWorld_NewDalle3DOcean.h"
#include "render/world/water/GameWorld_NewDalle3D_Reflet.h"
#include "render/world/water/XalArrayD3DColor.h"
#include "render/world/water/XalGraphicScene_3D_RefletTournament.h"
#include "render/world/water/XalPlan3D.h"
#include "tools/common/ToolDataRoot.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"
#include "game/startup/DataLanguageImports.h"

namespace {

constexpr const char* kFieldName = "Data/Cartes/MapTerrain/Terrain.IFF";
constexpr int32_t kFieldSide = 129;

struct TOptions {
    std::string Backend;
    std::string Mode = "800x600x32";
    std::string Data;
    std::string Shot;
    std::string WriteField;
    int32_t Frames = 1;
    bool Recorder = true;
    bool Plates = false;
    bool Shadows = false;
    bool StaticShadow = false;
    std::string Field = kFieldName;
    int32_t Tiles = 8;
    int32_t Level = 3;
    float Size = 8160.0f;  // twelve cases of 680
    // A map whose world file builds the terrain.
    std::string Map;
    bool Sea = true;
    bool DebugGrid = false;
    bool Ocean = false;
    // A map whose terrain is one model.
    std::string Arena;
    // The map's statues (its decor script's models) stood on it.
    bool Decor = false;
};

// -1 when the run goes on, else the exit status.
int ParseArgs(int argc, char** argv, TOptions& o) {
    TToolOptions args("terrainview",
                      "[options] | --write-field=FILE | --map=NAME [options] | --arena=NAME [options]",
                      "Builds a terrain from the data (the demo height field, a map's world file or a map's one "
                      "model) and draws it with a colour per level of detail.");
    // A map's name becomes part of a data path.
    auto mapName = [](std::string& target) {
        return [&target](const std::string& v, std::string& error) {
            const bool plain = !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            });
            if (!plain) error = "takes a map name (letters, digits, _)";
            else target = v;
            return plain;
        };
    };
    args.Choice("--backend", o.Backend, {"gl", "null"}, "the device backend (default: the game's choice)");
    args.Text("--mode", o.Mode, "WxHxB", "the display mode (default 800x600x32)");
    args.Data(o.Data, "a copy of the build's data tree in the user's cache");
    args.Int("--frames", o.Frames, 1, 1000000, "N", "frames to run (default 1)");
    args.Text("--shot", o.Shot, "FILE.tga", "save the last frame as a Targa (a relative name below the per-user data folder)");
    args.Text("--write-field", o.WriteField, "FILE", "write the demo height field and stop");
    args.Custom("--no-recorder", "", "draw without the terrain's recorder", [&o](const std::string&, std::string&) {
        o.Recorder = false;
        return true;
    });
    args.Flag("--plates", o.Plates, "lay a few plates on the terrain");
    args.Flag("--shadows", o.Shadows, "stand an obelisk with its real-time shadow");
    args.Custom("--static-shadow", "", "stand an obelisk with a static shadow", [&o](const std::string&, std::string&) {
        o.Shadows = o.StaticShadow = true;
        return true;
    });
    args.Text("--field", o.Field, "NAME", "another height field of the data root (default the demo's)");
    args.Int("--tiles", o.Tiles, 1, 64, "N", "tiles a side of that field (default 8)");
    args.Int("--level", o.Level, 0, 6, "P", "levels of detail of a tile (default 3)");
    args.Real("--size", o.Size, 1, 1e7, "S", "the field's side in world units (default 8160)");
    args.Custom("--map", "NAME", "load the map's world file (Data/Cartes/Map<NAME>/MapGameWorld.qdl)", mapName(o.Map));
    args.Custom("--no-sea", "", "with --map: no sea", [&o](const std::string&, std::string&) {
        o.Sea = false;
        return true;
    });
    args.Flag("--debug-grid", o.DebugGrid, "with --map: lay the map's case grid over the ground");
    args.Flag("--ocean", o.Ocean, "with --map: the map's sea with its waves and reflection");
    args.Flag("--decor", o.Decor, "with --map: stand the map's statues (its decor script's models)");
    args.Custom("--arena", "NAME", "load a map whose terrain is one model cut into tiles", mapName(o.Arena));
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    if (!o.Map.empty() && !o.Arena.empty()) return args.Error("give --map or --arena, not both");
    o.Shot = ToolOutputPath(o.Shot);
    return -1;
}

// The demo arena's ground, in samples: a flat plain in one corner, rolling hills, and a
// rugged mountain in the far corner, so that the tiles need every level.
float DemoHeight(int32_t x, int32_t y) {
    const float fx = float(x), fy = float(y);
    const float hills = 240.0f * std::sin(fx / 6.0f) * std::cos(fy / 7.0f) + 90.0f * std::sin((fx + fy) / 11.0f);
    const float plain = std::clamp((std::max(fx, fy) - 30.0f) / 25.0f, 0.0f, 1.0f);
    const float d2 = (fx - 100) * (fx - 100) + (fy - 100) * (fy - 100);
    const float mountain = 1100.0f * std::exp(-d2 / 600.0f) * (1.0f + 0.2f * std::sin(fx * 0.7f) * std::cos(fy * 0.6f));
    return plain * hills + mountain;
}

int WriteField(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const int32_t w = kFieldSide, h = kFieldSide;
    out.write(reinterpret_cast<const char*>(&w), 4);
    out.write(reinterpret_cast<const char*>(&h), 4);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            const float v = DemoHeight(x, y);
            out.write(reinterpret_cast<const char*>(&v), 4);
        }
    if (!out) {
        std::cerr << "terrainview: cannot write " << path << "\n";
        return 1;
    }
    std::cout << "wrote " << path << " (" << w << "x" << h << ")\n";
    return 0;
}

// Flat colour from the vertices, depth tested and written; triangles wind counter-clockwise
// seen from above, and the camera is always above.
class TTerrainViewPreset : public TXalD3DRenderStateUseSubMode {
public:
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
        Choose<TAlphaSubMode_Non>(TFamily::Alpha);
        Choose<TLightSubMode_Non>(TFamily::Light);
        Choose<TFogSubMode_Non>(TFamily::Fog);
        Choose<TCullingSubMode_Non>(TFamily::Culling);
    }
};

// A plate faded with the depth of the ground below it: its colour and alpha go to zero where it
// fades, so it is blended by its alpha (pixels faded out entirely are dropped), the ground showing
// through it rather than black.
class TTerrainViewFadedPlatePreset : public TTerrainViewPreset {
public:
    void DeclareSubModes() override {
        TTerrainViewPreset::DeclareSubModes();
        Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
        Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    }
};

class TTerrainViewCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Small_L_Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TTerrainViewCache>(); }
};

uint32_t LevelColour(int32_t level) {
    static const uint32_t colours[] = {0xFF4060C0u, 0xFF50B050u, 0xFFE0C040u, 0xFFD05030u, 0xFFB040B0u};
    return colours[std::clamp(level, 0, 4)];
}

uint32_t Scale(uint32_t argb, float k) {
    auto c = [&](int shift) { return uint32_t(std::clamp(float((argb >> shift) & 0xFF) * k, 0.0f, 255.0f)) << shift; };
    return 0xFF000000u | c(16) | c(8) | c(0);
}

// Position on the field, colour of the tile's level lit by a low sun.
class TTerrainViewSet : public TNewDalle3DAffichorContainer_Set {
public:
    using TNewDalle3DAffichorContainer_Set::TNewDalle3DAffichorContainer_Set;
    void ComputeVertex(const TNewDalle3DAffichorSommet* s, const TSuperNewDalle3D* tile, uint8_t* d,
                       const TSuperXalObject* info, const void* extra) override {
        (void)info, (void)extra;
        const TXalArraySingle* h = World->GetHeights();
        const float ups = UnitsPerSample;
        const float sx = float(tile->XSampleOffset) + s->U / ups, sy = float(tile->YSampleOffset) + s->V / ups;
        const TD3DVector p{tile->X0 + s->U, tile->Y0 + s->V, h->GetInterpolatedClamped(sx, sy)};
        // The slope from the field around the vertex, one sample each way.
        const float dx = (h->GetInterpolatedClamped(sx + 1, sy) - h->GetInterpolatedClamped(sx - 1, sy)) / (2 * ups);
        const float dy = (h->GetInterpolatedClamped(sx, sy + 1) - h->GetInterpolatedClamped(sx, sy - 1)) / (2 * ups);
        TD3DVector n{-dx, -dy, 1};
        VecNormalize(n);
        TD3DVector sun{-0.5f, -0.6f, 0.62f};
        VecNormalize(sun);
        const float light = 0.35f + 0.65f * std::max(0.0f, n.x * sun.x + n.y * sun.y + n.z * sun.z);
        const float checker = (tile->Column + tile->Row) % 2 ? 0.86f : 1.0f;
        const uint32_t colour = Scale(LevelColour(tile->Level), light * checker), specular = 0;
        const float uv[2] = {0, 0};
        std::memcpy(d, &p, 12);
        std::memcpy(d + 12, &colour, 4);
        std::memcpy(d + 16, &specular, 4);
        std::memcpy(d + 20, uv, 8);
    }
};

// The demo terrain: the map's error-driven terrain, drawn with the set above into one cache.
class TTerrainViewWorld : public TGameWorld_NewDalle3D_Concrete {
public:
    TAffichorCalculRecorderPool* CreateRecorderPool() override {
        return XalNew<TAffichorCalculRecorderPool>(TypeVertex(TVertexTypeKind::Small_L_Vertex));
    }
    void AfterLoadDisplayData() override {
        TGameWorld_NewDalle3D_Concrete::AfterLoadDisplayData();
        FSet = XalNew<TTerrainViewSet>(TypeVertex(TVertexTypeKind::Small_L_Vertex), this);
        FCaches = XalNew<TObjetARendreCacheList_NoDoublon>();
        FPreset = XalNew<TTerrainViewPreset>();
        FPreset->Init();
    }
    void RenderVisibleDalles() override {
        TMultiCalqueIMArray* layers = Scene ? Scene->GetDefaultMultiCalqueIMArray() : nullptr;
        TCalqueIMTerminal* layer = layers ? layers->GetLayerSet(0)->GetCalque(0) : nullptr;
        TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
        if (!layer || !dico || !FSet) return;
        if (!FCache) {
            FCache = static_cast<TObjetARendreWithoutRepere*>(dico->Get(
                TObjetARendreWithoutRepere::StaticClass(), &TTerrainViewCache::Make, layer, nullptr, nullptr, FPreset));
            FCaches->Register(FCache);
        }
        // Plates lying on the tiles ask whether the drawing changed their geometry.
        ++RenderCounter;
        FCaches->ClearUsed();
        FCache->BeginFrame();
        Drawn.clear();
        for (TSuperNewDalle3D* t : NewZoneVisible_Calculator->VisibleDalles()) {
            TNewDalle3DAffichor* d = GetAffichor(t, FSet);
            AddToObjetARendre(d, t, GetRecorderPool(), FCache, nullptr, nullptr, UseDalle3DAffichorCalculRecorder);
            Drawn.push_back(t);
            DrawnTriangles += d ? d->TriangleCount() : 0;
        }
        // Models standing on the ground, drawn with the tiles.
        if (Extra) Extra(FCache);
        FCaches->CommitUsed();
    }
    void ReleaseResources() override {
        // The cache draws with the preset: the list lets it go, then it goes, before the preset.
        XalFreeAndNil(FCaches);
        if (FCache) XalFreeAndNil(FCache);
        XalFreeAndNil(FSet);
        TGameWorld_NewDalle3D_Concrete::ReleaseResources();
        XalFreeAndNil(FPreset);
    }
    std::vector<TSuperNewDalle3D*> Drawn;
    int64_t DrawnTriangles = 0;
    std::function<void(IIXalTriangleExportFilter*)> Extra;

private:
    TTerrainViewSet* FSet = nullptr;
    TObjetARendreCacheList_NoDoublon* FCaches = nullptr;
    TObjetARendreWithoutRepere* FCache = nullptr;
    TTerrainViewPreset* FPreset = nullptr;
};

class TTerrainViewCarac : public TSuperGameWorld_NewDalle3DCarac {
public:
    TSuperGameWorld_NewDalle3D* CreateGameWorld() override { return BuildWithError(XalNew<TTerrainViewWorld>()); }
};

class TTerrainViewScene : public TXalGraphicScene_3D_Common {
public:
    TTerrainViewScene(TSuperCameraNavigator* camera, TXalViewport* viewport)
        : TXalGraphicScene_3D_Common("TerrainView", camera, nullptr, viewport) {}
    void AfterConstruction() override {
        TXalGraphicScene_3D_Common::AfterConstruction();
        ClearRenderSurface = true;
    }
    void Render() override {
        TXalGraphicScene_3D_Common::Render();
        if (TMultiCalqueIMArray* layers = GetDefaultMultiCalqueIMArray()) layers->Render();
    }
};

// Plates on the terrain's floor, drawn through the scene's layers in flat colours.
class TPlateDemo {
public:
    TPlateDemo(TTerrainViewWorld* world, TXalGraphicScene_3D_Common* scene) {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FFloor = XalNew<TPlancher>();
        FFloor->SetGraphicCaseAspect(XalNew<TPlancher_GraphicCaseAspect_NewDalle3D>(world));
        FPreset = XalNew<TTerrainViewPreset>();
        FPreset->Init();
        TMultiCalqueIMArray* layers = scene->GetDefaultMultiCalqueIMArray();
        FInterface = XalNew<TMultiCalqueIMInterface>("", 0);
        FCache = XalNew<TObjetARendreCacheMultiCalque>(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass(),
                                                        FPreset, nullptr, nullptr, nullptr, FInterface, layers);
        FCache->AddRef();
        FFadedPreset = XalNew<TTerrainViewFadedPlatePreset>();
        FFadedPreset->Init();
        FFadedInterface = XalNew<TMultiCalqueIMInterface>("", 0);
        FFadedCache = XalNew<TObjetARendreCacheMultiCalque>(
            TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass(), FFadedPreset, nullptr, nullptr,
            nullptr, FFadedInterface, layers);
        FFadedCache->AddRef();
        const float side = world->WorldSize;
        const TXalArraySingle* h = world->GetHeights();
        const float ups = world->UnitsPerSample;
        struct TSpec {
            float X, Y, SizeX, SizeY;
            uint32_t Colour;
            float Lift, Fade;
        };
        const TSpec specs[] = {
            {0.36f, 0.26f, 1100, 700, 0xFFFF8020u, 0, 0},
            {0.50f, 0.42f, 1500, 1500, 0xFF20E0FFu, 0, 0},
            {0.28f, 0.99f, 2600, 1600, 0xFFFF30C0u, 0, 0},
            {0.72f, 0.68f, 2200, 2200, 0xFFFFFF40u, 150, 700},
        };
        for (const TSpec& p : specs) {
            const float x = p.X * side, y = p.Y * side;
            const float z = h->GetInterpolatedClamped(x / ups, y / ups) + p.Lift;
            auto* position = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {x, y, z});
            position->SetPlancher(FFloor);
            position->UpdateVisibility();
            auto* plate = position->CreateSon<TMobileSonRectanglePlaqueSurTerrain>();
            plate->SetRectangle(p.SizeX, p.SizeY, 0.5f, 0.5f, 0, 0);
            plate->SetColour(p.Colour);
            plate->SetTexture(p.Fade > 0 ? FFadedCache : FCache, layers, nullptr);
            if (p.Fade > 0) {
                // Blended over the ground: in a layer drawn after the tiles.
                plate->SetLevelOffset(1);
                plate->SetFadeDistance(p.Fade);
                plate->SetUseFade(true);
            }
            FPositions.push_back(position);
            Plates.push_back(plate);
        }
    }
    ~TPlateDemo() {
        for (TMobilePosition* p : FPositions) p->Kill();
        FFloor->Kill();
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        FCache->ReleaseRef();
        FFadedCache->ReleaseRef();
        XalFree(FInterface);
        XalFree(FFadedInterface);
        XalFree(FPreset);
        XalFree(FFadedPreset);
        ReleasePlateGlobals();
        ReleaseXalGCSingletons();
    }
    // The triangles the plates hold for their cases (what each frame draws).
    int64_t Triangles() const {
        int64_t n = 0;
        for (TMobileSonRectanglePlaqueSurTerrain* plate : Plates)
            for (int32_t k = 0; k < plate->CaseCount() && k < int32_t(plate->Recorders().size()); ++k)
                if (auto* r = dynamic_cast<TGraphicCaseRecorderForSticker_NewDalle3D*>(plate->Recorders()[size_t(k)]))
                    n += r->GetCopy() ? r->GetCopy()->NbIndexUsed / 3 : 0;
        return n;
    }
    int32_t Drawing() const {
        int32_t n = 0;
        for (TMobileSonRectanglePlaqueSurTerrain* plate : Plates) n += plate->IsVisible() && plate->CaseCount() > 0;
        return n;
    }
    std::vector<TMobileSonRectanglePlaqueSurTerrain*> Plates;

private:
    TPlancher* FFloor = nullptr;
    TTerrainViewPreset* FPreset = nullptr;
    TMultiCalqueIMInterface* FInterface = nullptr;
    TObjetARendreCacheMultiCalque* FCache = nullptr;
    // The faded plate's: blended by its alpha.
    TTerrainViewFadedPlatePreset* FFadedPreset = nullptr;
    TMultiCalqueIMInterface* FFadedInterface = nullptr;
    TObjetARendreCacheMultiCalque* FFadedCache = nullptr;
    std::vector<TMobilePosition*> FPositions;
};

// An obelisk on the plain and its real-time shadow: the requester fits the obelisk, seen from
// the sun, into its block of the allocator's target; the block is filled here in software (the
// game draws the mesh into the render target), and the shadow plate lays it on the terrain.
class TShadowDemo {
public:
    static constexpr int32_t kTarget = 256;
    static constexpr float kHalf = 130, kHeight = 1500;
    static constexpr TD3DVector Light{0.75f, -0.35f, -0.55f};

    TShadowDemo(TTerrainViewWorld* world, TXalGraphicScene_3D_Common* scene, bool staticShadow) {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        CreateSurfaceFactories();
        CreateGamePresets();
        FTextures = XalNew<TTextureManagor>();
        FFloor = XalNew<TPlancher>();
        FFloor->SetGraphicCaseAspect(XalNew<TPlancher_GraphicCaseAspect_NewDalle3D>(world));
        const float side = world->WorldSize, ups = world->UnitsPerSample;
        const float x = 0.36f * side, y = 0.30f * side;
        Foot = {x, y, world->GetHeights()->GetInterpolatedClamped(x / ups, y / ups)};
        Model = MatrixRotationZ(0.35f);
        if (staticShadow) {
            // A generated picture turns by whole degrees.
            Model = TGenerateurOmbreStatique::HeadingMatrix(20);
            FPosition = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, Foot);
            FPosition->SetPlancher(FFloor);
            FPosition->UpdateVisibility();
            MakeStaticShadow(scene);
            world->Extra = [this](IIXalTriangleExportFilter* target) { DrawObelisk(target); };
            return;
        }
        // The sun low on the camera's left: the shadow falls to the right, across the view.
        const TD3DVector light = Light;
        FAllocator = XalNew<TShadowSceneBasicBlockAllocator>();
        FAllocator->SetTargetWidth(kTarget);
        FAllocator->Create(nullptr, light, nullptr, nullptr);
        FRequester = XalNew<TRealTimeShadowRequester>();
        FRequester->SetModelBox({-kHalf, -kHalf, 0}, {kHalf, kHalf, kHeight});
        TD3DMatrix placed = Model;
        placed.m[3][0] = Foot.x, placed.m[3][1] = Foot.y, placed.m[3][2] = Foot.z;
        FRequester->SetMatrix(placed);
        FAllocator->AddRequester(FRequester);
        FAllocator->Update();
        FBlock = MakeBlockPicture();

        FCache = XalNew<TObjetARendreCacheMultiCalque>(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass(),
                                                        TXalD3DRenderStateOmbre_NoBias::GetInstance(), nullptr, FBlock,
                                                        nullptr, FInterface = XalNew<TMultiCalqueIMInterface>("", 0),
                                                        scene->GetDefaultMultiCalqueIMArray());
        FCache->AddRef();
        FPosition = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, Foot);
        FPosition->SetPlancher(FFloor);
        FPosition->UpdateVisibility();
        Plate = FPosition->CreateSon<TMobileSonRectanglePlaqueSurTerrain_ShadowNew>();
        Plate->SetRequester(FRequester);
        // Above the ground, as the shadow's son raises it.
        Plate->SetRaised(true);
        // Blended over the ground: a layer drawn after the tiles.
        Plate->SetLevelOffset(2);
        Plate->SetTexture(FCache, scene->GetDefaultMultiCalqueIMArray(), nullptr);
        // The shadow state darkens the ground by the block's colour (black leaves it as it is).
        Plate->SetColour(0xFFFFFFFFu);
        world->Extra = [this](IIXalTriangleExportFilter* target) { DrawObelisk(target); };
    }
    ~TShadowDemo() {
        FPosition->Kill();
        FFloor->Kill();
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        if (FCache) FCache->ReleaseRef();
        XalFree(FGenerator);
        if (FConfig) {
            SetCurrentGraphicConfig(nullptr);
            XalFree(FConfig);
        }
        if (FChooser) {
            RenderScene().CurrentChooser = nullptr;
            XalFree(FChooser);
        }
        XalFree(FInterface);
        XalFree(FRequester);
        XalFree(FAllocator);
        if (FBlock) FBlock->ReleaseRef();
        XalFree(FTextures);
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFreeAndNil(RenderCore().TextureLoaders[k]);
        ReleasePlateGlobals();
        ReleaseXalGCSingletons();
    }
    // The obelisk's faces in model space: four sides and the top.
    static std::vector<std::array<TD3DVector, 3>> Faces() {
        const TD3DVector c[8] = {{-kHalf, -kHalf, 0}, {kHalf, -kHalf, 0}, {kHalf, kHalf, 0}, {-kHalf, kHalf, 0},
                                 {-kHalf * 0.6f, -kHalf * 0.6f, kHeight}, {kHalf * 0.6f, -kHalf * 0.6f, kHeight},
                                 {kHalf * 0.6f, kHalf * 0.6f, kHeight}, {-kHalf * 0.6f, kHalf * 0.6f, kHeight}};
        std::vector<std::array<TD3DVector, 3>> f;
        for (int k = 0; k < 4; ++k) {
            const int a = k, b = (k + 1) % 4;
            f.push_back({c[a], c[b], c[b + 4]});
            f.push_back({c[a], c[b + 4], c[a + 4]});
        }
        f.push_back({c[4], c[5], c[6]});
        f.push_back({c[4], c[6], c[7]});
        return f;
    }
    // The block as the shadow scene would draw it: the faces through the requester's matrix E,
    // in flat shadow colour where the obelisk hides the sun, black elsewhere.
    TDXSurfaceForTextureIm* MakeBlockPicture() {
        TTarga picture(kTarget, kTarget);
        for (int32_t py = 0; py < kTarget; ++py)
            for (int32_t px = 0; px < kTarget; ++px) picture.SetArgb(px, py, 0xFF000000u);
        const TD3DMatrix& e = FRequester->MatrixE();
        for (const auto& face : Faces()) {
            TD3DVector p[3];
            for (int k = 0; k < 3; ++k) {
                VecTransformPoint(face[size_t(k)], e, p[k]);
                p[k].x *= kTarget, p[k].y *= kTarget;
            }
            const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            if (std::fabs(area) < 1e-6f) continue;
            const int32_t x0 = std::max(0, int32_t(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
            const int32_t x1 = std::min(kTarget - 1, int32_t(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
            const int32_t y0 = std::max(0, int32_t(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
            const int32_t y1 = std::min(kTarget - 1, int32_t(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
            for (int32_t py = y0; py <= y1; ++py)
                for (int32_t px = x0; px <= x1; ++px) {
                    const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
                    auto edge = [&](int i, int j) {
                        return ((p[j].x - p[i].x) * (cy - p[i].y) - (cx - p[i].x) * (p[j].y - p[i].y)) / area;
                    };
                    if (edge(1, 2) >= 0 && edge(2, 0) >= 0 && edge(0, 1) >= 0) picture.SetArgb(px, py, 0xFF808080u);
                }
        }
        auto* t = XalNew<TDXSurfaceForTextureIm>();
        t->CreateFromTarga("ShadowBlock_0", 0, picture);
        t->AddRef();
        return t;
    }
    void DrawObelisk(IIXalTriangleExportFilter* target) {
        const auto faces = Faces();
        int32_t first = 0;
        uint16_t* indices = nullptr;
        uint8_t* vertices = nullptr;
        const int32_t n = int32_t(faces.size()) * 3;
        if (!target->AllocGeometry(n, n, first, indices, vertices)) return;
        TD3DMatrix placed = Model;
        placed.m[3][0] = Foot.x, placed.m[3][1] = Foot.y, placed.m[3][2] = Foot.z;
        TD3DVector sun{-Light.x, -Light.y, -Light.z};
        VecNormalize(sun);
        int32_t k = 0;
        for (const auto& face : faces) {
            TD3DVector w[3];
            for (int i = 0; i < 3; ++i) VecTransformPoint(face[size_t(i)], placed, w[i]);
            TD3DVector a, b, nrm;
            VecSub(w[1], w[0], a);
            VecSub(w[2], w[0], b);
            VecCross(a, b, nrm);
            VecNormalizeSafe(nrm);
            const float light = 0.3f + 0.7f * std::max(0.0f, VecDot(nrm, sun));
            const uint32_t colour = Scale(0xFFD8C8A8u, light), specular = 0;
            const float uv[2] = {0, 0};
            for (int i = 0; i < 3; ++i, ++k) {
                uint8_t* d = vertices + size_t(k) * 28;
                std::memcpy(d, &w[i], 12);
                std::memcpy(d + 12, &colour, 4);
                std::memcpy(d + 16, &specular, 4);
                std::memcpy(d + 20, uv, 8);
                indices[k] = uint16_t(first + k);
            }
        }
    }
    // The static shadow: the obelisk seen from the sun through the generator's fitted matrix,
    // which fills the picture with the model's box (view x and y in -1..1); the shadow is white
    // on black, since the shadow state darkens the ground by the picture's colour.
    void MakeStaticShadow(TXalGraphicScene_3D_Common* scene) {
        FConfig = XalNew<TOptionGraphic_General>();
        FConfig->OptionGraphic_Detail = XalNew<TOptionGraphic_Config>();
        FConfig->OptionGraphic_Detail->StickerOmbre = true;
        // The game's layer chooser: ground textures take their layer from it by render state.
        if (!RenderScene().CurrentChooser) RenderScene().CurrentChooser = FChooser = XalNew<TCalqueIMChooser_SkullRing>();
        SetCurrentGraphicConfig(FConfig);
        FGenerator = XalNew<TGenerateurOmbreStatique>();
        FGenerator->AngleModelASE = 20;
        FGenerator->ShadowTextureComputeSize = kTarget;
        FGenerator->UnitsPerTexel = 8;
        FGenerator->MinTextureWidth = 32;
        FGenerator->MaxTextureWidth = 256;
        FGenerator->OmbreR = FGenerator->OmbreG = FGenerator->OmbreB = 150;
        FGenerator->OmbreA = 255;
        FGenerator->ImageOmbreFileName = "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\TerrainView\\" +
                                         StaticShadowSunTag(Light) + "\\Obelisque_rot_20.tga";
        const TD3DMatrix view = TGenerateurOmbreStatique::SunView(Light);
        const TD3DMatrix seen = ShadowMatrixThen(
            FGenerator->PrepareBoxSeenFrom(view, {-kHalf, -kHalf, 0}, {kHalf, kHalf, kHeight}), view);
        TTarga picture(kTarget, kTarget);
        for (int32_t py = 0; py < kTarget; ++py)
            for (int32_t px = 0; px < kTarget; ++px) picture.SetArgb(px, py, 0xFF000000u);
        for (const auto& face : Faces()) {
            TD3DVector p[3];
            for (int k = 0; k < 3; ++k) {
                VecTransformPoint(face[size_t(k)], seen, p[k]);
                p[k].x = (p[k].x + 1) / 2 * kTarget, p[k].y = (1 - p[k].y) / 2 * kTarget;
            }
            FillTriangle(picture, p, 0xFFFFFFFFu);
        }
        std::string error;
        if (!FGenerator->SaveImage(picture, &error)) {
            std::cerr << "terrainview: static shadow not saved: " << error << "\n";
            return;
        }
        std::cout << "static shadow: saved " << FGenerator->ImageFilePath() << " ("
                  << FGenerator->TextureSide(kTarget) << "x" << FGenerator->TextureSide(kTarget) << ")\n";
        TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* carac = FGenerator->BuildGroundCarac();
        if (auto* ground = dynamic_cast<TGraphicCaracTexOnGround*>(carac->GetGroundCarac())) {
            ground->MultiCalqueIM = scene->GetDefaultMultiCalqueIMArray();
            // Over the ground: a layer drawn after the tiles, as the real-time plate.
            ground->CalqueIMLevel = 2;
        }
        if (TMobile* placed = carac->BuildMobile(FPosition))
            if (placed->GetSons() && placed->GetSons()->GetCount() > 0)
                StaticPlate = dynamic_cast<TMobileSonRectanglePlaqueSurTerrain*>(placed->GetSons()->Head());
        XalFree(carac);
    }
    static void FillTriangle(TTarga& picture, const TD3DVector* p, uint32_t argb) {
        const int32_t n = picture.Width();
        const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (std::fabs(area) < 1e-6f) return;
        const int32_t x0 = std::max(0, int32_t(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int32_t x1 = std::min(n - 1, int32_t(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int32_t y0 = std::max(0, int32_t(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int32_t y1 = std::min(n - 1, int32_t(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int32_t py = y0; py <= y1; ++py)
            for (int32_t px = x0; px <= x1; ++px) {
                const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
                auto edge = [&](int i, int j) {
                    return ((p[j].x - p[i].x) * (cy - p[i].y) - (cx - p[i].x) * (p[j].y - p[i].y)) / area;
                };
                if (edge(1, 2) >= 0 && edge(2, 0) >= 0 && edge(0, 1) >= 0) picture.SetArgb(px, py, argb);
            }
    }
    TMobileSonRectanglePlaqueSurTerrain_ShadowNew* Plate = nullptr;
    TMobileSonRectanglePlaqueSurTerrain* StaticPlate = nullptr;
    TD3DVector Foot{};
    TD3DMatrix Model = kIdentityMatrix;
    TRealTimeShadowRequester* Requester() const { return FRequester; }
    TShadowSceneBasicBlockAllocator* Allocator() const { return FAllocator; }

private:
    TTextureManagor* FTextures = nullptr;
    TPlancher* FFloor = nullptr;
    TShadowSceneBasicBlockAllocator* FAllocator = nullptr;
    TRealTimeShadowRequester* FRequester = nullptr;
    TDXSurfaceForTextureIm* FBlock = nullptr;
    TMultiCalqueIMInterface* FInterface = nullptr;
    TObjetARendreCacheMultiCalque* FCache = nullptr;
    TMobilePosition* FPosition = nullptr;
    TGenerateurOmbreStatique* FGenerator = nullptr;
    TOptionGraphic_General* FConfig = nullptr;
    TCalqueIMChooser_SkullRing* FChooser = nullptr;
};

const char* OriginText(TErrorDataOrigin o) {
    switch (o) {
        case TErrorDataOrigin::Computed: return "computed";
        case TErrorDataOrigin::Read: return "read";
        default: return "none";
    }
}

int Run(const TOptions& o) {
    if (const int rc = OpenToolDevice("terrainview", o.Backend, o.Mode)) return rc;
    TDirectoryManager* files = TDirectoryManager::CreateOnRoot(o.Data);
    int rc = 0;
    {
        TToolEngine engine;
        // Blended states need the device's real capabilities, not the neutral ones.
        if (o.Shadows)
            if (TXalDirectX8ApplicationInstance* instance = XalDirectX8Init()->XalDirectX8ApplicationInstance())
                if (instance->DeviceInfo) engine.Grouper->TestDeviceCaps(instance->DeviceInfo->Caps, "Device");
        auto* viewport = XalNew<TXalViewportFullScreen>();
        const float side = o.Size;
        // Above the plain, looking at the mountain: the plain's near corners fall out of view.
        const TD3DVector position{side * 0.15f, side * 0.02f, side * 0.38f};
        TD3DVector direction{side * 0.62f - position.x, side * 0.62f - position.y, -position.z};
        VecNormalize(direction);
        auto* camera = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, 10.0f, side * 4, 0.9f, viewport);
        camera->MakeMainNavigator();
        auto* scene = XalNew<TTerrainViewScene>(camera, viewport);
        engine.Container->SetMainScene(scene);
        scene->MakeMainScene();

        auto* field = XalNew<THighFieldCaracFromFile>();
        field->HighFieldFileName = o.Field;
        auto* carac = XalNew<TTerrainViewCarac>();
        carac->HighField = field;
        carac->WorldSize = side;
        carac->NbDalle3D = o.Tiles;
        carac->PuissanceMax = o.Level;
        // No world name: the error file is named after the height field.
        carac->Scene = scene;
        carac->XalLoaded();
        auto* world = dynamic_cast<TTerrainViewWorld*>(carac->GetGameWorld_Created());
        if (!world) {
            std::cerr << "terrainview: no terrain over " << o.Data << o.Field << "\n";
            rc = 1;
        } else {
            world->UseDalle3DAffichorCalculRecorder = o.Recorder;
            std::cout << "terrain: " << o.Tiles << "x" << o.Tiles << " tiles of " << world->SizeNewDalle3D
                      << " units, finest level " << o.Level << "\n"
                      << "error data " << OriginText(world->GetErrorDataOrigin()) << " ("
                      << world->GetErrorFileName() << ".SIN)";
            if (!world->GetCacheRejection().empty()) std::cout << ", cache rejected: " << world->GetCacheRejection();
            std::cout << "\n";
            std::unique_ptr<TPlateDemo> plates;
            if (o.Plates) plates = std::make_unique<TPlateDemo>(world, scene);
            std::unique_ptr<TShadowDemo> shadows;
            if (o.Shadows) shadows = std::make_unique<TShadowDemo>(world, scene, o.StaticShadow);
            for (int32_t f = 0; f < o.Frames; ++f) {
                world->DrawnTriangles = 0;
                scene->UpdateNow();
                engine.Container->DrawFrame();
                if (f == o.Frames - 1 && !o.Shot.empty()) {
                    TTarga* image = scene->CaptureImage();
                    if (image) {
                        image->SaveToFile(o.Shot);
                        std::cout << "saved " << o.Shot << " (" << image->Width() << "x" << image->Height() << ")\n";
                        XalFree(image);
                    } else {
                        std::cerr << "terrainview: no picture to save\n";
                        rc = 1;
                    }
                }
                engine.Wrapper->Present();
            }
            std::map<int32_t, int32_t> byLevel;
            std::vector<TSuperNewDalle3D*> visible = world->Drawn;
            std::sort(visible.begin(), visible.end(), [](const TSuperNewDalle3D* a, const TSuperNewDalle3D* b) {
                return a->Row != b->Row ? a->Row < b->Row : a->Column < b->Column;
            });
            std::cout << "visible tiles (column,row:level/kind):";
            for (size_t i = 0; i < visible.size(); ++i) {
                const TSuperNewDalle3D* t = visible[i];
                ++byLevel[t->Level];
                std::cout << (i == 0 || t->Row != visible[i - 1]->Row ? "\n  " : " ") << "(" << t->Column << "," << t->Row << ":" << t->Level << "/"
                          << t->Kind << ")";
            }
            std::cout << "\nvisible " << visible.size() << " of " << o.Tiles * o.Tiles << " tiles; levels";
            for (auto [level, count] : byLevel) std::cout << " " << level << ":" << count;
            std::cout << "\nterrain triangles " << world->DrawnTriangles << "\n"
                      << "frame: " << engine.Wrapper->NbDrawPrimitiveCalled << " draws, "
                      << engine.Wrapper->NbTriangleDrawed << " triangles\n";
            if (plates)
                std::cout << "plates: " << plates->Drawing() << " of " << plates->Plates.size() << " drawn, "
                          << plates->Triangles() << " triangles\n";
            if (shadows && shadows->StaticPlate) {
                int64_t triangles = 0;
                for (int32_t k = 0; k < shadows->StaticPlate->CaseCount() && k < int32_t(shadows->StaticPlate->Recorders().size()); ++k)
                    if (auto* r = dynamic_cast<TGraphicCaseRecorderForSticker_NewDalle3D*>(shadows->StaticPlate->Recorders()[size_t(k)]))
                        triangles += r->GetCopy() ? r->GetCopy()->NbIndexUsed / 3 : 0;
                std::cout << "static shadow: plate over " << shadows->StaticPlate->CaseCount() << " cases, " << triangles
                          << " triangles\n";
                world->Extra = nullptr;
            } else if (shadows && shadows->Plate) {
                const TShadowSceneBlockAlloc* block = shadows->Requester()->GetBlock();
                int64_t triangles = 0;
                for (int32_t k = 0; k < shadows->Plate->CaseCount() && k < int32_t(shadows->Plate->Recorders().size()); ++k)
                    if (auto* r = dynamic_cast<TGraphicCaseRecorderForSticker_NewDalle3D*>(shadows->Plate->Recorders()[size_t(k)]))
                        triangles += r->GetCopy() ? r->GetCopy()->NbIndexUsed / 3 : 0;
                std::cout << "shadow: grid " << shadows->Allocator()->GridSide() << "x" << shadows->Allocator()->GridSide()
                          << ", block " << (block ? block->Index : -1) << ", plate over " << shadows->Plate->CaseCount()
                          << " cases, " << triangles << " triangles\n";
                world->Extra = nullptr;
            }
        }
        // The scene frees the terrain it took; the description goes after it.
        XalFree(scene);
        XalFree(carac);
        XalFree(camera);
        XalFree(viewport);
        if (o.Shadows) {
            // The shadow's objects to render draw with the game's presets: they go first.
            XalFreeAndNil(engine.Caches);
            ReleaseGamePresets();
            ReleaseSurfaceFactories();
        }
    }
    XalFree(files);
    return rc;
}

// ---- lightmap group: a map's lightmapped terrain ----

// The arena scene's name: the map's terrain description names it as its scene.
class TMapViewScene : public TXalGraphicScene_3D_Common {
public:
    TMapViewScene(TSuperCameraNavigator* camera, TXalViewport* viewport)
        : TXalGraphicScene_3D_Common("Scene_3D_Principale", camera, nullptr, viewport) {}
    void AfterConstruction() override {
        TXalGraphicScene_3D_Common::AfterConstruction();
        ClearRenderSurface = true;
    }
    void Render() override {
        TXalGraphicScene_3D_Common::Render();
        if (TMultiCalqueIMArray* layers = GetDefaultMultiCalqueIMArray()) layers->Render();
        // The reflection laid on the sea once the sea is drawn, as the arena scene's reflection
        // layer follows its sea's.
        if (SeaReflection) SeaReflection->Render();
        // Over everything, as the arena scene draws it.
        if (Overlay) Overlay->Render();
    }
    TCalqueIM* SeaReflection = nullptr;  // not owned
    TCalqueIM* Overlay = nullptr;  // not owned
};

void PrintMapTerrain(const TGameWorld_NewDalle3D_WithLightmap_MipMap& world) {
    std::map<std::string, int32_t> strategies;
    int32_t chosen = 0;
    for (TSuperNewDalle3D* d : world.Dalles())
        if (auto* t = dynamic_cast<TNewDalle3D_WithLightmap_MipMap*>(d); t && t->Strategy) {
            ++chosen;
            std::string name = t->Strategy->ClassName();
            const std::string prefix = "TStrategieAffichage_NewDalle3DWithLightMap_";
            if (name.rfind(prefix, 0) == 0) name = name.substr(prefix.size());
            ++strategies[name];
        }
    std::cout << "tiles " << world.Dalles().size() << ", strategies chosen " << chosen << ":";
    for (const auto& [name, count] : strategies) std::cout << " " << name << "=" << count;
    std::cout << "\npasses " << world.PassCount << ", caches registered " << world.GetCacheList()->Registered().size()
              << ", used " << world.GetCacheList()->Used().size() << "\n";
}

// A map's world file drawn: the device and the engine, a camera over a square of `Side` units, the
// file's descriptions loaded under "M3D/SCENES/WORLD", the frames drawn and the last one saved,
// then what `Report` prints of the terrain the principal description made.
struct TWorldFileRun {
    std::string File;
    float Side = 0;
    // The eye at (side*EyeX, side*EyeY, side*EyeZ), looking along (0, LookY, LookZ).
    float EyeX = 0.5f, EyeY = 0, EyeZ = 0, LookY = 0, LookZ = 0;
    // What the run expects ("lightmapped terrain", "model arena"), for its error.
    std::string Kind;
    // The terrain when it is of the expected kind, else nil; what to print before and after the frames.
    std::function<TSuperGameWorld_NewDalle3D*(TSuperGameWorld_NewDalle3D*)> Accept;
    std::function<void(TSuperGameWorld_NewDalle3D&)> Before, Report;
    // Makes an overlay over the terrain in the scene and gives the layer it is drawn in (the
    // run frees it last); nil: none.
    std::function<TCalqueIM*(TXalGraphicScene_3D_Common&, TSuperGameWorld_NewDalle3D&)> Overlay;
    // The map's information file: when set, its game world (cases and topology) is built first.
    std::string MapInfoFile;
    // The scene's sun, for lit meshes (nil: none).
    IIMeshDeviceLight* Sun = nullptr;
    // The sea's world file and the map folder its reflection reads (empty: no sea).
    std::string OceanFile, MapFolder;
    // Runs once the terrain exists, before the frames, and after the report, before the scene
    // goes (nil: nothing).
    std::function<void(TQDLDatabase&, TObjectVector&, TSuperGameWorld_NewDalle3D&)> Populate;
    std::function<void()> Depopulate;
};

// What the sea and its reflection made of the map.
void PrintOcean(const TGameWorld_NewDalle3DOcean* ocean, const TXalGraphicScene_3D_RefletTournament* reflet) {
    if (!ocean) {
        std::cout << "sea: none built\n";
        return;
    }
    int32_t open = 0, shore = 0, land = 0;
    for (TSuperNewDalle3D* d : ocean->Dalles())
        if (auto* t = dynamic_cast<TNewDalle3DOcean*>(d)) (t->HauteMer ? open : t->PleineTerre ? land : shore)++;
    std::cout << "sea: water " << ocean->HauteurEau << ", tiles open " << open << ", shore " << shore << ", land "
              << land << "; drawn " << ocean->DrawnDalles3D.size() << ", colour grid "
              << (ocean->ColorGrid ? ocean->ColorGrid->Rows() : 0) << "x"
              << (ocean->ColorGrid ? ocean->ColorGrid->Columns() : 0) << (ocean->ColorGridFromCache ? " (read)" : " (made)")
              << ", waves " << (ocean->RefletMer ? ocean->RefletMer->VertexCount : 0) << " vertices, bump "
              << ocean->BumpTriangles << " triangles\n";
    if (!reflet) return;
    const TGameWorld_NewDalle3D_Reflet* land3 = reflet->GetWorld();
    std::cout << "reflection: " << (reflet->DoNotRender ? "hidden" : "shown") << ", target " << reflet->TargetSize()
              << ", plane at " << reflet->GetPlanReflet()->Point().z << ", land tiles whole "
              << (land3 ? land3->WholeDalles : 0) << ", cut " << (land3 ? land3->ClippedDalles : 0) << "\n";
}

int RunWorldFile(const TOptions& o, const TWorldFileRun& run) {
    auto* db = XalNew<TQDLDatabase>();
    auto* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    auto* config = XalNew<TOptionGraphic_General>();
    SetCurrentGraphicConfig(config);
    CurrentGraphicDetail()->Parquet = true;
    CurrentGraphicDetail()->MerTransparente = o.Sea;
    CurrentGraphicDetail()->LightMapIndex = 0;
    // The sea with its waves and its reflection, the land drawn in it too.
    CurrentGraphicDetail()->Reflet3D = o.Ocean;
    CurrentGraphicDetail()->RefletMer = o.Ocean;
    CurrentGraphicDetail()->RenderMoreInReflection = o.Ocean;
    CurrentGraphicDetail()->RenderTargetRefletPrecision = 256;
    StartDirectX8Init(o.Backend);
    TXalDirectX8Init* init = XalDirectX8Init();
    platform::TDisplayMode mode;
    int rc = 0;
    if (!platform::ParseModeText(o.Mode, mode)) {
        std::cerr << "terrainview: bad mode " << o.Mode << "\n";
        rc = 2;
    } else {
        try {
            init->ChangeMode(mode.Width, mode.Height, mode.BitDepth, true, true);
        } catch (const EDirectX8InitFailed& e) {
            std::cerr << "terrainview: mode change failed: " << e.what() << "\n";
            rc = 1;
        }
    }
    TDirectoryManager* files = rc == 0 ? TDirectoryManager::CreateOnRoot(o.Data) : nullptr;
    if (rc == 0 && init->GetResolution()) {
        std::cout << "running " << init->GetResolution()->Width() << "x" << init->GetResolution()->Height() << " on "
                  << init->GraphicsSystem()->BackendName() << "\n";
        if (TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance())
            instance->TextureMemoryToUse = 64 << 20;
        CreateSurfaceFactories();
        TToolEngine engine;
        CreateGamePresets();
        auto* textures = XalNew<TTextureManagor>();
        auto* textureDico = XalNew<TDXSurfaceForTextureImDico>();
        auto* viewport = XalNew<TXalViewportFullScreen>();
        const float side = run.Side;
        const TD3DVector position{side * run.EyeX, side * run.EyeY, side * run.EyeZ};
        TD3DVector direction{0, side * run.LookY, side * run.LookZ};
        VecNormalize(direction);
        auto* camera = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, 10.0f, side * 4, 0.9f, viewport);
        camera->MakeMainNavigator();
        auto* scene = XalNew<TMapViewScene>(camera, viewport);
        engine.Container->SetMainScene(scene);
        scene->MakeMainScene();
        RenderScene().SunLight = run.Sun;

        TObjectVector objects;
        TCalqueIM* overlay = nullptr;
        TGameWorld* gameWorld = nullptr;
        if (!run.MapInfoFile.empty()) try {
            TQDLDatabase_Load::Global()->LoadFilesInNamespaceCollect("M3D/SCENES/MAP", run.MapInfoFile, false,
                                                                     &objects);
            for (TSuperXalObject* obj : objects)
                if (auto* info = dynamic_cast<TMapInfo*>(obj)) {
                    gameWorld = TGameWorld::Create(info);
                    gameWorld->BeforeBuild();
                    gameWorld->BuildGrids();
                    gameWorld->BuildCases();
                    gameWorld->AfterBuild();
                    break;
                }
        } catch (const std::exception& e) {
            std::cerr << "terrainview: " << run.MapInfoFile << ": " << e.what() << "\n";
        }
        try {
            TQDLDatabase_Load::Global()->LoadFilesInNamespaceCollect("M3D/SCENES/WORLD", run.File, false, &objects);
        } catch (const std::exception& e) {
            std::cerr << "terrainview: " << run.File << ": " << e.what() << "\n";
            rc = 1;
        }
        auto* carac = dynamic_cast<TSuperGameWorld_NewDalle3DCarac*>(db->FindObject("M3D/SCENES/WORLD/GameWorld3D_Principal"));
        TSuperGameWorld_NewDalle3D* world = carac ? run.Accept(carac->GetGameWorld_Created()) : nullptr;
        TGameWorld_NewDalle3DOcean* ocean = nullptr;
        TXalGraphicScene_3D_RefletTournament* reflet = nullptr;
        TCalqueIMTerminal* seaReflection = nullptr;
        if (world && !run.OceanFile.empty()) {
            try {
                TQDLDatabase_Load::Global()->LoadFilesInNamespaceCollect("M3D/SCENES/WORLD", run.OceanFile, false, &objects);
            } catch (const std::exception& e) {
                std::cerr << "terrainview: " << run.OceanFile << ": " << e.what() << "\n";
            }
            if (auto* c = dynamic_cast<TSuperGameWorld_NewDalle3DCarac*>(db->FindObject("M3D/SCENES/WORLD/GameWorld3D_Ocean")))
                ocean = dynamic_cast<TGameWorld_NewDalle3DOcean*>(c->GetGameWorld_Created());
            reflet = XalNew<TXalGraphicScene_3D_RefletTournament>(camera, 0.9f);
            TRefletMainScene main;
            main.WantsReflection = ocean != nullptr;
            // Its own layer, drawn after the sea: in the sea's layer the sea's tiles may be drawn
            // over it.
            seaReflection = XalNew<TCalqueIMTerminal>(nullptr, "TerrainViewSeaReflection");
            scene->SeaReflection = seaReflection;
            main.BumpLayer = ocean ? seaReflection : nullptr;
            main.Ocean = ocean;
            reflet->LoadWorldFor(run.MapFolder, main);
            if (!ocean) rc = 1;
        }
        if (!world) {
            std::cerr << "terrainview: no " << run.Kind << " in " << o.Data << run.File << "\n";
            rc = 1;
        } else {
            if (run.Before) run.Before(*world);
            if (run.Populate) run.Populate(*db, objects, *world);
            if (run.Overlay) scene->Overlay = overlay = run.Overlay(*scene, *world);
            for (int32_t f = 0; f < o.Frames; ++f) {
                scene->UpdateNow();
                if (reflet && !reflet->DoNotRender) reflet->UpdateNow();
                engine.Container->DrawFrame();
                if (f == o.Frames - 1 && !o.Shot.empty()) {
                    if (TTarga* image = scene->CaptureImage()) {
                        image->SaveToFile(o.Shot);
                        std::cout << "saved " << o.Shot << " (" << image->Width() << "x" << image->Height() << ")\n";
                        XalFree(image);
                    } else {
                        std::cerr << "terrainview: no picture to save\n";
                        rc = 1;
                    }
                    // The reflection's own picture beside it, as the sea receives it.
                    if (reflet && !reflet->DoNotRender)
                        if (TTarga* image = reflet->CaptureImage()) {
                            const std::string name = o.Shot.substr(0, o.Shot.rfind('.')) + "-reflet.tga";
                            image->SaveToFile(name);
                            std::cout << "saved " << name << " (" << image->Width() << "x" << image->Height() << ")\n";
                            XalFree(image);
                        }
                }
                engine.Wrapper->Present();
            }
            std::cout << "visible " << world->GetNewZoneVisible_Calculator()->VisibleDalles().size() << " tiles\n";
            run.Report(*world);
            if (!run.OceanFile.empty()) PrintOcean(ocean, reflet);
            std::cout << "frame: " << engine.Wrapper->NbDrawPrimitiveCalled << " draws, "
                      << engine.Wrapper->NbTriangleDrawed << " triangles\n";
            if (run.Depopulate) run.Depopulate();
        }
        // The reflection lets its map objects go first; the scene frees the terrains it took; the
        // descriptions go after it.
        XalFree(reflet);
        XalFree(scene);
        XalFree(gameWorld);
        for (TSuperXalObject* obj : objects) XalFree(obj);
        RenderScene().SunLight = nullptr;
        XalFree(camera);
        XalFree(viewport);
        XalFree(textureDico);
        XalFree(textures);
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
        // The caches draw with the game's presets: they go first.
        XalFreeAndNil(engine.Caches);
        ReleaseGamePresets();
        XalFree(overlay);
        XalFree(seaReflection);
    } else if (rc == 0) {
        std::cerr << "terrainview: no device\n";
        rc = 1;
    }
    XalFree(files);
    SetCurrentGraphicConfig(nullptr);
    XalFree(config);
    XalFree(TQDLDatabase_Load::Global());
    XalFree(parser);
    XalFree(db);
    return rc;
}

// The scene's sun, as the arena scene's light gives it: the model's pieces are lit meshes.
struct TArenaViewSun : IIMeshDeviceLight {
    void ApplyToDevice(int32_t index) override {
        TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
        if (!w) return;
        platform::TDeviceLight l;
        l.Type = 3;
        l.Diffuse = {1, 1, 1, 1};
        l.Ambient = {0.35f, 0.35f, 0.35f, 1};
        l.Direction = {-0.4f, -0.5f, -0.75f};
        w->SetLight(index, &l);
        w->LightEnable(index, true);
    }
};

// The map's statues: its decor script's main list, each element's support model built on a
// marker at the map's corner (1, 1), standing on the ground there, as the game launches the
// map's main scripts (their markers are put on the world's floor).
struct TDecorRun {
    std::string File;
    TMobilePosition* Marker = nullptr;
    std::vector<TMobile*> Built;

    void Stand(TQDLDatabase& db, TObjectVector& objects, TSuperGameWorld_NewDalle3D& world) {
        try {
            TQDLDatabase_Load::Global()->LoadFilesInNamespaceCollect("EffetMap", File, false, &objects);
        } catch (const std::exception& e) {
            std::cerr << "terrainview: " << File << ": " << e.what() << "\n";
            return;
        }
        auto* main = dynamic_cast<TEffetAvecListEtSupport*>(db.FindObject("EffetMap/Decor/Main"));
        if (!main || !main->EffetList) {
            std::cerr << "terrainview: no Decor/Main list in " << File << "\n";
            return;
        }
        const TXalArraySingle* heights = world.GetHeights();
        const float ups = world.UnitsPerSample;
        const float ground = heights && ups > 0 ? heights->GetInterpolatedClamped(1 / ups, 1 / ups) : 0;
        std::cout << "decor: marker at (1, 1, " << ground << ")\n";
        Marker = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {1, 1, ground});
        Marker->UpdateVisibility();
        for (int i = 0; i < main->EffetList->GetCount(); ++i) {
            auto* element = dynamic_cast<TEffetAvecListEtSupport*>(main->EffetList->GetItem(i));
            auto* carac = element ? dynamic_cast<TGraphicCaracAutoBuild*>(element->Support) : nullptr;
            if (!carac) continue;
            carac->EnsurePrepared();
            TMobile* built = carac->BuildMobile(Marker);
            if (!built) continue;
            Built.push_back(built);
            // Each statue at another moment of its animation, as their own clocks would leave them.
            auto* model = dynamic_cast<TMobileSonAnimLod3D*>(built);
            if (model) model->SetPhase(0.3f * float(Built.size() - 1));
            const TD3DMatrix& m = built->GetMatrixRef();
            std::cout << "decor: " << GetQDLName(carac) << " " << built->ClassName() << " at (" << m.m[3][0] << ", "
                      << m.m[3][1] << ", " << m.m[3][2] << ")";
            if (model)
                std::cout << ", " << model->GetFrameCount() << " frames, phase " << model->GetPhase() << ", "
                          << (model->GetHolder() ? model->GetHolder()->Commands().size() : 0) << " parts drawn";
            std::cout << "\n";
        }
        std::cout << "decor: " << Built.size() << " models stood\n";
    }
    void Clear() {
        if (Marker) Marker->Kill();
        Marker = nullptr;
        Built.clear();
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
};

int RunMap(const TOptions& o) {
    RegisterDataLanguageClasses();
    RegisterWorldClasses();
    RegisterRenderWorldClasses();
    TWorldFileRun run;
    run.File = "Data/Cartes/Map" + o.Map + "/MapGameWorld.qdl";
    run.Side = 10880.0f;
    run.EyeY = -0.3f, run.EyeZ = 0.62f, run.LookY = 0.82f, run.LookZ = -0.62f;
    run.Kind = "lightmapped terrain";
    run.Accept = [](TSuperGameWorld_NewDalle3D* w) -> TSuperGameWorld_NewDalle3D* {
        return dynamic_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap*>(w);
    };
    run.Before = [](TSuperGameWorld_NewDalle3D& w) {
        auto& world = static_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap&>(w);
        std::cout << "terrain: " << world.GetNbNewDalle3D() << "x" << world.GetNbNewDalle3D() << " tiles of "
                  << world.SizeNewDalle3D << " units, water " << world.GetHauteurEau() << ", "
                  << world.GetGW_DescriptionTypeTerrain()->TypeCount() << " terrain types, lightmap "
                  << world.GetLightMapName() << "\n";
    };
    run.Report = [](TSuperGameWorld_NewDalle3D& w) {
        PrintMapTerrain(static_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap&>(w));
    };
    if (o.DebugGrid || o.Ocean) run.MapInfoFile = "Data/Cartes/Map" + o.Map + "/Map.QDL";
    TArenaViewSun sun;
    TDecorRun decor;
    if (o.Decor) {
        // The script's lists are effects; the models come through the mesh cache, whose side files
        // are classes of the scene library.
        RegisterEffectsClasses();
        RegisterRenderSceneClasses();
        run.Sun = &sun;
        decor.File = "Data/Cartes/Map" + o.Map + "/EffetMap/Decor.qdl";
        run.Populate = [&decor](TQDLDatabase& db, TObjectVector& objects, TSuperGameWorld_NewDalle3D& world) {
            decor.Stand(db, objects, world);
        };
        run.Depopulate = [&decor] { decor.Clear(); };
    }
    if (o.Ocean) {
        // Low over the near side of the pond in the arena's corner, looking across it: from
        // high above the reflection's rays go up into the (undrawn) sky, and only a shallow
        // look shows the far banks mirrored in the water.
        run.EyeX = 0.094f, run.EyeY = -0.048f, run.EyeZ = 0.09f, run.LookY = 0.95f, run.LookZ = -0.3f;
        run.OceanFile = "Data/Cartes/Map" + o.Map + "/MapGameWorldOcean.qdl";
        run.MapFolder = "Data\\Cartes\\Map" + o.Map + "\\";
    }
    if (o.DebugGrid)
        run.Overlay = [&o](TXalGraphicScene_3D_Common& scene, TSuperGameWorld_NewDalle3D& w) -> TCalqueIM* {
            auto* principal = dynamic_cast<IIGameWorld_NewDalle3D_Principal*>(&w);
            if (!principal) {
                std::cerr << "terrainview: the terrain makes no case grid\n";
                return nullptr;
            }
            auto* layer = XalNew<TCalqueIMTerminal_Identity>(nullptr, "NewCalTerreCaseDebug");
            IIXalSceneGameWorld* made =
                principal->CreateDebugCaseGrid("Data/Cartes/Map" + o.Map + "/DefaultDebugCase.tga", layer);
            auto* grid = dynamic_cast<TGameWorld_NewDalle3D_CaseDebug_Tournament*>(made);
            if (!grid) {
                std::cerr << "terrainview: no case grid (its picture could not be read)\n";
                return layer;
            }
            scene.AddGameWorld(grid);
            const TGameWorld* world = CurrentGameWorld();
            grid->SetDisplayMode(world ? TGameWorld_NewDalle3D_CaseDebug_Tournament::kModeTopology
                                       : TGameWorld_NewDalle3D_CaseDebug_Tournament::kModeMainLayer,
                                 world);
            std::cout << "case grid: layers " << grid->Layers().size() << " of " << grid->GetLayerTextureSize()
                      << " texels, " << (world ? "topology" : "map picture") << " shown\n";
            return layer;
        };
    return RunWorldFile(o, run);
}

// ---- arena model group: a map whose terrain is one model ----

void PrintArena(TGameWorld_NewDalle3D_BigASE& world) {
    int32_t withPiece = 0, support = 0, triangles = 0;
    for (TSuperNewDalle3D* d : world.Dalles()) {
        if (!d->NoBox) ++withPiece;
        if (auto* t = dynamic_cast<TNewDalle3D_BigASE_SupportSticker*>(d); t && t->SupportBuffer) {
            ++support;
            triangles += t->SupportBuffer->NbIndexUsed / 3;
        }
    }
    std::cout << "arena: " << world.Dalles().size() << " tiles, " << withPiece << " hold a piece of "
              << world.Model3D << " (level " << world.Lod << "), " << support << " support buffers of " << triangles
              << " triangles in all\n";
    if (auto* principal = dynamic_cast<TGameWorld_NewDalle3D_BigASE_Principal*>(&world)) {
        const float mid = world.OrigineX + world.WorldSize / 2;
        TRay ray({mid, mid, 5000.0f}, {0, 0, -1});
        TD3DVector point{};
        TBoxTreePickableObject* hit = nullptr;
        float distance = 0;
        TBoxTreeHead* head = principal->GetBoxTreeHead();
        if (head && head->PickRay(ray, point, hit, distance))
            std::cout << "pick at the middle: (" << point.x << ", " << point.y << ", " << point.z << ")\n";
        else
            std::cout << "pick at the middle: nothing\n";
    }
}

int RunArena(const TOptions& o) {
    RegisterDataLanguageClasses();
    // The mesh cache reads its side files (the pieces' boxes) as classes of the scene library.
    RegisterRenderSceneClasses();
    RegisterWorldClasses();
    RegisterRenderWorldClasses();
    TArenaViewSun sun;
    TWorldFileRun run;
    run.File = "Data/Cartes/Map" + o.Arena + "/MapGameWorld.qdl";
    run.Side = 8160.0f;
    run.EyeY = -0.35f, run.EyeZ = 0.75f, run.LookY = 0.85f, run.LookZ = -0.75f;
    run.Kind = "model arena";
    run.Sun = &sun;
    run.Accept = [](TSuperGameWorld_NewDalle3D* w) -> TSuperGameWorld_NewDalle3D* {
        return dynamic_cast<TGameWorld_NewDalle3D_BigASE*>(w);
    };
    run.Report = [](TSuperGameWorld_NewDalle3D& w) { PrintArena(static_cast<TGameWorld_NewDalle3D_BigASE&>(w)); };
    return RunWorldFile(o, run);
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    TOptions o;
    if (const int status = ParseArgs(argc, argv, o); status >= 0) return status;
    if (!o.WriteField.empty()) return WriteField(o.WriteField);
    std::string error;
    o.Data = ToolDataRoot(o.Data, error);
    if (o.Data.empty()) {
        std::cerr << "terrainview: " << error << "\n";
        return 1;
    }
    platform::SetDebugOutputOn(false);
    int rc;
    try {
        rc = !o.Arena.empty() ? RunArena(o) : o.Map.empty() ? Run(o) : RunMap(o);
    } catch (const std::exception& e) {
        std::cerr << "terrainview: " << e.what() << "\n";
        rc = 1;
    }
    ReleaseDirectX8Init();
    return rc;
}
