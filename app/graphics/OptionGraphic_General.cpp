/*
 * Builds, loads, fills, saves and releases the tree of graphic settings, and keeps two file-level
 * pointers to the tree in use and to its detail part. A tree gets its parts either from the
 * constructor or, when read from text, from the property binding followed by XalLoaded. After that
 * FillFromVideoPreset can count on the parts being there and overwrites them from the video
 * settings. The pointers own nothing by themselves, so they must be cleared before the objects
 * behind them are freed.
 */
#include "app/graphics/OptionGraphic_General.h"

#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/settings/GraphicSettingsStore.h"

namespace {
TOptionGraphic_General* gGeneral = nullptr;
TOptionGraphic_Config* gDetail = nullptr;
}  // namespace

TOptionGraphic_General* CurrentGraphicConfig() { return gGeneral; }
TOptionGraphic_Config* CurrentGraphicDetail() { return gDetail; }

// Sets both pointers together, so the detail always comes from the tree made current. The detail
// pointer is a copy: if the tree later gets another detail object, this must be called again.
void SetCurrentGraphicConfig(TOptionGraphic_General* g) {
    gGeneral = g;
    gDetail = g ? g->OptionGraphic_Detail : nullptr;
}

void ReleaseCurrentGraphicConfig() {
    TOptionGraphic_General* g = gGeneral;
    // The pointers are cleared before the free, so code run during the release cannot reach the
    // dying tree through them; the local copy keeps the address for XalFree.
    SetCurrentGraphicConfig(nullptr);
    XalFree(g);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphic_General)
void TOptionGraphic_General::BindProperties(TPropertyBinder<TOptionGraphic_General>& b) {
    using C = TOptionGraphic_General;
    // Goes through SetResolution, which releases the mode held before; the parts below are bound
    // straight to their fields.
    b.prop("Resolution", &C::GetResolution, &C::SetResolution).owned(TXalOwnership::OwnsBySetter);
    b.prop("OptionGraphic_Detail", &C::OptionGraphic_Detail).owned();
    b.prop("GammaValue", &C::GammaValue);
    b.prop("NiveauDeDetail", &C::NiveauDeDetail).owned();
    b.prop("OptionGraphic_Divers", &C::OptionGraphic_Divers).owned();
    b.prop("OptionGraphic_Compatibility", &C::OptionGraphic_Compatibility).owned();
}

TOptionGraphic_General::TOptionGraphic_General() {
    // A loaded tree gets its parts from the text (and the missing ones after loading).
    if (IsCreatingForLoad()) return;
    FResolution = XalNew<TXalDirectXResolution>(TXalDirectXResolution::kDefaultWidth, TXalDirectXResolution::kDefaultHeight,
                                                TXalDirectXResolution::kDefaultBitDepth, false, false, 0);
    OptionGraphic_Detail = XalNew<TOptionGraphic_Config>();
    OptionGraphic_Detail->SetDefaults();
    NiveauDeDetail = XalNew<TOptionGraphic_NiveauDeDetail>();
    OptionGraphic_Divers = XalNew<TOptionGraphic_Divers>();
    OptionGraphic_Compatibility = XalNew<TOptionGraphic_Compatibility>();
    // Only the detail pointer changes here; gGeneral stays as it was until SetCurrentGraphicConfig
    // is called.
    gDetail = OptionGraphic_Detail;
}

// Tests each part on its own: a text that gives only a resolution keeps that mode and gets
// defaults for the other four parts. The globals are left alone, as LoadGraphicConfig makes the
// tree current afterwards.
void TOptionGraphic_General::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (!FResolution)
        FResolution = XalNew<TXalDirectXResolution>(TXalDirectXResolution::kDefaultWidth, TXalDirectXResolution::kDefaultHeight,
                                                    TXalDirectXResolution::kDefaultBitDepth, false, false, 0);
    if (!OptionGraphic_Detail) {
        OptionGraphic_Detail = XalNew<TOptionGraphic_Config>();
        OptionGraphic_Detail->SetDefaults();
    }
    if (!NiveauDeDetail) NiveauDeDetail = XalNew<TOptionGraphic_NiveauDeDetail>();
    if (!OptionGraphic_Divers) OptionGraphic_Divers = XalNew<TOptionGraphic_Divers>();
    if (!OptionGraphic_Compatibility) OptionGraphic_Compatibility = XalNew<TOptionGraphic_Compatibility>();
}

void TOptionGraphic_General::ReleaseResources() {
    if (gGeneral == this) SetCurrentGraphicConfig(nullptr);
    // A tree fresh from the constructor can own the current detail without being gGeneral, so this
    // needs its own test, made while the member still holds the address.
    if (gDetail == OptionGraphic_Detail) gDetail = nullptr;
    XalFreeAndNil(FResolution);
    XalFreeAndNil(OptionGraphic_Detail);
    XalFreeAndNil(NiveauDeDetail);
    XalFreeAndNil(OptionGraphic_Divers);
    XalFreeAndNil(OptionGraphic_Compatibility);
    TSuperXalObject::ReleaseResources();
}

void TOptionGraphic_General::SetResolution(TXalDirectXResolution* r) {
    // Setting the mode already held must do nothing: the free below would leave the field pointing
    // at a released object.
    if (r == FResolution) return;
    XalFree(FResolution);
    FResolution = r;
}

void TOptionGraphic_General::FillFromVideoPreset(TMainOptionGraphicStaticInformation* settings) {
    if (!settings) settings = TMainOptionGraphicStaticInformation::Current();
    // With no settings given and no current ones, the tree keeps all its values.
    if (!settings) return;
    TOptionGraphicForFormDetail* preset = settings->GetCurrentPreset();
    // The mode stores windowed where the settings store full screen, hence the negation.
    // Anti-aliasing stays off.
    SetResolution(XalNew<TXalDirectXResolution>(settings->ResolutionWidth(), settings->ResolutionHeight(),
                                                 settings->ResolutionBitDepth(), !settings->FullScreen, false, 0));
    GammaValue = 0.5f;
    // Without a preset the detail and Divers parts keep their values, while resolution, gamma and
    // compatibility are still refreshed.
    if (preset) {
        OptionGraphic_Detail->FillFromVideoPreset(preset);
        OptionGraphic_Divers->FillFromVideoPreset(preset);
    }
    OptionGraphic_Compatibility->UpdateFromOptionGraphicForForm(settings);
}

bool LoadGraphicConfig() {
    ReleaseCurrentGraphicConfig();
    TSuperXalObject* o = LoadSettingsFirstObject(kGraphicConfigFile, TOptionGraphic_General::StaticClass(), false);
    auto* g = dynamic_cast<TOptionGraphic_General*>(o);
    // An object of another class ends here too, so it is freed through `o`; the globals were
    // already cleared above.
    if (!g) {
        XalFree(o);
        return false;
    }
    SetCurrentGraphicConfig(g);
    return true;
}

bool SaveGraphicConfig(TOptionGraphic_General* general) {
    if (!general) return false;
    return GraphicSettingsStore().WriteUserFile(kGraphicConfigFile, SettingsText(general, "OptionGraphic_General"));
}
