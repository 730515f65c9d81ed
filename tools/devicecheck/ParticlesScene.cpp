/*
 * Runs a few particle effects on moving and still units, then draws one frame of the result. Two
 * pictures computed in memory become textures, and each is tied to cached render objects that also
 * hold a layer and a render preset. FramesOf cuts a picture into animation frames bound to one
 * such object, and the particle sons receive those frames through a container. The world is then
 * stepped turn by turn while effects feed the sons, and rendering the layers turns the live
 * particles into geometry. Everything is set up by hand, so the teardown at the end has to follow
 * the dependencies backwards.
 */
#include "tools/devicecheck/ParticlesScene.h"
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
#include "render/world/particles/ParticuleLauncher.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

namespace fs = std::filesystem;

namespace {

// Shared by the picture and its cutting into frames: 4 cells of 32 pixels give a 128 x 32 texture,
// and FramesOf must be told the same frame count or the cells would be cut in the wrong places.
constexpr int kPuffFrames = 4, kPuffCell = 32;
// Seconds per turn. It drives both the world's step and the runner's angle, so changing it also
// changes how far round its circle the runner gets.
constexpr double kTurn = 0.05;
constexpr int kTurns = 60;  // three simulated seconds

// Four frames of a soft puff side by side, each a little wider and thinner than the last.
TDXSurfaceForTextureIm* MakePuffPicture() {
    TTarga picture(kPuffCell * kPuffFrames, kPuffCell);
    // Soft edges: the picture keeps a full alpha channel rather than one bit.
    picture.HasAlpha = true;
    // One cell per frame; f * kPuffCell shifts the cell to its place in the row.
    for (int f = 0; f < kPuffFrames; ++f)
        for (int y = 0; y < kPuffCell; ++y)
            for (int x = 0; x < kPuffCell; ++x) {
                // 15.5 is the middle of pixels 0 to 31, which keeps the puff symmetrical in its
                // cell.
                const float dx = float(x) - 15.5f, dy = float(y) - 15.5f, r = std::sqrt(dx * dx + dy * dy);
                // The radii are 9, 11, 13 and 15. The last stays under the 15.5 between the centre
                // and the outermost pixels, so the cell's border is fully transparent and
                // neighbouring frames do not bleed into each other when the texture is filtered.
                const float radius = 9.0f + 2.0f * float(f);
                // The second factor lowers the peak to 1, 0.85, 0.70 and 0.55 from frame to frame;
                // max cuts off the negative values beyond the radius.
                const float a = std::max(0.0f, 1.0f - r / radius) * (1.0f - 0.15f * float(f));
                // Squaring softens the fall-off. In frame 0 the pixels nearest the centre have r =
                // 0.707, so a = 0.921 and the alpha is 216. The colour stays white everywhere, so
                // the shape is in the alpha alone.
                picture.SetArgb(f * kPuffCell + x, y, uint32_t(a * a * 255.0f) << 24 | 0xFFFFFFu);
            }
    // The caller keeps the returned surface and gives up its reference with ReleaseRef at the end
    // of the scene.
    return UploadScenePicture("ParticlesScenePuff", picture);
}

// A streak for the sparks: bright along its middle, fading to its long edges.
TDXSurfaceForTextureIm* MakeStreakPicture() {
    TTarga picture(16, 16);
    picture.HasAlpha = true;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distance from the long axis, from 0.067 on rows 7 and 8 to 1 on rows 0 and 15. The
            // alpha below is therefore 253 in the middle and 0 at both edges, and does not vary
            // along x.
            const float across = std::fabs(float(y) - 7.5f) / 7.5f;
            picture.SetArgb(x, y, uint32_t((1.0f - across * across) * 255.0f) << 24 | 0xFFFFFFu);
        }
    return UploadScenePicture("ParticlesSceneStreak", picture);
}

// These two are passed by address to the cache dictionary's Get as the way to make an object of
// the class asked for. The first kind holds vertices already in screen space, the second vertices
// still to be transformed by the device.
TObjetARendreCache* MakeScreenObject() { return XalNew<TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex>(); }
TObjetARendreCache* MakeWorldObject() { return XalNew<TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex>(); }

// One animation of the picture's frames (side by side, whole cells) in `object`.
TTextureAnimationContainer* FramesOf(TObjetARendreCache* object, int frames, std::vector<TSuperXalObject*>& owned) {
    // The animation is not added to owned, unlike the small textures and their holders. The caller
    // frees the returned container and the entries of owned, and nothing else from here.
    auto* animation = XalNew<TTextureAnimation>();
    for (int f = 0; f < frames; ++f) {
        auto* small = XalNew<TTextureSmall>();
        // With 4 frames, frame 1 covers u from 0.25 to 0.5. Dividing afresh for each bound makes
        // one frame end exactly where the next begins, and the last end at 1.
        small->minU = float(f) / float(frames), small->maxU = float(f + 1) / float(frames);
        small->minV = 0, small->maxV = 1;
        auto* holder = XalNew<TTSEncaps>(small);
        // The wrapped texture goes in before its holder, because the list is freed backwards and
        // the holder must go first.
        owned.push_back(small);
        owned.push_back(holder);
        animation->AddFrame(object, holder);
    }
    auto* container = XalNew<TTextureAnimationContainer>();
    container->AddAnimation(animation);
    return container;
}

}  // namespace

int DrawParticlesScene(TXalDirectX8Init* init, bool stats) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    // Leaves before anything is created, so there is nothing to undo here. Later failures set rc
    // instead and run through the whole teardown.
    if (!instance || !instance->Device()) return 1;
    // A constant seed, so that one run can be compared with another.
    XalRandomize(2718);
    auto* options = XalNew<TD3DEngine_Option>();
    auto* w = XalNew<TXalD3DDeviceEncapsulor>();
    CreateVertexClassesAndTypes();
    CreateSurfaceFactories();
    auto* vbm = XalNew<TVBVideoManagor>();
    auto* ibm = XalNew<TIBVideoManagor>();
    auto* textures = XalNew<TTextureManagor>();
    auto* presetDico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    // Without device information the test runs on default-constructed capabilities.
    grouper->TestDeviceCaps(instance->DeviceInfo ? instance->DeviceInfo->Caps : platform::TDeviceCaps{}, "Device");
    CreateGamePresets();
    auto* cacheDico = XalNew<TObjetARendreCacheDico>();
    // One layer set with three layers, used in index order for the ground, the sparks and the
    // smoke. All three are blended, so the picture depends on the order in which they are drawn.
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "ParticlesScene", 0, 1, 3);
    TCalqueIMTerminal* groundLayer = layers->GetLayerSet(0)->GetCalque(0);
    TCalqueIMTerminal* sparkLayer = layers->GetLayerSet(0)->GetCalque(1);
    TCalqueIMTerminal* smokeLayer = layers->GetLayerSet(0)->GetCalque(2);
    TDXSurfaceForTextureIm* puff = MakePuffPicture();
    TDXSurfaceForTextureIm* streak = MakeStreakPicture();
    TXalD3DRenderStateUseSubMode* screenPreset = TXalD3DRenderState_BlendAlphaTexture_Interface2D::GetInstance();
    TXalD3DRenderStateUseSubMode* groundPreset = TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance();
    // Smoke and sparks share a class and a preset and differ in layer and texture. The ground
    // object below takes the puff texture too, but with world-space vertices and a preset without
    // culling.
    TObjetARendreCache* smokeObject = cacheDico->Get(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex::StaticClass(),
                                                     &MakeScreenObject, smokeLayer, puff, nullptr, screenPreset);
    TObjetARendreCache* sparkObject = cacheDico->Get(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex::StaticClass(),
                                                     &MakeScreenObject, sparkLayer, streak, nullptr, screenPreset);
    TObjetARendreCache* groundObject =
        cacheDico->Get(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass(), &MakeWorldObject,
                       groundLayer, puff, nullptr, groundPreset);
    std::vector<TSuperXalObject*> owned;
    TTextureAnimationContainer* smokeFrames = FramesOf(smokeObject, kPuffFrames, owned);
    TTextureAnimationContainer* sparkFrames = FramesOf(sparkObject, 1, owned);
    TTextureAnimationContainer* groundFrames = FramesOf(groundObject, kPuffFrames, owned);

    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    const uint32_t width = res ? uint32_t(res->Width()) : 800u, height = res ? uint32_t(res->Height()) : 600u;
    auto* viewport = XalNew<TXalViewport>(width, height);
    // From this eye the line of sight meets z = 0 at about y = 195, close to the centre (0, 250)
    // of the runner's circle.
    TD3DVector eye{0, -900, 520}, look{0, 800, -380};
    VecNormalize(look);
    auto* camera = XalNew<TSuperCameraNavigator>(eye, look, kVecZ, 10.0f, 6000.0f, 0.9f, viewport);

    int rc = 0;
    int32_t smoke = 0, sparks = 0, trail = 0;
    {
        // Lives in the inner block so that it is destroyed before the camera, the animation frames
        // and the render objects are freed below.
        TEffectSceneWorld world(kTurn);
        auto* scene = XalNew<TXalGraphicScene_3D>("ParticlesScene", camera, nullptr, viewport);
        std::string why;
        const std::string data = (fs::path(TDirectoryManager::BuildDataRoot()) / "DataLight/Effet/Demo/Particules.qdl").string();
        if (!world.Load(data, why)) {
            std::cout << "particles: demo effects not loaded: " << why << "\n";
            rc = 1;
        } else {
            // The result is null when the object found is not an effect descriptor.
            auto find = [&world](const char* name) { return dynamic_cast<TEffetDescriptor*>(world.Db->FindObject(name)); };
            TunitBalise* chimney = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(
                {-260, 300, 0}, nullptr, {1, 0, 0});
            TunitBalise* forge = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(
                {280, 250, 60}, nullptr, {1, 0, 0});
            TunitBalise* runner = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(
                {0, 0, 0}, nullptr, {1, 0, 0});
            auto* smokeSon = chimney->GetMobilePosition()->CreateSon<TMobileSonParticule_NewDecal2D>();
            smokeSon->InitSupport(scene, false, 110, 110, 0.5f, 0.5f);
            // A container's frames are bound to one render object, so the kinds must match: the 2D
            // sons get frames of screen-space objects, the 3D sons those of the world-space one.
            smokeSon->SetContainer(smokeFrames);
            auto* sparkSon = forge->GetMobilePosition()->CreateSon<TMobileSonParticule_LigneEpaisse2D>();
            sparkSon->InitSupport(scene, false, 0, 14, 0, 0.5f);
            sparkSon->DureePourLigneEpaisse = 0.08f;
            sparkSon->SetContainer(sparkFrames);
            auto* trailSon = runner->GetMobilePosition()->CreateSon<TMobileSonParticule_NewDecal3D>();
            trailSon->InitSupport(scene, false, 150, 150, 0.5f, 0.5f);
            trailSon->SetContainer(groundFrames);
            // Decals beside them: a glow lying on the ground under the forge, and a marker at a
            // fixed pixel size over the runner, showing the third frame of the puff.
            auto* glow = forge->GetMobilePosition()->CreateSon<TMobileSonNewDecal3D>();
            glow->InitSupport(scene, 1000, 1000, 0.5f, 0.5f);
            glow->SetXalColor(0xC0FF8020u);
            // Borrows the trail's own animation, so the glow is drawn through the same render
            // object and needs no texture of its own.
            glow->SetAnimation(groundFrames->GetAnimation(0));
            auto* marker = runner->GetMobilePosition()->CreateSon<TMobileSonNewDecal2D>();
            marker->InitSupport(scene, 96, 96, 0.5f, 0.5f);
            marker->Pure2D = true;
            marker->SetXalPosition({0, -30, 0});
            marker->SetXalColor(0xFF60FF80u);
            // 0.6 of the way through four frames is 2.4, which falls in index 2, the third frame.
            marker->SetCursor(0.6f);
            marker->SetAnimation(smokeFrames->GetAnimation(0));
            // This turn comes before the first launch and is not part of kTurns, so the time
            // printed below covers the loop alone.
            world.Turn();
            world.Launch(find("Fumee"), chimney, smokeSon);
            world.Launch(find("Trainee"), runner, trailSon);
            for (int t = 0; t < kTurns; ++t) {
                // Turn 44 is 2.2 s into the loop. The sparks then get the remaining 16 turns, 0.8
                // s, and must still have live particles at the end for the scene to succeed.
                if (t == 44) world.Launch(find("Etincelles"), forge, sparkSon);
                // 0.08 radians a turn, or 24 units along a circle of radius 300. At t = 59 the
                // angle is 4.72, about three quarters of a circle.
                const float a = float(t) * float(kTurn) * 1.6f;
                // The runner moves before the world's turn, so that turn already works with the
                // new position.
                runner->SetPosition({std::cos(a) * 300.0f, 250.0f + std::sin(a) * 300.0f, 0});
                world.Turn();
            }
            smoke = smokeSon->GetParticleCount();
            sparks = sparkSon->GetParticleCount();
            trail = trailSon->GetParticleCount();

            w->BeginScene();
            vbm->BeginFrame();
            ibm->BeginFrame();
            textures->BeginFrame();
            platform::IDevice* device = instance->Device();
            device->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF1C2230u, 1.0f, 0);
            // The ground particles and the glow need these matrices. Screen-space vertices bypass
            // the device's transforms.
            device->SetTransform(platform::kTransformView, SceneToDevice(camera->GetViewMatrix()));
            device->SetTransform(platform::kTransformProjection, SceneToDevice(camera->GetProjectionMatrix()));
            // The sons' drawers write their particles while the layers draw.
            layers->Render();
            textures->EndFrame();
            w->EndScene();
            std::cout << "particles: " << smoke + sparks + trail << " live (smoke " << smoke << ", sparks " << sparks
                      << ", trail " << trail << ") and 2 decals after " << kTurns * kTurn << " s in "
                      << cacheDico->Count() << " objects to render\n";
            if (stats)
                std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbTriangleDrawed
                          << " triangles\n";
            // An effect without a live particle counts as a failure even though the frame was
            // drawn.
            if (smoke == 0 || sparks == 0 || trail == 0) rc = 1;
        }
        XalFree(scene);
    }
    // The camera was built on the viewport, so it goes first.
    XalFree(camera);
    XalFree(viewport);
    XalFree(smokeFrames);
    XalFree(sparkFrames);
    XalFree(groundFrames);
    // Backwards, so each holder is freed before the small texture it wraps.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) XalFree(*it);
    XalFree(layers);
    XalFree(cacheDico);
    // The scene's own references are dropped once the render objects using these textures are
    // gone.
    puff->ReleaseRef();
    streak->ReleaseRef();
    ReleaseGamePresets();
    XalFree(grouper);
    XalFree(presetDico);
    XalFree(textures);
    // The reference to the pointer matters: it lets the array's own entry be set to null rather
    // than a copy, so no dangling loader stays in the shared context.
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
