#include "app/forms/fmOptionGraphic.h"

#include "app/MainOptionGraphicForForm.h"
#include "app/MainOptionGraphicStaticInformation.h"
#include "app/OptionGraphic_General.h"
#include "platform/forms/FormService.h"

TfmOptionGraphic::TfmOptionGraphic() : TForm("fmOptionGraphic", "Video settings") {
    Width = kWidth;
    Height = kHeightPresetsOnly;
    OkBtn.Default = true;
    CancelBtn.Cancel = true;
    OkBtn.Width = CancelBtn.Width = 90;
    CancelBtn.SameLine = true;
    // Unattended, the window keeps the choice it opened with.
    HeadlessAnswers = {"OkBtn"};
    PresetCombo.Width = 300;
}

void TfmOptionGraphic::DisconnectAll() {
    ForEach([this](platform::forms::TControl& c) {
        if (&c == &OkBtn || &c == &CancelBtn) return;
        c.OnClick = nullptr;
        c.OnChange = nullptr;
    });
}

void ShowVideoSettingsWindow() {
    using S = TMainOptionGraphicStaticInformation;
    S::LoadVideoSettings();
    TfmOptionGraphic window;
    // May ask whether to go back to the last settings that worked.
    auto* controller = XalNew<TMainOptionGraphicForForm>();
    controller->Bind(&window, nullptr);
    const platform::forms::TModalResult result = platform::forms::ShowModal(window);
    controller->Unbind();
    window.DisconnectAll();
    if (result == platform::forms::TModalResult::Ok) {
        controller->Commit();  // the settings keep the controller
        S* s = S::Current();
        s->AskToReloadLastGoodSettings = true;
        s->SaveVideoSettings();
        s->AskToReloadLastGoodSettings = false;
    } else {
        XalFree(controller);
        S::ReloadVideoSettings();
        S::Current()->SaveWithoutQuestion();
    }
    if (!CurrentGraphicConfig()) SetCurrentGraphicConfig(XalNew<TOptionGraphic_General>());
    CurrentGraphicConfig()->FillFromVideoPreset(S::Current());
}

void ListenForVideoSettingsWindow() { VideoSettingsEvents().WindowWanted = ShowVideoSettingsWindow; }
