#pragma once
// The sound settings window and the dialog around it (the start window's "Sound settings" and
// the launcher's "Son"): three volume sliders 0 … 100 and "High quality sound".

#include "platform/forms/Form.h"

class IISoundSettings;

class TfmOptionSound : public platform::forms::TForm {
public:
    TfmOptionSound();
    platform::forms::TTrackBar& TrackBarMaster;
    platform::forms::TTrackBar& TrackBarPCM;
    platform::forms::TTrackBar& TrackBarMusic;
    platform::forms::TCheckBox& HQSoundCB;
};

// The sound dialog over `settings` (the installed sound settings when null; nothing happens
// when there are none): the sliders show the volumes, OK writes them back and saves. The
// window is made once and kept.
void ShowSoundDialog(IISoundSettings* settings = nullptr);
// The kept window (null before the first dialog); freed by ReleaseSoundDialog.
TfmOptionSound* SoundDialogWindow();
void ReleaseSoundDialog();
