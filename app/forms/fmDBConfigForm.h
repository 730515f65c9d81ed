#pragma once
// The developer launcher: a test map to start on, a network game, the sound dialog, the older
// options window, the build information, the start window and the video settings. Closing it
// ends the program.

#include <functional>
#include <string>
#include <vector>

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

    // The "-map" value of each item of "Maps": the maps the data holds (a folder
    // "Data\Cartes\Map<name>" with its "Map.QDL"), in name order.
    const std::vector<std::string>& MapNames() const { return FMapNames; }
    static std::vector<std::string> InstalledMaps();

private:
    void SetDone();
    std::vector<std::string> FMapNames;
    bool FDone = false;
};
