/*
 * Picks the layer a render state draws in, within a set of sub-layers. ChooseLayer asks the
 * virtual GetMultiCalqueInterface for an interface and lets it resolve the layer at the wanted
 * level; the derived chooser answers with one of three interfaces it owns. The current chooser
 * lives in the render scene context, where MakeCurrent puts it and ReleaseResources takes it out.
 */
#include "render/scene/arena/CalqueIMChooser.h"

#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/Presets.h"
#include "render/scene/RenderSceneContext.h"

XAL_IMPLEMENT_CLASS(TCalqueIMChooser)
XAL_IMPLEMENT_CLASS(TCalqueIMChooser_SkullRing)

void TCalqueIMChooser::ReleaseResources() {
    // The two slots are tested separately, since another chooser may have taken over one or both
    // and must stay.
    if (RenderScene().CurrentChooser == this) RenderScene().CurrentChooser = nullptr;
    if (RenderScene().MeshLayerChooser == this) RenderScene().MeshLayerChooser = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TCalqueIMChooser::MakeCurrent() {
    RenderScene().CurrentChooser = this;
    RenderScene().MeshLayerChooser = this;
}

TCalqueIMTerminal* TCalqueIMChooser::ChooseLayer(ZIDGroupRenderState* renderState, TMultiCalqueIMArray* array,
                                                 int32_t level) {
    if (!array) return nullptr;
    if (TMultiCalqueIMInterface* i = GetMultiCalqueInterface(renderState)) return i->GetCalque(array, level);
    TMultiCalqueIM* set = array->GetLayerSet(level);
    return set ? set->GetCalque(0) : nullptr;
}

TCalqueIMChooser* TCalqueIMChooser::GetCurrent() { return RenderScene().CurrentChooser; }

TCalqueIMChooser_SkullRing::TCalqueIMChooser_SkullRing() {
    // The index given here is the one GetMultiCalqueInterface picks by: 0 depth-written, 1 the
    // rest, 2 modulating.
    for (int i = 0; i < 3; ++i) FInterfaces[i] = XalNew<TMultiCalqueIMInterface>(std::to_string(i), i);
}

void TCalqueIMChooser_SkullRing::ReleaseResources() {
    for (TMultiCalqueIMInterface*& i : FInterfaces) XalFreeAndNil(i);
    TCalqueIMChooser::ReleaseResources();
}

// The depth test comes first, so a state that writes depth and also blends with 0_SrcColor gets 0,
// not 2. A nil state, or one without sub-modes, falls through to 1.
TMultiCalqueIMInterface* TCalqueIMChooser_SkullRing::GetMultiCalqueInterface(ZIDGroupRenderState* renderState) {
    auto* preset = dynamic_cast<TXalD3DRenderStateUseSubMode*>(renderState);
    auto is = [](ZIDRenderStateSubMode* s, TXalClassRef cls) { return s && s->GetClassType() == cls; };
    if (preset) {
        // Depth written: drawn before anything that blends over it, even when it blends itself.
        if (is(preset->SubMode(TFamily::ZClipping), TZClippingSubMode_LessEqual_Write::StaticClass())) return FInterfaces[0];
        ZIDRenderStateSubMode* blend = preset->SubMode(TFamily::Blend);
        if (is(blend, TBlendSubMode_0_SrcColor::StaticClass()) || is(blend, TBlendSubMode_0_InvSrcColor::StaticClass()))
            return FInterfaces[2];
    }
    return FInterfaces[1];
}
