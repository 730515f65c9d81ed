#include "tools/devicecheck/LayersScene.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"

namespace {

// A preset of the scene: flat colour, no light or fog, a chosen blend, depth test and fill.
class TLayersScenePreset : public TXalD3DRenderStateUseSubMode {
public:
    TLayersScenePreset(int blend, bool always, bool wire) : FBlend(blend), FAlways(always), FWire(wire) {}
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
        Choose<TAlphaSubMode_Non>(TFamily::Alpha);
        Choose<TLightSubMode_Non>(TFamily::Light);
        Choose<TFogSubMode_Non>(TFamily::Fog);
        Choose<TCullingSubMode_Non>(TFamily::Culling);
        if (FBlend == 1) Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
        if (FBlend == 2) Choose<TBlendSubMode_1_1>(TFamily::Blend);
        if (FAlways) Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
        if (FWire) Choose<TOtherRenderState_WireFrame_SubMode>(TFamily::Other);
    }

private:
    int FBlend;
    bool FAlways, FWire;
};

class TLayersSceneCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::T_L_Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TLayersSceneCache>(); }
};

void PutTL(uint8_t* v, float x, float y, float z, uint32_t diffuse) {
    WriteF(v, 0, x);
    WriteF(v, 4, y);
    WriteF(v, 8, z);
    WriteF(v, 12, 1);
    WriteU(v, 16, diffuse);
    WriteU(v, 20, 0);
    WriteF(v, 24, 0);
    WriteF(v, 28, 0);
}

}  // namespace

int DrawLayersScene(TXalDirectX8Init* init, bool stats) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    if (!instance || !instance->Device()) return 1;
    auto* options = XalNew<TD3DEngine_Option>();
    auto* w = XalNew<TXalD3DDeviceEncapsulor>();
    CreateVertexClassesAndTypes();
    auto* vbm = XalNew<TVBVideoManagor>();
    auto* ibm = XalNew<TIBVideoManagor>();
    auto* presetDico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    grouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
    std::vector<TLayersScenePreset*> presets;
    for (int i = 0; i < 12; ++i) {
        auto* p = XalNew<TLayersScenePreset>(i % 3, (i / 3) % 2 == 1, i / 6 == 1);
        p->Init();
        presets.push_back(p);
    }
    auto* cacheDico = XalNew<TObjetARendreCacheDico>();
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "LayersScene", 0, 3, 2);

    // 1,008 quads: 12 bands of 84, each band under its own preset.
    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    const float width = float(res ? res->Width() : 800), height = float(res ? res->Height() : 600);
    const int cols = 42, rows = 24;
    const float cw = width / cols, ch = height / rows;
    int quads = 0;
    std::vector<TObjetARendreCache*> caches;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int band = r / 2;
            TLayersScenePreset* p = presets[size_t(band)];
            TCalqueIMTerminal* layer = layers->GetLayerSet(band % 3)->GetCalque(band % 2);
            TObjetARendreCache* cache =
                cacheDico->Get(TLayersSceneCache::StaticClass(), &TLayersSceneCache::Make, layer, nullptr, nullptr, p);
            int32_t first = 0;
            uint16_t* ix = nullptr;
            uint8_t* vx = nullptr;
            if (std::find(caches.begin(), caches.end(), cache) == caches.end()) caches.push_back(cache);
            if (!cache->AllocGeometry(4, 6, first, ix, vx)) continue;
            const uint32_t colour = 0x80000000u | (uint32_t(40 + band * 18) << 16) | (uint32_t(60 + c * 4) << 8) |
                                    uint32_t(200 - r * 6);
            const float x = c * cw + 1, y = r * ch + 1, z = 0.5f;
            PutTL(vx, x, y, z, colour);
            PutTL(vx + 32, x + cw - 2, y, z, colour);
            PutTL(vx + 64, x, y + ch - 2, z, colour);
            PutTL(vx + 96, x + cw - 2, y + ch - 2, z, colour);
            const uint16_t b = uint16_t(first);
            const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
            for (int k = 0; k < 6; ++k) ix[k] = q[k];
            ++quads;
        }

    w->BeginScene();
    vbm->BeginFrame();
    ibm->BeginFrame();
    instance->Device()->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF203040u, 1.0f, 0);
    // Every cache ends its frame (and shows itself) before the layers draw.
    for (TObjetARendreCache* cache : caches) cache->EndFrame();
    layers->Render();
    w->EndScene();

    std::cout << "layers: " << quads << " quads in " << cacheDico->Count() << " caches under " << presets.size()
              << " presets\n";
    if (stats)
        std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbEffetctiveSetTexture
                  << " effective texture sets, " << w->NbEffectiveStateChange << " state changes, "
                  << w->NbTriangleDrawed << " triangles\n";

    XalFree(layers);
    XalFree(cacheDico);
    for (auto* p : presets) XalFree(p);
    XalFree(grouper);
    XalFree(presetDico);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(options);
    return quads > 0 ? 0 : 1;
}
