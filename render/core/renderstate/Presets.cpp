/*
 * Turns a named look into device states: a preset holds one sub mode per family, and the grouper
 * sends them family by family. Init files the preset in the database and the dictionary, fills its
 * slots, then works out whether it is available. Apply goes through the grouper's ApplyPreset,
 * which reaches ApplyPresetStates here unless the preset is already current. The handlers must
 * exist before a preset is initialised, because its slots are filled from them and only borrow the
 * sub modes.
 */
#include "render/core/renderstate/Presets.h"

#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/TypeCarteVideo.h"

XAL_IMPLEMENT_CLASS(TXalD3DRenderStateUseSubMode)
XAL_IMPLEMENT_CLASS(TXalD3DRenderStateUseSubModeDico)
XAL_IMPLEMENT_CLASS(TSubModeMegaGrouper_Kardun)

void TXalD3DRenderStateUseSubMode::Init() {
    // Drops the first letter of the class name, so a class TFoo is filed as M3D/RENDERSTATE/Foo.
    // This has to precede AddPreset, which uses the name as its key.
    FName = "M3D/RENDERSTATE/" + ClassName().substr(1);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(FName, this);
    DeclareSubModes();
    if (TXalD3DRenderStateUseSubModeDico* d = RenderStateDico()) d->AddPreset(this);
    // Reads the slots, so it must follow DeclareSubModes.
    ComputeAvailability();
}

void TXalD3DRenderStateUseSubMode::ReleaseResources() {
    // An empty name means Init never ran, so there is no registration to take back.
    if (!FName.empty()) {
        if (TXalD3DRenderStateUseSubModeDico* d = RenderStateDico()) d->RemovePreset(this);
        if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    }
    ZIDGroupRenderState::ReleaseResources();
}

void TXalD3DRenderStateUseSubMode::Apply() {
    if (TSubModeMegaGrouper* g = SubModeMegaGrouper()) g->ApplyPreset(this);
}

void TXalD3DRenderStateUseSubMode::DeclareSubModes() {
    for (size_t f = 0; f < size_t(TFamily::Count); ++f) {
        ZIDRenderStateSubModeHandler* h =
            TFamily(f) == TFamily::Culling ? CullingHandler() : FamilyHandler(TFamily(f));
        // A family without a handler leaves a null slot; for the families listed in
        // ComputeAvailability that makes the preset unavailable.
        FSubModes[f] = h ? h->DefaultSubMode() : nullptr;
    }
}

void TXalD3DRenderStateUseSubMode::Choose(TFamily f, TXalClassRef cls) {
    if (f == TFamily::Culling) {
        // Culling has no catalogue handler, so it cannot use the class lookup below. Any class
        // other than TCullingSubMode_Non selects Oui, and without a handler the slot keeps what it
        // had.
        ZIDRenderStateSubModeHandler_Culling* c = CullingHandler();
        if (c) FSubModes[size_t(f)] = cls == TCullingSubMode_Non::StaticClass() ? static_cast<ZIDRenderStateSubMode*>(c->Non())
                                                                                : c->Oui();
        return;
    }
    auto* h = static_cast<TCatalogueHandler*>(FamilyHandler(f));
    if (h) FSubModes[size_t(f)] = h->Get(cls);
}

void TXalD3DRenderStateUseSubMode::ChooseVirtualPerspective() {
    auto* g = dynamic_cast<TSubModeMegaGrouper_Kardun*>(SubModeMegaGrouper());
    FSubModes[size_t(TFamily::Perspective)] = g ? g->VirtualPerspective() : nullptr;
}

void TXalD3DRenderStateUseSubMode::ComputeAvailability() {
    // Perspective, Texture2Filter and Tex2Transform are applied but not listed here, so a null or
    // invalid choice in those three does not make the preset unavailable.
    static constexpr TFamily kChecked[] = {
        TFamily::Other, TFamily::Texture1, TFamily::Tex1Transform, TFamily::Texture1Filter, TFamily::Alpha,
        TFamily::ZClipping, TFamily::Culling, TFamily::Blend, TFamily::Shade, TFamily::Texture2, TFamily::Texture3,
        TFamily::Fog, TFamily::Light, TFamily::Texture1Address, TFamily::Texture2Address};
    Available = true;
    for (TFamily f : kChecked) {
        ZIDRenderStateSubMode* s = FSubModes[size_t(f)];
        // A sub mode without a target is invalid until its handler has tested it, so the answer
        // depends on whether the device test ran before Init.
        if (!s || !s->IsValid()) {
            Available = false;
            return;
        }
    }
}

TXalD3DRenderStateUseSubModeDico::TXalD3DRenderStateUseSubModeDico(int32_t) { RenderCore().RenderStateDico = this; }

void TXalD3DRenderStateUseSubModeDico::ReleaseResources() {
    // Withdraws only if this is still the registered dictionary, so releasing an older one leaves
    // its successor in place.
    if (RenderCore().RenderStateDico == this) RenderCore().RenderStateDico = nullptr;
    FByName.clear();
}

void TXalD3DRenderStateUseSubModeDico::AddPreset(TXalD3DRenderStateUseSubMode* preset) {
    // A second preset of the same class has the same name and replaces the first entry.
    FByName[preset->DatabaseName()] = preset;
}

void TXalD3DRenderStateUseSubModeDico::RemovePreset(TXalD3DRenderStateUseSubMode* preset) {
    auto it = FByName.find(preset->DatabaseName());
    // The pointer check matters after such a replacement: releasing the earlier preset must not
    // remove the later one's entry.
    if (it != FByName.end() && it->second == preset) FByName.erase(it);
}

TXalD3DRenderStateUseSubMode* TXalD3DRenderStateUseSubModeDico::Find(const std::string& name) const {
    auto it = FByName.find(name);
    return it == FByName.end() ? nullptr : it->second;
}

TXalD3DRenderStateUseSubModeDico* RenderStateDico() { return RenderCore().RenderStateDico; }

// ---- the game's grouper ----

TSubModeMegaGrouper_Kardun::TSubModeMegaGrouper_Kardun() {
    // Registration order: the order of the capability test and of ResetAll.
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture1>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture1Filter>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture2Filter>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Alpha>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_ZClipping>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Culling>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Blend>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Shade>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture2>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Perspective>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Fog>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Light>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture1Address>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture2Address>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture3>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Tex1Transform>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Tex2Transform>());
    AddHandler(XalNew<ZIDRenderStateSubModeHandler_Other>());
    // This sub mode is in no handler's list, so the grouper itself has to free it.
    FVirtualPerspective = XalNew<TTexturePerspectiveSubMode_Virtual>();
    auto* perspective = static_cast<TCatalogueHandler*>(FamilyHandler(TFamily::Perspective));
    // Applying the virtual sub mode resolves to Oui, so switching between the two sends nothing.
    // The Perspective handler must have been added above, as the target comes from it.
    FVirtualPerspective->SetTarget(perspective->Get<TTexturePerspectiveSubMode_Oui>());
    RenderCore().CardSubModes = this;
}

void TSubModeMegaGrouper_Kardun::ReleaseResources() {
    if (RenderCore().CardSubModes == this) RenderCore().CardSubModes = nullptr;
    // Freed before the base releases the handlers, while the Oui it points to still exists.
    XalFreeAndNil(FVirtualPerspective);
    TSubModeMegaGrouper::ReleaseResources();
}

void TSubModeMegaGrouper_Kardun::ApplyPresetStates(ZIDGroupRenderState* preset) {
    // A null preset or one of another class sends nothing.
    auto* p = dynamic_cast<TXalD3DRenderStateUseSubMode*>(preset);
    if (!p) return;
    // Before the card type exists (presets built at start-up) there is no workaround to run.
    TTypeCarteVideo* card = CardType();
    // The workaround calls bracket the whole job: the first runs before any reset or state, the
    // second after the last family.
    TVideoCard_Hacker* hacker = card ? card->Hacker() : nullptr;
    if (hacker) hacker->BeforeApplyRenderState(preset);
    // Makes each handler forget its current sub mode, so the loop below sends even the choices
    // that have not changed.
    if (p->ForceSafeMode) ResetAll();
    static constexpr TFamily kOrder[] = {
        TFamily::Other,           TFamily::Texture1,  TFamily::Tex1Transform,   TFamily::Texture1Filter,
        TFamily::Texture1Address, TFamily::Tex2Transform, TFamily::Texture2Address, TFamily::Texture2,
        TFamily::Texture2Filter,  TFamily::Texture3,  TFamily::Alpha,           TFamily::Perspective,
        TFamily::Blend,           TFamily::Shade,     TFamily::ZClipping,       TFamily::Culling,
        TFamily::Fog,             TFamily::Light};
    for (TFamily f : kOrder) {
        ZIDRenderStateSubModeHandler* h = f == TFamily::Culling ? CullingHandler() : FamilyHandler(f);
        // A null sub mode leaves the family's states as they are, unless the family is inactive,
        // in which case the handler applies its inactive choice.
        if (h) h->Apply(p->SubMode(f));
    }
    if (hacker) hacker->AfterApplyRenderState(preset);
}

void TSubModeMegaGrouper_Kardun::Texture1ApplyInactive() {
    // Acts at once but does not switch the family off, so a later preset can still put another sub
    // mode in its place.
    if (ZIDRenderStateSubModeHandler* h = FamilyHandler(TFamily::Texture1)) h->ApplyInactive();
}

void TSubModeMegaGrouper_Kardun::Texture1AddressInvalidateClampMirrorAndForceMirrorToWrap() {
    auto* h = static_cast<ZIDRenderStateSubModeHandler_TextureAddress*>(FamilyHandler(TFamily::Texture1Address));
    if (!h) return;
    // The indices are positions in the list the handler gave to Init, so reordering that list
    // would invalidate the wrong modes. A later TestDeviceCaps marks each sub mode valid again
    // before testing it, so this has to follow the test to last.
    h->SubMode(1)->Invalidate();  // Clamp
    h->SubMode(2)->Invalidate();  // Mirror
    h->SubMode(3)->Invalidate();  // ClampV
    h->ForceMirrorToWrap();
}

void TSubModeMegaGrouper_Kardun::Texture2InvalidateLightMap() {
    auto* h = static_cast<TCatalogueHandler*>(FamilyHandler(TFamily::Texture2));
    if (h) h->SubMode(1)->Invalidate();  // LightMap
}

void TSubModeMegaGrouper_Kardun::SetOtherInactif() {
    // From now on the handler answers each Apply with its inactive sub mode, whatever the preset
    // chose.
    if (ZIDRenderStateSubModeHandler* h = FamilyHandler(TFamily::Other)) h->SetInactif(true);
}
