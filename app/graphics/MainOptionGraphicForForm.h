#pragma once
// The controller of the video-settings window: the selected preset, display mode and full
// screen, committed into the video settings. What start-up needs runs without a window.

#include <string>
#include <vector>

#include "app/graphics/OptionGraphicForForm.h"

class TOptionGraphicForFormDetail;

class TMainOptionGraphicForForm : public TOptionGraphicForForm {
    XAL_CLASS(TMainOptionGraphicForForm, TOptionGraphicForForm)
public:
    // Loads the video settings and, after a bad ending, offers the last settings that worked.
    TMainOptionGraphicForForm();

    TOptionGraphicForFormDetail* GetSelectedPreset();
    // The selection becomes the video settings' choice; the settings keep this controller.
    void Commit();

    // The window side: 207 pixels high for presets and display only, 624 with the detail
    // groups of a preset that has its own settings, 308 with the basic slider.
    void UpdateLayout() override;
    void ShowInWindow() override;
    void ReadFromWindow() override;
    void Refresh() override;
    // "Save as": a copy of the selection under a name asked of the player.
    void SavePresetAs();
    // "New settings": a fresh user preset named "New preset".
    void CreateNewPreset();
    // "Delete", after the player confirms: the selection goes and a detected preset follows.
    void DeleteSelectedPreset();
    // "Auto settings": a freshly detected preset becomes the selection.
    void AutoSettings();
    // The combo's choice becomes the selection (its first item when none is chosen).
    void PresetChosen();
    // The resolution slider and the full-screen box into the chosen mode.
    void ReadResolution();

    std::string SelectedPresetName;
    std::vector<std::string> ModeTexts;
    std::string SelectedModeText;
    int Width = 0, Height = 0, BitDepth = 0;
    bool FullScreen = true;
    bool ExpandAll = false;
    bool Modify = false;
};

// "Video settings" opened from a button (the start window, the developer launcher): OK commits
// the choice, any other close drops what was changed; either way the graphic configuration
// follows the chosen preset.
void ShowVideoSettingsWindow();
// The window listens for the settings' WindowWanted (the modules that show windows install it).
void ListenForVideoSettingsWindow();

inline constexpr const char* kNewPresetName = "New preset";

inline constexpr const char* kLastGoodSettingsQuestion =
    "The game did not shutdown properly last time.\r\nThis could be due to improper game graphics settings. If this is "
    "the case, \r\nchoose yes to use the last settings that worked instead.";
