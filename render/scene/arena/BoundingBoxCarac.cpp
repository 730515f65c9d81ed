/*
 * Turns a box model description into a live model and ties the two together for as long as the
 * description lives. XalLoaded calls the subclass's CreateModele, which hands the description's
 * properties to the model's constructor, so they must be set before it runs. The link goes both
 * ways: the description owns the model, and GetDefault walks back from the default model to its
 * description. ReleaseResources gives up the default role before it frees the model.
 */
#include "render/scene/arena/BoundingBoxCarac.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModeleBoundingBox_Carac)
XAL_IMPLEMENT_CLASS(TModeleBoundingBoxSimple_Carac)
XAL_IMPLEMENT_CLASS(TModeleBoundingBoxCorne_Carac)
XAL_IMPLEMENT_CLASS(TModeleBoundingBoxCadrePlatXY_Carac)
XAL_IMPLEMENT_CLASS(TModeleBoundingBox_CadreInterface_Carac)

void TModeleBoundingBox_Carac::BindProperties(TPropertyBinder<TModeleBoundingBox_Carac>& b) {
    using C = TModeleBoundingBox_Carac;
    b.prop("CalqueIM", &C::CalqueIM);
    b.prop("MultiCalqueIM", &C::MultiCalqueIM);
    b.prop("Texture", &C::Texture);
    b.prop("NoZClipping", &C::NoZClipping);
    b.prop("AlphaDetail", &C::AlphaDetail);
    b.prop("ModeleParDefaut", &C::ModeleParDefaut);
}

// NoZClipping counts only together with AlphaDetail: set alone, it still gives the effects'
// preset.
ZIDGroupRenderState* TModeleBoundingBox_Carac::ChooseRenderState() const {
    if (AlphaDetail) {
        if (NoZClipping) return TXalD3DRenderState_BlendAlphaTexture_LVertex_NoZClippingNoCulling::GetInstance();
        return TXalD3DRenderState_BlendAlphaTexture_LVertex::GetInstance();
    }
    return TXalD3DRenderStateEffectDX::GetInstance();
}

TModeleBoundingBox_Carac* TModeleBoundingBox_Carac::GetDefault() {
    TModeleBoundingBox* model = TModeleBoundingBox::GetDefault();
    // The cast also gives nil when the default model carries a description of another class.
    return model ? dynamic_cast<TModeleBoundingBox_Carac*>(model->GetDescription()) : nullptr;
}

void TModeleBoundingBox_Carac::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (FModele) return;  // loaded once
    FModele = CreateModele();
    if (!FModele) return;
    // The description is attached before the model can become the default, so GetDefault can
    // already find its way back from it.
    FModele->SetDescription(this);
    if (ModeleParDefaut) TModeleBoundingBox::SetDefault(FModele);
}

void TModeleBoundingBox_Carac::ReleaseResources() {
    // Only while this description is still the default: a later one may have taken over, and
    // its model must stay the default.
    if (FModele && TModeleBoundingBox::GetDefault() == FModele) TModeleBoundingBox::ClearDefault();
    // Freed after the test above, which needs the pointer; nil afterwards, a second release finds
    // no model to give up.
    XalFreeAndNil(FModele);
    TSuperXalObject::ReleaseResources();
}

TModeleBoundingBox* TModeleBoundingBoxSimple_Carac::CreateModele() {
    return XalNew<TModeleBoundingBoxSimple>(CalqueIM, MultiCalqueIM, ChooseRenderState(), Texture);
}

TModeleBoundingBox* TModeleBoundingBoxCorne_Carac::CreateModele() {
    return XalNew<TModeleBoundingBoxCorne>(CalqueIM, MultiCalqueIM, ChooseRenderState(), Texture);
}

TModeleBoundingBox* TModeleBoundingBoxCadrePlatXY_Carac::CreateModele() {
    return XalNew<TModeleBoundingBoxCadrePlatXY>(CalqueIM, MultiCalqueIM, ChooseRenderState(), Texture);
}

TModeleBoundingBox* TModeleBoundingBox_CadreInterface_Carac::CreateModele() {
    return XalNew<TModeleBoundingBox_CadreInterface>(CalqueIM, MultiCalqueIM, ChooseRenderState(), Texture);
}

void RegisterBoundingBoxCaracClasses() {
    // The base description is left out: its CreateModele gives nil, so it would load without a
    // model.
    RegisterClassArray({TModeleBoundingBoxSimple_Carac::StaticClass(), TModeleBoundingBoxCorne_Carac::StaticClass(),
                        TModeleBoundingBoxCadrePlatXY_Carac::StaticClass(),
                        TModeleBoundingBox_CadreInterface_Carac::StaticClass()});
}
