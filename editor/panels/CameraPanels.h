#pragma once
// The editor's Camera tab: the player of recorded camera paths (play, pause, stop, a time bar),
// the path editing (key list, key inspector, new key, camera into key, blur, quick save and
// load), the choice of the navigator's mover with a grid of its properties, and saving and
// loading paths as data files. All four work on the navigator's recorded-animation player, so
// a path loaded by one is edited and played by the others.

#include <string>
#include <vector>

#include "editor/form/TournamentEditorControl.h"

namespace platform::forms {
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TListBox;
class TPropertyGrid;
class TRadioGroup;
class TTrackBar;
}  // namespace platform::forms

class TAnimCameraKey;
class TAnimCameraPlayer;
class TAnimCameraRecord;
class TAnimCameraRecordModifior_Flouification;
class TCameraNavigator;
class TKillableList_OneKillableXalObject;
class TSuperCameraMover;
class TXalZPropList;

// Camera paths the panels made or loaded: each panel keeps its own until it goes (the player only
// refers to its record, and drops it when the record is released).
class TCameraPanelRecords {
public:
    TCameraPanelRecords() = default;
    ~TCameraPanelRecords();
    TCameraPanelRecords(const TCameraPanelRecords&) = delete;
    TCameraPanelRecords& operator=(const TCameraPanelRecords&) = delete;
    void Adopt(TSuperXalObject* object);
    size_t Count() const { return FObjects.size(); }

private:
    std::vector<TSuperXalObject*> FObjects;
};

class TTournamentEditor_PlayerCameraGroupBox : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_PlayerCameraGroupBox, TTournamentEditor_GroupBox)
public:
    // "Play", "Pause", "Stop", the key and time labels and the time bar (0 … 100).
    static void BuildControls(platform::forms::TGroupBox& group);
    TTournamentEditor_PlayerCameraGroupBox() = default;
    TTournamentEditor_PlayerCameraGroupBox(platform::forms::TGroupBox& group, TCameraNavigator* navigator);

    void Refresh() override;

    void Play();
    void Pause();
    void Stop();
    void TrackBarChanged();

private:
    TAnimCameraRecord* PlayableRecord() const;
    TCameraNavigator* FNavigator = nullptr;
    TAnimCameraPlayer* FPlayer = nullptr;
    platform::forms::TLabel* FTimeLbl = nullptr;
    platform::forms::TLabel* FKeyLbl = nullptr;
    platform::forms::TTrackBar* FTrackBar = nullptr;
    char FDecimal = '.';
};

class TTournamentEditor_EditionAnimCameraGroupBox : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_EditionAnimCameraGroupBox, TTournamentEditor_GroupBox)
public:
    // Where "QuickSave" writes and "QuickLoad" reads, under the data root.
    static constexpr const char* kQuickSaveFolder = "Data\\TaskHistory\\NoCVs";
    static constexpr const char* kQuickSaveFile = "Data\\TaskHistory\\NoCVs\\QuickSaveCamera.qdl";
    // The names a quick-loaded file defines pass through here and leave again.
    static constexpr const char* kQuickLoadNamespace = "CameraRecordQuickLoad";
    // Delete in the key list.
    static constexpr int kDeleteKey = 46;

    // The key list, the key inspector's grid, "New", "< Camera", "Flou" with its radius edit,
    // "QuickSave" and "QuickLoad".
    static void BuildControls(platform::forms::TGroupBox& group);
    TTournamentEditor_EditionAnimCameraGroupBox() = default;
    TTournamentEditor_EditionAnimCameraGroupBox(platform::forms::TGroupBox& group, TCameraNavigator* navigator);
    void ReleaseResources() override;

    void Refresh() override;

    void NewKey();
    void CopyCameraIntoKey();
    void Blur();
    void RadiusChanged();
    void QuickSave();
    void QuickLoad();
    // A click, a double click and a key pressed in the key list.
    void ListClicked();
    void ListDoubleClicked();
    void ListKeyDown(int key);

    // The list shows the record's keys as they are now.
    bool IsListInSync() const;
    void RebuildList();
    // "2 : 5.0 : comment": the key's index, its start time and its comment.
    static std::string KeyLine(int index, double startTime, const std::string& comment, char decimalPoint);

    TAnimCameraRecord* Record() const;
    TAnimCameraKey* SelectedKey() const;
    TXalZPropList* KeyInspector() const { return FKeyInspector; }
    TAnimCameraRecordModifior_Flouification* GetBlur() const { return FBlur; }

private:
    void SetRecord(TAnimCameraRecord* record);
    std::vector<std::string> ComputeLines() const;
    void ShowSelectedKey();

    TCameraNavigator* FNavigator = nullptr;
    TAnimCameraPlayer* FPlayer = nullptr;
    // The record the list shows, held so that its release empties the hold.
    TKillableList_OneKillableXalObject* FRecord = nullptr;
    platform::forms::TListBox* FKeyLB = nullptr;
    // The key of each line of the list.
    std::vector<TAnimCameraKey*> FLineKeys;
    TXalZPropList* FKeyInspector = nullptr;
    TAnimCameraRecordModifior_Flouification* FBlur = nullptr;
    platform::forms::TEdit* FRadiusEdit = nullptr;
    TCameraPanelRecords FRecords;
    char FDecimal = '.';
};

class TTournamentEditor_CameraMoverRadioGroup : public TTournamentEditor_Control {
    XAL_CLASS(TTournamentEditor_CameraMoverRadioGroup, TTournamentEditor_Control)
public:
    enum : int { ItemInGame, ItemTOC, ItemFreefly, ItemAvion, ItemHelico, ItemAnim, ItemSuiveur, ItemCount };

    // The mover radio group ("InGame" … "Suiveur"), "AutoRefresh" and the mover's grid.
    static void BuildControls(platform::forms::TGroupBox& group);
    TTournamentEditor_CameraMoverRadioGroup() = default;
    // Bound to the radio group inside `group`.
    TTournamentEditor_CameraMoverRadioGroup(platform::forms::TGroupBox& group, TCameraNavigator* navigator);
    void ReleaseResources() override;

    void Refresh() override;
    void Clicked();

    // The item of the navigator's current mover, −1 for none.
    int CurrentItem() const;
    // Makes the item's mover current (free-fly items set its two flags first).
    void SwitchTo(int item);
    TXalZPropList* MoverGrid() const { return FGrid; }

private:
    TCameraNavigator* FNavigator = nullptr;
    platform::forms::TRadioGroup* FGroup = nullptr;
    platform::forms::TCheckBox* FAutoRefresh = nullptr;
    TXalZPropList* FGrid = nullptr;
};

class TTournamentEditor_AnimCameraSaveLoadGroupBox : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_AnimCameraSaveLoadGroupBox, TTournamentEditor_GroupBox)
public:
    // The folder the dialogs open on first, under the data root.
    static constexpr const char* kDefaultFolder = "Data\\Test\\Camera";
    // The namespace the names a loaded file defines go into, and leave again.
    static constexpr const char* kLoadNamespace = "CameraRecord";

    // "Save" and "Load".
    static void BuildControls(platform::forms::TGroupBox& group);
    TTournamentEditor_AnimCameraSaveLoadGroupBox() = default;
    TTournamentEditor_AnimCameraSaveLoadGroupBox(platform::forms::TGroupBox& group, TCameraNavigator* navigator);

    // The buttons: a file dialog, then the work below.
    void Save();
    void Load();
    // The player's record into that file; false when nothing was written.
    bool SaveTo(const std::string& file);
    // The file's first object given to the player when it is a camera path; false otherwise.
    bool LoadFrom(const std::string& file);

    const std::string& LastFolder() const { return FLastFolder; }
    const std::string& LastFile() const { return FLastFile; }

private:
    std::string InitialFolder() const;
    void Remember(const std::string& file);

    TAnimCameraPlayer* FPlayer = nullptr;
    std::string FLastFolder;
    std::string FLastFile;
    TCameraPanelRecords FRecords;
};
