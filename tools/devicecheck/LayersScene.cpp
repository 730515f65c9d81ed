/*
 * Fills a screen with small textured quads and draws them in one frame through layers. For each
 * quad the scene picks a layer, picture and preset, asks a dictionary for the matching cache, and
 * writes the quad's vertices and indices into it. Once the caches have ended their frame, the
 * layer array renders them between the managers' frame calls. The textures, presets and factories
 * are set up first and torn down last, since the caches refer to them.
 */
#include "tools/devicecheck/LayersScene.h"

#include <algorithm>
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
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"

namespace {

class TLayersSceneCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::T_L_Vertex); }
    // Passed as a function pointer to the cache dictionary, which can then create a cache of this
    // type when it needs one.
    static TObjetARendreCache* Make() { return XalNew<TLayersSceneCache>(); }
};

void PutTL(uint8_t* v, float x, float y, float z, uint32_t diffuse, float u, float tv) {
    // Same 32-byte layout as the transformed vertex type expects: position and rhw, two colours,
    // then texture coordinates at offsets 24 and 28.
    WriteF(v, 0, x);
    WriteF(v, 4, y);
    WriteF(v, 8, z);
    WriteF(v, 12, 1);
    WriteU(v, 16, diffuse);
    WriteU(v, 20, 0);
    WriteF(v, 24, u);
    WriteF(v, 28, tv);
}

// Twelve pictures made here: a hue each, rings, and for some an alpha that cuts or fades.
TDXSurfaceForTextureIm* MakeTexture(int i) {
    TTarga picture(32, 32);
    const uint32_t hue[12] = {0xE04040, 0xE0A040, 0xE0E040, 0x80E040, 0x40E080, 0x40E0E0,
                              0x4080E0, 0x4040E0, 0xA040E0, 0xE040A0, 0xC0C0C0, 0x806040};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Rings come from the squared distance to the centre, so they get thinner outwards. At
            // x 16, y 8 the distance squared is 64 and ring is 2: a dark ring, and a fully
            // transparent one when i % 3 is 1.
            const int dx = x - 16, dy = y - 16, ring = (dx * dx + dy * dy) / 24;
            // Even rings halve each channel. The mask drops the bit that the shift may push in
            // from the channel above; 0xE0A040 becomes 0x705020.
            const uint32_t shade = ring % 2 ? hue[i] : (hue[i] >> 1) & 0x7F7F7F;
            uint32_t alpha = 0xFF;
            if (i % 3 == 1) alpha = ring % 3 == 2 ? 0 : 0xFF;  // cut out
            // Ring 5 gives 255 - 120 = 135. From ring 11 on, the product passes 255 and the clamp
            // keeps alpha at 0 instead of wrapping; the corner reaches ring 21.
            if (i % 3 == 2) alpha = uint32_t(255 - std::min(255, ring * 24));  // fading
            picture.SetArgb(x, y, alpha << 24 | shade);
        }
    auto* t = XalNew<TDXSurfaceForTextureIm>();
    t->CreateFromTarga("LayersScene" + std::to_string(i), 0, picture);
    // This reference belongs to the caller, and the scene gives it back with ReleaseRef during
    // teardown.
    t->AddRef();
    return t;
}

}  // namespace

int DrawLayersScene(TXalDirectX8Init* init, bool stats) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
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
    // Falls back to empty capabilities when the instance has no device information.
    grouper->TestDeviceCaps(instance->DeviceInfo ? instance->DeviceInfo->Caps : platform::TDeviceCaps{}, "Device");
    CreateGamePresets();
    // A dozen of the game's looks: opaque, cut out, blended, added, darkening, wire frame.
    const std::vector<TXalD3DRenderStateUseSubMode*> presets = {
        TXalD3DRenderState_NoAlpha_LVertex_NoCulling::GetInstance(),
        TXalD3DRenderState_Alpha_LVertex_NoFog::GetInstance(),
        TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance(),
        TXalD3DRenderStateWithBlend::GetInstance(),
        TXalD3DRenderStateEffectDX_NoZBuffer::GetInstance(),
        TXalD3DRenderState_Alpha_LVertex_Pure_NoFog::GetInstance(),
        TXalD3DRenderStateForInterface2D_NoBlend::GetInstance(),
        TXalD3DRenderState_BlendAlphaTexture_Interface2D::GetInstance(),
        TXalD3DRenderStateForInterface2D_Blend::GetInstance(),
        TXalD3DRenderState_Blend_ForTerrainDebug_NonFiltre::GetInstance(),
        TXalD3DRenderState_Test_ToujoursVisible_WireFrame::GetInstance(),
        TXalD3DRenderState_BlendAlphaDiffuse_LVertex_NoCulling_NoZBuffer::GetInstance(),
    };
    std::vector<TDXSurfaceForTextureIm*> pictures;
    for (int i = 0; i < 12; ++i) pictures.push_back(MakeTexture(i));
    auto* cacheDico = XalNew<TObjetARendreCacheDico>();
    // The 3 and 2 match the band % 3 and band % 2 used below to choose a set and a layer inside
    // it.
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "LayersScene", 0, 3, 2);

    // 1,008 quads: 12 bands of 84, each band under its own preset, a texture per 4 columns.
    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    const float width = float(res ? res->Width() : 800), height = float(res ? res->Height() : 600);
    const int cols = 42, rows = 24;
    const float cw = width / cols, ch = height / rows;
    int quads = 0;
    std::vector<TObjetARendreCache*> caches;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Row 5, column 9 is in band 2: preset 2, picture (2 + 2) % 12 = 4, set 2, layer 0.
            // Columns give 11 picture groups, so the quads fall into 12 * 11 = 132 pairs of band
            // and picture, with at most 8 quads in each.
            const int band = r / 2;
            TXalD3DRenderStateUseSubMode* p = presets[size_t(band)];
            TDXSurfaceForTextureIm* picture = pictures[size_t((c / 4 + band) % 12)];
            TCalqueIMTerminal* layer = layers->GetLayerSet(band % 3)->GetCalque(band % 2);
            TObjetARendreCache* cache = cacheDico->Get(TLayersSceneCache::StaticClass(), &TLayersSceneCache::Make, layer,
                                                       picture, nullptr, p);
            int32_t first = 0;
            uint16_t* ix = nullptr;
            uint8_t* vx = nullptr;
            // Quads of one group can get the same cache back, so it is listed once and its frame
            // is ended once. It is listed before the allocation, so a cache that refuses a quad is
            // still ended.
            if (std::find(caches.begin(), caches.end(), cache) == caches.end()) caches.push_back(cache);
            if (!cache->AllocGeometry(4, 6, first, ix, vx)) continue;
            // Each channel stays within its byte: red reaches 248, green 222, and blue goes no
            // lower than 158. A larger step could spill into the next channel.
            const uint32_t colour = 0xC0000000u | (uint32_t(160 + band * 8) << 16) | (uint32_t(140 + c * 2) << 8) |
                                    uint32_t(250 - r * 4);
            // One pixel is left free on every side of a quad, so neighbours are two pixels apart.
            const float x = c * cw + 1, y = r * ch + 1, z = 0.5f;
            PutTL(vx, x, y, z, colour, 0, 0);
            PutTL(vx + 32, x + cw - 2, y, z, colour, 1, 0);
            PutTL(vx + 64, x, y + ch - 2, z, colour, 0, 1);
            PutTL(vx + 96, x + cw - 2, y + ch - 2, z, colour, 1, 1);
            // Several quads share a cache, so indices are shifted by first. With first at 4 they
            // are 4, 5, 7 and 4, 7, 6.
            const uint16_t b = uint16_t(first);
            const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
            for (int k = 0; k < 6; ++k) ix[k] = q[k];
            ++quads;
        }

    w->BeginScene();
    vbm->BeginFrame();
    ibm->BeginFrame();
    textures->BeginFrame();
    instance->Device()->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF203040u, 1.0f, 0);
    // Every cache ends its frame (and shows itself) before the layers draw.
    for (TObjetARendreCache* cache : caches) cache->EndFrame();
    layers->Render();
    textures->EndFrame();
    w->EndScene();

    std::cout << "layers: " << quads << " quads in " << cacheDico->Count() << " caches, " << pictures.size()
              << " textures, " << presets.size() << " presets\n";
    if (stats)
        std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbEffetctiveSetTexture
                  << " effective texture sets, " << w->NbEffectiveStateChange << " state changes, "
                  << w->NbTriangleDrawed << " triangles\n";

    // Layers and caches go before the pictures and presets they were built with, and the managers
    // and factories follow.
    XalFree(layers);
    XalFree(cacheDico);
    for (TDXSurfaceForTextureIm* t : pictures) t->ReleaseRef();
    ReleaseGamePresets();
    XalFree(grouper);
    XalFree(presetDico);
    XalFree(textures);
    // Taken by reference so that the shared slots themselves become null, leaving no stale loader
    // pointer in the global context after this scene.
    for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    ReleaseSurfaceFactories();
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(options);
    // Fails only if no quad at all found room; a partly filled screen still counts as drawn.
    return quads > 0 ? 0 : 1;
}
