/*
 * Connects the Camera tab's controls to the camera navigator and its anim camera player, for
 * playback, key editing, choice of mover and path files. BuildControls adds named controls to a
 * group; a panel's constructor then finds them by name and binds handlers that capture the panel.
 * Handlers act on the player's current record, and Refresh brings the player's or navigator's
 * state back to the controls. The player's record is what links the panels: one loaded by the file
 * panel reaches the key list at that list's next Refresh. Panels keep the records they create or
 * load and free them at their own end.
 */
#include "editor/panels/CameraPanels.h"

#include "foundation/text/XalUtils.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include "editor/proplist/XalZPropList.h"
#include "editor/panels/EditorPanelSupport.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/object/XalException.h"
#include "platform/Dialog.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/Views.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/AnimCameraModifiors.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"

using namespace platform::forms;

XAL_IMPLEMENT_CLASS(TTournamentEditor_PlayerCameraGroupBox)
XAL_IMPLEMENT_CLASS(TTournamentEditor_EditionAnimCameraGroupBox)
XAL_IMPLEMENT_CLASS(TTournamentEditor_CameraMoverRadioGroup)
XAL_IMPLEMENT_CLASS(TTournamentEditor_AnimCameraSaveLoadGroupBox)

namespace {

void CameraPanelErrorBox(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// Loads a data file's top-level objects, which become the caller's; the names the file defines go
// into `ns` and leave the database again, so that nothing else refers to them by name. False,
// with the error box, when the file could not be read.
bool LoadCameraPanelObjects(const std::string& name, const char* ns, TObjectVector& loaded) {
    // Forces the namespace for the length of a scope. With no global database both ends do
    // nothing, and the load is still tried.
    struct TForcedNamespace {
        TQDLDatabase* Db;
        TForcedNamespace(TQDLDatabase* db, const char* ns) : Db(db) {
            if (Db) Db->SetForcedNamespace(ns);
        }
        // Also when a quit goes through the load: the database must not keep the namespace.
        ~TForcedNamespace() {
            if (Db) Db->ClearForcedNamespace();
        }
    };
    TQDLDatabase* db = TQDLDatabase::Global();
    bool failed = false;
    {
        // The inner block ends the forcing before the namespace is removed below; the two steps
        // must keep that order.
        TForcedNamespace forced(db, ns);
        try {
            // If this throws, the assignment does not happen and `loaded` stays as the caller
            // passed it, which is empty for both callers here.
            loaded = TQDLDatabase_Load::Global()->LoadFileObjectsNow(name);
        } catch (const EXalError&) {
            failed = true;
        }
    }
    if (db) {
        // Also runs after a failed load, so names registered before the error do not stay behind.
        db->RemoveNamespace(ns);
        // A name given outside the namespace goes too: the caller frees these objects.
        for (TSuperXalObject* o : loaded)
            if (db->IsRegistered(o)) db->ForgetObject(o);
    }
    // Shown last, so the database is already back in order while the box is open.
    if (failed) CameraPanelErrorBox("Une erreur s'est produite pendant le chargement du fichier : " + name);
    return !failed;
}

}  // namespace

// ---- shared ----

TCameraPanelRecords::~TCameraPanelRecords() {
    // Adopted objects live until the holder dies, even after the player has moved on to another
    // record. The player must not use one of them after that.
    for (TSuperXalObject* o : FObjects) XalFree(o);
}

// Takes ownership and ignores null. There is no check for duplicates, so an object must be adopted
// once only, or it would be freed twice.
void TCameraPanelRecords::Adopt(TSuperXalObject* object) {
    if (object) FObjects.push_back(object);
}

// ---- player ----

void TTournamentEditor_PlayerCameraGroupBox::BuildControls(TGroupBox& group) {
    // These names are the link to the constructor, which looks the controls up by the same
    // strings; change both together.
    group.Add<TButton>("CameraPlayerPlayBtn", "Play");
    group.Add<TButton>("CameraPlayerPauseBtn", "Pause").SameLine = true;
    group.Add<TButton>("CameraPlayerStopBtn", "Stop").SameLine = true;
    group.Add<TLabel>("CameraPlayerNumCleLbl", "Invalide");
    group.Add<TLabel>("CameraPlayerTimeLbl", "");
    group.Add<TTrackBar>("CameraPlayerTrackBar", "", 0, 100, 0).Frequency = 10;
}

// A null navigator is accepted: the player is then null too, and the handlers and Refresh find no
// record to work on. The handlers capture this, so the panel must live as long as the group can
// still fire them.
TTournamentEditor_PlayerCameraGroupBox::TTournamentEditor_PlayerCameraGroupBox(TGroupBox& group,
                                                                               TCameraNavigator* navigator)
    : TTournamentEditor_GroupBox(&group),
      FNavigator(navigator),
      FPlayer(navigator ? navigator->GetAnimCameraPlayer() : nullptr),
      FTimeLbl(&GetPanelControl<TLabel>(group, "CameraPlayerTimeLbl")),
      FKeyLbl(&GetPanelControl<TLabel>(group, "CameraPlayerNumCleLbl")),
      FTrackBar(&GetPanelControl<TTrackBar>(group, "CameraPlayerTrackBar")),
      FDecimal(UserDecimalPoint()) {
    GetPanelControl<TButton>(group, "CameraPlayerPlayBtn").OnClick = [this](TControl&) { Play(); };
    GetPanelControl<TButton>(group, "CameraPlayerPauseBtn").OnClick = [this](TControl&) { Pause(); };
    GetPanelControl<TButton>(group, "CameraPlayerStopBtn").OnClick = [this](TControl&) { Stop(); };
    FTrackBar->OnChange = [this](TControl&) { TrackBarChanged(); };
}

// Gives the player's record if it has at least one key. A non-null result also proves that FPlayer
// is set, which Play, Stop and Refresh rely on when they use FPlayer without testing it.
TAnimCameraRecord* TTournamentEditor_PlayerCameraGroupBox::PlayableRecord() const {
    TAnimCameraRecord* r = FPlayer ? FPlayer->GetRecord() : nullptr;
    return r && r->GetKeyCount() > 0 ? r : nullptr;
}

void TTournamentEditor_PlayerCameraGroupBox::Play() {
    if (!PlayableRecord() || FPlayer->IsPlaying()) return;
    // The player is made the navigator's mover before it starts. FNavigator needs no test, since
    // FPlayer was obtained from it.
    FNavigator->SetCameraMover(FPlayer);
    FPlayer->Play();
}

// Calls the player's own Stop, but leaves out the return to time 0 that the Stop button adds.
void TTournamentEditor_PlayerCameraGroupBox::Pause() {
    if (FPlayer && FPlayer->IsPlaying()) FPlayer->Stop();
}

void TTournamentEditor_PlayerCameraGroupBox::Stop() {
    if (!PlayableRecord()) return;
    if (FPlayer->IsPlaying()) FPlayer->Stop();
    // Done even when nothing is playing, so Stop after Pause still rewinds.
    FPlayer->SetPlayTime(0);
}

void TTournamentEditor_PlayerCameraGroupBox::TrackBarChanged() {
    TAnimCameraRecord* r = FPlayer ? FPlayer->GetRecord() : nullptr;
    if (!r) return;
    const double duration = r->GetTotalDuration();
    const int span = FTrackBar->Max - FTrackBar->Min;
    // The negated test also refuses a duration that is not a number. A span of 0 would divide by
    // zero in the next step.
    if (!(duration > 0) || span <= 0) return;
    // Maps the bar's position to seconds in proportion: on a bar from 0 to 100, position 25 of an
    // 8 second path gives 8 * 25 / 100 = 2 seconds.
    FPlayer->SetPlayTime(duration * double(FTrackBar->Position() - FTrackBar->Min) / span);
    FNavigator->SetCameraMover(FPlayer);
    // With the player stopped, the record is applied here so that the view follows the bar.
    // ApplyAtPlayTime reports the end of the path through `ended`, which is of no interest here.
    if (!FPlayer->IsPlaying()) {
        bool ended = false;
        r->ApplyAtPlayTime(ended);
    }
}

// Tells three states apart, in this order: no keys or no duration, a usable path whose player is
// not active, and an active player, either playing or paused. The bar is moved in the last one
// only.
void TTournamentEditor_PlayerCameraGroupBox::Refresh() {
    TAnimCameraRecord* r = PlayableRecord();
    const double duration = r ? r->GetTotalDuration() : 0;
    if (!r || !(duration > 0)) {
        SetPanelLabel(FKeyLbl, "Invalide");
        SetPanelLabel(FTimeLbl, "");
        return;
    }
    if (!FPlayer->IsActive()) {
        SetPanelLabel(FKeyLbl, "Inactif");
        SetPanelLabel(FTimeLbl, "");
        return;
    }
    const double time = r->GetPlayTime();
    SetPanelLabel(FKeyLbl, std::string(FPlayer->IsPlaying() ? "Playing Cle =" : "Paused Cle =") +
                                     FormatPanelNumber(r->GetPlayPosition(), 1, 3, FDecimal));
    SetPanelLabel(FTimeLbl, "t : " + FormatPanelNumber(time, 1, 3, FDecimal) + "s");
    // The reverse of TrackBarChanged, rounded to the nearest step: 2.03 of 8 seconds on a bar from
    // 0 to 100 is 25.375, so position 25. Nearby times share a position, and the bar is then left
    // alone.
    const int position =
        FTrackBar->Min + int(std::lround(time * double(FTrackBar->Max - FTrackBar->Min) / duration));
    if (position != FTrackBar->Position()) FTrackBar->SetPosition(position);
}

// ---- path editing ----

void TTournamentEditor_EditionAnimCameraGroupBox::BuildControls(TGroupBox& group) {
    group.Add<TLabel>("AnimCameraCleCouranteLbl", "Clé courante");
    group.Add<TListBox>("AnimCameraKeyLB", "").Rows = 8;
    group.Add<TPropertyGrid>("CurrentAnimCameraKeyZP", "Edition cle");
    group.Add<TButton>("AnimCameraNewBtn", "New");
    group.Add<TButton>("AnimCameraFromCameraBtn", "< Camera").SameLine = true;
    group.Add<TButton>("AnimCameraFlouBtn", "Flou");
    group.Add<TEdit>("AnimCameraFlouRadiusEdit", "", "0,5").SameLine = true;
    group.Add<TButton>("AnimCameraQuickSaveBtn", "QuickSave");
    group.Add<TButton>("AnimCameraQuickLoadBtn", "QuickLoad").SameLine = true;
}

TTournamentEditor_EditionAnimCameraGroupBox::TTournamentEditor_EditionAnimCameraGroupBox(TGroupBox& group,
                                                                                         TCameraNavigator* navigator)
    : TTournamentEditor_GroupBox(&group),
      FNavigator(navigator),
      FPlayer(navigator ? navigator->GetAnimCameraPlayer() : nullptr),
      FKeyLB(&GetPanelControl<TListBox>(group, "AnimCameraKeyLB")),
      FRadiusEdit(&GetPanelControl<TEdit>(group, "AnimCameraFlouRadiusEdit")),
      FDecimal(UserDecimalPoint()) {
    FRecord = XalNew<TKillableList_OneKillableXalObject>();
    FKeyInspector = XalNew<TXalZPropList>(&GetPanelControl<TPropertyGrid>(group, "CurrentAnimCameraKeyZP"));
    FBlur = XalNew<TAnimCameraRecordModifior_Flouification>();
    // Has to agree with the 0,5 that BuildControls gives the edit box: RadiusChanged answers
    // changes of the box, so until the first one this value is what Blur uses.
    FBlur->Radius = 0.5f;
    GetPanelControl<TButton>(group, "AnimCameraNewBtn").OnClick = [this](TControl&) { NewKey(); };
    GetPanelControl<TButton>(group, "AnimCameraFromCameraBtn").OnClick = [this](TControl&) { CopyCameraIntoKey(); };
    GetPanelControl<TButton>(group, "AnimCameraFlouBtn").OnClick = [this](TControl&) { Blur(); };
    GetPanelControl<TButton>(group, "AnimCameraQuickSaveBtn").OnClick = [this](TControl&) { QuickSave(); };
    GetPanelControl<TButton>(group, "AnimCameraQuickLoadBtn").OnClick = [this](TControl&) { QuickLoad(); };
    FRadiusEdit->OnChange = [this](TControl&) { RadiusChanged(); };
    FKeyLB->OnClick = [this](TControl&) { ListClicked(); };
}

void TTournamentEditor_EditionAnimCameraGroupBox::ReleaseResources() {
    // Frees the three helpers made in the constructor, then lets the base release its own. FRecord
    // ends up null, and Record() tests for that and returns null from then on.
    XalFreeAndNil(FKeyInspector);
    XalFreeAndNil(FBlur);
    XalFreeAndNil(FRecord);
    inherited::ReleaseResources();
}

// The record the list stands for, which can differ from the player's until the next Refresh. The
// cast from the holder's data holds because SetRecord alone fills FRecord, with a holder taken
// from a TAnimCameraRecord.
TAnimCameraRecord* TTournamentEditor_EditionAnimCameraGroupBox::Record() const {
    auto* h = FRecord ? dynamic_cast<TKillableXalObjectWithData*>(FRecord->GetObject()) : nullptr;
    return h ? static_cast<TAnimCameraRecord*>(h->GetData()) : nullptr;
}

void TTournamentEditor_EditionAnimCameraGroupBox::SetRecord(TAnimCameraRecord* record) {
    FRecord->SetObject(record ? record->GetKillableHolder() : nullptr);
}

// One line of the list: index, start time and, if there is one, the comment. An empty comment
// leaves out its separator as well.
std::string TTournamentEditor_EditionAnimCameraGroupBox::KeyLine(int index, double startTime,
                                                                 const std::string& comment, char decimalPoint) {
    std::string line = std::to_string(index) + " : " + FormatPanelNumber(startTime, 1, 3, decimalPoint);
    if (!comment.empty()) line += " : " + comment;
    return line;
}

// A key's TimeEnSec is the delay since the key before it, so start times are running sums, and the
// first key's own value is ignored. Keys with 4, 1 and 2.5 start at 0, 1 and 3.5 seconds.
std::vector<std::string> TTournamentEditor_EditionAnimCameraGroupBox::ComputeLines() const {
    std::vector<std::string> lines;
    TAnimCameraRecord* r = Record();
    if (!r) return lines;
    double start = 0;
    for (int i = 0; i < r->GetKeyCount(); ++i) {
        const TAnimCameraKey* k = r->GetKey(i);
        if (i > 0) start += k->TimeEnSec;
        lines.push_back(KeyLine(i, start, k->Comment, FDecimal));
    }
    return lines;
}

// Compares the counts, then the key addresses, then the text. Addresses reveal a key replaced by
// another with the same text; text reveals an edited time or comment. The stored pointers in
// FLineKeys are compared but not followed, because they may belong to keys already freed.
bool TTournamentEditor_EditionAnimCameraGroupBox::IsListInSync() const {
    TAnimCameraRecord* r = Record();
    if (!r) return FKeyLB->Items.empty();
    if (int(FKeyLB->Items.size()) != r->GetKeyCount() || FLineKeys.size() != FKeyLB->Items.size()) return false;
    for (int i = 0; i < r->GetKeyCount(); ++i)
        if (FLineKeys[size_t(i)] != r->GetKey(i)) return false;
    return ComputeLines() == FKeyLB->Items;
}

// Keeps the selected index, not the selected key: after key 2 of five is deleted, the former key 3
// is selected. FLineKeys must be refilled before ShowSelectedKey, which gets no key from a list
// that is out of step.
void TTournamentEditor_EditionAnimCameraGroupBox::RebuildList() {
    const int selected = FKeyLB->ItemIndex();
    FKeyLB->Items = ComputeLines();
    FLineKeys.clear();
    if (TAnimCameraRecord* r = Record())
        for (int i = 0; i < r->GetKeyCount(); ++i) FLineKeys.push_back(r->GetKey(i));
    // An index past the new end leaves nothing selected.
    FKeyLB->SetItemIndex(selected);
    ShowSelectedKey();
}

// Returns null when nothing is selected or the list no longer matches the record, so callers get a
// key that is still in it. That makes this test the guard before a key is changed, deleted or
// shown.
TAnimCameraKey* TTournamentEditor_EditionAnimCameraGroupBox::SelectedKey() const {
    const int i = FKeyLB->ItemIndex();
    if (i < 0 || size_t(i) >= FLineKeys.size() || !IsListInSync()) return nullptr;
    return FLineKeys[size_t(i)];
}

void TTournamentEditor_EditionAnimCameraGroupBox::ShowSelectedKey() { FKeyInspector->SetObject(SelectedKey()); }

// With no record in the player, makes one and gives it the key. With a key selected in the
// player's record, inserts after it: index 1 selected puts the new key at 2. Otherwise the key
// goes at the end.
void TTournamentEditor_EditionAnimCameraGroupBox::NewKey() {
    if (!FPlayer) return;
    // One second after the key before it, so that a path made key by key can be played at once.
    TAnimCameraKey* key = TAnimCameraKey::CreateFromNavigator(FNavigator, 1.0);
    TAnimCameraRecord* r = FPlayer->GetRecord();
    int select = -1;
    if (!r) {
        r = XalNew<TAnimCameraRecord>();
        // The panel owns the new record; it is handed to the holder before the player gets it.
        FRecords.Adopt(r);
        FPlayer->SetRecord(r);
        r->AddKey(key);
    } else if (r == Record() && SelectedKey()) {
        select = FKeyLB->ItemIndex() + 1;
        r->InsertKey(select, key);
    } else {
        r->AddKey(key);
    }
    // True for a new record, or when the player changed records since the last Refresh. The
    // inspector may still show a key of the former record, so it is emptied before the list is
    // rebuilt.
    if (r != Record()) {
        SetRecord(r);
        FKeyInspector->SetObject(nullptr);
    }
    RebuildList();
    // Needed after an insertion because RebuildList restored the old index, which is the key
    // before the new one. After an addition at the end the old selection stays.
    if (select >= 0) {
        FKeyLB->SetItemIndex(select);
        ShowSelectedKey();
    }
}

void TTournamentEditor_EditionAnimCameraGroupBox::CopyCameraIntoKey() {
    if (TAnimCameraKey* k = SelectedKey()) {
        k->CaptureFromNavigator(FNavigator);
        // The inspector already shows this key, so it has to read the values again, not change its
        // object.
        FKeyInspector->Refresh();
    }
}

void TTournamentEditor_EditionAnimCameraGroupBox::Blur() {
    TAnimCameraRecord* r = FPlayer ? FPlayer->GetRecord() : nullptr;
    if (!r) return;
    // The keys shown are freed by the blur: the inspector lets go of them first.
    FKeyInspector->SetObject(nullptr);
    FBlur->Apply(r);
    if (r != Record()) SetRecord(r);
    // FLineKeys still points at the keys from before the blur until this runs. The index is kept,
    // so the inspector then shows the new key at that place, if there is one.
    RebuildList();
}

// Text that is no number, or a value of 0 or less, leaves the last accepted radius in force.
// Typing 0 on the way to 0,25 therefore does not set a zero radius.
void TTournamentEditor_EditionAnimCameraGroupBox::RadiusChanged() {
    double radius = 0;
    if (ParseUserDecimal(FRadiusEdit->Text, radius) && radius > 0)
        FBlur->Radius = float(radius);
}

void TTournamentEditor_EditionAnimCameraGroupBox::QuickSave() {
    TAnimCameraRecord* r = FPlayer ? FPlayer->GetRecord() : nullptr;
    TDirectoryManager* dm = DirectoryManager();
    if (!r || !dm) return;
    const std::string root = dm->GetRoot();
    // The folder is made before the file is written, so that the first save finds it. The
    // constants go through CleanBackslashes before they are joined to the root.
    dm->ForceDirectories(root + TDirectoryManager::CleanBackslashes(kQuickSaveFolder));
    r->SaveToFile(root + TDirectoryManager::CleanBackslashes(kQuickSaveFile));
}

void TTournamentEditor_EditionAnimCameraGroupBox::QuickLoad() {
    TDirectoryManager* dm = DirectoryManager();
    if (!FPlayer || !dm || !dm->FileExists(kQuickSaveFile)) return;
    TObjectVector loaded;
    if (!LoadCameraPanelObjects(kQuickSaveFile, kQuickLoadNamespace, loaded)) return;
    // Adopts everything the file held, even if its first object turns out not to be a record;
    // otherwise those objects would have no owner.
    for (TSuperXalObject* o : loaded) FRecords.Adopt(o);
    auto* r = loaded.empty() ? nullptr : dynamic_cast<TAnimCameraRecord*>(loaded.front());
    // Leaves before anything is touched: a file without a record at its head changes neither the
    // player nor the list.
    if (!r) return;
    // The inspector lets go of the old key first, then the player stops, and only then are the
    // records exchanged and the list rebuilt.
    FKeyInspector->SetObject(nullptr);
    FPlayer->Stop();
    FPlayer->SetRecord(r);
    SetRecord(r);
    RebuildList();
}

void TTournamentEditor_EditionAnimCameraGroupBox::ListClicked() { ShowSelectedKey(); }

void TTournamentEditor_EditionAnimCameraGroupBox::ListDoubleClicked() {
    ListClicked();
    TAnimCameraRecord* r = Record();
    if (!r || !SelectedKey()) return;
    const int index = FKeyLB->ItemIndex();
    // FPlayer needs no test: records reach the list from the player alone, so a selected key means
    // there is one.
    FPlayer->SetPlayTime(r->GetTimeAtKey(index));
    FNavigator->SetCameraMover(FPlayer);
    // A stopped player is given the key's view directly, so that the jump shows at once.
    if (!FPlayer->IsPlaying()) r->ApplyKey(index);
}

void TTournamentEditor_EditionAnimCameraGroupBox::ListKeyDown(int key) {
    if (key != kDeleteKey) return;
    TAnimCameraRecord* r = FPlayer ? FPlayer->GetRecord() : nullptr;
    const int index = FKeyLB->ItemIndex();
    // Deletes only when the list shows the player's own record and is in step with it, because the
    // index is taken from the list and used on the record.
    if (!r || r != Record() || !SelectedKey()) return;
    // The inspector must not show a freed key, even until the next refresh.
    const auto& shown = FKeyInspector->Objects();
    if (!shown.empty() && shown.front() == r->GetKey(index)) FKeyInspector->SetObject(nullptr);
    // The list is not rebuilt here. It is now out of step, so SelectedKey returns null and a
    // second delete does nothing until Refresh has rebuilt it.
    r->DeleteKey(index);
}

// Follows both a change of record made elsewhere, such as a load in the file panel, and edits made
// through the inspector, since a new time or comment changes the computed lines. A list in step is
// left as it is.
void TTournamentEditor_EditionAnimCameraGroupBox::Refresh() {
    TAnimCameraRecord* playing = FPlayer ? FPlayer->GetRecord() : nullptr;
    if (playing != Record()) {
        // Taken now, listed at the next refresh (the list is out of step with it until then).
        SetRecord(playing);
        FKeyInspector->SetObject(nullptr);
    } else if (!IsListInSync()) {
        RebuildList();
    }
}

// ---- mover choice ----

void TTournamentEditor_CameraMoverRadioGroup::BuildControls(TGroupBox& group) {
    // The index of a label is passed to SwitchTo as the item number, so the labels must keep the
    // order of the Item constants.
    group.Add<TRadioGroup>("CameraMoverItemsRG", "Mover",
                           std::vector<std::string>{"InGame", "TOC", "Freefly", "Avion", "Helico", "Anim", "Suiveur"})
        .SetItemIndex(0);
    group.Add<TCheckBox>("CameraMoverAutoRefreshCB", "AutoRefresh", true);
    group.Add<TPropertyGrid>("CameraMoverPropertyZP");
}

TTournamentEditor_CameraMoverRadioGroup::TTournamentEditor_CameraMoverRadioGroup(TGroupBox& group,
                                                                                 TCameraNavigator* navigator)
    : TTournamentEditor_Control(&GetPanelControl<TRadioGroup>(group, "CameraMoverItemsRG")),
      FNavigator(navigator),
      FGroup(&GetPanelControl<TRadioGroup>(group, "CameraMoverItemsRG")),
      FAutoRefresh(&GetPanelControl<TCheckBox>(group, "CameraMoverAutoRefreshCB")) {
    FGrid = XalNew<TXalZPropList>(&GetPanelControl<TPropertyGrid>(group, "CameraMoverPropertyZP"));
    // The first refresh shows the mover really in use.
    FGroup->SetItemIndex(-1);
    FGroup->OnClick = [this](TControl&) { Clicked(); };
}

void TTournamentEditor_CameraMoverRadioGroup::ReleaseResources() {
    XalFreeAndNil(FGrid);
    inherited::ReleaseResources();
}

// The first active mover in this order wins, and -1 means none. Freefly, Avion and Helico are one
// mover told apart by two flags: CommeUnAvion decides first, whatever the other flag says, then
// HauteurParRapportAuSol separates Freefly from Helico.
int TTournamentEditor_CameraMoverRadioGroup::CurrentItem() const {
    if (!FNavigator) return -1;
    auto active = [](const TSuperCameraMover* m) { return m && m->IsActive(); };
    if (active(FNavigator->GetVuDuDessusCameraMover())) return ItemInGame;
    if (active(FNavigator->GetStandardCameraMover())) return ItemTOC;
    if (TCameraMoverFreeflyLike* f = FNavigator->GetFreeflyLikeCameraMover(); active(f)) {
        if (f->CommeUnAvion) return ItemAvion;
        return f->HauteurParRapportAuSol ? ItemFreefly : ItemHelico;
    }
    if (active(FNavigator->GetAnimCameraPlayer())) return ItemAnim;
    if (active(FNavigator->GetSuiveurCameraMover())) return ItemSuiveur;
    return -1;
}

void TTournamentEditor_CameraMoverRadioGroup::SwitchTo(int item) {
    if (!FNavigator) return;
    TSuperCameraMover* mover = nullptr;
    TCameraMoverFreeflyLike* freefly = FNavigator->GetFreeflyLikeCameraMover();
    // Sets the flags that CurrentItem reads back, and sets them before the mover is put in use. If
    // the two disagreed, the next Refresh would move the selection to another item.
    auto flyAs = [&](bool aboveGround, bool plane) {
        if (!freefly) return;
        freefly->SetHauteurParRapportAuSol(aboveGround);
        freefly->CommeUnAvion = plane;
        mover = freefly;
    };
    switch (item) {
        case ItemInGame: mover = FNavigator->GetVuDuDessusCameraMover(); break;
        case ItemTOC: mover = FNavigator->GetStandardCameraMover(); break;
        case ItemFreefly: flyAs(true, false); break;
        case ItemAvion: flyAs(false, true); break;
        case ItemHelico: flyAs(false, false); break;
        case ItemAnim: mover = FNavigator->GetAnimCameraPlayer(); break;
        case ItemSuiveur: mover = FNavigator->GetSuiveurCameraMover(); break;
        default: return;
    }
    // A mover the navigator does not have comes back null, and the current one then stays in use.
    if (mover) FNavigator->SetCameraMover(mover);
}

void TTournamentEditor_CameraMoverRadioGroup::Clicked() {
    SwitchTo(FGroup->ItemIndex());
    // Asks the navigator for its mover again, so the grid shows the one really in use even when
    // the switch did not take place.
    FGrid->SetObject(FNavigator ? FNavigator->GetCameraMover() : nullptr);
}

// With the same item, the grid is read again only if AutoRefresh is ticked. With a different one,
// the selection and the inspected mover are updated regardless of the box.
void TTournamentEditor_CameraMoverRadioGroup::Refresh() {
    const int item = CurrentItem();
    if (item == FGroup->ItemIndex()) {
        if (FAutoRefresh->Checked) FGrid->Refresh();
        return;
    }
    FGroup->SetItemIndex(item);
    FGrid->SetObject(FNavigator ? FNavigator->GetCameraMover() : nullptr);
}

// ---- save and load ----

void TTournamentEditor_AnimCameraSaveLoadGroupBox::BuildControls(TGroupBox& group) {
    group.Add<TButton>("LoadSaveCameraSaveBtn", "Save");
    group.Add<TButton>("LoadSaveCameraLoadBtn", "Load").SameLine = true;
}

TTournamentEditor_AnimCameraSaveLoadGroupBox::TTournamentEditor_AnimCameraSaveLoadGroupBox(TGroupBox& group,
                                                                                           TCameraNavigator* navigator)
    : TTournamentEditor_GroupBox(&group), FPlayer(navigator ? navigator->GetAnimCameraPlayer() : nullptr) {
    GetPanelControl<TButton>(group, "LoadSaveCameraSaveBtn").OnClick = [this](TControl&) { Save(); };
    GetPanelControl<TButton>(group, "LoadSaveCameraLoadBtn").OnClick = [this](TControl&) { Load(); };
}

// Prefers the folder of the last file remembered, then the default folder under the root. Without
// a directory manager the result is empty.
std::string TTournamentEditor_AnimCameraSaveLoadGroupBox::InitialFolder() const {
    if (!FLastFolder.empty()) return FLastFolder;
    TDirectoryManager* dm = DirectoryManager();
    return dm ? dm->GetRoot() + TDirectoryManager::CleanBackslashes(kDefaultFolder) : std::string();
}

void TTournamentEditor_AnimCameraSaveLoadGroupBox::Remember(const std::string& file) {
    FLastFile = file;
    // For a/b/c.qdl this keeps a/b. A bare file name has no parent, which leaves the folder empty
    // and sends InitialFolder back to the default.
    FLastFolder = std::filesystem::path(file).parent_path().string();
}

void TTournamentEditor_AnimCameraSaveLoadGroupBox::Save() {
    // Tested before the dialog opens, so the user is not asked for a name when there is nothing to
    // save.
    if (!FPlayer || !FPlayer->GetRecord()) return;
    TFileDialog dialog("Sauver un chemin de camera");
    dialog.Filter = {".qdl"};
    dialog.DefaultExt = ".qdl";
    // A save may name a file that does not exist yet.
    dialog.MustExist = false;
    dialog.InitialDir = InitialFolder();
    dialog.InitialPath = FLastFile;
    if (dialog.Execute()) SaveTo(dialog.Path());
}

bool TTournamentEditor_AnimCameraSaveLoadGroupBox::SaveTo(const std::string& file) {
    TAnimCameraRecord* r = FPlayer ? FPlayer->GetRecord() : nullptr;
    if (!r) return false;
    // Remembered before the write, so that the next dialog offers the same file even if this save
    // fails.
    Remember(file);
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // Refuses only an existing regular file with no write permission for anyone: mode 0444 gets
    // the error box, while 0644 goes on. A missing file or a failed status query also goes on, and
    // SaveToFile's result then decides.
    if (!ec && fs::is_regular_file(status) &&
        (status.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
            fs::perms::none) {
        CameraPanelErrorBox("Impossible de sauvegarder car le fichier [" + file + "] est en lecture seule.");
        return false;
    }
    return r->SaveToFile(file);
}

void TTournamentEditor_AnimCameraSaveLoadGroupBox::Load() {
    TFileDialog dialog("Charger un chemin de camera");
    dialog.Filter = {".qdl"};
    dialog.DefaultExt = ".qdl";
    dialog.InitialDir = InitialFolder();
    dialog.InitialPath = FLastFile;
    if (dialog.Execute()) LoadFrom(dialog.Path());
}

bool TTournamentEditor_AnimCameraSaveLoadGroupBox::LoadFrom(const std::string& file) {
    if (!FPlayer) return false;
    TDirectoryManager* dm = DirectoryManager();
    // Passes the loader a name relative to the directory manager's root, the form in which
    // QuickLoad also gives its file; without a manager the path is used unchanged.
    const std::string name = dm ? dm->MakeRelative(file) : file;
    TObjectVector loaded;
    if (!LoadCameraPanelObjects(name, kLoadNamespace, loaded)) return false;
    for (TSuperXalObject* o : loaded) FRecords.Adopt(o);
    auto* r = loaded.empty() ? nullptr : dynamic_cast<TAnimCameraRecord*>(loaded.front());
    // Comes before the test of the record, so a file that was read but does not begin with a
    // record still stops playback, with the player's record unchanged.
    FPlayer->Stop();
    if (!r) return false;
    // The key list is not told: the editing panel sees at its next Refresh that the player's
    // record is no longer its own.
    FPlayer->SetRecord(r);
    return true;
}
