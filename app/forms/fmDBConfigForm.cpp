#include "app/forms/fmDBConfigForm.h"

#include "app/forms/ShellWindowHooks.h"
#include "app/forms/fmOptionSound.h"
#include "app/forms/fmStartWindow.h"
#include "app/forms/fmVersionInfo.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "platform/Application.h"
#include "platform/forms/FormService.h"

using namespace platform::forms;

const char* const TfmDBConfigForm::kMapNames[4] = {"Simple02", "UnitesSkullRing", "DovDov_Terrien", "Archipel_Magic"};

namespace {
TButton& Action(TForm& form, const char* caption, bool sameLine = false) {
    auto& b = form.Add<TButton>(caption, caption);
    b.Width = 150;
    b.SameLine = sameLine;
    return b;
}
}  // namespace

TfmDBConfigForm::TfmDBConfigForm()
    : TForm("DBConfigForm", platform::Application().Title()),
      Maps(Add<TRadioGroup>("Maps", "Maps",
                            std::vector<std::string>{"MapSimple 02", "UnitesSkullRing", "Dovdov Terrien", "Archipel Magic"})),
      GoButton(Action(*this, "Go")),
      SoundButton(Action(*this, "Son", true)),
      OldVideoButton(Action(*this, "Old vidéo")),
      NetworkButton(Action(*this, "Réseau", true)),
      VersionButton(Action(*this, "Version Info")),
      StartWindowButton(Action(*this, "Vargants Start Window", true)),
      VideoButton(Action(*this, "Vidéo")) {
    Width = 340;
    Height = 260;
    Maps.SetItemIndex(0);
    GoButton.Default = true;
    HeadlessAnswers = {"Go"};
    const TShellWindowHooks& hooks = ShellWindowHooks();
    SoundButton.Enabled = hooks.SoundSettings != nullptr;
    OldVideoButton.Enabled = bool(hooks.ShowOldOptionsWindow);
    NetworkButton.Enabled = bool(hooks.ChooseIdentity);

    GoButton.OnClick = [this](TControl&) {
        const int i = Maps.ItemIndex();
        if (i >= 0 && i < 4)
            if (TXalLigneCommande* o = XalLigneCommande()) o->SetValue("-map", kMapNames[i]);
        SetDone();
    };
    SoundButton.OnClick = [](TControl&) { ShowSoundDialog(); };
    OldVideoButton.OnClick = [](TControl&) {
        if (ShellWindowHooks().ShowOldOptionsWindow) ShellWindowHooks().ShowOldOptionsWindow();
    };
    NetworkButton.OnClick = [this](TControl&) {
        if (ChooseNetworkGame(*this)) SetDone();
    };
    VersionButton.OnClick = [](TControl&) {
        TfmVersionInfo info;
        ShowModal(info);
    };
    StartWindowButton.OnClick = [this](TControl&) {
        if (TXalLigneCommande* o = XalLigneCommande()) o->SetValue(kStartWindowOption, "1");
        SetDone();
    };
    VideoButton.OnClick = [](TControl&) { TMainOptionGraphicStaticInformation::ShowVideoSettings(false); };
    OnClose = [](TForm&) { platform::Application().Terminate(); };
}

void TfmDBConfigForm::SetDone() {
    FDone = true;
    if (OnDone) OnDone();
}
