/*
 * Writes three kinds of decals into shared objects to render and draws them in one frame: thick
 * lines and animated bursts in screen coordinates, and bursts lying on the ground under a
 * perspective camera. Two painted pictures supply the textures, and each kind has its own decal
 * writer, object and layer. The writers fill the objects first; the objects are then closed and
 * the layers render them. A shared counter records whether each quad was accepted, and a single
 * refusal makes the whole run fail.
 */
#include "tools/devicecheck/DecalsScene.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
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
#include "render/world/decals/SuperSupportForDecal.h"
#include "render/world/decals/TextureAnimation.h"
#include "render/world/decals/TextureAnimationDescriptor.h"

namespace {

// The burst picture is 4 × 32 = 128 pixels wide and 32 high; the texture coordinates in
// DrawDecalsScene are computed from the same two constants.
constexpr int kFrames = 4, kCell = 32;

// Four frames side by side in one picture, as the texture grouper packs them: a burst whose
// ring widens frame by frame, on a transparent ground. The last frame leaves a border of 6
// transparent pixels that the grouper would cut away; its small texture says so.
TDXSurfaceForTextureIm* MakeBurstPicture() {
    TTarga picture(kCell * kFrames, kCell);
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                // 15.5 is the middle of pixels 0 to 31, so the burst is symmetric in its cell.
                const float dx = float(x) - 15.5f, dy = float(y) - 15.5f, r = std::sqrt(dx * dx + dy * dy);
                // The ring's radius is 4, 7, 10 and 13 pixels over the four frames.
                const float ring = 4.0f + 3.0f * float(f), d = std::fabs(r - ring);
                // The ring fades out 3.5 pixels either side of its radius, and a core that ends at
                // radius 4 is added. In frame 0 at r = 2 that gives about 0.43 + 0.5 = 0.93.
                float a = std::max(0.0f, 1.0f - d / 3.5f) + std::max(0.0f, 1.0f - r / 4.0f);
                // Leaves pixels 6 to 25 of the last cell. The same 6 is the border used for that
                // frame's small texture, so the two must change together.
                if (f == kFrames - 1 && (x < 6 || x >= kCell - 6 || y < 6 || y >= kCell - 6)) a = 0;
                const uint32_t alpha = uint32_t(std::min(1.0f, a) * 255.0f);
                // Green falls from 255 to 135 and blue rises from 80 to 230 under full red, so
                // each frame can be told apart by its colour.
                const uint32_t g = uint32_t(255 - f * 40), b = uint32_t(80 + f * 50);
                picture.SetArgb(f * kCell + x, y, alpha << 24 | 0xFF0000u | g << 8 | b);
            }
    auto* t = XalNew<TDXSurfaceForTextureIm>();
    t->CreateFromTarga("DecalsSceneBurst", 0, picture);
    // This reference belongs to the caller, which releases it after the layers and the cache
    // dictionary are freed.
    t->AddRef();
    return t;
}

// A soft bar for thick lines: opaque along its middle, fading to its long edges.
TDXSurfaceForTextureIm* MakeLinePicture() {
    TTarga picture(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distance from the bar's middle, 1 at rows 0 and 15, where alpha becomes 0. Row 3
            // gives 4.5 / 7.5 = 0.6 and so an alpha of 0.64 × 255, about 163.
            const float across = std::fabs(float(y) - 7.5f) / 7.5f;
            const uint32_t alpha = uint32_t((1.0f - across * across) * 255.0f);
            picture.SetArgb(x, y, alpha << 24 | 0xFFFFFFu);
        }
    auto* t = XalNew<TDXSurfaceForTextureIm>();
    t->CreateFromTarga("DecalsSceneLine", 0, picture);
    t->AddRef();
    return t;
}

// Left-handed look-at and perspective, as the device expects them (row vectors).
platform::TDeviceMatrix LookAt(const TD3DVector& eye, const TD3DVector& at, const TD3DVector& up) {
    // The viewing direction. `eye` and `at` must differ, and `up` must not be parallel to the line
    // between them, or an axis has no length to normalise.
    TD3DVector z{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    VecNormalize(z);
    TD3DVector x{up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x};
    VecNormalize(x);
    // Needs no normalising: z and x are already unit vectors at right angles.
    const TD3DVector y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    auto dot = [&eye](const TD3DVector& a) { return a.x * eye.x + a.y * eye.y + a.z * eye.z; };
    platform::TDeviceMatrix m;
    // The axes stand in the columns because vectors multiply from the left. The last row moves the
    // eye to the origin.
    const float rows[4][4] = {{x.x, y.x, z.x, 0}, {x.y, y.y, z.y, 0}, {x.z, y.z, z.z, 0}, {-dot(x), -dot(y), -dot(z), 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.M[r][c] = rows[r][c];
    return m;
}

platform::TDeviceMatrix Perspective(float fovY, float aspect, float zn, float zf) {
    // xs is divided by the aspect so that shapes keep their proportions: an angle of 0.9 at 4:3
    // gives ys of about 2.07 and xs of about 1.55.
    const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    platform::TDeviceMatrix m;
    // Depth maps zn to 0 and zf to 1 after the division by w, which is the view depth. zn and zf
    // must differ. With 1 and 500, a point at depth 1 gives (1.002 - 1.002) / 1 = 0.
    const float rows[4][4] = {{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.M[r][c] = rows[r][c];
    return m;
}

}  // namespace

int DrawDecalsScene(TXalDirectX8Init* init, bool stats) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    // Nothing has been created yet at this point, so leaving here needs no teardown.
    if (!instance || !instance->Device()) return 1;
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
    TXalD3DRenderStateUseSubMode* preset = TXalD3DRenderState_BlendAlphaTexture_Interface2D::GetInstance();
    TXalD3DRenderStateUseSubMode* groundPreset = TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance();
    auto* cacheDico = XalNew<TObjetARendreCacheDico>();
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "DecalsScene", 0, 1, 3);
    TCalqueIMTerminal* groundLayer = layers->GetLayerSet(0)->GetCalque(0);
    TCalqueIMTerminal* lineLayer = layers->GetLayerSet(0)->GetCalque(1);
    TCalqueIMTerminal* decalLayer = layers->GetLayerSet(0)->GetCalque(2);

    TDXSurfaceForTextureIm* burst = MakeBurstPicture();
    TDXSurfaceForTextureIm* line = MakeLinePicture();
    // The burst picture serves two objects, since screen decals use pre-transformed vertices and
    // ground decals use vertices that go through the camera.
    TObjetARendreCache* burstObject =
        cacheDico->Get(TObjetARendreWithoutRepere_T_L_Vertex::StaticClass(), &TObjetARendreWithoutRepere_T_L_Vertex::Make,
                       decalLayer, burst, nullptr, preset);
    TObjetARendreCache* groundObject = cacheDico->Get(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                                                      &TObjetARendreWithoutRepere_Small_L_Vertex::Make, groundLayer,
                                                      burst, nullptr, groundPreset);
    TObjetARendreCache* lineObject =
        cacheDico->Get(TObjetARendreWithoutRepere_T_L_Vertex::StaticClass(), &TObjetARendreWithoutRepere_T_L_Vertex::Make,
                       lineLayer, line, nullptr, preset);

    // The frames' small textures, as the grouper's group file would give them.
    std::vector<TSuperXalObject*> owned;
    auto* animation = XalNew<TTextureAnimation>();
    // Both animations are held by a counted reference and given up with ReleaseRef, unlike the
    // writers and the line frame, which are freed directly.
    animation->AddRef();
    // The same frames as ground decals: the same small textures in the world's object.
    auto* groundAnimation = XalNew<TTextureAnimation>();
    groundAnimation->AddRef();
    for (int f = 0; f < kFrames; ++f) {
        auto* small = XalNew<TTextureSmall>();
        // The size stays that of the full cell, also for the trimmed last frame; the bounds below
        // say which pixels of it are kept.
        small->WidthPixel = small->HeightPixel = float(kCell);
        const float border = f == kFrames - 1 ? 6.0f : 0.0f;
        small->XPixelOptimMin = small->YPixelOptimMin = border;
        // The bound is inclusive: the last frame keeps pixels 6 to 31 - 6 = 25.
        small->XPixelOptimMax = small->YPixelOptimMax = float(kCell - 1) - border;
        // The kept part of the picture only.
        small->minU = (float(f * kCell) + border) / float(kCell * kFrames);
        // Here the bounds are edges, not pixels. The last frame runs from (96 + 6) / 128 = 0.797
        // to (128 - 6) / 128 = 0.953 in U, 20 pixels wide, and from 0.1875 to 0.8125 in V.
        small->maxU = (float((f + 1) * kCell) - border) / float(kCell * kFrames);
        small->minV = border / float(kCell);
        small->maxV = (float(kCell) - border) / float(kCell);
        // One holder serves both animations but enters `owned` once, so it is freed once.
        auto* holder = XalNew<TTSEncaps>(small);
        owned.push_back(small);
        owned.push_back(holder);
        animation->AddFrame(burstObject, holder);
        groundAnimation->AddFrame(groundObject, holder);
    }
    auto* lineFrame = XalNew<TCoupleObjetARendreTextureSmall>(lineObject, nullptr);

    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    const float width = float(res ? res->Width() : 800), height = float(res ? res->Height() : 600);
    int quads = 0, refused = 0;
    // Takes the writer's answer for a quad. Route new quads through it, because the exit status
    // depends on both figures.
    auto count = [&](bool written) { written ? ++quads : ++refused; };

    // The star of thick lines behind: twelve of them from the centre, each as long as its direction.
    auto* lines = XalNew<TSuperSupportForDecal>();
    // The 0 stands where the bursts' writer gets its first 64: a line's length comes from the
    // direction passed with each quad.
    lines->Init(nullptr, 0, 10, 0, 0.5f);
    const TD3DVector centre{width / 2, height * 0.25f, 0.5f};
    for (int k = 0; k < 12; ++k) {
        // Steps of 30 degrees, so twelve lines close the circle.
        const float angle = float(k) * 3.14159265f / 6;
        // On a 600 pixel high screen odd lines are 132 pixels long and even ones 90; the colour
        // alternates with them.
        const float length = k % 2 ? height * 0.22f : height * 0.15f;
        const TD3DVector d{std::cos(angle) * length, std::sin(angle) * length, 0};
        const uint32_t colour = k % 2 ? 0xC060A0FFu : 0xC0FFD060u;
        count(lines->EmitOrientedScreenQuad(lineFrame, centre, true, colour, 1, 1, d));
    }

    // A grid of bursts: each at its own phase of the animation, so the row reads frame by frame;
    // the scale grows down the rows and the tint changes across.
    auto* decals = XalNew<TSuperSupportForDecal>();
    decals->Init(nullptr, 64, 64, 0.5f, 0.5f);
    const int cols = 8, rows = 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Phases 0, 0.25, 0.5 and 0.75, repeated in columns 4 to 7.
            const float phase = float(c % kFrames) / kFrames;
            const float scale = 0.75f + 0.25f * float(r);
            // Cell centres: at 800 × 600 the columns start at x = 50 and step by 100, with the
            // rows at y = 60 and 240. The depth of 0.25 is nearer than the lines' 0.5.
            const TD3DVector p{width * (float(c) + 0.5f) / cols, height * (0.1f + 0.3f * float(r)), 0.25f};
            // The channels are shifted without masking, so each must stay within 0 to 255. At
            // column 7 red is 171 and blue 238.
            const uint32_t tint = 0xFF000000u | uint32_t(255 - c * 12) << 16 | uint32_t(200 + r * 15) << 8 |
                                  uint32_t(140 + c * 14);
            count(decals->EmitScreenQuad(animation->GetFrameAt(phase), p, tint, scale, 1));
        }

    // Ground decals seen from above and behind: a field of bursts lying on the ground at their
    // phases, and one large decal cut into 4 × 4 cells at the centre.
    auto* ground = XalNew<TSuperSupportForDecal>();
    ground->Init(nullptr, 8, 8, 0.5f, 0.5f);
    int cells = 0;
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 6; ++gx) {
            // Leaves out the two places either side of (0, 12), where the large decal goes, so 16
            // of the 18 remain.
            if (gy == 1 && (gx == 2 || gx == 3)) continue;
            TD3DMatrix m = kIdentityMatrix;
            // Row 3 of the matrix holds the translation. The columns lie at x = -30 to 30 and the
            // rows at y = 0, 12 and 24.
            m.m[3][0] = (float(gx) - 2.5f) * 12, m.m[3][1] = float(gy) * 12;
            const uint32_t tint = 0xFF000000u | uint32_t(160 + gx * 18) << 16 | uint32_t(255 - gy * 50) << 8 | 0xC0u;
            // Adding gx and gy makes neighbours in both directions show different frames.
            count(ground->EmitQuad3D(groundAnimation->GetFrameAt(float((gx + gy) % kFrames) / kFrames), m, tint, 1,
                                     {0, 0, 0}));
        }
    TD3DMatrix centreMatrix = kIdentityMatrix;
    centreMatrix.m[3][1] = 12;
    // Counts as one quad however many cells it is cut into; the 4 × 4 = 16 cells are kept apart
    // for the printed line. With nothing refused the total is 12 + 16 + 16 + 1 = 45.
    if (ground->EmitQuad3DSubdivided(groundAnimation->GetFrame(2), centreMatrix, 4, 0xFFFFFFFFu, 2.5f, {0, 0, 0}))
        ++quads, cells += 16;
    else ++refused;

    w->BeginScene();
    vbm->BeginFrame();
    ibm->BeginFrame();
    textures->BeginFrame();
    instance->Device()->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF182430u, 1.0f, 0);
    // The ground's camera; the screen decals are pre-transformed and ignore it.
    platform::IDevice* device = instance->Device();
    // Looks along (0, 42, -14), forward and down. With +z up, LookAt's x axis comes out as (-1, 0,
    // 0), so world +x points to the left of the picture.
    device->SetTransform(platform::kTransformView, LookAt({0, -30, 26}, {0, 12, 12}, {0, 0, 1}));
    device->SetTransform(platform::kTransformProjection, Perspective(0.9f, width / height, 1, 500));
    // All quads must be written by now. The objects end their frame after the managers have begun
    // theirs and before the layers render; an added object needs the same call here.
    groundObject->EndFrame();
    lineObject->EndFrame();
    burstObject->EndFrame();
    layers->Render();
    textures->EndFrame();
    w->EndScene();

    std::cout << "decals: " << quads << " quads (" << refused << " refused, one of them in " << cells << " cells) in "
              << cacheDico->Count() << " objects to render, " << animation->GetFrameCount() << " animation frames\n";
    if (stats)
        std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbTriangleDrawed << " triangles\n";

    // The writers go first, then the frames they emitted, then the layers and the cache dictionary
    // with the objects.
    XalFree(ground);
    XalFree(decals);
    XalFree(lines);
    XalFree(lineFrame);
    animation->ReleaseRef();
    groundAnimation->ReleaseRef();
    // Both animations refer to these holders, so they are freed after them. Going backwards frees
    // a holder before the small texture it was built on.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) XalFree(*it);
    XalFree(layers);
    XalFree(cacheDico);
    burst->ReleaseRef();
    line->ReleaseRef();
    ReleaseGamePresets();
    XalFree(grouper);
    XalFree(presetDico);
    XalFree(textures);
    // Loaders sit in the shared render core; taking the pointers by reference lets the call clear
    // the slots themselves.
    for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    ReleaseSurfaceFactories();
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(options);
    // Success needs at least one quad written and none refused.
    return quads > 0 && refused == 0 ? 0 : 1;
}
