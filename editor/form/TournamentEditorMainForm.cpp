/*
 * Builds the editor's window, creates its panels in a fixed order and drives them while the window
 * shows. Showing starts a timer on the non-pausable layer; each tick refreshes the panels that are
 * on screen and due, then updates the rectangle selection. Button and list handlers, bound once at
 * creation, lead to the unit, database, map-effect and network actions. Lists and trees hold raw
 * object pointers as integers, and each history box runs parallel to a vector of objects. The form
 * owns its panels, windows and parsed scripts, and releases them in an order that follows who uses
 * whom.
 */
#include "editor/form/TournamentEditorMainForm.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <regex>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/form/TournamentEditorControl.h"
#include "editor/form/TournamentEditor.h"
#include "editor/proplist/XalZPropList.h"
#include "editor/panels/CameraPanels.h"
#include "editor/panels/CreationDecors.h"
#include "editor/panels/EditionCalque.h"
#include "editor/panels/EditionClipBoard.h"
#include "editor/panels/EditionTransformGB.h"
#include "editor/panels/GeneralFileGB.h"
#include "editor/panels/PickAndMapPanels.h"
#include "editor/panels/PositionGB.h"
#include "editor/panels/SelectionGroupBox.h"
#include "editor/panels/TournamentEditorVisibilityForm.h"
#include "render/scene/movers/CameraNavigator.h"
#include "effects/EffectsContext.h"
#include "effects/rules/GameModeRules.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalProfile.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/FormService.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "ui/pick/SurfaceDeSelection.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/records/SaveKardun.h"
#include "world/units/Editable.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TTournamentEditorMainForm)

namespace forms = platform::forms;

namespace {

constexpr const char* kCaption = "Tournament Editor";

void ShowError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, kCaption, text);
}

// Every live unit of the global list that `keep` accepts, taken before anything is killed or
// changed (killing edits the list).
template <class F>
std::vector<TunitBalise*> LiveUnits(F&& keep) {
    std::vector<TunitBalise*> units;
    TUnitXalList* list = GetUnitXalList();
    // Without a list the loop has no first node and the answer is empty. Objects that are no
    // TunitBalise fail the cast, and dead or dying units are dropped before `keep` is asked, so a
    // predicate can use its unit at once.
    for (TXalListNode* n = list ? list->Head() : nullptr; n; n = n->GetNext()) {
        auto* u = dynamic_cast<TunitBalise*>(n->GetData());
        if (u && !u->IsXalDead() && !u->IsDying() && keep(u)) units.push_back(u);
    }
    return units;
}

// The live units of one kind, as LiveUnits takes them.
template <class T>
std::vector<T*> LiveUnitsOf() {
    std::vector<T*> units;
    // The cast also accepts classes derived from T, unlike KillUnitsOfClass, which compares the
    // exact class.
    for (TunitBalise* u : LiveUnits([](TunitBalise*) { return true; }))
        if (auto* t = dynamic_cast<T*>(u)) units.push_back(t);
    return units;
}

// Hides or shows the live units of one kind in the editor.
template <class T>
void SetEditHiddenOf(bool hidden) {
    // Units that are not editable are passed over.
    for (T* u : LiveUnitsOf<T>())
        if (auto* e = dynamic_cast<IIEditable*>(u)) e->SetEditHidden(hidden);
}

// A whole decimal number, nothing around it.
bool ParseInt(const std::string& text, int32_t& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    // Text that is empty or all spaces is no number.
    if (b == e) return false;
    // " 2302 " gives 2302. "12a" stops at the "a", so p is not the end and the answer is false,
    // although `out` already holds 12: use `out` only after true. A value too large for 32 bits
    // fails through the error code.
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

// The database's entries that are still registered, in the dictionary's order.
std::vector<TDatabaseElement*> DatabaseEntries() {
    std::vector<TDatabaseElement*> entries;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->GetContent()->CollectEntries(entries);
    // Dropped entries and those without an object are removed here, so callers can use Object
    // without testing it.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](TDatabaseElement* e) { return e->Dropped || !e->Object; }),
                  entries.end());
    return entries;
}

// A confirmation with OK and Abort; a run nobody answers keeps the safe side (Abort).
bool AskOkAbort(const std::string& text) {
    forms::TForm box("ConfirmationForm", kCaption);
    box.Add<forms::TLabel>("MessageLbl", text);
    box.Add<forms::TButton>("OkBtn", "OK", forms::TModalResult::Ok);
    box.Add<forms::TButton>("AbortBtn", "Abort", forms::TModalResult::Abort).SameLine = true;
    box.HeadlessAnswers = {"AbortBtn"};
    // Only an explicit OK counts; every other way of closing the box is a refusal.
    return forms::ShowModal(box) == forms::TModalResult::Ok;
}

// A row picked in a Database or DB2 history box: its object back in the inspector.
void ShowHistoryRow(TXalZPropList& list, forms::TEdit& nameEdit, forms::TComboBox& history,
                    const std::vector<TSuperXalObject*>& objects) {
    const int i = history.ItemIndex();
    // The box's items and the object vector share their indices because ShowInPropList appends to
    // both together. The range test covers no selection (-1) and an index beyond the vector.
    if (i < 0 || size_t(i) >= objects.size()) return;
    list.SetObject(objects[size_t(i)]);
    nameEdit.Text = history.Items[size_t(i)];
}

// Null when no loader is set or it is of another class; the callers test for it.
TLoadEffetMap* EffetMapLoader() { return dynamic_cast<TLoadEffetMap*>(EffectsContext().EffetMapLoader); }

}  // namespace

TTournamentEditorMainForm::TTournamentEditorMainForm() : FWindow(std::make_unique<TTournamentEditorWindow>()) {
    // Until the network configuration gives its port: the one the game's data configures. A
    // port below 1024 (such as 44) needs privileges here.
    FDefaultPort = 2302;
}

TTournamentEditorMainForm::~TTournamentEditorMainForm() = default;

void TTournamentEditorMainForm::ReleaseResources() {
    // The timer goes first: its tick walks FControls, which is about to be freed.
    KillTimer();
    if (FWindow) {
        // These handlers capture this form. Left in place, a window that hides while being torn
        // down would call FormHide on panels already freed.
        FWindow->OnShow = nullptr;
        FWindow->OnHide = nullptr;
        FWindow->OnClose = nullptr;
    }
    // Panels before the windows: they hold their controls.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) XalFree(*it);
    FControls.clear();
    // The type boxes were never added to FControls, so the loop above did not free them.
    if (FTypeObjetGB) XalFreeAndNil(FTypeObjetGB);
    // FVisibilityForm may point to a form set from elsewhere, so it is cleared here only when it
    // is the one about to be destroyed.
    if (FVisibilityForm == FOwnedVisibilityForm.get()) FVisibilityForm = nullptr;
    FOwnedVisibilityForm.reset();
    // The handler was created on the surface, so it is freed before it.
    if (FSelectionHandler) XalFreeAndNil(FSelectionHandler);
    if (FSurface) XalFreeAndNil(FSurface);
    if (FInspectForm) XalFreeAndNil(FInspectForm);
    if (FPropList1) XalFreeAndNil(FPropList1);
    if (FPropList2) XalFreeAndNil(FPropList2);
    if (FClipBoard) XalFreeAndNil(FClipBoard);
    // Every object parsed from the script box, whether or not it was an effect.
    for (TSuperXalObject* o : FScriptObjects) XalFree(o);
    FScriptObjects.clear();
    if (FLauncher) XalFreeAndNil(FLauncher);
    // The file panel was freed with the other panels; this only drops the second pointer to it.
    FGeneralFileGB = nullptr;
    FWindow.reset();
    inherited::ReleaseResources();
}

// ---- creation ----

namespace {
// The editor's window at the screen's top left, the visibility window under it, where it hides
// neither the editor's menus nor its tabs: on a screen too low for both, over the lower part of
// the editor's window, at the screen's right.
void PlaceVisibilityForm(forms::TForm& visibility, forms::TForm& editor, int screenWidth, int screenHeight) {
    constexpr int kMargin = 8, kTitle = 24, kMenusAndTabs = 96;
    editor.FirstLeft = kMargin;
    editor.FirstTop = kMargin;
    // With an editor 600 high, the bottom is 8 + 24 + 600 = 632 and the visibility window starts
    // at 640.
    const int editorBottom = editor.FirstTop + kTitle + editor.Height;
    visibility.FirstLeft = kMargin;
    visibility.FirstTop = editorBottom + kMargin;
    // From that 640, a visibility window 400 by 300 ends at 640 + 24 + 300 = 964. On a 1600 by 900
    // screen that is too low, so it moves to left 1600 - 400 - 8 = 1192 and top 900 - 24 - 300 - 8
    // = 568. The top never goes above 8 + 24 + 96 = 128, which keeps the menus and tabs clear. An
    // unknown screen size (0) leaves the first placement.
    if (screenWidth > 0 && screenHeight > 0 && visibility.FirstTop + kTitle + visibility.Height > screenHeight) {
        visibility.FirstLeft = std::max(kMargin, screenWidth - visibility.Width - kMargin);
        visibility.FirstTop = std::max(editor.FirstTop + kTitle + kMenusAndTabs,
                                       screenHeight - kTitle - visibility.Height - kMargin);
    }
}
}  // namespace

void TTournamentEditorMainForm::FormCreate(const TTournamentEditorEnvironment& environment) {
    // A second call would build every control and panel again.
    if (FCreated) return;
    FCreated = true;
    FEnvironment = environment;
    TTournamentEditorWindow& w = *FWindow;
    w.FitToScreen(environment.ScreenWidth, environment.ScreenHeight);
    // Hiding and closing share FormHide, which makes sure the panels hear it once.
    w.OnShow = [this](forms::TForm&) { FormShow(); };
    w.OnHide = [this](forms::TForm&) { FormHide(); };
    w.OnClose = [this](forms::TForm&) { FormHide(); };

    // The rectangle selection is made first: the panels keep it. It is no panel, so the panels'
    // order is unchanged.
    CreateSelectionHandler();
    // Null without an arena camera and viewport; the panels below are then given a null selection.
    TRectangleSelectionHandler_TournamentEditor* selection = FSelectionHandler;
    // Reads the member at each use, so these panels follow the handler the form holds at that
    // moment.
    const TEditorSelectionSource selectionSource = [this] { return FSelectionHandler; };
    // Null when the camera is not a navigator; the camera panels are created all the same.
    auto* navigator = dynamic_cast<TCameraNavigator*>(environment.Camera);

    // 1. The clipboard.
    auto* clipBoard = TTournamentEditor_ClipBoard::CreateNamed("MainClipBoard");
    // From here the form owns the clipboard and frees it after the panels that use it.
    SetClipBoard(clipBoard);

    // 2. The three tab sheets.
    AddControl(XalNew<TTournamentEditor_TabSheet>(&w.GeneralTabSheet));
    // The order of the AddControl calls is the order in which panels are initialised, shown,
    // hidden and refreshed; they are freed in reverse.
    AddControl(XalNew<TTournamentEditor_TabSheet>(&w.CreationTabSheet));
    AddControl(XalNew<TTournamentEditor_TabSheet>(&w.EditionTabSheet));

    // 3. The pick panel.
    TTournamentEditor_GB_Pick::BuildControls(w.DiversGroupBox);
    // The pattern for most panels below: BuildControls first puts the widgets in the group, then
    // the panel is constructed on that filled group and added.
    AddControl(XalNew<TTournamentEditor_GB_Pick>(w.DiversGroupBox, environment.CaseSize));

    // 4. The selection panel.
    TTournamentEditor_SelectionGroupBox::BuildControls(w.SelectionGroupBox);
    // Looked up by name only after BuildControls; if the menu is not found, the panel gets a null
    // item.
    auto* popup = dynamic_cast<forms::TPopupMenu*>(w.Find("SelectionPopupMenu"));
    AddControl(XalNew<TTournamentEditor_SelectionGroupBox>(
        &w.SelectionGroupBox, &w.SelectionListExtView, environment.Camera, selection,
        popup ? popup->Find("CopierEditNameItem") : nullptr, &w.SelectionnerMemeType1, &w.ToutSelectionner1));

    // 5. Scale, then orientation.
    TTournamentEditor_EditionScaleGB::BuildControls(w.EditionScaleGB);
    AddControl(XalNew<TTournamentEditor_EditionScaleGB>(&w.EditionScaleGB, selection));
    TTournamentEditor_EditionOrientationGB::BuildControls(w.EditionOrientationGB);
    AddControl(XalNew<TTournamentEditor_EditionOrientationGB>(&w.EditionOrientationGB, selection));

    // 6. The visibility window: the numbered layers join the panels, the type boxes follow them.
    FOwnedVisibilityForm = std::make_unique<TfmTournamentEditorVisibilityForm>();
    auto* layers = XalNew<TTournamentEditor_EditionCalqueGB>(FOwnedVisibilityForm->CalquesNumerotesGB);
    auto* types = XalNew<TTournamentEditor_EditionCalqueTypeObjetGB>(FOwnedVisibilityForm->CalquesTypeObjetGB);
    // Kept apart from FControls, so InitControls, the show and hide calls and the timer do not
    // reach the type boxes. The two panels are linked both ways just below.
    FTypeObjetGB = types;
    layers->SetTypeObjetGB(types);
    types->SetCalqueGB(layers);
    AddControl(layers);
    SetVisibilityForm(FOwnedVisibilityForm.get());
    PlaceVisibilityForm(*FOwnedVisibilityForm, w, environment.ScreenWidth, environment.ScreenHeight);
    // Lets the Simulation buttons ask which layers are shown without knowing the layer panel.
    LayerShown = [layers](int32_t layer) { return layers->IsLayerShown(layer); };

    // 7. Edition snapping.
    AddControl(XalNew<TTournamentEditor_EditionPositionGB>(
        &w.EditionPositionGB, &TTournamentEditor_EditionPositionGB::BuildControls(w.EditionPositionGB),
        environment.CaseSize, environment.TileSize, selectionSource));

    // 8. The speed menu.
    TTournamentEditor_MenuVitesse::BuildControls(w.Vitesse1);
    AddControl(XalNew<TTournamentEditor_MenuVitesse>(&w, w.Vitesse1));

    // 9. Altitude.
    TTournamentEditor_AltitudeGB::BuildControls(w.EditionAltitudeGB);
    AddControl(XalNew<TTournamentEditor_AltitudeGB>(&w.EditionAltitudeGB, selection));

    // 10. The clipboard's buttons and menu items.
    TTournamentEditor_EditionClipBoardGB::BuildControls(w.EditionEditionGB);
    AddControl(XalNew<TTournamentEditor_EditionClipBoardGB>(&w.EditionEditionGB, clipBoard, selection, &w.Couper1,
                                                            &w.Copier1, &w.Coller1));

    // 11. Creation snapping, the creation tree over it, then the snapping panel itself.
    auto* creationPosition = XalNew<TTournamentEditor_CreationPositionGB>(
        &w.CreationPositionGB, &TTournamentEditor_CreationPositionGB::BuildControls(w.CreationPositionGB),
        environment.CaseSize, environment.TileSize, selectionSource);
    TTournamentEditor_CreationDecorsTS::BuildControls(w.CreationTabSheet);
    AddControl(XalNew<TTournamentEditor_CreationDecorsTS>(&w.CreationDecorsTV, &w.CreationDecorsCourantLbl,
                                                          creationPosition, selectionSource));
    // Constructed before the creation tree, which takes it as an argument, but added after it, so
    // the tree's Init runs first.
    AddControl(creationPosition);

    // 12. The file panel.
    TTournamentEditor_GeneralFileGB::BuildControls(w.GeneralFileGB);
    // The map's name is asked for when the panel needs it, not fixed at creation; it is empty
    // without game services.
    auto* files = XalNew<TTournamentEditor_GeneralFileGB>(w.GeneralFileGB, selection, [] {
        IIGameModeServices* game = EffectsImports().GameMode;
        return game ? game->GetMapAJouer() : std::string();
    });
    AddControl(files);
    SetGeneralFileGB(files);

    // 13. The four camera panels.
    TTournamentEditor_PlayerCameraGroupBox::BuildControls(w.CameraPlayerGB);
    AddControl(XalNew<TTournamentEditor_PlayerCameraGroupBox>(w.CameraPlayerGB, navigator));
    TTournamentEditor_EditionAnimCameraGroupBox::BuildControls(w.EditionAnimCameraGB);
    AddControl(XalNew<TTournamentEditor_EditionAnimCameraGroupBox>(w.EditionAnimCameraGB, navigator));
    TTournamentEditor_CameraMoverRadioGroup::BuildControls(w.CameraMoverRG);
    AddControl(XalNew<TTournamentEditor_CameraMoverRadioGroup>(w.CameraMoverRG, navigator));
    TTournamentEditor_AnimCameraSaveLoadGroupBox::BuildControls(w.LoadSaveCameraGB);
    AddControl(XalNew<TTournamentEditor_AnimCameraSaveLoadGroupBox>(w.LoadSaveCameraGB, navigator));

    // 14. The rectangle selection was made first (above).

    // 15. The map change.
    TTournamentEditor_ChangerMap::BuildControls(w.ChangerMapGB);
    // The map-change hooks are given a callback that hides the editor.
    AddControl(XalNew<TTournamentEditor_ChangerMap>(w.ChangerMapGB, GameChangerMapHooks([] { HideTournamentEditor(); })));

    // The inspectors must exist before BindDatabase and BindDB2 run, as the refresh handlers bound
    // there use them without a test.
    FPropList1 = XalNew<TXalZPropList>(&w.XalZPropList1);
    FPropList2 = XalNew<TXalZPropList>(&w.XalZPropList2);
    // The tab-sheet panels hear their sheet being left and entered.
    FActivePage = w.MainPageControl.ActivePageIndex();
    w.MainPageControl.OnChange = [this, &w](forms::TControl&) {
        // When the page control reports a change it already holds the new page, so the old one
        // comes from the remembered index. The range test covers having had no page.
        forms::TTabSheet* before = FActivePage >= 0 && FActivePage < w.MainPageControl.PageCount()
                                       ? &w.MainPageControl.Page(FActivePage)
                                       : nullptr;
        FActivePage = w.MainPageControl.ActivePageIndex();
        forms::TTabSheet* now = w.MainPageControl.ActivePage();
        // All exits run before any entry, so the sheet being left is finished before the new one
        // starts.
        for (TTournamentEditor_Control* c : FControls)
            if (auto* t = dynamic_cast<TTournamentEditor_TabSheet*>(c); t && before && t->TabSheet() == before) t->OnExit();
        for (TTournamentEditor_Control* c : FControls)
            if (auto* t = dynamic_cast<TTournamentEditor_TabSheet*>(c); t && now && t->TabSheet() == now) t->OnEnter();
    };
    BindMenus();
    BindGeneral();
    BindSimulation();
    BindInspector();
    BindDatabase();
    BindDB2();
    BindEffetMap();
    BindReseau();

    // 16.
    InitControls();
}

void TTournamentEditorMainForm::SetGeneralFileGB(TTournamentEditor_Control* panel) { FGeneralFileGB = panel; }

void TTournamentEditorMainForm::SetClipBoard(TSuperXalObject* clipBoard) {
    // The previous clipboard is freed unless the same one is given again, which would otherwise
    // leave a dangling pointer.
    if (FClipBoard && FClipBoard != clipBoard) XalFree(FClipBoard);
    FClipBoard = clipBoard;
}

void TTournamentEditorMainForm::CreateSelectionHandler() {
    // Without the arena's camera there is nothing to select on.
    if (!FEnvironment.Camera || !FEnvironment.Viewport) return;
    // The surface is made first because the handler is built on it.
    FSurface = TSurfaceDeSelectionRectangle2D::Create(FEnvironment.Camera, FEnvironment.DrawLevel, FEnvironment.Drawers,
                                                      FEnvironment.Viewport);
    FSelectionHandler =
        TRectangleSelectionHandler_TournamentEditor::CreateEditor(FEnvironment.Camera, FSurface, FEnvironment.Viewport);
    // Active only while the window shows.
    FSelectionHandler->SetInactif(true);
}

// ---- the panel life cycle ----

void TTournamentEditorMainForm::AddControl(TTournamentEditor_Control* panel) {
    // A null panel is ignored, so the loops over FControls need no test.
    if (panel) FControls.push_back(panel);
}

void TTournamentEditorMainForm::InitControls() {
    // Runs at the end of FormCreate, when every panel and handler exists, so an Init may rely on
    // panels created after its own.
    for (TTournamentEditor_Control* c : FControls) c->Init();
}

void TTournamentEditorMainForm::ShowControls() {
    // The selection is active again before the panels hear of the show; HideControls likewise
    // switches it off before telling them.
    if (FSelectionHandler) FSelectionHandler->SetInactif(false);
    for (TTournamentEditor_Control* c : FControls) c->OnEditorShow(this);
    if (FVisibilityForm) {
        // With the callback set, the visibility window goes through the same path as the main one
        // and can be drawn by the overlay; without it, the form only shows itself.
        if (ShowWindow)
            ShowWindow(*FVisibilityForm);
        else
            FVisibilityForm->Show();
    }
}

void TTournamentEditorMainForm::HideControls() {
    if (FSelectionHandler) FSelectionHandler->SetInactif(true);
    for (TTournamentEditor_Control* c : FControls) c->OnEditorHide(this);
    if (FVisibilityForm) FVisibilityForm->Close();
}

void TTournamentEditorMainForm::OnTimer() {
    // Without the flags the step is 0, a multiple of every period, so each panel on screen is
    // refreshed at every tick. With the default period of 10, a panel is due at steps 10, 20, 30.
    const int32_t step = CFFlags() ? CFFlags()->FStepCount : 0;
    for (TTournamentEditor_Control* c : FControls)
        if (c->IsShowing() && c->DueAt(step)) c->Refresh();
    if (FSelectionHandler) FSelectionHandler->Update();
    if (AfterFrame) AfterFrame();
    // The Database and DB2 tabs' auto-refresh, once a second of the non-pausable clock.
    const double now = CFFlags() ? CFFlags()->FNonPausableTime : 0.0;
    // The second test catches a clock that went back: after a tick at 50.0, a restart at 0.0 would
    // otherwise stop the refresh until 51.0.
    if (now - FLastRefreshTick >= 1.0 || now < FLastRefreshTick) {
        FLastRefreshTick = now;
        RefreshTimerTick();
    }
}

void TTournamentEditorMainForm::RefreshTimerTick() {
    TTournamentEditorWindow& w = *FWindow;
    // Index 1 is the choice that turns the automatic refresh on. Going through the button's Click
    // runs the same handler as the user's own click.
    if (w.DatabaseAutoRefreshRG.ItemIndex() == 1) w.DatabasePropRefreshBtn.Click();
    if (w.DB2AutoRefreshRG.ItemIndex() == 1) w.DB2PropRefreshBtn.Click();
}

void TTournamentEditorMainForm::FormShow() {
    // A second show without a hide between must not leave two timers calling OnTimer.
    KillTimer();
    if (TCalqueTask* layer = CalqueNonPausable()) {
        FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
        // The spy tells later whether the timer has been released by someone else. Without a
        // non-pausable layer there is no timer, and the panels get no periodic refresh.
        FTimerSpy = std::make_unique<TXalReleaseSpy>(FTimer);
    }
    // Raised before ShowControls, so a hide that happens during it still reaches the panels.
    FShownControls = true;
    ShowControls();
}

void TTournamentEditorMainForm::FormHide() {
    KillTimer();
    // Hide and Close both come here; the panels hear it once.
    if (!FShownControls) return;
    // Lowered before HideControls, so a hide or close set off by it returns at the test above.
    FShownControls = false;
    HideControls();
}

void TTournamentEditorMainForm::KillTimer() {
    // The spy is asked before the timer is touched: once released, the timer's own methods must
    // not be called. One that is already dying is not killed twice.
    if (FTimer && FTimerSpy && !FTimerSpy->Released() && !FTimer->IsXalDead() && !FTimer->IsDying()) FTimer->Kill();
    FTimer = nullptr;
    FTimerSpy.reset();
}

// ---- menus ----

void TTournamentEditorMainForm::BindMenus() {
    // "Quitter" has no handler, and neither have the disabled open, save, undo and redo.
}

// ---- General: the general layers ----

void TTournamentEditorMainForm::BindGeneral() {
    TTournamentEditorWindow& w = *FWindow;
    w.CalqueDecorsCB.OnChange = [this, &w](forms::TControl&) { ShowDecors(w.CalqueDecorsCB.Checked); };
    w.CalqueVignettesCB.OnChange = [this, &w](forms::TControl&) { ShowVignettes(w.CalqueVignettesCB.Checked); };
}

// The edit flag is the opposite of `shown`. This reaches every live decor whatever its layer.
void TTournamentEditorMainForm::ShowDecors(bool shown) { SetEditHiddenOf<TUnitBaliseDecorsASE>(!shown); }

void TTournamentEditorMainForm::ShowVignettes(bool shown) { SetEditHiddenOf<TVignette>(!shown); }

// ---- Simulation ----

void TTournamentEditorMainForm::BindSimulation() {
    TTournamentEditorWindow& w = *FWindow;
    w.ReelsVersVignettesBtn.OnClick = [this](forms::TControl&) {
        // The running map effects are stopped before the objects disappear.
        KillRunningMains();
        TLoadObjets3D::DisappearAll();
    };
    w.SelectionReelsVersVignettesBtn.OnClick = [this](forms::TControl&) {
        KillRunningMains();
        DisappearSelectedUnits();
    };
    w.VignettesVersReelsBtn.OnClick = [this](forms::TControl&) { RealiseVisibleLayers(); };
    w.SelectionVignettesVersReelsBtn.OnClick = [this](forms::TControl&) {
        // Without an arena camera no handler was made, and the button does nothing.
        if (!FSelectionHandler) return;
        // The markers are gathered before any is realised, so that a change to the selection
        // during Realise cannot upset the walk. Selected objects that cannot be realised are
        // skipped.
        std::vector<IIXalRealisable*> markers;
        TNewListIIEditable* selection = FSelectionHandler->GetSelection();
        for (int i = 0; selection && i < selection->GetCount(); ++i)
            if (auto* r = dynamic_cast<IIXalRealisable*>(selection->GetEditable(i))) markers.push_back(r);
        for (IIXalRealisable* r : markers) r->Realise();
    };
    w.CacherVignettesBtn.OnClick = [this](forms::TControl&) { ShowVignettes(false); };
    w.MontrerVignettesBtn.OnClick = [this](forms::TControl&) {
        // Not the mirror of the hide button: a marker is shown again only when its edition layer
        // is shown, so hidden layers stay hidden.
        for (TVignette* u : LiveUnitsOf<TVignette>()) {
            auto* e = dynamic_cast<IIEditable*>(u);
            if (e && IsLayerShown(e->GetEditionCalque())) e->SetEditHidden(false);
        }
    };
    w.DetruireVignettesBtn.OnClick = [this](forms::TControl&) {
        // Nothing is killed unless OK is pressed; a run with nobody to answer aborts.
        if (ConfirmIrreversible()) KillUnitsOfClass(TVignette::StaticClass());
    };
    w.DetruireDecorsBtn.OnClick = [this](forms::TControl&) {
        if (ConfirmIrreversible()) KillUnitsOfClass(TUnitBaliseDecorsASE::StaticClass());
    };
}

// Without a layer query, every layer counts as shown.
bool TTournamentEditorMainForm::IsLayerShown(int32_t layer) const { return !LayerShown || LayerShown(layer); }

void TTournamentEditorMainForm::KillRunningMains() {
    // Also called before a reload or a disappearance; without a loaded map there is nothing to
    // stop.
    if (TLoadEffetMap* loader = EffetMapLoader()) loader->KillRunningMains();
}

void TTournamentEditorMainForm::DisappearSelectedUnits() {
    TSelectionForUnitHandler* selection = TSelectionForUnitHandler::Global();
    TFormationList* selected = selection ? selection->GetSelectedUnits() : nullptr;
    if (!selected || selected->Count() == 0) return;
    // Copied before any unit is killed, since a kill may change the live selection list.
    std::vector<TunitBalise*> chosen;
    for (int i = 0; i < selected->Count(); ++i)
        if (TunitBalise* u = selected->GetUnitAt(i)) chosen.push_back(u);
    // A unit made from a marker goes, and its marker shows again; other units stay.
    for (TVignette* marker : LiveUnitsOf<TVignette>()) {
        TFormationList* reals = marker->GetRealObjects();
        // Collected first for the same reason: the kills may edit the marker's own list of real
        // objects.
        std::vector<TunitBalise*> going;
        for (int i = 0; reals && i < reals->Count(); ++i)
            if (TunitBalise* r = reals->GetUnitAt(i); r && std::find(chosen.begin(), chosen.end(), r) != chosen.end())
                going.push_back(r);
        // A marker with none of its units chosen is left as it is, hidden or not.
        if (going.empty()) continue;
        for (TunitBalise* r : going)
            if (!r->IsDying() && !r->IsXalDead()) r->Kill();
        // One chosen unit is enough: with one of a marker's three units selected, that unit goes
        // and the marker shows, while the other two stay.
        marker->SetHidden(false);
    }
}

void TTournamentEditorMainForm::RealiseVisibleLayers() {
    // A replacement set from outside takes over the whole job, including the choice of layers.
    if (RealiseVignettesOfVisibleLayers) {
        RealiseVignettesOfVisibleLayers();
        return;
    }
    // The markers are chosen before the first Realise, so what Realise changes does not affect
    // which ones are taken.
    std::vector<TVignette*> markers;
    for (TVignette* m : LiveUnitsOf<TVignette>())
        if (IsLayerShown(m->GetEditionCalque())) markers.push_back(m);
    for (TVignette* m : markers) m->Realise();
}

bool TTournamentEditorMainForm::ConfirmIrreversible() { return AskOkAbort("Attention, cette opération est irréversible !"); }

void TTournamentEditorMainForm::KillUnitsOfClass(TXalClassRef cls) {
    // The exact class is compared, so units of derived classes survive. The state is tested again
    // before each kill because an earlier kill in the loop may have taken this unit along.
    for (TunitBalise* u : LiveUnits([cls](TunitBalise* u) { return u->GetClassType() == cls; }))
        if (!u->IsDying() && !u->IsXalDead()) u->Kill();
}

// ---- Inspector ----

void TTournamentEditorMainForm::BindInspector() {
    FWindow->InspectBtn.OnClick = [this](forms::TControl&) { Inspect(); };
    FWindow->InspectFoundEdit.ReadOnly = true;
}

void TTournamentEditorMainForm::Inspect() {
    TTournamentEditorWindow& w = *FWindow;
    // Cleared first, so a search that fails or finds nothing does not leave the previous name on
    // show.
    w.InspectFoundEdit.Text.clear();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    const TQDLDatabase::TMatch match = db->FindFirstMatch(w.InspectNameEdit.Text);
    // An error in the typed pattern is shown to the user, while a pattern without a match ends
    // quietly with an empty field.
    if (!match.Error.empty()) {
        ShowError(match.Error);
        return;
    }
    if (!match.Object) return;
    w.InspectFoundEdit.Text = match.Name;
    ShowInspectForm(600, 200).InspectObject(match.Object);
}

TfmNewPropFrm& TTournamentEditorMainForm::ShowInspectForm(int width, int height) {
    // The size counts only on creation: whichever of Inspect (600 by 200) and
    // InspectSelectedEditable (450 by 300) comes first sets it, and later calls reuse the window
    // as it is.
    if (!FInspectForm) {
        FInspectForm = XalNew<TfmNewPropFrm>();
        forms::TForm& f = FInspectForm->Form();
        f.Width = width;
        f.Height = height;
        // Beside the game's window at its top, as near as a window drawn inside it can be: at
        // its top right, where it hides neither the editor's file buttons nor its tabs.
        if (FEnvironment.ScreenWidth > 0) {
            // A 600-wide form on a 1600-wide screen starts at 1000; on a screen narrower than the
            // form it starts at 0 and not off the left edge.
            f.FirstLeft = std::max(0, FEnvironment.ScreenWidth - width);
            f.FirstTop = 0;
        }
    }
    if (ShowWindow)
        ShowWindow(FInspectForm->Form());
    else
        FInspectForm->Form().Show();
    return *FInspectForm;
}

void TTournamentEditorMainForm::InspectSelectedEditable() {
    TNewListIIEditable* selection = FSelectionHandler ? FSelectionHandler->GetSelection() : nullptr;
    // Exactly one valid object is required; none or several only leave a line in the log.
    if (!selection || selection->CountValid() != 1) {
        SendDebugMessage("Inspector : one object of the editor must be selected");
        return;
    }
    TSuperXalObject* object = nullptr;
    // The valid entry need not be at index 0, so the loop goes on until an entry casts to an
    // object.
    for (int i = 0; i < selection->GetCount() && !object; ++i)
        object = dynamic_cast<TSuperXalObject*>(selection->GetEditable(i));
    if (!object) return;
    ShowInspectForm(450, 300).InspectObject(object);
    SendDebugMessage("Inspector : " + object->ClassName() + " shown");
}

// ---- Database ----

void TTournamentEditorMainForm::BindDatabase() {
    TTournamentEditorWindow& w = *FWindow;
    w.DatabaseNameEdit.ReadOnly = true;
    w.DatabaseTreeRefreshBtn.OnClick = [this](forms::TControl&) { RefreshDatabaseTree(); };
    w.DatabaseExpandBtn.OnClick = [&w](forms::TControl&) { w.DatabaseTV.ForEach([](forms::TTreeNode& n) { n.Expanded = true; }); };
    w.DatabaseCollapseBtn.OnClick = [&w](forms::TControl&) {
        w.DatabaseTV.ForEach([](forms::TTreeNode& n) { n.Expanded = false; });
    };
    w.DatabaseTV.OnChange = [this, &w](forms::TControl&) {
        const std::vector<forms::TTreeNode*> sel = w.DatabaseTV.Selection();
        // Namespace nodes carry 0 as Data, so picking one leaves the inspector as it was.
        if (sel.empty() || !sel.front()->Data) return;
        auto* o = reinterpret_cast<TSuperXalObject*>(sel.front()->Data);
        TQDLDatabase* db = TQDLDatabase::Global();
        // The name is asked of the database again because the node's text is only the part after
        // the namespace.
        ShowInPropList(FPropList1, w.DatabaseNameEdit, w.DatabaseHistoryCB, FHistory1, o, db ? db->GetObjectName(o) : "");
    };
    w.DatabaseHistoryCB.OnChange = [this, &w](forms::TControl&) {
        ShowHistoryRow(*FPropList1, w.DatabaseNameEdit, w.DatabaseHistoryCB, FHistory1);
    };
    w.DatabasePropRefreshBtn.OnClick = [this](forms::TControl&) { FPropList1->Refresh(); };
    w.EffacerListBoxDB2Item.OnClick = [&w](forms::TMenuItem&) { w.ListBoxQDLObjects.Clear(); };
    // Puts the first selected tree object into the DB2 list under its full name; a namespace adds
    // nothing.
    w.AjouterSelectionneItem.OnClick = [this, &w](forms::TMenuItem&) {
        const std::vector<forms::TTreeNode*> sel = w.DatabaseTV.Selection();
        if (sel.empty() || !sel.front()->Data) return;
        auto* o = reinterpret_cast<TSuperXalObject*>(sel.front()->Data);
        TQDLDatabase* db = TQDLDatabase::Global();
        AddToDB2(db ? db->GetObjectName(o) : "", o);
    };
}

namespace {

bool ListCaseLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which accented bytes give where char is signed.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// A null Object is what marks an entry as a namespace for RefreshDatabaseTree.
struct TTreeEntry {
    std::string Text;
    std::string Namespace;  // empty for an object
    TSuperXalObject* Object = nullptr;
};

// A namespace's sub-namespaces and objects, sorted together as the tree shows them.
std::vector<TTreeEntry> NamespaceEntries(TQDLDatabase& db, const std::string& ns) {
    std::vector<TTreeEntry> entries;
    if (TNewStringList* subs = db.ListSubNamespaces(ns, true)) {
        for (int i = 0; i < subs->GetCount(); ++i) {
            const std::string name = subs->GetString(i);
            // Builds the full path for the next level: "A" at the root, "A/B" for B under A.
            entries.push_back({name, ns.empty() ? name : ns + "/" + name, nullptr});
        }
        // The returned list is the caller's to free; the names were copied out of it.
        XalFree(subs);
    }
    if (TNewList* objects = db.ListNamespace(ns, false)) {
        for (int i = 0; i < objects->GetCount(); ++i) {
            auto* o = static_cast<TSuperXalObject*>(objects->GetItem(i));
            // A null object must not become an entry: it would look like a namespace with an empty
            // path, and RefreshDatabaseTree would list the root again beneath it.
            if (o) entries.push_back({TQDLDatabase::NameAfterNamespace(db.GetObjectName(o)), {}, o});
        }
        XalFree(objects);
    }
    // Stable, and namespaces were added first, so a namespace comes before an object whose text is
    // equal apart from case.
    std::stable_sort(entries.begin(), entries.end(), [](const TTreeEntry& a, const TTreeEntry& b) {
        return ListCaseLess(a.Text, b.Text);
    });
    return entries;
}

}  // namespace

void TTournamentEditorMainForm::RefreshDatabaseTree() {
    forms::TTreeView& tree = FWindow->DatabaseTV;
    // Emptied before the database is looked for, so without one the tree shows nothing instead of
    // old pointers.
    tree.Clear();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    // Namespaces nest as deep as the data does: an explicit stack, not recursion.
    struct TPending {
        std::string Namespace;
        forms::TTreeNode* Node;
    };
    // The empty path with no node stands for the root level, whose entries become the tree's
    // roots. Levels are taken last in, first out, which changes only when a branch is filled, not
    // the order shown.
    std::vector<TPending> pending{{"", nullptr}};
    while (!pending.empty()) {
        TPending p = std::move(pending.back());
        pending.pop_back();
        for (TTreeEntry& e : NamespaceEntries(*db, p.Namespace)) {
            forms::TTreeNode& node = p.Node ? p.Node->Add(e.Text) : tree.AddRoot(e.Text);
            node.Data = reinterpret_cast<intptr_t>(e.Object);
            // The node's address can be kept while siblings are added because the tree stores its
            // nodes through unique_ptr: a growing vector moves the pointers, not the nodes.
            if (!e.Object) pending.push_back({e.Namespace, &node});
        }
    }
}

void TTournamentEditorMainForm::ShowInPropList(TXalZPropList* list, forms::TEdit& nameEdit, forms::TComboBox& history,
                                               std::vector<TSuperXalObject*>& objects, TSuperXalObject* object,
                                               const std::string& name) {
    if (!object) return;
    list->SetObject(object);
    nameEdit.Text = name;
    // A name enters the history once, with the first object shown under it. Items and objects must
    // grow together, since ShowHistoryRow uses one index for both.
    if (history.IndexOf(name) < 0) {
        history.Items.push_back(name);
        objects.push_back(object);
    }
}

// ---- DB2 ----

std::string TTournamentEditorMainForm::MaskToRegex(const std::string& mask) {
    static const std::string kSpecial = "\\.$^+?()[]{}|/";
    std::string out;
    // The mask is put in upper case here and the names in the callers, which makes the match
    // ignore case. "sys*.a" becomes "SYS", the class below repeated, then "\.A": only the star
    // stays a wildcard, and other special characters are escaped to stand for themselves.
    for (char c : XalUpperAZ(mask)) {
        if (c == '*')
            // The pound sign as the data writes it (UTF-8: two bytes).
            out += "[0-9a-zA-Z_ \\-\\\\/\\$:\\xC2\\xA3@]*";
        else if (kSpecial.find(c) != std::string::npos)
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

void TTournamentEditorMainForm::BindDB2() {
    TTournamentEditorWindow& w = *FWindow;
    w.DB2NameEdit.ReadOnly = true;
    w.ProfSelectorAddBtn.OnClick = [this](forms::TControl&) { AddProfiles(); };
    w.ProfSelectorLBBtn.OnClick = [this](forms::TControl&) { FilterProfiles(); };
    w.RegexAddBtn.OnClick = [this](forms::TControl&) { AddRegex(); };
    w.RegexLBBtn.OnClick = [this](forms::TControl&) { FilterRegex(); };
    w.ListBoxQDLObjects.OnChange = [this, &w](forms::TControl&) {
        const int i = w.ListBoxQDLObjects.ItemIndex();
        // The list reports a change with no row selected as -1, which must not be used as an
        // index.
        if (i < 0) return;
        const forms::TListRow& row = w.ListBoxQDLObjects.Items()[size_t(i)];
        ShowInPropList(FPropList2, w.DB2NameEdit, w.DB2HistoryCB, FHistory2, reinterpret_cast<TSuperXalObject*>(row.Data),
                       row.Cells.empty() ? std::string() : row.Cells[0]);
    };
    w.DB2HistoryCB.OnChange = [this, &w](forms::TControl&) {
        ShowHistoryRow(*FPropList2, w.DB2NameEdit, w.DB2HistoryCB, FHistory2);
    };
    w.DB2PropRefreshBtn.OnClick = [this](forms::TControl&) { FPropList2->Refresh(); };
    w.EffacerListBoxBtn.OnClick = [&w](forms::TControl&) { w.ListBoxQDLObjects.Clear(); };
    w.EffacerTousItem.OnClick = [&w](forms::TMenuItem&) { w.ListBoxQDLObjects.Clear(); };
    // DeleteDB2 takes which rows go: true removes the selected ones, false the others.
    w.EffacerSelectionnesItem.OnClick = [this](forms::TMenuItem&) { DeleteDB2(true); };
    w.EffacerNonSelectionnesItem.OnClick = [this](forms::TMenuItem&) { DeleteDB2(false); };
    w.SaveListBoxBtn.OnClick = [this](forms::TControl&) { SaveDB2(); };
    w.LoadListBoxBtn.OnClick = [this](forms::TControl&) { LoadDB2(); };
}

void TTournamentEditorMainForm::AddToDB2(const std::string& name, TSuperXalObject* object) {
    // The list keeps the name as its only cell and the object as an integer; the filters, the
    // inspector and the save all read these two.
    FWindow->ListBoxQDLObjects.AddRow({name}, reinterpret_cast<intptr_t>(object));
}

namespace {
// Which rows the list keeps: a new list of them, in order.
template <class F>
void KeepRows(forms::TListView& list, F&& keep) {
    // A copy, because Clear empties the list the rows come from. Kept rows are added again with
    // their selection.
    std::vector<forms::TListRow> rows = list.Items();
    list.Clear();
    for (forms::TListRow& r : rows)
        if (keep(r)) list.AddRow(r.Cells, r.Data).Selected = r.Selected;
}
}  // namespace

bool TTournamentEditorMainForm::ProfileThreshold(double& threshold) {
    // "1,3" as well as "1.3": the hint writes a decimal comma.
    const std::string& text = FWindow->ProfSelectorEdit.Text;
    if (ParseUserDecimal(text, threshold)) return true;
    // The typed text is shown between brackets, which makes an empty or blank entry visible.
    ShowError("[" + text + "] n'est pas un nombre");
    return false;
}

void TTournamentEditorMainForm::AddProfiles() {
    double threshold = 0;
    if (!ProfileThreshold(threshold)) return;
    for (TDatabaseElement* e : DatabaseEntries()) {
        // Only names under "@Profile" are looked at; the cast below then drops whatever there is
        // not a profile.
        if (!TQDLDatabase::IsInNamespace(e->Nom, "@Profile", true)) continue;
        auto* p = dynamic_cast<TXalProfile*>(e->Object);
        // The threshold itself passes: at 1.3, a profile of exactly 1.3 ms is listed.
        if (p && p->GetDureeTourEnMs() >= threshold) AddToDB2(e->Nom, p);
    }
}

void TTournamentEditorMainForm::FilterProfiles() {
    double threshold = 0;
    if (!ProfileThreshold(threshold)) return;
    // Works on the rows already listed, with the test AddProfiles uses; rows that are not profiles
    // go as well.
    KeepRows(FWindow->ListBoxQDLObjects, [threshold](const forms::TListRow& r) {
        auto* p = dynamic_cast<TXalProfile*>(reinterpret_cast<TSuperXalObject*>(r.Data));
        return p && p->GetDureeTourEnMs() >= threshold;
    });
}

bool TTournamentEditorMainForm::MaskExpression(std::regex& re) {
    try {
        // Assigning can throw on a bad expression. It is caught here and reported with the mask as
        // typed, so the callers only see false and stop.
        re.assign(MaskToRegex(FWindow->RegexEdit.Text), std::regex::ECMAScript);
        return true;
    } catch (const std::regex_error& e) {
        ShowError("Masque invalide [" + FWindow->RegexEdit.Text + "] : " + e.what());
        return false;
    }
}

void TTournamentEditorMainForm::AddRegex() {
    // regex_search accepts a match anywhere in the name, so "TREE" finds "DECORS/TREE_01" without
    // stars around it.
    std::regex re;
    if (!MaskExpression(re)) return;
    for (TDatabaseElement* e : DatabaseEntries())
        if (std::regex_search(XalUpperAZ(e->Nom), re)) AddToDB2(e->Nom, e->Object);
}

void TTournamentEditorMainForm::FilterRegex() {
    std::regex re;
    if (!MaskExpression(re)) return;
    // Tests the name in the first cell, the one AddToDB2 stored, so this keeps the rows AddRegex
    // would have found. A row without cells goes.
    KeepRows(FWindow->ListBoxQDLObjects,
             [&re](const forms::TListRow& r) { return !r.Cells.empty() && std::regex_search(XalUpperAZ(r.Cells[0]), re); });
}

void TTournamentEditorMainForm::DeleteDB2(bool selected) {
    // With `selected` true, an unselected row (false != true) is kept and a selected one goes;
    // with false it is the reverse.
    KeepRows(FWindow->ListBoxQDLObjects, [selected](const forms::TListRow& r) { return r.Selected != selected; });
}

void TTournamentEditorMainForm::SaveDB2() {
    forms::TFileDialog dialog("Save ListBox to QDL");
    dialog.Filter = {".qdl"};
    dialog.DefaultExt = ".qdl";
    dialog.MustExist = false;
    if (!dialog.Execute()) return;
    const std::string file = dialog.Path();
    std::error_code ec;
    // The question is put only when the file exists, and any answer but Yes leaves it untouched.
    if (std::filesystem::exists(file, ec) &&
        platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::YesNo, kCaption,
                             "[" + file + "] existe deja. Voulez vous le remplacer ?") != platform::TDialogAnswer::Yes)
        return;
    // A temporary list in the form the saver takes: each row's name with its object.
    TNewStringList* list = XalNew<TNewStringList>();
    for (const forms::TListRow& r : FWindow->ListBoxQDLObjects.Items())
        list->AddObject(r.Cells.empty() ? std::string() : r.Cells[0], reinterpret_cast<TSuperXalObject*>(r.Data));
    if (!TQDLDatabase_Save::SaveObjectWithAnySaver(file, list)) ShowError("[" + file + "] n'a pas pu etre ecrit");
    XalFree(list);
}

void TTournamentEditorMainForm::LoadDB2() {
    forms::TFileDialog dialog("Load ListBox from QDL");
    dialog.Filter = {".qdl"};
    dialog.MustExist = false;
    if (!dialog.Execute()) return;
    const std::string file = dialog.Path();
    std::error_code ec;
    // The error-code form does not throw, so an unreadable path is reported like a missing file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        ShowError("Le fichier [" + file + "] n'existe pas");
        return;
    }
    auto* list = dynamic_cast<TNewStringList*>(TQDLDatabase_Load::Global()->LoadFileObjects(file));
    TQDLDatabase* db = TQDLDatabase::Global();
    // The old rows are cleared only after this test, so a file of another kind leaves the list as
    // it was.
    if (!list || !db) return;
    FWindow->ListBoxQDLObjects.Clear();
    // Only the names from the file are used: each is looked up in the running database, and those
    // it does not know are skipped.
    for (int i = 0; i < list->GetCount(); ++i)
        if (TSuperXalObject* o = db->FindObject(list->GetString(i))) AddToDB2(list->GetString(i), o);
}

// ---- EffetMap ----

void TTournamentEditorMainForm::BindEffetMap() {
    TTournamentEditorWindow& w = *FWindow;
    w.RechargerEffetsBtn.OnClick = [this](forms::TControl&) { ReloadEffetMap(""); };
    w.LancerEffetMainBtn.OnClick = [](forms::TControl&) {
        // The loader is looked up at each click, since a map may be loaded after the buttons were
        // bound.
        if (TLoadEffetMap* loader = EffetMapLoader())
            loader->LaunchMains();
        else
            ShowError("Pas d'effets de carte : aucune carte chargee");
    };
    w.StopperEffetMainBtn.OnClick = [this](forms::TControl&) { KillRunningMains(); };
    w.ChargerEffetMapBtn.OnClick = [this, &w](forms::TControl&) {
        if (!w.RootDirectoryEdit.Text.empty()) ReloadEffetMap(w.RootDirectoryEdit.Text);
    };
    w.RootDirectoryBtn.OnClick = [&w](forms::TControl&) {
        forms::TFolderDialog dialog;
        dialog.InitialPath = w.RootDirectoryEdit.Text;
        // Choosing a folder only fills the field; the load waits for the other button. Cancelling
        // keeps the old text.
        if (dialog.Execute()) w.RootDirectoryEdit.Text = dialog.Path();
    };
}

void TTournamentEditorMainForm::ReloadEffetMap(const std::string& folder) {
    TLoadEffetMap* loader = EffetMapLoader();
    if (!loader) {
        ShowError("Pas d'effets de carte : aucune carte chargee");
        return;
    }
    // The running effects are stopped before new ones are loaded. If the load then throws, they
    // stay stopped and the error is shown.
    loader->KillRunningMains();
    try {
        loader->LoadFolder(folder, "");
    } catch (const std::exception& e) {
        ShowError(std::string("Effets de carte non charges : ") + e.what());
    }
}

// ---- Réseau ----

void TTournamentEditorMainForm::SetDefaultPort(int32_t port) {
    // Ports outside 1 to 65535 are ignored, and the previous default stays.
    if (port > 0 && port <= 65535) FDefaultPort = port;
}

int32_t TTournamentEditorMainForm::SearchPort() const {
    // Later values win: with default 2302, a host port of "2400" gives 2400, and a remote port of
    // "2500" as well gives 2500. A field that does not parse is passed over silently. The range is
    // not tested here; SearchSessions does that.
    int32_t port = FDefaultPort;
    int32_t typed = 0;
    if (!FWindow->HostPortEdit.Text.empty() && ParseInt(FWindow->HostPortEdit.Text, typed)) port = typed;
    if (!FWindow->RemotePortEdit.Text.empty() && ParseInt(FWindow->RemotePortEdit.Text, typed)) port = typed;
    return port;
}

void TTournamentEditorMainForm::BindReseau() {
    TTournamentEditorWindow& w = *FWindow;
    w.HebergerBtn.OnClick = [this](forms::TControl&) { HostSession(); };
    w.RechercherBtn.OnClick = [this](forms::TControl&) { SearchSessions(); };
    // Joining needs a selected row, so the button follows the selection.
    w.SessionsLV.OnChange = [&w](forms::TControl&) { w.RejoindreBtn.Enabled = w.SessionsLV.ItemIndex() >= 0; };
    w.RejoindreBtn.OnClick = [this](forms::TControl&) { JoinSession(); };
    w.EnvoyerBtn.OnClick = [this](forms::TControl&) { SendChatLine(); };
    w.EnvoyerAuxAutresBtn.OnClick = [this](forms::TControl&) { SendScript(); };
    w.ExecuterLocalBtn.OnClick = [this](forms::TControl&) { RunScriptLocally(); };
    // "Vérifier la syntaxe" has no handler.
}

bool TTournamentEditorMainForm::PortOf(const forms::TEdit& edit, int32_t& port) {
    // An empty field means the default port, so the default is set before anything is parsed.
    port = FDefaultPort;
    if (edit.Text.empty()) return true;
    // Stricter than SearchPort: a typed port that does not parse or lies outside 1 to 65535 stops
    // the action with an error. `port` is meaningful only after true.
    if (ParseInt(edit.Text, port) && port > 0 && port <= 65535) return true;
    ShowError("[" + edit.Text + "] n'est pas un nombre");
    return false;
}

void TTournamentEditorMainForm::HostSession() {
    TTournamentEditorWindow& w = *FWindow;
    int32_t port = 0;
    if (!PortOf(w.HostPortEdit, port)) return;
    if (!Network) {
        ShowError("Pas de reseau : la session ne peut pas etre creee");
        return;
    }
    w.HebergerBtn.Caption = "Creation de la session ...";
    w.HebergerBtn.Enabled = false;
    w.RechercherBtn.Enabled = false;
    const int32_t result = Network->Host(w.SessionNameEdit.Text, w.PlayerNameEdit.Text, port);
    if (result != 0) ShowError("La session n'a pas pu etre creee (" + std::to_string(result) + ")");
    w.EnvoyerAuxAutresBtn.Enabled = true;
}

void TTournamentEditorMainForm::SearchSessions() {
    TTournamentEditorWindow& w = *FWindow;
    int32_t port = SearchPort();
    // Tested before the list is cleared, so a bad port leaves the sessions already found in place.
    if (port <= 0 || port > 65535) {
        ShowError("[" + std::to_string(port) + "] n'est pas un port");
        return;
    }
    w.SessionsLV.Clear();
    w.RechercherBtn.Caption = "Recherche des sessions";
    w.RechercherBtn.Enabled = false;
    w.RejoindreBtn.Enabled = false;
    LastSearchPort = port;
    if (!Network) {
        ShowError("Pas de reseau : aucune session ne peut etre cherchee");
        return;
    }
    int32_t result = Network->StartClient(w.RemoteHostEdit.Text, port);
    std::vector<std::vector<std::string>> sessions;
    // Hosts are enumerated only if the client started. Whichever of the two steps failed leaves
    // its code in `result` for the message below.
    if (result == 0) result = Network->EnumerateHosts(sessions);
    // Rows go in the order of the enumeration into a list just cleared, so a row's index is the
    // session's index, which JoinSession passes on.
    for (auto& s : sessions) w.SessionsLV.AddRow(std::move(s));
    if (result != 0) ShowError("Recherche des sessions impossible (" + std::to_string(result) + ")");
}

void TTournamentEditorMainForm::JoinSession() {
    TTournamentEditorWindow& w = *FWindow;
    const int index = w.SessionsLV.ItemIndex();
    if (index < 0 || !Network) return;
    const int32_t result = Network->JoinGame(index, w.PlayerNameEdit.Text);
    // Zero means success in these network calls. On failure the chat title and the buttons stay as
    // they were.
    if (result != 0) {
        ShowError("La session n'a pas pu etre rejointe (" + std::to_string(result) + ")");
        return;
    }
    w.ChatGB.Caption = w.SessionsLV.Cell(index, 0);
    w.EnvoyerAuxAutresBtn.Enabled = true;
    w.HebergerBtn.Enabled = false;
}

void TTournamentEditorMainForm::AddChatLine(const std::string& message) {
    std::string& text = FWindow->ChatMemo.Text;
    // The newline goes before the new line, not after it, so the memo never starts or ends with
    // one of its own.
    if (!text.empty()) text += "\n";
    text += message;
}

void TTournamentEditorMainForm::SendChatLine() {
    TTournamentEditorWindow& w = *FWindow;
    const std::string text = w.ChatMessageEdit.Text;
    if (text.empty()) return;
    // Returning here keeps the typed message in the field for another try.
    if (!Network) {
        ShowError("Pas de reseau : le message n'est pas envoye");
        return;
    }
    Network->SendChat(text);
    // In peer mode the sender's own line is added here; otherwise this method writes nothing to
    // the chat.
    if (Network->IsPeerMode()) AddChatLine(Network->LocalPlayerName() + ":" + text);
    w.ChatMessageEdit.Text.clear();
}

TEffetDescriptor* TTournamentEditorMainForm::ParseScriptEffet() {
    TSuperXalObject* o = nullptr;
    try {
        o = TQDLDatabase_Load::Global()->LoadObjectFromString(FWindow->ScriptMemo.Text);
    } catch (const std::exception&) {
        // Text that cannot be read ends like text of another type: one message and a null answer.
        o = nullptr;
    }
    // The form owns the object from here, even if it is no effect, and frees it in
    // ReleaseResources. Each send or run parses the text again and so adds one more.
    if (o) FScriptObjects.push_back(o);
    auto* effet = dynamic_cast<TEffetDescriptor*>(o);
    if (!effet) ShowError("Le texte du script n'est pas un EffetDescriptor");
    return effet;
}

void TTournamentEditorMainForm::SendScript() {
    TEffetDescriptor* effet = ParseScriptEffet();
    if (!effet) return;
    if (Network)
        Network->SendEffet(effet);
    else
        ShowError("Pas de reseau : le script n'est pas envoye");
}

void TTournamentEditorMainForm::RunScriptLocally() {
    TEffetDescriptor* effet = ParseScriptEffet();
    if (!effet) return;
    // Made at the first run, reused by later ones and freed with the form.
    if (!FLauncher) FLauncher = XalNew<TLauncher_EffetQDL_ToutEnUn>();
    FLauncher->LaunchAtPosition(effet, TD3DVector{1, 1, 0}, TD3DVector{1, 0, 0}, nullptr, nullptr, nullptr, false);
}
