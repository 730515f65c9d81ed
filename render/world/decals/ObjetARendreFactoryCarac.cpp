/*
 * Gives the data-driven factories their property names, resource listing and cleanup, and maps
 * each decal kind to its render state. The decal kinds share one quad class through their common
 * base and differ only in the state they return. Those states come from GetInstance.
 */
#include "render/world/decals/ObjetARendreFactoryCarac.h"

#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/plates/ObjetARendreLand.h"

// These strings are the names under which the data sets the fields, so renaming one breaks data
// that uses it.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TObjetARendreFactoryCarac)
void TObjetARendreFactoryCarac::BindProperties(TPropertyBinder<TObjetARendreFactoryCarac>& b) {
    using C = TObjetARendreFactoryCarac;
    b.prop("Texture", &C::Texture);
    b.prop("Texture2", &C::Texture2);
    b.prop("Scene3D", &C::Scene3D);
    b.prop("CalqueIM", &C::CalqueIM);
    b.prop("MultiCalqueIM", &C::MultiCalqueIM);
    b.prop("CalqueLevel", &C::CalqueLevel);
    b.prop("UseVertexBuffer", &C::UseVertexBuffer);
}
XAL_IMPLEMENT_CLASS(TObjetARendreFactoryCarac_Decal)
// Only the four render kinds are made by name.
XAL_MARK_INTERNAL(TObjetARendreFactoryCarac)
XAL_MARK_INTERNAL(TObjetARendreFactoryCarac_Decal)
XAL_IMPLEMENT_CLASS(TObjetARendreFactoryCarac_Decal_Blend)
XAL_IMPLEMENT_CLASS(TObjetARendreFactoryCarac_Decal_Alpha)
XAL_IMPLEMENT_CLASS(TObjetARendreFactoryCarac_Decal_AlphaDetail)
XAL_IMPLEMENT_CLASS(TObjetARendreFactoryCarac_Decal_Ombre)

void TObjetARendreFactoryCarac::EnumerateRessources(TNewList* list) {
    // A list of another type is left untouched, without an error.
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources) return;
    // Texture is passed on even when empty, while an empty Texture2 is skipped.
    TXalRessource::AddToList(TXalRessource::StaticClass(), resources, Texture);
    if (!Texture2.empty()) TXalRessource::AddToList(TXalRessource::StaticClass(), resources, Texture2);
}

void TObjetARendreFactoryCarac::ReleaseResources() {
    // The pointers are cleared after the release, so a repeated call does not drop the same
    // references twice.
    if (FObject1) FObject1->ReleaseRef();
    if (FObject2) FObject2->ReleaseRef();
    FObject1 = FObject2 = nullptr;
    TSuperXalObject::ReleaseResources();
}

// The four decal kinds inherit this, so changing the class here changes the quads of all of them.
TXalClassRef TObjetARendreFactoryCarac_Decal::GetObjetARendreClass() {
    return TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex_ForCarre::StaticClass();
}
TXalD3DRenderStateUseSubMode* TObjetARendreFactoryCarac_Decal_Blend::GetRenderState() {
    return TXalD3DRenderStateBlend_NoBias::GetInstance();
}
TXalD3DRenderStateUseSubMode* TObjetARendreFactoryCarac_Decal_Alpha::GetRenderState() {
    return TXalD3DRenderState_Alpha_LVertex::GetInstance();
}
TXalD3DRenderStateUseSubMode* TObjetARendreFactoryCarac_Decal_AlphaDetail::GetRenderState() {
    return TXalD3DRenderState_BlendAlphaTexture_LVertex::GetInstance();
}
TXalD3DRenderStateUseSubMode* TObjetARendreFactoryCarac_Decal_Ombre::GetRenderState() {
    return TXalD3DRenderStateOmbre_NoBias::GetInstance();
}
