#pragma once
// The controller of the video-settings window: the selected preset, display mode and full
// screen, committed into the video settings. What start-up needs runs without a window.

#include <string>
#include <vector>

#include "app/OptionGraphicForForm.h"

class TOptionGraphicForFormDetail;

class TMainOptionGraphicForForm : public TOptionGraphicForForm {
    XAL_CLASS(TMainOptionGraphicForForm, TOptionGraphicForForm)
public:
    // Loads the video settings and, after a bad ending, offers the last settings that worked.
    TMainOptionGraphicForForm();

    // Reads the window back (nothing to read without one).
    void Unbind() {}
    TOptionGraphicForFormDetail* GetSelectedPreset();
    // The selection becomes the video settings' choice; the settings keep this controller.
    void Commit();

    std::string SelectedPresetName;
    std::vector<std::string> ModeTexts;
    std::string SelectedModeText;
    int Width = 0, Height = 0, BitDepth = 0;
    bool FullScreen = true;
    bool ExpandAll = false;
    bool Modify = false;
};

inline constexpr const char* kLastGoodSettingsQuestion =
    "The game did not shutdown properly last time.\r\nThis could be due to improper game graphics settings. If this is "
    "the case, \r\nchoose yes to use the last settings that worked instead.";
