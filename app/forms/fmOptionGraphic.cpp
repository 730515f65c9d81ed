/*
 * Sizes the window for its presets alone, marks the Return and Escape buttons, and can strip the
 * click and change handlers from its controls.
 */
#include "app/forms/fmOptionGraphic.h"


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
        // OK and Cancel are skipped, so handlers set on them survive.
        if (&c == &OkBtn || &c == &CancelBtn) return;
        c.OnClick = nullptr;
        c.OnChange = nullptr;
    });
}
