/*
 * Runs one modal sound dialog whose window is made on first use and then reused. ShowSoundDialog
 * has the settings loaded, copies them into the controls, waits for the answer, and copies them
 * back and saves only on OK, so any other way out leaves the settings as they were.
 */
#include "app/forms/fmOptionSound.h"

#include <cmath>
#include <memory>

#include "app/forms/ShellWindowHooks.h"
#include "platform/forms/FormService.h"

using namespace platform::forms;

namespace {
// Called from the member initialisers, which works because the TForm base is complete by then.
TTrackBar& VolumeBar(TForm& form, const char* name, const char* caption) {
    auto& bar = form.Add<TTrackBar>(name, caption, 0, 100, 0);
    bar.Frequency = 10;
    bar.Width = 200;
    return bar;
}
}  // namespace

TfmOptionSound::TfmOptionSound()
    : TForm("OptionSound", "Sound settings"),
      TrackBarMaster(VolumeBar(*this, "TrackBarMaster", "Main volume")),
      TrackBarPCM(VolumeBar(*this, "TrackBarPCM", "Sound volume")),
      TrackBarMusic(VolumeBar(*this, "TrackBarMusic", "Music volume")),
      HQSoundCB(Add<TCheckBox>("HQSoundCB", "High quality sound")) {
    Width = 340;
    Height = 170;
    auto& ok = Add<TButton>("OK", "OK", TModalResult::Ok);
    ok.Default = true;
    ok.Width = 90;
    auto& cancel = Add<TButton>("Cancel", "Cancel", TModalResult::Cancel);
    cancel.Cancel = true;
    cancel.Width = 90;
    cancel.SameLine = true;
    HeadlessAnswers = {"OK"};
}

namespace {
std::unique_ptr<TfmOptionSound> gSoundWindow;
// Rounds instead of cutting: 100.0 * 0.29 is slightly below 29 in a double, so a plain cast would
// show 28 and OK would store 0.28.
int Percent(double v) { return int(std::lround(100.0 * v)); }
}  // namespace

void ShowSoundDialog(IISoundSettings* settings) {
    if (!settings) settings = ShellWindowHooks().SoundSettings;
    if (!settings) return;
    settings->EnsureLoaded();
    if (!gSoundWindow) gSoundWindow = std::make_unique<TfmOptionSound>();
    TfmOptionSound& w = *gSoundWindow;
    // The kept window still holds what was entered last time, even if cancelled, so the controls
    // are set anew before it shows.
    w.TrackBarMaster.SetPosition(Percent(settings->GetVolumeMaster()));
    w.TrackBarPCM.SetPosition(Percent(settings->GetVolumePCM()));
    w.TrackBarMusic.SetPosition(Percent(settings->GetVolumeMusic()));
    // The flag is the opposite of the box, here and on the way back: Lod set shows an unticked
    // box.
    w.HQSoundCB.Checked = !settings->GetLod();
    if (ShowModal(w) != TModalResult::Ok) return;
    settings->SetVolumeMaster(w.TrackBarMaster.Position() / 100.0);
    settings->SetVolumePCM(w.TrackBarPCM.Position() / 100.0);
    settings->SetVolumeMusic(w.TrackBarMusic.Position() / 100.0);
    settings->SetLod(!w.HQSoundCB.Checked);
    settings->Save();
}

TfmOptionSound* SoundDialogWindow() { return gSoundWindow.get(); }
// Pointers obtained from SoundDialogWindow dangle after this; the next dialog makes a new window.
void ReleaseSoundDialog() { gSoundWindow.reset(); }
