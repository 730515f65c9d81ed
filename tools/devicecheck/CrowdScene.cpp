/*
 * Paints a small picture of spectators, gives it to the demo crowd as two animations, runs the
 * world for some turns and draws one frame of the result. DrawCrowdScene first builds the render
 * managers by hand. It then passes the picture through CrowdAnimations, which cuts it into frames
 * that share one object to render, and hands that container to the particle son. Halfway through
 * the turns the mood rises, so that both poses should be present when the particles are counted.
 * The teardown frees things in roughly the reverse order of their creation, on the success path
 * and the load-failure path alike.
 */
#include "tools/devicecheck/CrowdScene.h"
#include "tools/devicecheck/EffectSceneWorld.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/EffectsClasses.h"
#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Targa.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/decals/MobileSonNewDecal.h"
#include "render/world/decals/SuperSupportForDecal.h"
#include "render/world/decals/TextureAnimation.h"
#include "render/world/particles/MobileSonParticule.h"
#include "render/world/particles/Particule.h"
#include "render/world/crowd/ArenaCrowd.h"
#include "render/world/crowd/CrowdMood.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

namespace fs = std::filesystem;

namespace {

// Simulated seconds per world turn. The printed duration is the turn count times this value, 40 ×
// 0.05 = 2 s.
constexpr double kCrowdTurn = 0.05;
constexpr int kCrowdTurns = 40;  // two simulated seconds
// Frames are counted per pose, so the picture is 2 × 4 × 32 = 256 pixels wide and 48 high. The
// painter and CrowdAnimations both compute the layout from these constants.
constexpr int kCrowdFrames = 4, kCrowdCellW = 32, kCrowdCellH = 48;

// Spectators: eight frames side by side, four seated then four cheering; each frame a figure in its own
// shirt colour, swaying a little from frame to frame.
TDXSurfaceForTextureIm* MakeCrowdPicture() {
    TTarga picture(kCrowdCellW * kCrowdFrames * 2, kCrowdCellH);
    picture.HasAlpha = true;
    const uint32_t shirts[kCrowdFrames] = {0xFFD03030u, 0xFF3060D0u, 0xFFE0C020u, 0xFF30A040u};
    for (int row = 0; row < 2; ++row)
        for (int f = 0; f < kCrowdFrames; ++f) {
            // The row picks the pose, not a line of the picture: all cells lie side by side.
            // Cheering frame 2 is cell 4 + 2 = 6 and starts at x = 192.
            const int ox = (row * kCrowdFrames + f) * kCrowdCellW, oy = 0;
            // Even frames lean left and odd ones right, which puts the head's centre at x = 14 or
            // x = 17 within the cell.
            const float sway = float(f % 2 ? 1 : -1) * 1.5f;
            auto put = [&](int x, int y, uint32_t argb) {
                // Coordinates are local to the cell, and the bounds test keeps a figure from
                // painting into its neighbour's cell.
                if (x >= 0 && x < kCrowdCellW && y >= 0 && y < kCrowdCellH) picture.SetArgb(ox + x, oy + y, argb);
            };
            // Give the whole cell alpha 0 first, so that what the figure leaves uncovered is
            // transparent.
            for (int y = 0; y < kCrowdCellH; ++y)
                for (int x = 0; x < kCrowdCellW; ++x) put(x, y, 0x00000000u);
            // Image rows run from the top: the head near row 8, the body below it.
            const float hx = 15.5f + sway, hy = row ? 9.0f : 13.0f;
            for (int y = 0; y < kCrowdCellH; ++y)
                for (int x = 0; x < kCrowdCellW; ++x) {
                    // Head, body and legs are stacked from hy. Seated (hy = 13), the head takes
                    // rows 9 to 17, the body 18 to 34 and the legs 35 to 44; cheering moves all of
                    // it up by 4 rows.
                    const float dx = float(x) - hx, dy = float(y) - hy;
                    if (dx * dx + dy * dy <= 20) put(x, y, 0xFFE8C8A0u);
                    const bool body = std::fabs(float(x) - hx) <= 6 && float(y) > hy + 4 && float(y) < hy + 22;
                    if (body) put(x, y, shirts[f]);
                    const bool legs = std::fabs(float(x) - hx) <= 5 && float(y) >= hy + 22 && float(y) < hy + 32;
                    if (legs) put(x, y, 0xFF303040u);
                }
            // Arms: down along the body when seated, raised when cheering.
            for (int t = 0; t < 12; ++t) {
                // The arm is drawn one row per step, two pixels wide. Seated it runs from row 19
                // down to 30 at a fixed distance; cheering it climbs from row 15 to 4 while ax
                // grows from 7 to 9.2, so the raised arms spread.
                const float k = float(t);
                const float ay = row ? hy + 6 - k : hy + 6 + k;
                const float ax = row ? 7 + k * 0.2f : 8.0f;
                put(int(hx - ax), int(ay), shirts[f]);
                put(int(hx - ax) + 1, int(ay), shirts[f]);
                put(int(hx + ax), int(ay), shirts[f]);
                put(int(hx + ax) - 1, int(ay), shirts[f]);
            }
        }
    // The caller gives the returned surface back with ReleaseRef once the layers and the cache are
    // gone.
    return UploadScenePicture("CrowdSceneSpectators", picture);
}

// Passed to the cache dictionary beside the StaticClass of the same type, so a change of type has
// to be made in both places.
TObjetARendreCache* MakeCrowdWorldObject() { return XalNew<TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex>(); }

// The picture's two halves as two animations of four frames in `object`.
TTextureAnimationContainer* CrowdAnimations(TObjetARendreCache* object, std::vector<TSuperXalObject*>& owned) {
    // The caller frees the container, then what was collected in `owned`.
    auto* container = XalNew<TTextureAnimationContainer>();
    for (int row = 0; row < 2; ++row) {
        auto* animation = XalNew<TTextureAnimation>();
        for (int f = 0; f < kCrowdFrames; ++f) {
            auto* small = XalNew<TTextureSmall>();
            // Cell bounds as fractions of the picture's width: cheering frame 2 is cell 6 of 8, so
            // U runs from 0.75 to 0.875.
            const float cells = float(2 * kCrowdFrames), cell = float(row * kCrowdFrames + f);
            small->minU = cell / cells, small->maxU = (cell + 1) / cells;
            // The quad's first corners are its bottom: the picture's lower edge.
            small->minV = 1, small->maxV = 0;
            auto* holder = XalNew<TTSEncaps>(small);
            // The small texture goes in before the holder built on it, so freeing the list
            // backwards frees the holder first.
            owned.push_back(small);
            owned.push_back(holder);
            animation->AddFrame(object, holder);
        }
        // The order of adding matters: the seated animation comes first and the cheering one
        // second, and the count in DrawCrowdScene takes index 0 as seated.
        container->AddAnimation(animation);
    }
    return container;
}

}  // namespace

int DrawCrowdScene(TXalDirectX8Init* init, bool stats) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    // Leaves before anything is created, so there is nothing to free on this path.
    if (!instance || !instance->Device()) return 1;
    // A constant seed, so that the random draws repeat from run to run.
    XalRandomize(1789);
    auto* options = XalNew<TD3DEngine_Option>();
    auto* w = XalNew<TXalD3DDeviceEncapsulor>();
    CreateVertexClassesAndTypes();
    CreateSurfaceFactories();
    auto* vbm = XalNew<TVBVideoManagor>();
    auto* ibm = XalNew<TIBVideoManagor>();
    auto* textures = XalNew<TTextureManagor>();
    auto* presetDico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    grouper->TestDeviceCaps(instance->DeviceInfo ? instance->DeviceInfo->Caps : platform::TDeviceCaps{}, "Device");
    CreateGamePresets();
    auto* cacheDico = XalNew<TObjetARendreCacheDico>();
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "CrowdScene", 0, 1, 1);
    TCalqueIMTerminal* standLayer = layers->GetLayerSet(0)->GetCalque(0);
    TDXSurfaceForTextureIm* spectators = MakeCrowdPicture();
    TXalD3DRenderStateUseSubMode* preset = TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance();
    TObjetARendreCache* object =
        cacheDico->Get(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass(), &MakeCrowdWorldObject,
                       standLayer, spectators, nullptr, preset);
    std::vector<TSuperXalObject*> owned;
    TTextureAnimationContainer* animations = CrowdAnimations(object, owned);

    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    // Without a resolution the viewport falls back to 800 × 600.
    const uint32_t width = res ? uint32_t(res->Width()) : 800u, height = res ? uint32_t(res->Height()) : 600u;
    auto* viewport = XalNew<TXalViewport>(width, height);
    // From the arena floor, towards the northern stands.
    TD3DVector eye{4080, 4400, 1250}, look{0, 3700, -380};
    // `look` is a direction, not a target point. It becomes about (0, 0.995, -0.102), a view along
    // +y tilted slightly down.
    VecNormalize(look);
    auto* camera = XalNew<TSuperCameraNavigator>(eye, look, kVecZ, 10.0f, 20000.0f, 0.9f, viewport);

    int rc = 0;
    int32_t seated = 0, cheering = 0, count = 0;
    {
        // The inner block ends the world's life before the camera, viewport and animations used
        // inside it are freed.
        TEffectSceneWorld world(kCrowdTurn);
        auto* scene = XalNew<TXalGraphicScene_3D>("CrowdScene", camera, nullptr, viewport);
        std::string why;
        const std::string data = (fs::path(TDirectoryManager::BuildDataRoot()) / "DataLight/Effet/Demo/Foule.qdl").string();
        // A failed load sets the exit status instead of returning, so the teardown below still
        // runs.
        if (!world.Load(data, why)) {
            std::cout << "crowd: demo crowd not loaded: " << why << "\n";
            rc = 1;
        } else {
            // The casts give null for an object of another type. The launch and its turns are then
            // skipped, and the frame is drawn without them.
            auto* crowd = dynamic_cast<TEffetDescriptor*>(world.Db->FindObject("FouleArene"));
            auto* mood = dynamic_cast<TGroupeCoherentAreneHumeur*>(world.Db->FindObject("HumeurDuPublic"));
            TunitBalise* arena = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(
                {0, 0, 0}, nullptr, {1, 0, 0});
            auto* son = arena->GetMobilePosition()->CreateSon<TMobileSonParticule_NewDecal3D>();
            // 70 by 105 keeps the 2:3 shape of a 32 by 48 cell, so the figures are not stretched.
            son->InitSupport(scene, false, 70, 105, 0.5f, 0.0f);
            son->SetContainer(animations);
            // One turn before the launch; the printed duration leaves it out.
            world.Turn();
            if (crowd && mood) {
                // Calm at first, then the match heats up: the mixed behaviour stands a part up.
                mood->SetExcitation(0);
                world.Launch(crowd, arena, son);
                for (int t = 0; t < kCrowdTurns; ++t) {
                    // Turns 0 to 19 run calm and turns 20 to 39 at 0.5, one simulated second each.
                    if (t == kCrowdTurns / 2) mood->SetExcitation(0.5f);
                    world.Turn();
                }
            }
            count = son->GetParticleCount();
            // The list may be null, which leaves both counts at zero.
            for (TXalListNode* n = son->GetParticles() ? son->GetParticles()->Head() : nullptr; n; n = n->GetNext())
                (static_cast<TParticule*>(n)->AnimationIndex ? cheering : seated) += 1;

            w->BeginScene();
            // The buffer and texture managers begin their frame before the layers render, and the
            // textures end theirs before the scene closes.
            vbm->BeginFrame();
            ibm->BeginFrame();
            textures->BeginFrame();
            platform::IDevice* device = instance->Device();
            device->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF202838u, 1.0f, 0);
            device->SetTransform(platform::kTransformView, SceneToDevice(camera->GetViewMatrix()));
            device->SetTransform(platform::kTransformProjection, SceneToDevice(camera->GetProjectionMatrix()));
            layers->Render();
            textures->EndFrame();
            w->EndScene();
            std::cout << "crowd: " << count << " spectators (" << seated << " seated, " << cheering
                      << " cheering) after " << kCrowdTurns * kCrowdTurn << " s\n";
            if (stats)
                std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbTriangleDrawed
                          << " triangles\n";
            // A drawn frame is not enough: the run also fails when either pose is missing, since
            // the change of mood would then not show.
            if (count == 0 || seated == 0 || cheering == 0) rc = 1;
        }
        // The scene was built on the camera and viewport, so it goes before them, while the world
        // still exists.
        XalFree(scene);
        TArenaSwitch::ReleaseInstance();
    }
    XalFree(camera);
    XalFree(viewport);
    XalFree(animations);
    // The container's frames point to these holders, so they are freed after it.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) XalFree(*it);
    XalFree(layers);
    XalFree(cacheDico);
    spectators->ReleaseRef();
    ReleaseGamePresets();
    XalFree(grouper);
    XalFree(presetDico);
    XalFree(textures);
    // The loop takes the pointers by reference, so the slots in the shared render core become null
    // and keep no dangling loader.
    for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    ReleaseSurfaceFactories();
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(options);
    return rc;
}
