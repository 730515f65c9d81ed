#pragma once
// The developer launcher: a test map to start on, a network game, the sound dialog, the older
// options window, the build information, the start window and the video settings. Closing it
// ends the program.

#include <functional>

#include "platform/forms/Form.h"

class TfmDBConfigForm : public platform::forms::TForm {
public:
    TfmDBConfigForm();

    platform::forms::TRadioGroup& Maps;
    platform::forms::TButton& GoButton;
    platform::forms::TButton& SoundButton;
    platform::forms::TButton& OldVideoButton;
    platform::forms::TButton& NetworkButton;
    platform::forms::TButton& VersionButton;
    platform::forms::TButton& StartWindowButton;
    platform::forms::TButton& VideoButton;

    // Called when a choice lets start-up go on.
    std::function<void()> OnDone;
    bool Done() const { return FDone; }

    // The "-map" value of each item of "Maps".
    static const char* const kMapNames[4];

private:
    void SetDone();
    bool FDone = false;
};
