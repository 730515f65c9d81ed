/*
 * Builds the criteria that put a texture, or none, on stage 0 or 1. The two defaults without
 * texture live in the render core context: GetDefaultCritere makes them on first request and
 * ReleaseDefaultCriteres frees them and sets the slots back to nil, so they can be made again.
 */
#include "render/core/textures/DisplayCritereTexture.h"

#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/textures/TextureManagor.h"

XAL_IMPLEMENT_CLASS(TDisplayCritereDXSurfaceForTextureIM)

TDisplayCritereDXSurfaceForTextureIM* TDisplayCritereDXSurfaceForTextureIM::CreateForTexture(
    TDXSurfaceForTextureIm* texture) {
    auto* c = XalNew<TDisplayCritereDXSurfaceForTextureIM>();
    c->FTexture = texture;
    c->FStage = texture ? texture->TextureStage() : 0;
    return c;
}

TDisplayCritereDXSurfaceForTextureIM* TDisplayCritereDXSurfaceForTextureIM::CreateForStage(int32_t stage) {
    auto* c = XalNew<TDisplayCritereDXSurfaceForTextureIM>();
    c->FStage = stage;
    return c;
}

TDisplayCritereDXSurfaceForTextureIM* TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(int32_t stage) {
    if (stage < 0 || stage > 1) return nullptr;
    TDisplayCritereDXSurfaceForTextureIM*& slot = RenderCore().DefaultTextureCriteres[stage];
    if (!slot) slot = CreateForStage(stage);
    return slot;
}

void TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres() {
    for (auto*& c : RenderCore().DefaultTextureCriteres) XalFreeAndNil(c);
}

// Stages other than 0 and 1 are ignored. A nil FTexture is still passed on, which is how a
// criterion without texture empties its stage.
void TDisplayCritereDXSurfaceForTextureIM::Apply() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w) return;
    if (FStage == 0)
        w->SetTexture0(FTexture);
    else if (FStage == 1)
        w->SetTexture1(FTexture);
}
