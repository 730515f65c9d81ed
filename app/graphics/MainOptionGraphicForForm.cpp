/*
 * Runs the video-settings window over the live settings object. The controller keeps a selected
 * preset name and a display mode; Refresh turns the name into a preset, fills the combo and binds
 * that preset to the window. Operations that replace or remove presets first unbind them all, then
 * change the list, then refresh. Presets are edited in place, so closing without OK reads the
 * settings from their file again, while OK hands the controller over to the settings.
 */
#include "app/graphics/MainOptionGraphicForForm.h"

#include <algorithm>

#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/settings/GraphicSettingsStore.h"
#include "app/forms/fmOptionGraphic.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/settings/GraphicSettingsStore.h"
#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "platform/DisplayModes.h"
#include "platform/forms/FormService.h"

XAL_IMPLEMENT_CLASS(TMainOptionGraphicForForm)

TMainOptionGraphicForForm::TMainOptionGraphicForForm() {
    IsAPreset = false;
    // An object made by the loader stops here: it must neither load the settings nor ask the
    // player anything.
    if (IsCreatingForLoad()) return;
    TMainOptionGraphicStaticInformation::LoadVideoSettings();
    // Not tested for nil, since LoadVideoSettings leaves a settings object in place even when no
    // file can be read.
    TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
    bool lastGood = false;
    // The flag alone is not enough: until a clean quit has stored a last good preset there is
    // nothing to go back to, and no question comes up.
    if (s->AskToReloadLastGoodSettings && s->PresetExists(kLastGoodSettingsName))
        lastGood = platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::YesNo,
                                        platform::kProgramTitle, kLastGoodSettingsQuestion) == platform::TDialogAnswer::Yes;
    SelectedPresetName = lastGood ? kLastGoodSettingsName : s->CurrentSettingsName;
    SelectedModeText = s->GetCurrentResolutionString();
    Width = s->ResolutionWidth();
    Height = s->ResolutionHeight();
    BitDepth = s->ResolutionBitDepth();
    FullScreen = s->FullScreen;
    ModeTexts = platform::DisplayModeTexts();
}

// More than a lookup: when the selected name is unknown, FindPreset detects a new preset, adds it
// to the list and makes it current. The name is then written back so that the selection matches
// what was returned.
TOptionGraphicForFormDetail* TMainOptionGraphicForForm::GetSelectedPreset() {
    TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
    if (!s) return nullptr;
    TOptionGraphicForFormDetail* p = s->FindPreset(SelectedPresetName);
    if (p) SelectedPresetName = p->Name;
    return p;
}

void TMainOptionGraphicForForm::Commit() {
    TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
    if (!s) return;
    if (TOptionGraphicForFormDetail* p = GetSelectedPreset()) s->CurrentSettingsName = p->Name;
    // The setter may settle on the nearest available mode, so the stored mode can differ from
    // SelectedModeText.
    s->SetCurrentResolutionString(SelectedModeText);
    s->FullScreen = FullScreen;
    // From here the settings own this controller and release it, along with any earlier one; the
    // caller must not free it after Commit.
    s->SetMainOptionGraphicForForm(this);
    s->NotFirstRun = true;
}

// ---- the window side ----

namespace {

TMainOptionGraphicStaticInformation* Settings() { return TMainOptionGraphicStaticInformation::Current(); }

platform::TDialogAnswer Ask(platform::TDialogIcon icon, platform::TDialogButtons buttons, const char* text) {
    return platform::ShowDialog(icon, buttons, platform::kProgramTitle, text);
}

// Nothing but the selection may stay bound when another preset is shown.
void UnbindAllPresets() {
    TMainOptionGraphicStaticInformation* s = Settings();
    for (int i = 0; s && s->DetailPresets && i < s->DetailPresets->GetCount(); ++i)
        if (auto* p = dynamic_cast<TOptionGraphicForFormDetail*>(s->DetailPresets->GetItem(i)); p && p->IsBound())
            p->Unbind();
}

}  // namespace

void TMainOptionGraphicForForm::UpdateLayout() {
    if (!FWindow) return;
    TfmOptionGraphic& w = *FWindow;
    w.Width = TfmOptionGraphic::kWidth;
    // FindPresetOnly rather than GetSelectedPreset, so that computing the layout never adds a
    // preset to the list.
    TOptionGraphicForFormDetail* p = Settings() ? Settings()->FindPresetOnly(SelectedPresetName) : nullptr;
    const bool open = Modify || ExpandAll;
    // The detail groups need both an opened window and a preset with settings of its own; an
    // opened window without such a preset shows the basic group instead.
    const bool detailed = open && p && p->UseCustom;
    w.Height = !open ? TfmOptionGraphic::kHeightPresetsOnly
                           : detailed ? TfmOptionGraphic::kHeightDetailed : TfmOptionGraphic::kHeightBasic;
    for (platform::forms::TGroupBox* g : {&w.MiscGroup, &w.TextureGroup, &w.LightingGroup, &w.TerrainAndWaterGroup, &w.ModelsGroup})
        g->Visible = detailed;
    w.BasicSettingsGroup.Visible = open && !detailed;
}

void TMainOptionGraphicForForm::ReadResolution() {
    TfmOptionGraphic& w = *FWindow;
    const int i = w.ResolutionTB.Position();
    // With no mode listed, or a text that does not parse, the earlier mode stays selected and the
    // label shows it again.
    if (i >= 0 && i < int(ModeTexts.size())) {
        platform::TDisplayMode m;
        if (platform::ParseModeText(ModeTexts[i], m)) {
            SelectedModeText = ModeTexts[i];
            Width = m.Width;
            Height = m.Height;
            BitDepth = m.BitDepth;
        }
    }
    w.ResolutionLabel.Caption = SelectedModeText;
    FullScreen = w.FullScreenCB.Checked;
}

void TMainOptionGraphicForForm::ShowInWindow() {
    TfmOptionGraphic& w = *FWindow;
    Modify = false;
    ModeTexts = platform::DisplayModeTexts();
    SetTrackRange(w.ResolutionTB, 0, int(ModeTexts.size()) - 1);
    auto it = std::find(ModeTexts.begin(), ModeTexts.end(), SelectedModeText);
    // A mode missing from the list puts the slider at 0, and ReadResolution below then makes the
    // first listed mode the selection.
    w.ResolutionTB.SetPosition(it == ModeTexts.end() ? 0 : int(it - ModeTexts.begin()));
    // Set before ReadResolution, which copies the box back into FullScreen; the other way round,
    // the box's earlier state would replace the controller's value.
    w.FullScreenCB.Checked = FullScreen;
    ReadResolution();
    const bool mod = VideoSettingsModOn();
    ExpandAll = mod;
    w.ExpandAllCB.Checked = mod;
    w.ExpandAllCB.Visible = mod;

    // The handlers below capture this controller, so they must be disconnected before it is
    // released; ReadFromWindow does so.
    w.PresetCombo.OnChange = [this](auto&) { PresetChosen(); };
    w.ModifySettingsBtn.OnClick = [this](auto&) {
        Modify = true;
        UpdateLayout();
    };
    w.NewPresetBtn.OnClick = [this](auto&) { CreateNewPreset(); };
    w.SavePresetBtn.OnClick = [this](auto&) { SavePresetAs(); };
    w.DeletePresetBtn.OnClick = [this](auto&) {
        if (Ask(platform::TDialogIcon::Warning, platform::TDialogButtons::YesNo,
                "Are you sure you want to erase this user preset ? (no undo)") == platform::TDialogAnswer::Yes)
            DeleteSelectedPreset();
    };
    w.AutoDetectBtn.OnClick = [this](auto&) { AutoSettings(); };
    w.ResolutionTB.OnChange = [this](auto&) { ReadResolution(); };
    w.FullScreenCB.OnClick = [this](auto&) { ReadResolution(); };
    w.ExpandAllCB.OnClick = [this](auto&) {
        ExpandAll = FWindow->ExpandAllCB.Checked;
        UpdateLayout();
    };

    // No name is selected yet: a preset is detected from the machine and becomes the selection.
    if (SelectedPresetName.empty() && Settings()) {
        Settings()->CreateAutomaticPreset();
        SelectedPresetName = Settings()->CurrentSettingsName;
    }
    // The combo and the selected preset's controls.
    Refresh();
}

void TMainOptionGraphicForForm::Refresh() {
    if (!FWindow) return;
    TfmOptionGraphic& w = *FWindow;
    TMainOptionGraphicStaticInformation* s = Settings();
    if (!s) return;
    UnbindAllPresets();
    // Comes before the combo is filled, because it may create a preset that the list must then
    // contain.
    TOptionGraphicForFormDetail* p = GetSelectedPreset();
    const bool mod = VideoSettingsModOn();
    // A built-in preset opens closed, and can be modified or deleted only with the settings mod
    // on. User presets always offer both buttons.
    if (p && p->IsABuiltInPreset) {
        Modify = false;
        w.DeletePresetBtn.Visible = w.ModifySettingsBtn.Visible = mod;
    } else {
        w.DeletePresetBtn.Visible = w.ModifySettingsBtn.Visible = true;
    }
    w.ClearPresetCombo();
    // Items and PresetNames grow together, so one index serves both. The shown text carries a
    // prefix: item 2 may read "Custom : New preset" while PresetNames[2] is "New preset", the name
    // that lookups need.
    for (auto& [text, preset] : s->FillPresetList()) {
        w.PresetCombo.Items.push_back(text);
        w.PresetNames.push_back(preset->Name);
        if (preset == p) w.PresetCombo.SetItemIndex(int(w.PresetNames.size()) - 1);
    }
    UpdateLayout();
    // Bound last, once the combo and the layout match the preset.
    if (p) p->Bind(FWindow, this);
}

void TMainOptionGraphicForForm::PresetChosen() {
    if (!FWindow) return;
    TfmOptionGraphic& w = *FWindow;
    UnbindAllPresets();
    const int i = w.PresetCombo.ItemIndex() >= 0 ? w.PresetCombo.ItemIndex() : 0;
    // With an empty combo the index 0 is out of range and the selected name is kept.
    if (i < int(w.PresetNames.size())) SelectedPresetName = w.PresetNames[i];
    Refresh();
}

void TMainOptionGraphicForForm::ReadFromWindow() {
    // Ends in Refresh, which binds the selected preset again; that is why the presets are unbound
    // once more below.
    PresetChosen();
    FWindow->DisconnectAll();
    UnbindAllPresets();
}

void TMainOptionGraphicForForm::SavePresetAs() {
    TMainOptionGraphicStaticInformation* s = Settings();
    TOptionGraphicForFormDetail* selected = GetSelectedPreset();
    if (!s || !selected) return;
    std::string name = selected->Name;
    if (!platform::InputBox("Enter a preset name", "User preset name", name) || name.empty()) {
        Modify = false;
        return;
    }
    // The last good settings are rewritten at every clean quit: a preset of that name would be lost.
    TOptionGraphicForFormDetail* existing = s->FindPresetOnly(name);
    if (name == kLastGoodSettingsName || (existing && existing->IsABuiltInPreset)) {
        Ask(platform::TDialogIcon::Error, platform::TDialogButtons::Ok,
            "This name is already used by a built-in preset. Choose another one.");
        return;
    }
    // Must come before the overwrite branch: that one would release the very preset that is about
    // to be copied.
    if (existing == selected) {
        Ask(platform::TDialogIcon::Warning, platform::TDialogButtons::Ok, "The preset is already saved under this name.");
        return;
    }
    if (existing) {
        if (Ask(platform::TDialogIcon::Warning, platform::TDialogButtons::YesNo,
                "A preset already exists with this name, do you with to overwrite it?") != platform::TDialogAnswer::Yes)
            return;
        // The old preset is released before the new one takes its name, so the name is not in the
        // list twice.
        s->RemovePreset(existing);
    }
    // The copy carries what the window shows now.
    UnbindAllPresets();
    // Only the unsaved "New preset" is renamed in place. Any other selection is cloned and stays:
    // saving the built-in "High" as "Mine" leaves both in the list.
    if (selected->IsABuiltInPreset || selected->Name != kNewPresetName) {
        auto* copy = static_cast<TOptionGraphicForFormDetail*>(selected->Clone());
        copy->Name = name;
        copy->IsABuiltInPreset = false;
        // A copy still marked automatic would have its name blanked by SaveVideoSettings, and the
        // player's choice would not be remembered.
        copy->IsAutomatic = false;
        s->AddPreset(copy);
    } else {
        selected->Name = name;
    }
    SelectedPresetName = name;
    Refresh();
}

void TMainOptionGraphicForForm::CreateNewPreset() {
    TMainOptionGraphicStaticInformation* s = Settings();
    if (!s) return;
    UnbindAllPresets();
    // At most one preset of this name is kept, so starting another drops the one not yet saved
    // under its own name. It may have been on show, hence the unbinding first.
    s->RemovePresetNamed(kNewPresetName);
    auto* p = XalNew<TOptionGraphicForFormDetail>();
    p->Name = kNewPresetName;
    p->IsABuiltInPreset = false;
    s->AddPreset(p);
    SelectedPresetName = kNewPresetName;
    Refresh();
    // Opens the details for the fresh preset; Refresh has already laid the window out, so the
    // layout is computed again.
    Modify = true;
    UpdateLayout();
}

void TMainOptionGraphicForForm::DeleteSelectedPreset() {
    TMainOptionGraphicStaticInformation* s = Settings();
    if (!s) return;
    // Unbound and out of the list before it is released; the refresh detects a new one.
    UnbindAllPresets();
    if (FWindow) FWindow->ClearPresetCombo();
    // Uses the plain lookup, since a search that creates presets would add one here only to delete
    // it. RemovePreset accepts nil for a name that is not found.
    s->RemovePreset(s->FindPresetOnly(SelectedPresetName));
    SelectedPresetName.clear();
    Refresh();
}

void TMainOptionGraphicForForm::AutoSettings() {
    TMainOptionGraphicStaticInformation* s = Settings();
    if (!s) return;
    // Detection releases an earlier preset of the same name, which may be the one on show, so
    // nothing may stay bound.
    UnbindAllPresets();
    s->CreateAutomaticPreset();
    SelectedPresetName = s->CurrentSettingsName;
    Refresh();
}

// ---- opening the window ----

void ShowVideoSettingsWindow() {
    using S = TMainOptionGraphicStaticInformation;
    S::LoadVideoSettings();
    TfmOptionGraphic window;
    // May ask whether to go back to the last settings that worked.
    auto* controller = XalNew<TMainOptionGraphicForForm>();
    controller->Bind(&window, nullptr);
    const platform::forms::TModalResult result = platform::forms::ShowModal(window);
    // The window lives on this stack while the controller may outlive it in the settings, so the
    // two are parted before either goes.
    controller->Unbind();
    window.DisconnectAll();
    if (result == platform::forms::TModalResult::Ok) {
        controller->Commit();  // the settings keep the controller
        S* s = S::Current();
        // True in the file only: if the game ends without another save, the next start asks. The
        // running settings go back to false at once.
        s->AskToReloadLastGoodSettings = true;
        s->SaveVideoSettings();
        s->AskToReloadLastGoodSettings = false;
    } else {
        // Never committed, so still owned here.
        XalFree(controller);
        S::ReloadVideoSettings();
        // Current is called again because the reload has released the former object. This save
        // also clears a question that was pending in the file.
        S::Current()->SaveWithoutQuestion();
    }
    if (!CurrentGraphicConfig()) SetCurrentGraphicConfig(XalNew<TOptionGraphic_General>());
    CurrentGraphicConfig()->FillFromVideoPreset(S::Current());
}

void ListenForVideoSettingsWindow() { VideoSettingsEvents().WindowWanted = ShowVideoSettingsWindow; }
