/*
 * Offers the start-up choices and reports through OnDone when one of them lets the program go on.
 * A flag in the user store decides whether the choices are open at once or only after the read-me
 * window has closed. The solo game and a completed network choice end in SetDone, while the video
 * and sound dialogs come back to this window. The multi-player and sound buttons also depend on
 * ShellWindowHooks, which has to be filled before EnableChoices runs.
 */
#include "app/forms/fmStartWindow.h"

#include "app/forms/ShellWindowHooks.h"
#include "app/forms/fmOptionSound.h"
#include "app/forms/fmReadMeFirst.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/text/XalUtils.h"
#include "platform/Application.h"
#include "platform/forms/FormService.h"

using namespace platform::forms;

namespace {
// The caption is also the control's name, so the entries of HeadlessAnswers have to match these
// captions exactly.
TButton& Choice(TForm& form, const char* caption) {
    auto& b = form.Add<TButton>(caption, caption);
    b.Width = -1;  // the window's width
    b.Height = 49;
    return b;
}
}  // namespace

TfmStartWindow::TfmStartWindow()
    : TfmVeryFirstWindow("StartWindow", platform::Application().Title()),
      ReadMeButton(Choice(*this, "Read Me First")),
      SoloButton(Choice(*this, "Solo game")),
      MultiButton(Choice(*this, "Multi-player game")),
      VideoButton(Choice(*this, "Video settings")),
      SoundButton(Choice(*this, "Sound settings")) {
    Width = 425;
    Height = 462;
    // Headless, the read-me comes first when it has not been seen, then the solo game.
    HeadlessAnswers = {"Read Me First", "Solo game"};

    const std::string product = platform::Application().Title();
    std::string text;
    // A missing entry and a stored 0 both count as not seen.
    const bool seen = ReadUserSetting(product, "ReadMe", text) && XalTextToInt(text) != 0;
    for (TButton* b : {&SoloButton, &MultiButton, &VideoButton, &SoundButton}) b->Enabled = seen;
    // Has to follow the read above; written first, it would make every run look like a later one.
    WriteUserSetting(product, "ReadMe", "1");
    // The loop above opened all four buttons alike; this closes again those whose hook is empty.
    if (seen) EnableChoices();
    // Headless runs see the read-me once, as a first run shows it.
    if (seen) HeadlessAnswers = {"Solo game"};

    ReadMeButton.OnClick = [this](TControl&) {
        {
            // The folder is read at the click, so it can still be set after construction. The
            // inner block destroys the read-me window before the choices open.
            TfmReadMeFirst readMe(ReadMeFolder);
            ShowModal(readMe);
        }
        EnableChoices();
    };
    SoloButton.OnClick = [this](TControl&) { SetDone(); };
    MultiButton.OnClick = [this](TControl&) {
        if (ChooseNetworkGame(*this)) SetDone();
    };
    VideoButton.OnClick = [](TControl&) { TMainOptionGraphicStaticInformation::ShowVideoSettings(false); };
    SoundButton.OnClick = [](TControl&) { ShowSoundDialog(); };
    OnClose = [](TForm&) { platform::Application().Terminate(); };
}

void TfmStartWindow::EnableChoices() {
    SoloButton.Enabled = true;
    VideoButton.Enabled = true;
    // These need subsystems that fill their hooks.
    MultiButton.Enabled = bool(ShellWindowHooks().ChooseIdentity);
    SoundButton.Enabled = ShellWindowHooks().SoundSettings != nullptr;
}

void TfmStartWindow::SetDone() {
    // Set before the callback, so that code run by OnDone already sees Done() true.
    FDone = true;
    if (OnDone) OnDone();
}

bool ChooseNetworkGame(TForm& form) {
    const auto& choose = ShellWindowHooks().ChooseIdentity;
    if (!choose) return false;
    // On success the form stays hidden, since start-up goes on from here; only a cancelled choice
    // shows it again.
    form.Hide();
    std::string map;
    if (!choose(GetLoginName(), map)) {
        form.Show();
        return false;
    }
    if (TXalLigneCommande* o = XalLigneCommande()) o->SetValue("-map", map);
    return true;
}
