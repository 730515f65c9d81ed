#pragma once
// The player's video settings: the preset lists, the chosen preset, display mode and full
// screen, and the mark that asks, after a bad ending, whether to return to the last settings
// that worked. Kept per user as "VideoSettings.qdl".

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "platform/MachineFacts.h"

class TNewList;
class TOptionGraphicForFormDetail;
class TMainOptionGraphicForForm;

inline constexpr const char* kVideoSettingsFile = "VideoSettings.qdl";
inline constexpr const char* kVideoSettingsDebugFile = "VideoSettings_debug.qdl";
inline constexpr const char* kVideoSettingsVersion = "12 peklo";
inline constexpr const char* kLastGoodSettingsName = " LAST SETTINGS THAT WORKED";

// The hardware levels of automatic detection, each 0..1, and the two switches it decides.
struct THardwareLevels {
    int Megabytes = 0;  // video memory, counted up for compressed textures
    double Texture = 0, Models = 0, Lighting = 0, TerrainAndWater = 0;
    bool AnimatedCursors = false;
    bool Trilinear = false;
};
THardwareLevels ComputeHardwareLevels(const platform::TMachineFacts& facts, int clockMHz);
// The clock rounded to a multiple of 50 MHz, halves to even.
int RoundedClock(double mhz);

// What the video settings tell the windows that show them: the settings raise, a window listens.
struct TVideoSettingsEvents {
    // ShowVideoSettings(false): the player asked for the settings window. Empty: nothing shows.
    std::function<void()> WindowWanted;
};
TVideoSettingsEvents& VideoSettingsEvents();

class TMainOptionGraphicStaticInformation : public TSuperXalObjectSingleton {
    XAL_CLASS(TMainOptionGraphicStaticInformation, TSuperXalObjectSingleton)
public:
    TMainOptionGraphicStaticInformation();
    void XalLoaded() override;
    void ReleaseResources() override;

    // The one video-settings object of the program (nil before LoadVideoSettings).
    static TMainOptionGraphicStaticInformation* Current();
    static void SetCurrent(TMainOptionGraphicStaticInformation* s);

    // Makes sure a graphic configuration and the video settings exist; a file with another
    // version tag is replaced by the default.
    static void LoadVideoSettings();
    static void EnsureVideoSettings() { LoadVideoSettings(); }
    // Drops unsaved changes.
    static void ReloadVideoSettings();
    // Releases the video settings (end of the program, tests).
    static void ReleaseVideoSettings();
    // At start-up, the stored choice (or, after a bad ending, the answer to the question)
    // turned into the graphic configuration; otherwise WindowWanted is raised.
    static void ShowVideoSettings(bool atStartUp);

    // False when the user's copy could not be written.
    bool SaveVideoSettings();
    // The preset of that exact name; an unknown name gives a freshly detected preset.
    TOptionGraphicForFormDetail* FindPreset(const std::string& name);
    TOptionGraphicForFormDetail* GetCurrentPreset();
    TOptionGraphicForFormDetail* FindPresetOnly(const std::string& name) const;
    bool PresetExists(const std::string& name) const { return FindPresetOnly(name) != nullptr; }
    void AddPreset(TOptionGraphicForFormDetail* preset);
    void RemovePreset(TOptionGraphicForFormDetail* preset);
    void RemovePresetNamed(const std::string& name);
    // "Preset : " or "Custom : " and the name, with its preset, sorted by text.
    std::vector<std::pair<std::string, TOptionGraphicForFormDetail*>> FillPresetList() const;
    void CreateAutomaticPreset();
    void StoreLastGoodSettings();
    // Each answers SaveVideoSettings.
    bool QuitCleanly();
    bool SaveAskingAtNextStart();
    bool SaveWithoutQuestion();

    const std::string& GetCurrentResolutionString() const { return FCurrentResolutionString; }
    // Parsed against the display's modes: text that names no listed mode takes the nearest.
    void SetCurrentResolutionString(const std::string& text);
    int ResolutionWidth() const { return FWidth; }
    int ResolutionHeight() const { return FHeight; }
    int ResolutionBitDepth() const { return FBitDepth; }
    TMainOptionGraphicForForm* GetMainOptionGraphicForForm() const { return FForm; }
    // Takes the controller of a commit, releasing the previous one.
    void SetMainOptionGraphicForForm(TMainOptionGraphicForForm* form);

    TNewList* DetailPresets = nullptr;
    TNewList* CustomPresets = nullptr;
    TNewList* TerrainAndWaterPresets = nullptr;
    TNewList* ModelsPresets = nullptr;
    TNewList* TexturePresets = nullptr;
    TNewList* LightingPresets = nullptr;
    std::string CurrentSettingsName;
    bool FullScreen = true;
    bool AskToReloadLastGoodSettings = false;
    bool NotFirstRun = false;
    std::string VideoSettingsVersion;
    bool SettingsMod = false;

private:
    std::string FCurrentResolutionString;
    int FWidth = 1024, FHeight = 768, FBitDepth = 32;
    TMainOptionGraphicForForm* FForm = nullptr;
};
