/*
 * Holds one graphic choice made of four topics, each taken either from a shared list by index or
 * from a private copy. The getters settle which object is in effect, and may replace, clone or
 * release the held one while doing so. In the window, each topic has a slider for the index and a
 * check box for the private copy; a change to either goes through TopicChanged, which unbinds the
 * old topic object, stores the new choice and binds the object now in effect. For saving, a
 * private copy is handed out whole, while a shared choice is kept by its index.
 */
#include "app/graphics/OptionGraphicForFormCustom.h"

#include "app/forms/fmOptionGraphic.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "foundation/containers/NewList.h"

namespace {

// The member pointer names the list, so the lookup happens at each call. Before the video settings
// exist the result is null, and EffectiveLevel then works with an object of the holder's own.
TNewList* ListOf(TNewList* TMainOptionGraphicStaticInformation::*list) {
    TMainOptionGraphicStaticInformation* vs = TMainOptionGraphicStaticInformation::Current();
    return vs ? vs->*list : nullptr;
}

// The file's own copy replaces what was held; it is the holder's from now on.
template <class T> void TakeOwn(T*& held, T* o) {
    // Without this test, setting the object already held would release it and then keep the dead
    // pointer.
    if (o == held) return;
    ReleaseHeldLevel(held);
    held = o;
    // A flag that came in as true would make ReleaseHeldLevel pass the copy over and would lock it
    // in the window.
    if (held) held->IsAPreset = false;
}

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormCustom)
void TOptionGraphicForFormCustom::BindProperties(TPropertyBinder<TOptionGraphicForFormCustom>& b) {
    using C = TOptionGraphicForFormCustom;
    b.prop("TrilinearFiltering", &C::TrilinearFiltering);
    b.prop("AllowBigMouseCursors", &C::AllowBigMouseCursors);
    b.prop("AnimatedMouseCursors", &C::AnimatedMouseCursors);
    b.prop("OptionGraphicForFormTerrainAndWaterPreset", &C::TerrainAndWaterPreset);
    b.prop("OptionGraphicForFormModelsPreset", &C::ModelsPreset);
    b.prop("OptionGraphicForFormTexturePreset", &C::TexturePreset);
    b.prop("OptionGraphicForFormLightingPreset", &C::LightingPreset);
    b.prop("OptionGraphicForFormTerrainAndWater_UseCustom", &C::TerrainAndWaterUseCustom);
    b.prop("OptionGraphicForFormModels_UseCustom", &C::ModelsUseCustom);
    b.prop("OptionGraphicForFormTexture_UseCustom", &C::TextureUseCustom);
    b.prop("OptionGraphicForFormLighting_UseCustom", &C::LightingUseCustom);
    // The setter releases the former object and takes over the new one, whereas the getter lends a
    // pointer that the holder keeps.
    b.prop("OptionGraphicForFormTerrainAndWater_ForSave", &C::GetTerrainAndWaterForSave, &C::SetTerrainAndWaterForSave).owned(TXalOwnership::OwnsBySetter);
    b.prop("OptionGraphicForFormModels_ForSave", &C::GetModelsForSave, &C::SetModelsForSave).owned(TXalOwnership::OwnsBySetter);
    b.prop("OptionGraphicForFormTexture_ForSave", &C::GetTextureForSave, &C::SetTextureForSave).owned(TXalOwnership::OwnsBySetter);
    b.prop("OptionGraphicForFormLighting_ForSave", &C::GetLightingForSave, &C::SetLightingForSave).owned(TXalOwnership::OwnsBySetter);
    // These give the object in effect, shared or private, and have no setter: the choice is
    // changed through the index and the UseCustom flag.
    b.readonly("OptionGraphicForFormTerrainAndWater", &C::GetTerrainAndWaterEffective).special();
    b.readonly("OptionGraphicForFormModels", &C::GetModelsEffective).special();
    b.readonly("OptionGraphicForFormTexture", &C::GetTextureEffective).special();
    b.readonly("OptionGraphicForFormLighting", &C::GetLightingEffective).special();
}

void TOptionGraphicForFormCustom::ReleaseResources() {
    // Read back while the topics it shows are still held.
    if (IsBound()) Unbind();
    ReleaseHeldLevel(FTerrainAndWater);
    ReleaseHeldLevel(FModels);
    ReleaseHeldLevel(FTexture);
    ReleaseHeldLevel(FLighting);
    // Cleared because the private copies are gone and the shared ones belong to their lists;
    // nothing may reach either through this holder any more.
    FTerrainAndWater = nullptr;
    FModels = nullptr;
    FTexture = nullptr;
    FLighting = nullptr;
    TOptionGraphicForForm::ReleaseResources();
}

using S = TMainOptionGraphicStaticInformation;

// The call can change what is held, so a pointer from an earlier call may be dead once the flag or
// index has changed. With the flag off, index 9 in a list of five is stored back as 4 and the last
// element is returned; a private copy held until then is released.
TOptionGraphicForFormTerrainAndWater* TOptionGraphicForFormCustom::GetTerrainAndWater() {
    return EffectiveLevel(TerrainAndWaterUseCustom, TerrainAndWaterPreset, FTerrainAndWater, ListOf(&S::TerrainAndWaterPresets));
}
TOptionGraphicForFormModels* TOptionGraphicForFormCustom::GetModels() {
    return EffectiveLevel(ModelsUseCustom, ModelsPreset, FModels, ListOf(&S::ModelsPresets));
}
TOptionGraphicForFormTexture* TOptionGraphicForFormCustom::GetTexture() {
    return EffectiveLevel(TextureUseCustom, TexturePreset, FTexture, ListOf(&S::TexturePresets));
}
TOptionGraphicForFormLighting* TOptionGraphicForFormCustom::GetLighting() {
    return EffectiveLevel(LightingUseCustom, LightingPreset, FLighting, ListOf(&S::LightingPresets));
}

// The property layer reads through const getters; the effective level may change what is held.
TOptionGraphicForFormTerrainAndWater* TOptionGraphicForFormCustom::GetTerrainAndWaterEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetTerrainAndWater();
}
TOptionGraphicForFormModels* TOptionGraphicForFormCustom::GetModelsEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetModels();
}
TOptionGraphicForFormTexture* TOptionGraphicForFormCustom::GetTextureEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetTexture();
}
TOptionGraphicForFormLighting* TOptionGraphicForFormCustom::GetLightingEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetLighting();
}

// Null with the flag off, so a shared element is not written out as if it were the holder's own;
// the index is enough to find it again.
TOptionGraphicForFormTerrainAndWater* TOptionGraphicForFormCustom::GetTerrainAndWaterForSave() const {
    return TerrainAndWaterUseCustom ? GetTerrainAndWaterEffective() : nullptr;
}
TOptionGraphicForFormModels* TOptionGraphicForFormCustom::GetModelsForSave() const {
    return ModelsUseCustom ? GetModelsEffective() : nullptr;
}
TOptionGraphicForFormTexture* TOptionGraphicForFormCustom::GetTextureForSave() const {
    return TextureUseCustom ? GetTextureEffective() : nullptr;
}
TOptionGraphicForFormLighting* TOptionGraphicForFormCustom::GetLightingForSave() const {
    return LightingUseCustom ? GetLightingEffective() : nullptr;
}
void TOptionGraphicForFormCustom::SetTerrainAndWaterForSave(TOptionGraphicForFormTerrainAndWater* o) { TakeOwn(FTerrainAndWater, o); }
void TOptionGraphicForFormCustom::SetModelsForSave(TOptionGraphicForFormModels* o) { TakeOwn(FModels, o); }
void TOptionGraphicForFormCustom::SetTextureForSave(TOptionGraphicForFormTexture* o) { TakeOwn(FTexture, o); }
void TOptionGraphicForFormCustom::SetLightingForSave(TOptionGraphicForFormLighting* o) { TakeOwn(FLighting, o); }

// ---- the window side ----

namespace {

// Pointers into the window's own controls, to be used while that window exists.
struct TTopicControls {
    platform::forms::TTrackBar* Slider;
    platform::forms::TCheckBox* Custom;
    platform::forms::TLabel* Speed;
    platform::forms::TLabel* Detail;
};

// A topic without a case of its own gets the lighting controls, as it gets the lighting state and
// object in the two switches below. A new topic needs a case in each of them and an entry in
// kTopics.
TTopicControls ControlsOf(TfmOptionGraphic& w, TOptionGraphicForFormCustom::TTopic t) {
    using K = TOptionGraphicForFormCustom::TTopic;
    switch (t) {
        case K::TerrainAndWater:
            return {&w.TerrainAndWaterTB, &w.TerrainAndWaterCustomCB, &w.TerrainAndWaterSpeedLabel, &w.TerrainAndWaterDetailLabel};
        case K::Models: return {&w.ModelsTB, &w.ModelsCustomCB, &w.ModelsSpeedLabel, &w.ModelsDetailLabel};
        case K::Texture: return {&w.TextureTB, &w.TextureCustomCB, &w.TextureSpeedLabel, &w.TextureDetailLabel};
        case K::Lighting: break;
    }
    return {&w.LightingTB, &w.LightingCustomCB, &w.LightingSpeedLabel, &w.LightingDetailLabel};
}

constexpr TOptionGraphicForFormCustom::TTopic kTopics[] = {
    TOptionGraphicForFormCustom::TTopic::TerrainAndWater, TOptionGraphicForFormCustom::TTopic::Models,
    TOptionGraphicForFormCustom::TTopic::Texture, TOptionGraphicForFormCustom::TTopic::Lighting};

}  // namespace

namespace {

// UseCustom and Index point at the live fields, but Held is a copy of the pointer taken when
// StateOf ran. After EffectiveTopic it may name a released object.
struct TTopicState {
    bool* UseCustom;
    int32_t* Index;
    TNewList* List;
    TOptionGraphicForForm* Held;
};

TTopicState StateOf(TOptionGraphicForFormCustom& c, TOptionGraphicForFormCustom::TTopic t) {
    using K = TOptionGraphicForFormCustom::TTopic;
    switch (t) {
        case K::TerrainAndWater:
            return {&c.TerrainAndWaterUseCustom, &c.TerrainAndWaterPreset, ListOf(&S::TerrainAndWaterPresets), c.FTerrainAndWater};
        case K::Models: return {&c.ModelsUseCustom, &c.ModelsPreset, ListOf(&S::ModelsPresets), c.FModels};
        case K::Texture: return {&c.TextureUseCustom, &c.TexturePreset, ListOf(&S::TexturePresets), c.FTexture};
        case K::Lighting: break;
    }
    return {&c.LightingUseCustom, &c.LightingPreset, ListOf(&S::LightingPresets), c.FLighting};
}

// The common base type lets the window code bind any topic without knowing its class.
TOptionGraphicForForm* EffectiveTopic(TOptionGraphicForFormCustom& c, TOptionGraphicForFormCustom::TTopic t) {
    using K = TOptionGraphicForFormCustom::TTopic;
    switch (t) {
        case K::TerrainAndWater: return c.GetTerrainAndWater();
        case K::Models: return c.GetModels();
        case K::Texture: return c.GetTexture();
        case K::Lighting: break;
    }
    return c.GetLighting();
}

}  // namespace

void TOptionGraphicForFormCustom::ShowInWindow() {
    TfmOptionGraphic& w = *FWindow;
    const bool on = !IsLocked();
    for (TTopic t : kTopics) {
        TTopicControls k = ControlsOf(w, t);
        TTopicState st = StateOf(*this, t);
        EffectiveTopic(*this, t);  // clamps a stored index to its list
        SetTrackRange(*k.Slider, 0, st.List ? st.List->GetCount() - 1 : 0);
        // Read through the pointer after EffectiveTopic, so a clamped index is what shows: with
        // the shared list in use, a stored 7 in a list of four stands at 3, the slider's right
        // end.
        k.Slider->SetPosition(*st.Index);
        k.Custom->Checked = *st.UseCustom;
        k.Custom->Enabled = on;
        // The slider picks a shared element, so it has no use while the private copy is chosen.
        k.Slider->Enabled = !*st.UseCustom && on;
        k.Speed->Enabled = k.Detail->Enabled = k.Slider->Enabled;
        // The handlers are attached after position and check mark are set, so filling in the row
        // does not run them.
        k.Slider->OnChange = [this, t](auto&) { TopicChanged(t); };
        k.Custom->OnClick = [this, t](auto&) { TopicChanged(t); };
    }
    w.TrilinearFilteringCB.Checked = TrilinearFiltering;
    w.AnimatedMouseCursorsCB.Checked = AnimatedMouseCursors;
    w.AllowBigMouseCursorsCB.Checked = AllowBigMouseCursors;
    for (platform::forms::TControl* c : {static_cast<platform::forms::TControl*>(&w.TrilinearFilteringCB), static_cast<platform::forms::TControl*>(&w.AnimatedMouseCursorsCB),
                                      static_cast<platform::forms::TControl*>(&w.AllowBigMouseCursorsCB), static_cast<platform::forms::TControl*>(&w.MiscLabel)})
        c->Enabled = on;
    // Each topic gets this object as parent, which passes the lock down to its controls and its
    // layout requests up.
    for (TTopic t : kTopics) EffectiveTopic(*this, t)->Bind(FWindow, this);
}

void TOptionGraphicForFormCustom::TopicChanged(TTopic t) {
    // Unbind clears FBound before it reads back, so a change reported during that time is ignored.
    if (!FBound) return;
    TfmOptionGraphic& w = *FWindow;
    TTopicControls k = ControlsOf(w, t);
    TTopicState st = StateOf(*this, t);
    // This must come before the new choice is stored and resolved: the private copy still takes
    // its values from the controls, and EffectiveTopic may release it. Going back to the shared
    // list thus drops the private values, and ticking the box again starts from a clone of the
    // shared element.
    if (st.Held && st.Held->IsBound()) st.Held->Unbind();
    *st.UseCustom = k.Custom->Checked;
    *st.Index = k.Slider->Position();
    k.Slider->Enabled = !*st.UseCustom && !IsLocked();
    k.Speed->Enabled = k.Detail->Enabled = k.Slider->Enabled;
    EffectiveTopic(*this, t)->Bind(FWindow, this);
    // Asked for last, when the newly chosen topic is already bound and shown.
    UpdateLayout();
}

void TOptionGraphicForFormCustom::ReadFromWindow() {
    TfmOptionGraphic& w = *FWindow;
    if (!IsLocked()) {
        TrilinearFiltering = w.TrilinearFilteringCB.Checked;
        AnimatedMouseCursors = w.AnimatedMouseCursorsCB.Checked;
        AllowBigMouseCursors = w.AllowBigMouseCursorsCB.Checked;
    }
    // This part runs for a locked object too, since the handlers hold a pointer to it and must not
    // outlast the binding. Flags and indexes are not read here, because TopicChanged has stored
    // them at each change.
    for (TTopic t : kTopics) {
        TTopicControls k = ControlsOf(w, t);
        k.Slider->OnChange = nullptr;
        k.Custom->OnClick = nullptr;
        TTopicState st = StateOf(*this, t);
        // Held is used instead of EffectiveTopic, which could exchange the object before its
        // controls are read back.
        if (st.Held && st.Held->IsBound()) st.Held->Unbind();
    }
}
