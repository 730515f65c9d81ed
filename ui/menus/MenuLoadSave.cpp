/*
 * Pages through the saved games and runs the load and save menus built on that page. Refresh has
 * the save index renew itself and copies its entries into FSaves; UpdateButtons then writes the
 * window starting at FFirstIndex into the bound boolean and string objects. XalLoaded has to
 * accept both button lists first, since it sets FPageSize. The load menu finds the chosen save by
 * reading the caption back from the checked button. The save menu takes a picture in Refresh and
 * hands it to the index with the next save.
 */
#include "ui/menus/MenuLoadSave.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "app/tasks/TaskControlerKardun.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "ui/controls/XalWinControl.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/controls/XalWinControlStateMachineEdit.h"
#include "ui/frames/IFControl.h"
#include "ui/keys/KeyCommandHooks.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMenu_LoadSave_Vargant)
void TMenu_LoadSave_Vargant::BindProperties(TPropertyBinder<TMenu_LoadSave_Vargant>& b) {
    using C = TMenu_LoadSave_Vargant;
    b.readonly("Reset", &C::GetReset);
    b.readonly("PageUp", &C::GetPageUpEvent);
    b.prop("PageUpEnable", &C::PageUpEnable);
    b.readonly("PageDown", &C::GetPageDownEvent);
    b.prop("PageDownEnable", &C::PageDownEnable);
    b.prop("XalbBoolean_BoutonEnable_List", &C::XalbBoolean_BoutonEnable_List).owned().items(TXalItemOwnership::Refers);
    b.prop("XalbString_BoutonCaption_List", &C::XalbString_BoutonCaption_List).owned().items(TXalItemOwnership::Refers);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMenuLoad_Vargant)
void TMenuLoad_Vargant::BindProperties(TPropertyBinder<TMenuLoad_Vargant>& b) {
    using C = TMenuLoad_Vargant;
    b.readonly("LoadCurrentSave", &C::GetLoadCurrentSave);
    b.readonly("EraseCurrentSave", &C::GetEraseCurrentSave);
    b.readonly("UpdateDateHeureEtScreenShot", &C::GetUpdateDateHeureEtScreenShot);
    b.readonly("OnEnterEvent", &C::GetOnEnterEvent);
    b.readonly("OnExitEvent", &C::GetOnExitEvent);
    b.prop("AutomateCurrentSave", &C::AutomateCurrentSave);
    b.prop("XalBString_DateCurrentSauvegarde", &C::XalBString_DateCurrentSauvegarde);
    b.prop("XalBString_HeureCurrentSauvegarde", &C::XalBString_HeureCurrentSauvegarde);
    b.prop("XalBString_ScreenShotFileName", &C::XalBString_ScreenShotFileName);
    b.prop("DefaultScreenShotFileName", &C::DefaultScreenShotFileName);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMenu_Save_Vargant)
void TMenu_Save_Vargant::BindProperties(TPropertyBinder<TMenu_Save_Vargant>& b) {
    using C = TMenu_Save_Vargant;
    b.prop("EditControl", &C::EditControl);
    b.readonly("QuickSave", &C::GetQuickSave);
    b.readonly("SaveCurrent", &C::GetSaveCurrent);
    b.readonly("UpdateEditWithStringInSender", &C::GetUpdateEditWithStringInSender);
    b.prop("EffetSaveDone", &C::EffetSaveDone);
    b.prop("EffetSaveFailed", &C::EffetSaveFailed);
    b.readonly("SaveNameCorrect", &C::IsSaveNameCorrect);
    b.readonly("NeedOverwriteConfirmation", &C::IsOverwriteConfirmationNeeded);
}

IISaveMenuIndex* FindSaveMenuIndex() {
    // Without a database the index can't be looked up, so none is made either; callers have to
    // cope with nil.
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return nullptr;
    if (auto* index = dynamic_cast<IISaveMenuIndex*>(db->FindObject(kSaveMenuIndexName))) return index;
    // The first menu makes the index (which files itself under its name).
    TXalClassRef cls = FindRegisteredClass(kSaveMenuIndexClass);
    if (!cls) return nullptr;
    TSuperXalObject* made = cls->Create();
    auto* index = dynamic_cast<IISaveMenuIndex*>(made);
    if (!index && made) XalFree(made);
    return index;
}

namespace {
void SetMenuBool(TSuperXalObject* o, bool v) {
    // dynamic_cast gives null for a null or foreign object, so a property that XalLoaded reported
    // missing is simply skipped.
    if (auto* b = dynamic_cast<TXALBBoolean*>(o)) b->FValue = v;
}
void SetMenuText(TSuperXalObject* o, const std::string& v) {
    if (auto* s = dynamic_cast<TXALBString*>(o)) s->FValue = v;
}

// One of the menu's events, bound to its handler.
template <auto Method, class C> TXalNotifyEventObject_WithEvent* NewMenuEvent(C* menu) {
    // The event calls back into the menu and must not outlive it, so each menu class frees its own
    // events in ReleaseResources.
    return XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<Method>(menu));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The page of saves

void TMenu_LoadSave_Vargant::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    Reset = NewMenuEvent<&TMenu_LoadSave_Vargant::OnReset>(this);
    PageUpEvent = NewMenuEvent<&TMenu_LoadSave_Vargant::OnPageUp>(this);
    PageDownEvent = NewMenuEvent<&TMenu_LoadSave_Vargant::OnPageDown>(this);
}

void TMenu_LoadSave_Vargant::ReleaseResources() {
    XalFreeAndNil(Reset);
    XalFreeAndNil(PageUpEvent);
    XalFreeAndNil(PageDownEvent);
    FSaves.clear();
    TSuperXalObject::ReleaseResources();
}

void TMenu_LoadSave_Vargant::ReportError(const std::string& text) {
    ShowAbortIgnoreError("Erreur dans [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" + text);
}

void TMenu_LoadSave_Vargant::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (!PageUpEnable) ReportError("PageUpEnable = nil");
    if (!PageDownEnable) ReportError("PageDownEnable = nil");
    if (!XalbBoolean_BoutonEnable_List) ReportError("XalbBoolean_BoutonEnable_List = nil");
    if (!XalbString_BoutonCaption_List) ReportError("XalbString_BoutonCaption_List = nil");
    // Reset before the lists are checked, so a failed load leaves a page size of 0 and no stale
    // one.
    FListsChecked = false;
    FPageSize = 0;
    if (!XalbBoolean_BoutonEnable_List || !XalbString_BoutonCaption_List) return;
    const int flags = XalbBoolean_BoutonEnable_List->GetCount();
    bool ok = true;
    if (XalbString_BoutonCaption_List->GetCount() != flags) {
        ReportError("XalbString_BoutonCaption_List.Count <>  XalbBoolean_BoutonEnable_List.Count");
        ok = false;
    }
    // GetItem's result is cast without a check, so the list may hold only TSuperXalObject
    // descendants or nil; the dynamic_cast then tests the real type.
    for (int i = 0; i < flags; ++i)
        if (!dynamic_cast<TXALBBoolean*>(static_cast<TSuperXalObject*>(XalbBoolean_BoutonEnable_List->GetItem(i)))) {
            ReportError("XalbBoolean_BoutonEnable_List[" + std::to_string(i) + "] doit être de type TXalbBoolean");
            ok = false;
        }
    for (int i = 0; i < XalbString_BoutonCaption_List->GetCount(); ++i)
        if (!dynamic_cast<TXALBString*>(static_cast<TSuperXalObject*>(XalbString_BoutonCaption_List->GetItem(i)))) {
            ReportError("XalbString_BoutonCaption_List[" + std::to_string(i) + "] doit être de type TXalbString");
            ok = false;
        }
    // The page is what both lists can show.
    FListsChecked = ok;
    FPageSize = ok ? flags : 0;
}

void TMenu_LoadSave_Vargant::OnReset(TSuperXalObject*, int32_t) { Refresh(); }
void TMenu_LoadSave_Vargant::OnPageUp(TSuperXalObject*, int32_t) { PageUp(); }
void TMenu_LoadSave_Vargant::OnPageDown(TSuperXalObject*, int32_t) { PageDown(); }

void TMenu_LoadSave_Vargant::Refresh() {
    // The new list may be shorter than the old position, so the page starts over.
    FFirstIndex = 0;
    // The index renews its list before FillList copies it; in the other order the page would show
    // the former saves.
    if (IISaveMenuIndex* index = Index()) index->RefreshSaveList();
    FillList();
    UpdateButtons();
}

void TMenu_LoadSave_Vargant::FillList() {
    // Cleared first, so that without an index the page is empty rather than out of date.
    FSaves.clear();
    if (IISaveMenuIndex* index = Index()) FSaves = index->ListSavesNewestFirst();
}

// Up moves towards higher indexes and Down back towards 0. With pages of 5, PageUp goes from 0 to
// 5, and PageDown from 3 asks for -2, which SetFirstIndex turns into 0.
void TMenu_LoadSave_Vargant::PageUp() { SetFirstIndex(FFirstIndex + FPageSize); }
void TMenu_LoadSave_Vargant::PageDown() { SetFirstIndex(FFirstIndex - FPageSize); }

void TMenu_LoadSave_Vargant::SetFirstIndex(int index) {
    // A page never starts before the first save nor after the last one.
    const int count = GetSaveCount();
    // With 12 saves, 15 becomes 11; with none, the upper limit is 0, so the index never turns
    // negative.
    FFirstIndex = std::max(0, std::min(index, count > 0 ? count - 1 : 0));
    UpdateButtons();
}

void TMenu_LoadSave_Vargant::UpdateButtons() {
    const int count = GetSaveCount();
    SetMenuBool(PageDownEnable, FFirstIndex > 0);
    // With FFirstIndex 10, pages of 5 and 12 saves, 10 + 5 < 12 is false, so Up is off while Down
    // is on.
    SetMenuBool(PageUpEnable, FFirstIndex + FPageSize < count);
    if (!FListsChecked) return;
    for (int i = 0; i < FPageSize; ++i) {
        const int at = FFirstIndex + i;
        // In the same example positions 10 and 11 are shown, while 12 to 14 are disabled and
        // blanked; the conditional below then leaves FSaves unread.
        const bool shown = at < count;
        SetMenuBool(static_cast<TSuperXalObject*>(XalbBoolean_BoutonEnable_List->GetItem(i)), shown);
        SetMenuText(static_cast<TSuperXalObject*>(XalbString_BoutonCaption_List->GetItem(i)),
                    shown ? FSaves[size_t(at)].Name : std::string());
    }
}

bool TMenu_LoadSave_Vargant::ContainsSave(const std::string& name) const {
    // Only the asked name is raised, so entries have to be in upper case to match: "quicksave"
    // finds "QUICKSAVE". Only a to z change; accented letters are compared as they are.
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return std::any_of(FSaves.begin(), FSaves.end(), [&](const TSaveMenuEntry& e) { return e.Name == upper; });
}

// An empty result means no usable choice: nothing checked, an object that is no control, or a
// parameter that is no string. An empty caption reads the same, so callers test for it.
std::string TMenu_LoadSave_Vargant::CheckedName(TAutomateInfoForCheckBox_OneButton* automate) const {
    auto* control = automate ? dynamic_cast<TXalWinControl*>(automate->GetCheckedObject()) : nullptr;
    if (!control) return {};
    // A save button carries its caption as its parameter.
    if (auto* s = dynamic_cast<TXALBString*>(control->GetParamObject())) return s->FValue;
    return {};
}

// ---------------------------------------------------------------------------------------------
// The load menu

void TMenuLoad_Vargant::AfterConstruction() {
    TMenu_LoadSave_Vargant::AfterConstruction();
    LoadCurrentSave = NewMenuEvent<&TMenuLoad_Vargant::OnLoadCurrentSave>(this);
    EraseCurrentSave = NewMenuEvent<&TMenuLoad_Vargant::OnEraseCurrentSave>(this);
    UpdateDateHeureEtScreenShot = NewMenuEvent<&TMenuLoad_Vargant::OnUpdateDateHeureEtScreenShot>(this);
    OnEnterEvent = NewMenuEvent<&TMenuLoad_Vargant::OnEnter>(this);
    OnExitEvent = NewMenuEvent<&TMenuLoad_Vargant::OnExit>(this);
}

void TMenuLoad_Vargant::ReleaseResources() {
    for (TXalNotifyEventObject_WithEvent** e :
         {&LoadCurrentSave, &EraseCurrentSave, &UpdateDateHeureEtScreenShot, &OnEnterEvent, &OnExitEvent})
        XalFreeAndNil(*e);
    // Covers a menu released without OnExit, which would otherwise leave the saves mounted.
    if (FMounted)
        if (IISaveMenuIndex* index = Index()) index->UnmountAllSaves();
    FMounted = false;
    TMenu_LoadSave_Vargant::ReleaseResources();
}

void TMenuLoad_Vargant::XalLoaded() {
    if (!AutomateCurrentSave) ReportError("AutomateCurrentSave = nil");
    if (!XalBString_DateCurrentSauvegarde) ReportError("XalBString_DateCurrentSauvegarde = nil");
    if (!XalBString_HeureCurrentSauvegarde) ReportError("XalBString_HeureCurrentSauvegarde = nil");
    if (!XalBString_ScreenShotFileName) ReportError("XalBString_ScreenShotFileName = nil");
    TMenu_LoadSave_Vargant::XalLoaded();
}

// The checked button stays put while paging gives it another caption, and CheckedName reads that
// caption. Without clearing, the choice would slide to a different save, so Refresh, PageUp and
// PageDown clear it first.
void TMenuLoad_Vargant::ClearChecked() {
    if (AutomateCurrentSave) AutomateCurrentSave->ClearChecked();
}

void TMenuLoad_Vargant::Refresh() {
    ClearChecked();
    TMenu_LoadSave_Vargant::Refresh();
}

void TMenuLoad_Vargant::PageUp() {
    ClearChecked();
    TMenu_LoadSave_Vargant::PageUp();
}

void TMenuLoad_Vargant::PageDown() {
    ClearChecked();
    TMenu_LoadSave_Vargant::PageDown();
}

void TMenuLoad_Vargant::OnEnter(TSuperXalObject*, int32_t) {
    // Set before the work, so ReleaseResources still unmounts if Refresh or the mounting throws.
    FMounted = true;
    Refresh();
    if (IISaveMenuIndex* index = Index()) index->MountAllSaves();
}

void TMenuLoad_Vargant::OnExit(TSuperXalObject*, int32_t) {
    FMounted = false;
    if (IISaveMenuIndex* index = Index()) index->UnmountAllSaves();
}

void TMenuLoad_Vargant::OnUpdateDateHeureEtScreenShot(TSuperXalObject*, int32_t) {
    const std::string name = CheckedName(AutomateCurrentSave);
    // The match is exact, without the change of case in ContainsSave, because UpdateButtons copies
    // captions from the entries' names. The test for an empty name keeps an unchecked page from
    // matching a nameless entry.
    const auto it = std::find_if(FSaves.begin(), FSaves.end(), [&](const TSaveMenuEntry& e) {
        return !name.empty() && e.Name == name;
    });
    // With no choice, the texts of the save chosen before have to go too.
    if (it == FSaves.end()) {
        SetMenuText(XalBString_DateCurrentSauvegarde, "");
        SetMenuText(XalBString_HeureCurrentSauvegarde, "");
        SetMenuText(XalBString_ScreenShotFileName, DefaultScreenShotFileName);
        return;
    }
    SetMenuText(XalBString_DateCurrentSauvegarde, it->DateText);
    SetMenuText(XalBString_HeureCurrentSauvegarde, it->TimeText);
    SetMenuText(XalBString_ScreenShotFileName, it->ScreenShot.empty() ? DefaultScreenShotFileName : it->ScreenShot);
}

void TMenuLoad_Vargant::OnLoadCurrentSave(TSuperXalObject*, int32_t) {
    const std::string name = CheckedName(AutomateCurrentSave);
    // Checked against the list as last filled, so a blank button or an unlisted name loads
    // nothing.
    if (name.empty() || !ContainsSave(name)) return;
    const auto& load = KeyCommandHooks().LoadSavedGame;
    if (load) load(name);
}

void TMenuLoad_Vargant::OnEraseCurrentSave(TSuperXalObject*, int32_t) {
    const std::string name = CheckedName(AutomateCurrentSave);
    if (name.empty()) return;
    if (IISaveMenuIndex* index = Index()) index->DeleteSave(name);
    // Kept because Refresh puts FFirstIndex back to 0. With pages of 5 and 11 saves, erasing the
    // one at index 10 leaves 10, so 10 < 10 fails and the page moves to 5.
    const int before = FFirstIndex;
    Refresh();
    // The page stays, unless its last save went: then the page before.
    SetFirstIndex(before < GetSaveCount() ? before : std::max(before - FPageSize, 0));
}

// ---------------------------------------------------------------------------------------------
// The save menu

void TMenu_Save_Vargant::ReleaseResources() {
    XalFreeAndNil(QuickSave);
    XalFreeAndNil(SaveCurrent);
    XalFreeAndNil(UpdateEditWithStringInSender);
    XalFreeAndNil(FScreenShot);
    TMenu_LoadSave_Vargant::ReleaseResources();
}

void TMenu_Save_Vargant::AfterConstruction() {
    TMenu_LoadSave_Vargant::AfterConstruction();
    QuickSave = NewMenuEvent<&TMenu_Save_Vargant::OnQuickSave>(this);
    SaveCurrent = NewMenuEvent<&TMenu_Save_Vargant::OnSaveCurrent>(this);
    UpdateEditWithStringInSender = NewMenuEvent<&TMenu_Save_Vargant::OnUpdateEditWithStringInSender>(this);
}

void TMenu_Save_Vargant::Refresh() {
    TakeScreenShot();
    TMenu_LoadSave_Vargant::Refresh();
}

// Draws one extra frame of the main scene into a square texture, reads it back and restores the
// scenes. The caller owns the image; nil means that no picture could be taken.
TTarga* TakeSaveScreenShot() {
    static constexpr const char* kTargetName = "Virtual_Data\\ScreenShot_512x512.tga";
    auto* frame = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    // scene is null whenever frame is, so testing scene first below makes frame->InFrame() valid.
    TXalGraphicScene* scene = frame ? frame->MainScene() : nullptr;
    TXalD3DDeviceEncapsulor* device = D3DDeviceEncapsulor();
    TDXSurfaceForTextureImDico* dico = TextureDico();
    const auto& drawFrame = StepHooks().DrawFrame;
    // Inside a frame the scenes are drawing already: no frame within it.
    if (!scene || !device || !dico || !drawFrame || frame->InFrame() || !device->IsDeviceUsable()) return nullptr;
    // 512 only when both sides of the scene reach it: 1024 x 768 gives 512, 800 x 480 gives 256.
    const int32_t side = scene->GetWidth() < 512 || scene->GetHeight() < 512 ? 256 : 512;
    // The target is reused between shots under a fixed name, which does not follow the size.
    auto* target = dynamic_cast<TDXSurfaceForTextureIM_RenderTarget*>(dico->Find(kTargetName));
    if (target) {
        target->SetSize(side, side);
    } else {
        target = XalNew<TDXSurfaceForTextureIM_RenderTargetWithZBuffer>();
        target->Create(kTargetName, side, side, 0, 32, false);  // the dictionary keeps it
    }
    // This last early return comes before any scene is changed, so it has nothing to restore.
    if (!target->Usable()) return nullptr;

    // The arena alone, into the texture: the interface scenes rest for that frame.
    std::vector<std::pair<TXalGraphicScene*, bool>> resting;
    // Each flag is remembered because a scene may already be resting; setting them all to false
    // afterwards would make it draw again.
    for (TXalGraphicScene* s : frame->InterfaceScenes()) {
        resting.emplace_back(s, s->DoNotRender);
        s->DoNotRender = true;
    }
    TDXSurfaceForTextureIM_RenderTarget* former = scene->GetRenderTarget();
    // The extra reference keeps the former target alive while the scene points to another one.
    if (former) former->AddRef();
    const bool formerDoNotRender = scene->DoNotRender;
    // Shared by the normal and the failing path. The former target goes back into the scene before
    // the extra reference is dropped.
    auto restore = [&] {
        scene->ChangeRenderTarget(former);  // the main scene fits its viewport to the screen again
        if (former) former->ReleaseRef();
        scene->DoNotRender = formerDoNotRender;
        for (auto& [s, flag] : resting) s->DoNotRender = flag;
    };
    TTarga* image = nullptr;
    try {
        // The main scene may itself be resting, and then it would be missing from the picture.
        scene->DoNotRender = false;
        scene->ChangeRenderTarget(target);
        drawFrame();
        image = scene->CaptureImage();
        // What the target's alpha holds is no transparency: the picture is shown opaque.
        if (image) TargaFillAlphaOpaque(*image);
    } catch (...) {
        // image is still nil if drawing failed; it is set only when the capture succeeded and the
        // alpha step threw.
        XalFree(image);
        restore();
        throw;
    }
    restore();
    return image;
}

void TMenu_Save_Vargant::TakeScreenShot() {
    // The new shot is taken before the old one is freed, so an exception leaves FScreenShot valid.
    TTarga* image = TakeSaveScreenShot();
    // A failed shot keeps none: the previous one belongs to another moment of the match.
    XalFree(FScreenShot);
    FScreenShot = image;
}

void TMenu_Save_Vargant::Launch(TEffetDescriptor* effet) {
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = EffectsContext().LauncherToutEnUn;
    if (effet && launcher) launcher->LaunchAtPosition(effet, TD3DVector{0, 0, 0}, TD3DVector{1, 0, 0}, nullptr, nullptr, nullptr, false);
}

// Each completed try ends in one counter and one effect. FScreenShot may be nil, and it stays with
// the menu, so further saves use the same picture until the next Refresh.
void TMenu_Save_Vargant::SaveUnder(const std::string& name) {
    IISaveMenuIndex* index = Index();
    if (!index || !index->SaveGame(name, FScreenShot)) {
        ++FSaveFailed;
        Launch(EffetSaveFailed);
        return;
    }
    ++FSaveDone;
    Launch(EffetSaveDone);
}

TXalWinControlStateMachineEdit* TMenu_Save_Vargant::GetEditMachine() const {
    TKillableList* instances = EditControl ? EditControl->GetInstanceList() : nullptr;
    if (!instances) return nullptr;
    // The list walks with its own cursor, so this must not run inside another walk of the same
    // list. The first instance with an edit machine wins.
    for (instances->First(); !instances->IsDone(); instances->Next()) {
        auto* control = static_cast<TXalWinControl*>(instances->GetCurrent());
        if (auto* m = control ? dynamic_cast<TXalWinControlStateMachineEdit*>(control->GetStateMachine()) : nullptr)
            return m;
    }
    return nullptr;
}

std::string TMenu_Save_Vargant::GetTypedName() const {
    // The edit's text counts while an instance exists, FTypedName otherwise; SetTypedName has to
    // choose the same way, or the name set would not be the name read.
    if (TXalWinControlStateMachineEdit* edit = GetEditMachine()) return edit->GetText();
    return FTypedName;
}

void TMenu_Save_Vargant::SetTypedName(const std::string& name) {
    if (TXalWinControlStateMachineEdit* edit = GetEditMachine()) edit->SetText(name);
    else FTypedName = name;
}

void TMenu_Save_Vargant::OnSaveCurrent(TSuperXalObject*, int32_t) {
    // A refused name never reaches the index, yet counts as a failed save.
    if (IsSaveNameCorrect()) {
        SaveUnder(GetTypedName());
        return;
    }
    ++FSaveFailed;
    Launch(EffetSaveFailed);
}

void TMenu_Save_Vargant::OnQuickSave(TSuperXalObject*, int32_t) {
    // Refresh takes a new picture first; otherwise the quick save would carry an older one.
    Refresh();
    SaveUnder("QUICKSAVE");
}

// The string may be the sender itself or the parameter of a sending control; any other sender, nil
// included, leaves the name as it is.
void TMenu_Save_Vargant::OnUpdateEditWithStringInSender(TSuperXalObject* sender, int32_t) {
    // A save button passes its caption: clicking a listed save fills the name.
    if (auto* s = dynamic_cast<TXALBString*>(sender)) SetTypedName(s->FValue);
    else if (auto* c = dynamic_cast<TXalWinControl*>(sender))
        if (auto* p = dynamic_cast<TXALBString*>(c->GetParamObject())) SetTypedName(p->FValue);
}
