/*
 * Renders the moving shadows of the current map into a set of square textures, one per block
 * allocator. The scene stays hidden until LoadWorld has taken the sun, the sizes and the shading
 * map and built the allocators from them, in that order. After that, AddRequester spreads the work
 * over the allocators, and Render passes them the current light and draws them one after the other
 * through a single reused device target. UnloadWorld drops the allocators, and requesters are then
 * ignored until the next load.
 */
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/layers/CalqueIM.h"
#include "foundation/services/XalLogger.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/shadows/RealTimeShadowRequester.h"
#include "render/world/shadows/RenderTargetAllocator.h"
#include "render/world/shadows/XalGraphicScene3D_Ombre.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene3D_ForShadow)
XAL_MARK_INTERNAL(TXalGraphicScene3D_ForShadow)
void TXalGraphicScene3D_ForShadow::BindProperties(TPropertyBinder<TXalGraphicScene3D_ForShadow>& b) {
    using C = TXalGraphicScene3D_ForShadow;
    b.prop("InitialAllocatorCount", &C::InitialAllocatorCount).def(1);
    b.prop("RenderTargetWidth", &C::RenderTargetWidth).def(1024);
    b.prop("RenderTargetBitDepth", &C::RenderTargetBitDepth).def(32);
    b.prop("DebugSpinningLight", &C::DebugSpinningLight);
    b.prop("DebugUseRealObjectColors", &C::DebugUseRealObjectColors);
}

TXalGraphicScene3D_ForShadow::TXalGraphicScene3D_ForShadow()
    : TXalGraphicScene_3D_Common("Scene3D_ForShadow", nullptr, nullptr, nullptr) {}

TXalGraphicScene3D_ForShadow* TXalGraphicScene3D_ForShadow::Global() { return RenderWorldContext().ShadowScene; }

void TXalGraphicScene3D_ForShadow::AfterConstruction() {
    TXalGraphicScene_3D_Common::AfterConstruction();
    // Global() hands out this pointer, so the newest scene constructed is the one found;
    // ReleaseResources clears it only if it still points to itself.
    RenderWorldContext().ShadowScene = this;
    // Hidden until a map's first dynamic shadow loads it.
    DoNotRender = true;
    // The blocks are cleared one by one; the depth is never used.
    ClearZBuffer = false;
    ClearRenderSurface = true;
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer())) container->AddScene(this);
}

void TXalGraphicScene3D_ForShadow::ReleaseResources() {
    if (RenderWorldContext().ShadowScene == this) RenderWorldContext().ShadowScene = nullptr;
    FreeAllocators();
    XalFreeAndNil(FDeviceTargetOfAllocator);
    TXalGraphicScene_3D_Common::ReleaseResources();
}

void TXalGraphicScene3D_ForShadow::FreeAllocators() {
    for (TShadowSceneBasicBlockAllocator* a : FAllocators) XalFree(a);
    FAllocators.clear();
    // The index must not outlive the list it points into, as the next set of allocators may be
    // shorter.
    FNext = 0;
}

void TXalGraphicScene3D_ForShadow::LoadWorld() {
    // The map's shadow description comes with its side effects (the generation scene, its
    // requests); then the sun of the map.
    TXalGraphicScene3D_Ombre::ForCurrentMap();
    // Refreshes StaticShadowSun in the context, which the next line reads; the other way round,
    // the light could be that of the previous map.
    TakeMapForStaticShadows();
    SetLightDirection(RenderWorldContext().StaticShadowSun);
    const TOptionGraphic_General* config = CurrentGraphicConfig();
    // Without graphic options the three values keep what the properties gave them.
    if (const TOptionGraphic_Divers* divers = config ? config->OptionGraphic_Divers : nullptr) {
        InitialAllocatorCount = divers->OmbreRenderTargetCount;
        RenderTargetWidth = divers->OmbreRenderTargetWidth;
        RenderTargetBitDepth = divers->OmbreRenderTargetBitDepth;
    }
    if (ZIDFog* fog = GetFog()) {
        fog->Mode = 0;
        fog->FogDensity = 0.0001f;
        fog->FogEnd = 10000;
        fog->FogStart = 1;
        fog->SetColor(0xFFFFFFFFu);
        fog->Actif = true;
    }
    // The terrain's shading map, which the attenuated shadows read as their second texture.
    FShadingMap = nullptr;
    if (const std::string folder = StaticShadowMapFolder(); !folder.empty()) {
        const std::string name = folder + "zzgen\\zzgen\\TerrainShadingMap.tga";
        TDirectoryManager* files = DirectoryManager();
        TDXSurfaceForTextureImDico* dico = RenderCore().TextureDico;
        if (files && dico && files->FileExists(name)) FShadingMap = dico->GetTexture(name);
        else SendDebugMessage("Scene3D_ForShadow : pas de carte d'ombrage [" + name + "]");
    }
    // Comes after the light, the sizes and the shading map, since each allocator is given them
    // when it is created. A map without a shading map passes null.
    CreateAllocators();
    DebugUseRealObjectColors = false;
    DoNotRender = false;
}

void TXalGraphicScene3D_ForShadow::UnloadWorld() {
    FLoaded = false;
    FreeAllocators();
    FShadingMap = nullptr;
    TXalGraphicScene_3D_Common::UnloadWorld();
}

void TXalGraphicScene3D_ForShadow::SetLightDirection(const TD3DVector& d) {
    FLight = d;
    // The allocators are not told here: Render hands them FLight at the start of each pass.
    VecNormalizeSafe(FLight);
}

void TXalGraphicScene3D_ForShadow::CreateAllocators() {
    FreeAllocators();
    // A count of 0 or less still makes one allocator, so a loaded scene can take requesters.
    for (int32_t k = 0; k < std::max(1, InitialAllocatorCount); ++k) {
        auto* target = XalNew<TDXSurfaceForTextureIM_RenderTarget>();
        target->Create("Shadow_" + std::to_string(k), RenderTargetWidth, RenderTargetWidth, 0, RenderTargetBitDepth, false);
        auto* a = XalNew<TShadowSceneBasicBlockAllocator>();
        // The allocator's reference is the target's only one: it goes with the allocator.
        a->Create(target, FLight, nullptr, FShadingMap);
        FAllocators.push_back(a);
    }
    FLoaded = true;
}

void TXalGraphicScene3D_ForShadow::AddRequester(TRealTimeShadowRequester* requester) {
    // With no allocators, before a load or after an unload, the requester is dropped and not kept
    // for later.
    if (!requester || FAllocators.empty()) return;
    FAllocators[size_t(FNext)]->AddRequester(requester);
    // Round robin: with 3 allocators the index goes 0, 1, 2 and back to 0.
    FNext = (FNext + 1) % int32_t(FAllocators.size());
}

void TXalGraphicScene3D_ForShadow::Render() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    for (TShadowSceneBasicBlockAllocator* a : FAllocators) {
        a->SetLightDirection(FLight);
        // The layout is updated under the new light before the clears are worked out, and
        // LastClears is read only after both. These steps run even when there is no device or the
        // target is unusable; only the drawing is skipped.
        a->Update();
        a->Clear();
        TDXSurfaceForTextureIM_RenderTarget* target = a->GetRenderTarget();
        if (!w || !target || !target->Usable()) continue;
        if (!FDeviceTargetOfAllocator) FDeviceTargetOfAllocator = XalNew<TXalD3DRenderTarget>();
        // One device target serves all the allocators: its surface is switched to the current one
        // before it is bound.
        FDeviceTargetOfAllocator->Surface = target->Surface();
        FDeviceTargetOfAllocator->WantsDepthBuffer = false;
        w->SetRenderTarget(FDeviceTargetOfAllocator, true);
        w->SetViewport({0, 0, uint32_t(target->CreatedWidth()), uint32_t(target->CreatedHeight()), 0, 1});
        // Only these rectangles are wiped, so the rest of the texture keeps what earlier frames
        // drew there.
        for (const TShadowClearRect& r : a->LastClears()) w->ClearRect({r.Left, r.Top, r.Right, r.Bottom});
        // The blocks' matrices already end in clip coordinates of the whole target.
        platform::TDeviceMatrix identity;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) identity.M[i][j] = i == j ? 1.0f : 0.0f;
        w->SetTransform(platform::kTransformView, identity);
        w->SetTransform(platform::kTransformProjection, identity);
        if (TMultiCalqueIMArray* layers = a->GetLayerArray()) layers->Render();
    }
    // Once after the loop is enough, as each pass binds its own target; without it, later drawing
    // would land in the last shadow texture.
    if (w) w->SetDefaultRenderTarget();
}
