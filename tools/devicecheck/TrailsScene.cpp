/*
 * Draws one frame of a walking lantern's light and fading trail, building the render engine it
 * needs by hand and taking it down again. A bearer is moved along an arc step by step while its
 * light and trail, both built from caracs, follow. Then the ground's vertex colours are computed
 * from the light's last position, and the trail is copied into an object to render of its own.
 * Both objects are drawn through two calques of one layer set. Setup, walk, filling, drawing and
 * release must keep this order, since each stage uses what the one before left behind.
 */
#include "tools/devicecheck/TrailsScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "app/graphics/XalDirectXResolution.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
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
#include "render/scene/arena/ZIDLight.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/lights/LightCarac.h"
#include "render/world/trails/GraphicCaracTraine.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/VisibleSons.h"

namespace {

// The trail's texture: white, opaque where sections are new (u = 0), fading out to u = 1.
TDXSurfaceForTextureIm* MakeTrailPicture() {
    TTarga picture(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // Falls from 1 in column 0 to 0 in column 31, so the far end is fully transparent.
            const float along = 1.0f - float(x) / 31.0f;
            // The middle rows 7 and 8 get 1 - 0.5/9 = 0.94 and the outer rows 0 and 15 get 0.17,
            // so the ribbon's long edges are soft. The highest alpha is 240, in column 0.
            const float across = 1.0f - std::fabs(float(y) - 7.5f) / 9.0f;
            const uint32_t alpha = uint32_t(std::clamp(along * across, 0.0f, 1.0f) * 255.0f);
            picture.SetArgb(x, y, alpha << 24 | 0xFFFFFFu);
        }
    auto* t = XalNew<TDXSurfaceForTextureIm>();
    t->CreateFromTarga("TrailsSceneRibbon", 0, picture);
    // This reference is the scene's own; DrawTrailsScene gives it back with ReleaseRef during its
    // teardown.
    t->AddRef();
    return t;
}

// White with full alpha, so that multiplying by it leaves the ground's computed vertex colours
// unchanged. The caller owns one reference, as with the ribbon's picture.
TDXSurfaceForTextureIm* MakeWhitePicture() {
    TTarga picture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture.SetArgb(x, y, 0xFFFFFFFFu);
    auto* t = XalNew<TDXSurfaceForTextureIm>();
    t->CreateFromTarga("TrailsSceneWhite", 0, picture);
    t->AddRef();
    return t;
}

// Left-handed view matrix for row vectors: the axes fill the columns and the translation sits in
// the last row. The eye must differ from the target and `up` must not be parallel to the view
// direction, or an axis has no length to normalize. The scene's eye (0, -420, 330) and target (0,
// 20, 0) give z = (0, 0.8, -0.6), x = (-1, 0, 0) and y = (0, 0.6, 0.8).
platform::TDeviceMatrix TrailsLookAt(const TD3DVector& eye, const TD3DVector& at, const TD3DVector& up) {
    TD3DVector z{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    VecNormalize(z);
    TD3DVector x{up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x};
    VecNormalize(x);
    const TD3DVector y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    auto dot = [&eye](const TD3DVector& a) { return a.x * eye.x + a.y * eye.y + a.z * eye.z; };
    platform::TDeviceMatrix m;
    const float rows[4][4] = {{x.x, y.x, z.x, 0}, {x.y, y.y, z.y, 0}, {x.z, y.z, z.z, 0}, {-dot(x), -dot(y), -dot(z), 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.M[r][c] = rows[r][c];
    return m;
}

// Left-handed projection with `fovY` in radians. After the division by w, which is the view depth,
// `zn` maps to 0 and `zf` to 1, so the two must differ and `zn` must be above 0.
platform::TDeviceMatrix TrailsPerspective(float fovY, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    platform::TDeviceMatrix m;
    const float rows[4][4] = {{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.M[r][c] = rows[r][c];
    return m;
}

// A little ambient plus the point light's diffuse, fading linearly to its range, on an upward
// facing surface: what the fixed pipeline gives a lit ground of one normal.
uint32_t LitGroundColour(const ZIDLightPoint* light, float x, float y) {
    const platform::TDeviceLight& l = light->Record();
    // The ground lies at z = 0, so the light's own height is the whole vertical distance.
    const float dx = l.Position.X - x, dy = l.Position.Y - y, dz = l.Position.Z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A range of 0 leaves only the ambient, 0xFF191C28, and avoids a division by zero. With a
    // range of 260, a point 90 below the light gets 1 - 90/260 = 0.65.
    const float fade = l.Range > 0 ? std::max(0.0f, 1.0f - d / l.Range) : 0.0f;
    // Cosine of the angle between the upward normal and the direction to the light; a light below
    // the ground gives 0.
    const float facing = d > 0 ? std::max(0.0f, dz / d) : 1.0f;
    // The carac's light is half its colour: twice it gives the colour the data wrote.
    const float k = 2.0f * fade * facing;
    // Clamping before the cast keeps a bright channel from spilling into its neighbour's bits when
    // they are packed.
    auto channel = [k](float c, float ambient) { return uint32_t(std::clamp(ambient + c * k, 0.0f, 1.0f) * 255.0f); };
    return 0xFF000000u | channel(l.Diffuse.R, 0.10f) << 16 | channel(l.Diffuse.G, 0.11f) << 8 | channel(l.Diffuse.B, 0.16f);
}

// A grid of n × n cells on z = 0, centred on the origin, `size` wide.
int32_t WriteLitGround(TObjetARendreCache* object, const ZIDLightPoint* light, int32_t n, float size) {
    // Corners are shared between cells: n = 20 gives 441 vertices, 2400 indices and 800 triangles.
    const int32_t vertices = (n + 1) * (n + 1), indices = 6 * n * n;
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    if (!object->AllocGeometry(vertices, indices, first, ix, vx) || !ix || !vx) return 0;
    const int32_t stride = object->GetTypeVertex()->GetVertexSize();
    // Vertices are copied whole as TTraineVertex, so the object's vertex type must have exactly
    // that size. The 0 returned here makes the scene report failure.
    if (stride != int32_t(sizeof(TTraineVertex))) return 0;
    for (int32_t j = 0; j <= n; ++j)
        for (int32_t i = 0; i <= n; ++i) {
            const float x = (float(i) / float(n) - 0.5f) * size, y = (float(j) / float(n) - 0.5f) * size;
            const TTraineVertex v{x, y, 0, LitGroundColour(light, x, y), 0, float(i) / float(n), float(j) / float(n)};
            std::memcpy(vx + size_t(j * (n + 1) + i) * size_t(stride), &v, sizeof v);
        }
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            // Indices count from `first`, the grid's place in the buffer, and are 16 bits wide, so
            // first + (n + 1)² must not pass 65536. With first = 0 and n = 20, the first cell has
            // corners 0, 1, 21, 22 and triangles 0 1 22 and 0 22 21.
            const uint16_t a = uint16_t(first + j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                           d = uint16_t(c + 1);
            const uint16_t quad[6] = {a, b, d, a, d, c};
            std::memcpy(ix + 6 * (j * n + i), quad, sizeof quad);
        }
    return 2 * n * n;
}

}  // namespace

int DrawTrailsScene(TXalDirectX8Init* init, bool stats) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    // Tested before anything is created, so this return has nothing to release.
    if (!instance || !instance->Device()) return 1;
    XalGCModes() = TXalGCModes{};
    CreateXalGCSingletons();
    auto* flags = XalNew<TCFFlags>();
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
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "TrailsScene", 0, 1, 2);
    TCalqueIMTerminal* groundLayer = layers->GetLayerSet(0)->GetCalque(0);
    TCalqueIMTerminal* trailLayer = layers->GetLayerSet(0)->GetCalque(1);
    TDXSurfaceForTextureIm* ribbon = MakeTrailPicture();
    TDXSurfaceForTextureIm* white = MakeWhitePicture();

    // The caracs, as the demo lantern bearer's data gives them.
    auto* lightCarac = XalNew<TGraphicCaracPointLight>();
    lightCarac->ColorDiffuse = 0xFFFFB050u;
    lightCarac->Radius = 260;
    lightCarac->TranslateZ = 90;
    // The carac is filled in by code and not read from data, so XalLoaded is called by hand once
    // its fields are set.
    lightCarac->XalLoaded();
    auto* trailCarac = XalNew<TGraphicCaracTraine_Blend>();
    trailCarac->DureeEnSecondes = 1.2f;
    trailCarac->Z1 = 20, trailCarac->Z2 = 70;
    trailCarac->R = 255, trailCarac->G = 200, trailCarac->B = 90, trailCarac->A = 255;
    trailCarac->NbPointMax = 60;
    trailCarac->XalLoaded();

    // Ground and trail use the same vertex class but differ in calque, texture and render state,
    // so each has its own object to render.
    TObjetARendreCache* groundObject = cacheDico->Get(
        TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(), &TObjetARendreWithoutRepere_Small_L_Vertex::Make,
        groundLayer, white, nullptr, TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance());
    TObjetARendreCache* trailObject =
        cacheDico->Get(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                       &TObjetARendreWithoutRepere_Small_L_Vertex::Make, trailLayer, ribbon, nullptr,
                       trailCarac->GetRenderState());

    // The bearer walks an arc; its lantern's light and trail follow it.
    auto* bearer = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
    bearer->UpdateVisibility();
    // BuildMobile's result is cast to the type the scene needs; a null or another type shows up in
    // the test below.
    auto* light = dynamic_cast<TMobileSonLight*>(lightCarac->BuildMobile(bearer));
    auto* trail = dynamic_cast<TMobileSonTraine*>(trailCarac->BuildMobile(bearer));
    if (!light || !light->GetLight() || !trail) {
        std::cerr << "trails: the caracs built nothing\n";
        return 1;
    }
    trail->Init(trailObject, nullptr, trailCarac->DureeEnSecondes, trailCarac->NbPointMax);
    const int turns = 40;
    // 41 updates of 0.04 s last 1.64 s, longer than the trail's 1.2 s. About 30 steps fit in that
    // duration, well under the limit of 60 points.
    for (int t = 0; t <= turns; ++t) {
        // The angle runs from -2.2 to 1.2 radians on an ellipse centred on (-20, 30), taking the
        // bearer from about (-108, -59) to (34, 133).
        const float a = -2.2f + 3.4f * float(t) / float(turns);
        bearer->SetPosition({std::cos(a) * 150.0f - 20.0f, std::sin(a) * 110.0f + 30.0f, 0});
        trail->Update(0.04f);
    }

    // Done after the walk because the light is baked into the vertex colours: moving the bearer
    // later would not change the ground.
    const int32_t groundTriangles = WriteLitGround(groundObject, light->GetLight(), 20, 600);
    const bool ribbonDrawn = trail->DrawInto(trailObject);

    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    const float width = float(res ? res->Width() : 800), height = float(res ? res->Height() : 600);
    platform::IDevice* device = instance->Device();
    w->BeginScene();
    vbm->BeginFrame();
    ibm->BeginFrame();
    textures->BeginFrame();
    device->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF101418u, 1.0f, 0);
    device->SetTransform(platform::kTransformView, TrailsLookAt({0, -420, 330}, {0, 20, 0}, {0, 0, 1}));
    device->SetTransform(platform::kTransformProjection, TrailsPerspective(0.9f, width / height, 10, 3000));
    groundObject->EndFrame();
    trailObject->EndFrame();
    layers->Render();
    textures->EndFrame();
    w->EndScene();

    std::cout << "trails: ribbon of " << trail->GetUsed() << " sections (" << trail->GetIndexCount() / 3
              << " triangles" << (ribbonDrawn ? "" : ", not drawn") << "), ground " << groundTriangles
              << " triangles lit by a light of range " << light->GetLight()->Record().Range << "\n";
    // The counters belong to `w`, so they are read before it is freed.
    if (stats)
        std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbTriangleDrawed << " triangles\n";

    // The bearer is killed and the collector stepped while the caracs, textures and managers its
    // sons were built with still exist.
    bearer->Kill();
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    XalFree(trailCarac);
    XalFree(lightCarac);
    XalFree(layers);
    XalFree(cacheDico);
    ribbon->ReleaseRef();
    white->ReleaseRef();
    ReleaseGamePresets();
    XalFree(grouper);
    XalFree(presetDico);
    XalFree(textures);
    // The loaders hang on the global render context, which outlives this function, so each entry
    // is set to null as it is freed.
    for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    ReleaseSurfaceFactories();
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(options);
    XalFree(flags);
    // Last, as the collector's singletons were created before every object freed above.
    ReleaseXalGCSingletons();
    return groundTriangles > 0 && ribbonDrawn ? 0 : 1;
}
