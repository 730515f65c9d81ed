#pragma once
// Every fixed key binding of the game (group keys, game keys, developer keys) and the commands
// they run, also published as event objects through which data-made interface controls run the
// same commands.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/XalNotifyEventObject.h"
#include "ui/keys/KeyCommandHooks.h"

class TXalKey;
class TXalKeyHandler;
class TfmSkullRingHelp;
class TFormationControler;
class TXalGraphicScene;
class TEffetDescriptor;

class TXalKeyEventHandler;

// Runs a key command of the handler with its owner and no sender when notified.
class TXalNotifyEventObject_XalKeyDownEvent : public TXalNotifyEventObject {
    XAL_CLASS(TXalNotifyEventObject_XalKeyDownEvent, TXalNotifyEventObject)
public:
    using TCommand = void (TXalKeyEventHandler::*)(TXalKey* sender);
    TXalNotifyEventObject_XalKeyDownEvent() = default;
    TXalNotifyEventObject_XalKeyDownEvent(TXalKeyEventHandler* owner, TCommand command)
        : FOwner(owner), FCommand(command) {}
    void Notify(TSuperXalObject* sender, int32_t value) override;

private:
    TXalKeyEventHandler* FOwner = nullptr;
    TCommand FCommand = nullptr;
};

class TXalKeyEventHandler : public TSuperXalObject {
    XAL_CLASS(TXalKeyEventHandler, TSuperXalObject)
public:
    static constexpr const char* kDatabaseName = "SYSTEM/XalKeyEventHandler";
    static constexpr int kMinWidth = 640, kMinHeight = 480;
    static constexpr float kResolutionUp = 1.3f, kResolutionDown = 0.766f;
    static constexpr float kVolumeStep = 0.05f;
    static constexpr int kCaptureFramesPerSecond = 32;
    static constexpr const char* kTestEffectNamespace = "EffetTest";
    static constexpr const char* kTestEffectFiles = "dataLight\\effet\\Test\\*.qdl";
    static constexpr const char* kTestEffect = "EffetTest/Test";

    // The singleton on the key table (made first when missing): events, registration in the
    // database, then the group, game and developer keys.
    static TXalKeyEventHandler* Create();
    static TXalKeyEventHandler* Global();
    void ReleaseResources() override;

    // ---- bindings ----
    void CreateEvents();
    void BindGroupKeys();
    void BindGameKeys();
    void BindDeveloperKeys();
    // The code of the QDL integer constant, or -1 when it is absent or outside 0 .. 255 (a
    // larger code would fall in another modifier's slots); the refusal is reported.
    static int32_t VirtualKeyConstant(const std::string& name);

    // ---- commands (each also a key handler: the key is the sender, possibly nil) ----
    void SelectGroup(TXalKey* sender);
    void AssignGroup(TXalKey* sender);
    void ActionOnSelection(TXalKey*);
    void FollowSelected(TXalKey*);
    void VolumeUp(TXalKey*);
    void VolumeDown(TXalKey*);
    void ResolutionUp(TXalKey*);
    void ResolutionDown(TXalKey*);
    void ToggleFullScreen(TXalKey*);
    void ShowHelp(TXalKey*);
    void ToggleDevKeys(TXalKey*);
    void ReplayMap(TXalKey*);
    // Raises EQuitGame("Quit violent", 1).
    [[noreturn]] void QuitNow(TXalKey*);
    void QuickLoad(TXalKey*);
    void SelectFolder(TXalKey*);
    void FormationSquare(TXalKey*);
    void FormationLine(TXalKey*);
    void FormationLoose(TXalKey*);
    void GameFaster(TXalKey*);
    void GameSlower(TXalKey*);
    void GameNormal(TXalKey*);
    void TogglePause(TXalKey*);
    void ToggleSuperPause(TXalKey*);
    void ToggleSleep(TXalKey*);
    void ScreenShot(TXalKey*);
    void ScreenShotHiRes(TXalKey*);
    void CycleWireFrame(TXalKey*);
    void DumpTemplateTable(TXalKey*);
    void ToggleRecording(TXalKey*);
    void MipMapLevelUp(TXalKey*);
    void MipMapLevelDown(TXalKey*);
    // The namespace "EffetTest" made again from its files; "EffetTest/Test" kept (nil on failure).
    void ReloadTestEffects(TXalKey*);
    // The kept test effect at the ground point under the mouse, heading 0°.
    void LaunchTestEffect(TXalKey*);
    TEffetDescriptor* TestEffect() const { return FTestEffect; }

    void ContinueGame();
    void StopGame();
    // The key table's disabled flag: while set only the keys marked to work while disabled answer.
    void DisableKeys();
    void EnableKeys();
    // Nested menus: the first entry remembers the scenes' do-not-render flags and hides them,
    // the matching last exit restores them.
    void BeforeSaveLoadMenu();
    void AfterSaveLoadMenu();

    // ---- the help form ----
    // The form, made on first use.
    TfmSkullRingHelp& HelpForm();
    // The bindings shown: every slot's binding that is not hidden and enabled now.
    void FillHelp(TfmSkullRingHelp& form) const;

    // ---- game speed ----
    static float FasterGameSpeed(float v);
    static float SlowerGameSpeed(float v);
    // width × height scaled and rounded, not below 640 × 480.
    static void ScaleResolution(int& width, int& height, float factor);

    // ---- published events ----
    TXalNotifyEventObject* GetAvantEntreeDansMenuSaveOuLoad() const { return FEvents[kAvantMenu]; }
    TXalNotifyEventObject* GetApresEntreeDansMenuSaveOuLoad() const { return FEvents[kApresMenu]; }
    TXalNotifyEventObject* GetRecommencerLaCarte_Event() const { return FEvents[kRecommencer]; }
    TXalNotifyEventObject* GetContinuerLaPartie_Event() const { return FEvents[kContinuer]; }
    TXalNotifyEventObject* GetStopperLaPartie_Event() const { return FEvents[kStopper]; }
    TXalNotifyEventObject* GetDesactiveTouche_Event() const { return FEvents[kDesactive]; }
    TXalNotifyEventObject* GetActiveTouche_Event() const { return FEvents[kActive]; }
    TXalNotifyEventObject* GetControlPlus_Event() const { return FEvents[kControlPlus]; }
    TXalNotifyEventObject* GetControlMoins_Event() const { return FEvents[kControlMoins]; }
    TXalNotifyEventObject* GetControlEntree_Event() const { return FEvents[kControlEntree]; }
    TXalNotifyEventObject* GetControlK_Event() const { return FEvents[kControlK]; }
    TXalNotifyEventObject* GetQuickLoadGame_Event() const { return FEvents[kQuickLoad]; }
    TXalNotifyEventObject* GetSelectLoadGame_Event() const { return FEvents[kSelectLoad]; }
    TXalNotifyEventObject* GetSelectSaveGame_Event() const { return FEvents[kSelectSave]; }
    TXalNotifyEventObject* GetFormationCarre_Event() const { return FEvents[kCarre]; }
    TXalNotifyEventObject* GetFormationLigne_Event() const { return FEvents[kLigne]; }
    TXalNotifyEventObject* GetFormationEcartee_Event() const { return FEvents[kEcartee]; }
    TXalNotifyEventObject* ScoreEvent() const { return FEvents[kScore]; }
    TXalNotifyEventObject* TemplateDumpEvent() const { return FEvents[kDump]; }

    // ---- state ----
    int32_t LastGroup() const { return FLastGroup; }
    int32_t MenuDepth() const { return FMenuDepth; }
    int32_t WireFrameCycle() const { return FWireFrameCycle; }
    bool SuperPause() const { return FSuperPause; }
    // The file the last capture, picture or listing went to ("" before the first).
    const std::string& LastOutputFile() const { return FLastOutput; }

private:
    enum TEventIndex {
        kAvantMenu, kApresMenu, kRecommencer, kContinuer, kStopper, kDesactive, kActive, kControlPlus,
        kControlMoins, kControlEntree, kControlK, kQuickLoad, kSelectLoad, kSelectSave, kCarre, kLigne,
        kEcartee, kScore, kDump, kEventCount
    };
    void OnAvantMenu(TSuperXalObject*, int32_t) { BeforeSaveLoadMenu(); }
    void OnApresMenu(TSuperXalObject*, int32_t) { AfterSaveLoadMenu(); }
    void OnContinuer(TSuperXalObject*, int32_t) { ContinueGame(); }
    void OnStopper(TSuperXalObject*, int32_t) { StopGame(); }
    void OnDesactive(TSuperXalObject*, int32_t) { DisableKeys(); }
    void OnActive(TSuperXalObject*, int32_t) { EnableKeys(); }
    void ShowScores(TXalKey*);
    void ChangeResolution(float factor);
    void ChangeVolume(float delta);
    // The main, reflection and shadow scenes (each nil when absent).
    std::array<TXalGraphicScene*, 3> MenuScenes() const;

    std::array<TXalNotifyEventObject*, kEventCount> FEvents{};
    std::array<bool, 3> FRememberedDoNotRender{};
    int32_t FMenuDepth = 0;
    int32_t FWireFrameCycle = 0;
    int32_t FLastGroup = -1;
    int64_t FLastSelectionVersion = 0;
    // When the last group was selected, on the task controller's real clock (-1: never).
    double FLastGroupTime = -1;
    bool FSuperPause = false;
    std::string FLastOutput;
    TFormationControler* FOwnFormations = nullptr;
    // Borrowed from the database, which holds it under its name.
    TEffetDescriptor* FTestEffect = nullptr;
    std::unique_ptr<TfmSkullRingHelp> FHelpForm;
    // The bindings made here, as they were stored in the key table.
    std::vector<TXalKey*> FOwnKeys;
};
