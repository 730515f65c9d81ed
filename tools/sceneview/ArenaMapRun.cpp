#include "tools/sceneview/ArenaMapRun.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <random>

#include "app/AppClassList.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/modules/XalCluster_Application.h"
#include "effects/EffectsClasses.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "game/startup/LibraryRegistration.h"
#include "game/modules/XalCluster_3DBase.h"
#include "game/modules/XalCluster_DirectX8Init.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "tools/common/ToolDataRoot.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"
#include "world/grid/XalArraySingle.h"
#include "world/WorldClasses.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/OverDrawUtil.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/arena/XalGraphicSceneCarac.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/scene/movers/CameraMovers.h"

namespace {

// Lit by the lights, coloured by the material: no texture, no blending, both faces, the scene's fog.
class TArenaBoxPreset : public TXalD3DRenderStateUseSubMode {
public:
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
        Choose<TAlphaSubMode_Non>(TFamily::Alpha);
        Choose<TLightSubMode_Diffuse>(TFamily::Light);
        Choose<TCullingSubMode_Non>(TFamily::Culling);
    }
};

// The dialogs of the run (the overdraw's figure among them) answered on the console: a real box
// would wait for a click nobody gives.
class TConsoleDialogs : public platform::TDialogService {
public:
    TConsoleDialogs() : FPrevious(&platform::Dialogs()) { platform::SetDialogService(this); }
    ~TConsoleDialogs() override { platform::SetDialogService(FPrevious == this ? nullptr : FPrevious); }
    TConsoleDialogs(const TConsoleDialogs&) = delete;
    TConsoleDialogs& operator=(const TConsoleDialogs&) = delete;
    platform::TDialogAnswer Show(const platform::TDialogRequest& request) override {
        std::cout << request.Text << "\n";
        return platform::THeadlessDialogs::DefaultAnswer(request.Buttons);
    }

private:
    platform::TDialogService* FPrevious;
};

struct TArenaBox {
    TD3DVector Min, Max;
    int32_t Colour = 0;
    bool Visible = false;
    TSupportGraphicBoundingBox* Outline = nullptr;
};

}  // namespace

// A mesh-free drawable of the arena: geometry pushed every turn, drawn with its material
// (the options its per-layer cache was asked with) under the scene's global lights.
class TArenaBoxObject : public TObjetARendreWithoutRepere, public IIObjetARendreWithOptions {
    XAL_CLASS(TArenaBoxObject, TObjetARendreWithoutRepere)
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Vertex); }
    void SetOptions(TSuperXalObject* options) override { FMaterial = dynamic_cast<ZIDMaterial*>(options); }
    void Create(TCalqueIMTerminal* layer, TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                ZIDGroupRenderState* renderState) override {
        TObjetARendreWithoutRepere::Create(layer, texture, material ? material : FMaterial, renderState);
    }
    void DrawPrimitives() override {
        ApplyLights();
        TObjetARendreWithoutRepere::DrawPrimitives();
    }

private:
    // The global lights (the sun first) on the device's first slots, the others off.
    static void ApplyLights() {
        TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
        TLightingFinder* finder = TLightingFinder::Global();
        if (!w || !finder) return;
        auto* lights = XalNew<TNewList>();
        finder->FindLights(nullptr, lights);
        const int32_t n = std::min<int32_t>(lights->GetCount(), 8);
        for (int32_t i = 0; i < n; ++i) static_cast<ZIDLight*>(lights->GetItem(i))->Apply(i);
        for (int32_t i = n; i < 8; ++i) w->LightEnable(uint32_t(i), false);
        XalFree(lights);
    }
    ZIDMaterial* FMaterial = nullptr;
};
XAL_IMPLEMENT_CLASS(TArenaBoxObject)
XAL_MARK_INTERNAL(TArenaBoxObject)

namespace {

constexpr uint32_t kColours[] = {0xFF3CC850u, 0xFFE8A030u, 0xFF4C84E0u, 0xFFD85050u};
constexpr int32_t kColourCount = int32_t(sizeof kColours / sizeof kColours[0]);
constexpr uint32_t kGroundColour = 0xFF8A8A80u;

// Four corners per face with the face's normal: position, normal, texture coordinates.
void PushLitBox(TObjetARendreCache* cache, const TD3DVector& a, const TD3DVector& b) {
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    if (!cache->AllocGeometry(24, 36, first, ix, vx)) return;
    constexpr int32_t kSize = 32;
    const TD3DVector faces[6][4] = {
        {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}},
        {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}},
        {{b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}},
        {{a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}},
        {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}},
        {{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}, {a.x, a.y, a.z}},
    };
    const TD3DVector normals[6] = {{0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            uint8_t* v = vx + kSize * (f * 4 + k);
            const float uv[2] = {0, 0};
            std::memcpy(v, &faces[f][k], 12);
            std::memcpy(v + 12, &normals[f], 12);
            std::memcpy(v + 24, uv, 8);
        }
        const uint16_t base = uint16_t(first + f * 4);
        const uint16_t q[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
        std::copy(q, q + 6, ix + f * 6);
    }
}

// The boxes as a world of the main arena scene: each turn the camera decides which are in
// view; those go into the per-layer caches of the arena's layers and show their outlines.
class TArenaBoxWorld : public TSuperXalObject, public IIXalSceneGameWorld {
public:
    // The boxes stand in a square of 6,000 around `centre`, the point the map's camera watches: some
    // in view, some not.
    TArenaBoxWorld(TXalGraphicScene_3D_PrincipaleTournament* scene, int32_t count, uint32_t seed, float centreX,
                   float centreY)
        : FScene(scene) {
        FPreset = XalNew<TArenaBoxPreset>();
        FPreset->Init();
        for (int32_t i = 0; i <= kColourCount; ++i) {
            auto* m = XalNew<ZIDMaterial>();
            const uint32_t c = i < kColourCount ? kColours[i] : kGroundColour;
            m->SetDiffuse(c);
            m->SetAmbient(c);
            FMaterials.push_back(m);
        }
        // Around the arena's centre, inside the camera's limit, standing on the map's ground.
        FTerrain = TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld();
        if (FTerrain && !FTerrain->GetHeights()) FTerrain = nullptr;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> posX(centreX - 3000, centreX + 3000), posY(centreY - 3000, centreY + 3000);
        std::uniform_real_distribution<float> size(15, 45), height(20, 150);
        std::uniform_int_distribution<int32_t> colour(0, kColourCount - 1);
        TModeleBoundingBox* model = TModeleBoundingBox::GetDefault();
        FBoxes.resize(size_t(std::max(count, 0)));
        GroundMin = FTerrain ? 1e30f : 0;
        GroundMax = FTerrain ? -1e30f : 0;
        for (TArenaBox& b : FBoxes) {
            const float w = size(rng), d = size(rng), h = height(rng);
            const float x = posX(rng), y = posY(rng);
            // The lowest corner sets the foot, so no side floats over a slope; the highest, the
            // top, so the whole height stands above the ground.
            const float corners[4] = {Ground(x, y), Ground(x + w, y), Ground(x, y + d), Ground(x + w, y + d)};
            const float low = *std::min_element(corners, corners + 4), high = *std::max_element(corners, corners + 4);
            b.Min = {x, y, low};
            b.Max = {x + w, y + d, high + h};
            GroundMin = std::min(GroundMin, low);
            GroundMax = std::max(GroundMax, high);
            b.Colour = colour(rng);
            if (!model) continue;
            // A hair larger than the box, so its lines are not lost in the faces.
            b.Outline = XalNew<TSupportGraphicBoundingBox>();
            b.Outline->SetBottomColor(0xFF202020u);
            b.Outline->SetTopColor(0xFFFFFFFFu);
            b.Outline->Setup({b.Min.x - 0.5f, b.Min.y - 0.5f, b.Min.z}, {b.Max.x + 0.5f, b.Max.y + 0.5f, b.Max.z + 0.5f},
                             0, model);
        }
    }
    void ReleaseResources() override {
        for (TArenaBox& b : FBoxes) XalFreeAndNil(b.Outline);
        // The caches hold the materials and the preset: they go first.
        for (TObjetARendreCacheMultiCalque* c : FCaches)
            if (c) c->ReleaseRef();
        FCaches.clear();
        for (ZIDMaterial* m : FMaterials) XalFree(m);
        FMaterials.clear();
        XalFreeAndNil(FPreset);
        TSuperXalObject::ReleaseResources();
    }

    bool IsFirstFrameDone() const override { return FFirstDone; }
    void ClearDisplayReady() override {}
    void InitOnFirstFrame() override {
        FFirstDone = true;
        // One cache per colour in the arena's layer-set array, found by key.
        TObjetARendreCacheMultiCalqueDico* dico = TObjetARendreCacheMultiCalqueDico::Global();
        if (!dico || !FScene->MultiCalqueArene) return;
        for (ZIDMaterial* m : FMaterials) {
            TObjetARendreCacheMultiCalque* c = dico->FindOrCreateByTexture(
                TArenaBoxObject::StaticClass(), FScene->MultiCalqueArene, false, FPreset, m, nullptr);
            if (c) c->AddRef();
            FCaches.push_back(c);
        }
    }
    void Display() override {
        TSuperCameraNavigator* camera = FScene->GetCamera();
        Visible = 0;
        std::vector<TObjetARendreCache*> objects(FCaches.size(), nullptr);
        for (size_t i = 0; i < FCaches.size(); ++i) {
            TObjetARendre* o = FCaches[i] ? FCaches[i]->GetObjetARendre(FCaches[i]->Array()->StartLevel()) : nullptr;
            objects[i] = dynamic_cast<TObjetARendreCache*>(o);
            if (objects[i]) objects[i]->BeginFrame();
        }
        // Without a terrain the boxes stand on a flat ground of their own.
        if (TObjetARendreCache* ground = FTerrain || objects.empty() ? nullptr : objects.back())
            PushLitBox(ground, {0, 0, -4}, {3200, 3200, 0});
        for (TArenaBox& b : FBoxes) {
            bool partial = false;
            b.Visible = false;
            if (camera) camera->TestBox(b.Min, b.Max, 0, b.Visible, partial);
            if (b.Outline && b.Outline->Visible() != b.Visible) b.Outline->SetVisible(b.Visible);
            if (!b.Visible) continue;
            ++Visible;
            if (TObjetARendreCache* o = objects[size_t(b.Colour)]) PushLitBox(o, b.Min, b.Max);
        }
        for (TObjetARendreCache* o : objects)
            if (o) o->EndFrame();
    }

    int32_t Total() const { return int32_t(FBoxes.size()); }
    bool OnTerrain() const { return FTerrain != nullptr; }
    int32_t Visible = 0;
    // The ground heights under the boxes' corners.
    float GroundMin = 0, GroundMax = 0;

private:
    // The terrain's height at a world point, 0 without a terrain.
    float Ground(float x, float y) const {
        if (!FTerrain || !(FTerrain->UnitsPerSample > 0)) return 0;
        const float ups = FTerrain->UnitsPerSample;
        return FTerrain->GetHeights()->GetInterpolatedClamped((x - FTerrain->OrigineX) / ups,
                                                              (y - FTerrain->OrigineY) / ups);
    }

    TSuperGameWorld_NewDalle3D* FTerrain = nullptr;  // the map's, nil when it has none
    TXalGraphicScene_3D_PrincipaleTournament* FScene;
    TArenaBoxPreset* FPreset = nullptr;
    std::vector<ZIDMaterial*> FMaterials;  // the colours, then the ground's
    std::vector<TObjetARendreCacheMultiCalque*> FCaches;
    std::vector<TArenaBox> FBoxes;
    bool FFirstDone = false;
};

// The objects the program's root keeps before its modules run: the flags, the database, the
// parser, the data root, the application module with the libraries' step routines.
struct TProgramBase {
    explicit TProgramBase(const std::string& dataRoot) {
        RegisterDataLanguageClasses();
        RegisterAppClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        RegisterWorldClasses();
        RegisterEffectsClasses();
        RegisterRenderWorldClasses();
        if (!TQDLParser::Global()) Parser = XalNew<TQDLParser>();
        Flags = XalNew<TCFFlags>();
        Db = XalNew<TQDLDatabase>();
        Dm = TDirectoryManager::CreateOnRoot(dataRoot);
        App = XalNew<TXalCluster_Application>("Vargants Arena", true);
        RegisterLibrarySteps(App->Steps());
    }
    ~TProgramBase() {
        TMainOptionGraphicStaticInformation::ReleaseVideoSettings();
        ReleaseCurrentGraphicConfig();
        XalFree(App);
        platform::Application().Reset();
        // What the loads registered and nobody took.
        TNewList* all = Db->ListAllObjects();
        std::vector<TSuperXalObject*> left;
        for (int i = 0; i < all->GetCount(); ++i) left.push_back(all->GetItem(i));
        XalFree(all);
        for (TSuperXalObject* o : left)
            if (Db->IsRegistered(o)) XalFree(o);
        XalFree(Dm);
        XalFree(Db);
        XalFree(Flags);
        XalFree(Parser);
    }
    TProgramBase(const TProgramBase&) = delete;
    TProgramBase& operator=(const TProgramBase&) = delete;

    TQDLParser* Parser = nullptr;
    TCFFlags* Flags = nullptr;
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
    TXalCluster_Application* App = nullptr;
};

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

bool TArenaMapOption::Parse(const std::string& a) {
    if (StartsWith(a, "--map=")) {
        FMap = a.substr(6);
        // The name becomes part of a data path: letters, digits and '_' only.
        const bool plain = !FMap.empty() && std::all_of(FMap.begin(), FMap.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (!plain) {
            std::cerr << "sceneview: --map takes a map name (letters, digits, _), as in --map=Duel\n";
            FFailed = true;
        }
        return true;
    }
    if (StartsWith(a, "--data=")) {
        FData = a.substr(7);
        if (FData.empty()) {
            std::cerr << "sceneview: --data takes a folder\n";
            FFailed = true;
        }
        return true;
    }
    if (a == "--overdraw") {
        FOverDraw = true;
        return true;
    }
    return false;
}

TArenaMapOption* TArenaMapOption::Find(const std::vector<std::unique_ptr<ISceneViewOption>>& options) {
    for (const auto& o : options)
        if (auto* m = dynamic_cast<TArenaMapOption*>(o.get())) return m;
    return nullptr;
}

std::string TArenaMapOption::MapFolderOf(const std::string& map) { return "Data\\Cartes\\Map" + map + "\\"; }

int TArenaMapOption::Run(const TArenaMapSettings& s) {
    if (FMap.empty()) {
        std::cerr << "sceneview: --overdraw measures the arena scene: give --map too\n";
        return 2;
    }
    std::string error;
    const std::string root = ToolDataRoot(FData, error);
    if (root.empty()) {
        std::cerr << "sceneview: " << error << "\n";
        return 2;
    }
    TConsoleDialogs dialogs;
    TProgramBase program(root);
    const std::string folder = MapFolderOf(FMap);
    if (!program.Dm->FileExists(folder + "Scene3D.Qdl") && !program.Dm->DirectoryExists(folder)) {
        std::cerr << "sceneview: no map " << FMap << " (" << folder << " below " << root << ")\n";
        return 2;
    }
    // Files written by name (screenshots) go to a folder of the user's, never the current one;
    // the data stays read from its root.
    const std::string shots = platform::UserDataFolder() + "Screenshots/";
    if (s.Shot) platform::CreateFolders(shots);
    program.Dm->SetRoot(shots);

    // The device owner on the asked backend: the first module's step finds it made.
    StartDirectX8Init(s.Backend);
    auto* dx = XalNew<TXalCluster_DirectX8Init>();
    auto* base = XalNew<TXalCluster_3DBase>();
    int rc = 0;
    try {
        dx->Run();
        base->Run();
    } catch (const std::exception& e) {
        std::cerr << "sceneview: start-up failed: " << e.what() << "\n";
        rc = 1;
    }
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectXResolutionReadOnly* r = init ? init->GetResolution() : nullptr;
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (rc == 0 && (!r || !w)) {
        std::cerr << "sceneview: no device after the start-up modules\n";
        rc = 1;
    }
    if (rc == 0) {
        std::cout << "running " << r->Width() << "x" << r->Height() << " on " << init->GraphicsSystem()->BackendName()
                  << " after " << dx->ClassName() << ", " << base->ClassName() << "\n";
        // The 3D module's sun and the 3D scenes module's main scene with its drawn boxes' model.
        auto* sun = XalNew<ZIDSunLight>(TD3DVector{0, 0, 1});
        sun->SetDirection(0, -1, -1);
        sun->SetAmbient(0xFF505050u);
        auto* scene = XalNew<TXalGraphicScene_3D_PrincipaleTournament>();
        auto* model = XalNew<TModeleBoundingBoxSimple>(scene->CalqueBoundingBox, nullptr, nullptr);
        TModeleBoundingBox::SetDefault(model);
        scene->MapFolder = folder;
        scene->LoadWorld();
        // Around the point the map's top view follows (the old arena's centre without one).
        float centreX = 1600, centreY = 1600;
        if (auto* d = scene->GetDescription())
            if (auto* top = dynamic_cast<TCameraMover3DVueDuDessus*>(d->CameraMover)) {
                centreX = top->PositionToFollow_X;
                centreY = top->PositionToFollow_Y;
            }
        auto* world = XalNew<TArenaBoxWorld>(scene, s.Boxes, s.Seed, centreX, centreY);
        scene->AddGameWorld(world);
        std::cout << "map " << FMap << " loaded (" << folder << " below " << root << ")"
                  << (scene->GetDescription() ? "" : ", without its description") << "\n";
        if (world->OnTerrain() && world->Total() > 0)
            std::cout << "boxes stand on the terrain (ground " << int(world->GroundMin) << " to "
                      << int(world->GroundMax) << ")\n";
        auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
        // The frames asked, the screenshot with the last; then the overdraw's frame.
        const int32_t frames = s.Frames + (FOverDraw ? 1 : 0);
        for (int32_t f = 0; f < frames && container; ++f) {
            const bool overdraw = FOverDraw && f == frames - 1;
            const bool shot = s.Shot && f == s.Frames - 1;
            ++program.Flags->FTurnNumber;
            scene->UpdateNow();
            if (overdraw) scene->SetOverDrawUtil(XalNew<TOverDrawUtil>());
            scene->TakeAScreenShot = shot;
            w->NbDrawPrimitiveCalled = 0;
            w->NbTriangleDrawed = 0;
            container->DrawFrame();
            if (shot && !scene->LastScreenShotName().empty())
                std::cout << "saved " << shots << scene->LastScreenShotName() << " ("
                          << r->Width() << "x" << r->Height() << ")\n";
            if (s.Stats && f == s.Frames - 1) {
                std::cout << "  frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbTriangleDrawed
                          << " triangles\n  layers:";
                for (const std::string& layer : scene->DrawnLayers()) std::cout << " " << layer;
                std::cout << "\n  per-layer caches: " << TObjetARendreCacheMultiCalqueDico::Global()->Count() << "\n";
            }
            w->Present();
        }
        std::cout << "visible " << world->Visible << " of " << world->Total() << " boxes\n";
        if (s.Shot && scene->LastScreenShotName().empty()) {
            std::cerr << "sceneview: no screenshot was written\n";
            rc = 1;
        }
        // The world's boxes sit in the layers and on the model: they go first, the layers last.
        scene->UnloadWorld();
        TModeleBoundingBox::ClearDefault();
        XalFree(model);
        XalFree(scene);
        XalFree(sun);
    }
    base->Shutdown();
    dx->Shutdown();
    XalFree(base);
    XalFree(dx);
    return rc;
}

std::unique_ptr<ISceneViewOption> MakeArenaMapOption() { return std::make_unique<TArenaMapOption>(); }
