/*
 * Holds the choice made for the video settings, with or without a window. The constructor loads
 * the settings and copies their current choice into the fields, GetSelectedPreset resolves the
 * chosen name to a preset, and Commit writes the choice back.
 */
#include "app/MainOptionGraphicForForm.h"

#include "app/MainOptionGraphicStaticInformation.h"
#include "app/OptionGraphicForFormDetail.h"
#include "platform/Dialog.h"
#include "platform/DisplayModes.h"

XAL_IMPLEMENT_CLASS(TMainOptionGraphicForForm)

TMainOptionGraphicForForm::TMainOptionGraphicForForm() {
    IsAPreset = false;
    // An object built by the loader gets its values from the data; it must neither load the
    // settings nor question the user.
    if (IsCreatingForLoad()) return;
    TMainOptionGraphicStaticInformation::LoadVideoSettings();
    TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
    bool lastGood = false;
    // The question is put only if the last good preset exists, so that a yes has something to
    // select.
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

TOptionGraphicForFormDetail* TMainOptionGraphicForForm::GetSelectedPreset() {
    TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
    if (!s) return nullptr;
    TOptionGraphicForFormDetail* p = s->FindPreset(SelectedPresetName);
    // The name is taken from the preset found, so the selection stays right if the lookup answers
    // with another one than was asked for.
    if (p) SelectedPresetName = p->Name;
    return p;
}

void TMainOptionGraphicForForm::Commit() {
    TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
    if (!s) return;
    // If no preset is found the settings keep their old name, but mode and full screen are still
    // stored.
    if (TOptionGraphicForFormDetail* p = GetSelectedPreset()) s->CurrentSettingsName = p->Name;
    s->SetCurrentResolutionString(SelectedModeText);
    s->FullScreen = FullScreen;
    s->SetMainOptionGraphicForForm(this);
    s->NotFirstRun = true;
}
