#pragma once
// What the key commands ask of the libraries above the interface (sound, session, editor) and
// of the parts of the game the interface does not own (selection, camera, display, scenes).
// Each library fills its own fields; an empty field answers nothing, false or zero, so a key
// whose service is missing does nothing.

#include <cstdint>
#include <functional>
#include <string>

class TSuperXalObject;

// A display mode as the key commands see it.
struct TKeyDisplayMode {
    int Width = 0, Height = 0, BitDepth = 0;
    bool Windowed = true;
    bool operator==(const TKeyDisplayMode&) const = default;
};

struct TKeyCommandHooks {
    // ---- sound (sound/) ----
    // The master volume in 0 .. 1; false when there are no sound settings.
    std::function<bool(float& volume)> GetMasterVolume;
    std::function<void(float volume)> SetMasterVolume;
    std::function<void(bool muted)> MuteInterfaceCanals;

    // ---- network game and saved games (session/) ----
    std::function<bool()> IsNetworkGame;
    std::function<bool()> IsHost;
    std::function<void()> StopNetwork;
    // The game loop's end of match, which replays the map.
    std::function<void()> ReplayMap;
    // Refreshes the saved-game list and loads the save of that name; false when there is none.
    std::function<bool(const std::string& save)> LoadSavedGame;
    // One message box per player with its frags and deaths, and the winner once the match ends.
    std::function<void()> ShowScores;

    // ---- editor, recorder, profiler, preloader (editor/, app/) ----
    std::function<void()> ToggleEditor;
    std::function<void()> ClipboardCopy;
    std::function<void()> ClipboardPaste;
    std::function<void()> ShowObjectInspector;
    std::function<bool()> IsRecording;
    // Records the frames into the file at `framesPerSecond`.
    std::function<void(const std::string& file, int framesPerSecond)> StartRecording;
    std::function<void()> StopRecording;
    std::function<void()> ToggleRecordingPause;
    // `threshold`: only turns past the threshold are kept; statistics reset either way.
    std::function<void(bool threshold)> StartProfiler;
    std::function<void(const std::string& name)> LogPreloader;
    // After the test effects were loaded again (Ctrl+Y): the developer tools that go with them.
    std::function<void()> TestEffectsReloaded;
    // The test effect's launch parameter (Ctrl+D): the cursor follower; nil while there is none.
    std::function<TSuperXalObject*()> TestEffectParam;

    // ---- selection (ui/selection/) ----
    // False while there is no selection handler.
    std::function<bool()> HasSelectionHandler;
    // Changes each time the selection changes.
    std::function<int64_t()> SelectionVersion;
    std::function<int32_t()> SelectedCount;
    std::function<void()> DeselectAll;
    std::function<void(int32_t group)> SelectGroup;
    std::function<void(int32_t group)> AssignSelectionToGroup;
    // Something is selected and every selected unit belongs to the group (its fallen having
    // left both).
    std::function<bool(int32_t group)> SelectionWithinGroup;
    // Every selected unit whose machine proposes an action and that the player may order
    // receives it.
    std::function<void()> ActionOnSelection;
    // The first selected unit dies when the player may kill it.
    std::function<void()> KillFirstSelected;

    // ---- camera (render/scene/movers/) ----
    // True when the top-down or the follow mover is current.
    std::function<bool()> IsTopOrFollowMoverCurrent;
    // The top-down mover over the selected units' barycentre, made current.
    std::function<void()> TopViewOverSelection;
    // The follow mover on the next selected warrior, made current.
    std::function<void()> FollowNextSelected;
    std::function<void(bool mayMove)> SetCameraMayMove;
    std::function<bool()> GetCameraMayMove;
    std::function<void()> CycleCameraMode;
    std::function<void()> ToggleFreeZoom;

    // ---- display ----
    std::function<bool(TKeyDisplayMode& mode)> GetDisplayMode;
    std::function<bool(TKeyDisplayMode& mode)> GetDesktopMode;
    // The nearest full-screen mode to the size.
    std::function<void(int& width, int& height)> NearestDisplayMode;
    std::function<void(const TKeyDisplayMode& mode)> ChangeDisplayMode;
    // One frame drawn now.
    std::function<void()> Redraw;
    // A folder chosen by the player into `folder`; false when the dialog is cancelled.
    std::function<bool(std::string& folder)> ChooseFolder;
    std::function<void(int32_t delta)> StepMultiSample;
    // The high-resolution picture of the main scene into the file; false with nothing written.
    std::function<bool(const std::string& file)> SaveHighResolutionShot;

    // ---- world and debugging ----
    std::function<void()> DebugRenderCycle;
    std::function<void()> CycleCellDebugView;
    std::function<void()> KillAroundPick;
    std::function<void()> KillAll;
    std::function<void(int32_t terrainType)> SetTerrainTypeUnderMouse;
    std::function<void()> SaveTerrainTypes;
    std::function<void(const std::string& type, const std::string& camp)> BuildUnitUnderMouse;
    std::function<void()> ToggleHideLand;
    std::function<void()> ToggleHideSea;
    std::function<void()> ToggleNullClipper;
    std::function<void()> ToggleInterface;
    std::function<void()> ShowDebugInterface;
    // Switches the description of the single selected unit (on screen and in the log).
    std::function<void()> ToggleDebugSelectedUnit;
    std::function<void()> SaveDebugInfo;
    std::function<void()> AttachOverdrawMeter;
    std::function<void()> ToggleMemCheck;
    std::function<void()> ReportHeapStatus;
    std::function<void()> ReloadTextureGroups;
    std::function<void()> GenerateResources;
};

// The interface's one set of hooks.
TKeyCommandHooks& KeyCommandHooks();

// The first name base + n (n from 1, left-padded with zeros to `digits`) + suffix whose file
// does not exist in `folder` (which ends with "/").
std::string FreeNumberedFileName(const std::string& folder, const std::string& base, int digits,
                                 const std::string& suffix);
// Where the key commands write (pictures, recordings, listings): the per-user data folder.
std::string KeyCommandOutputFolder();
