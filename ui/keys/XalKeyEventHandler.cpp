/*
 * Turns key presses into game and developer commands, and offers many of the same commands as
 * event objects to the interface. Create builds the handler once, fills the hooks, creates the
 * events and binds slots of the key table to its methods. A command then acts on the task
 * controller, the scenes or the database directly, or goes through KeyCommandHooks, where an empty
 * hook makes it do nothing. StopGame and ContinueGame form a pair around menus, and the save and
 * load menus nest through a depth counter. ReleaseResources undoes the bindings, because they hold
 * a raw pointer to the handler.
 */
#include "ui/keys/XalKeyEventHandler.h"

#include <cmath>

#include "app/tasks/TaskControler.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "platform/forms/FormService.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/XALBObjects.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"
#include "ui/UiContext.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/keys/KeyCommandDevice.h"
#include "ui/keys/KeyCommandKills.h"
#include "ui/keys/XalKeyHandler.h"
#include "ui/keys/fmSkullRingHelp.h"
#include "world/cohort/Cohort.h"

XAL_IMPLEMENT_CLASS(TXalNotifyEventObject_XalKeyDownEvent)

void TXalNotifyEventObject_XalKeyDownEvent::Notify(TSuperXalObject*, int32_t) {
    // There is no key behind an event, so the command gets a null sender; only methods that do
    // without their key can be wrapped this way.
    if (FOwner && FCommand) (FOwner->*FCommand)(nullptr);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalKeyEventHandler)
void TXalKeyEventHandler::BindProperties(TPropertyBinder<TXalKeyEventHandler>& b) {
    using T = TXalKeyEventHandler;
    // The events are exposed read-only because the handler creates them in CreateEvents and frees
    // them itself.
    b.readonly("AvantEntreeDansMenuSaveOuLoad", &T::GetAvantEntreeDansMenuSaveOuLoad);
    b.readonly("ApresEntreeDansMenuSaveOuLoad", &T::GetApresEntreeDansMenuSaveOuLoad);
    b.readonly("RecommencerLaCarte_Event", &T::GetRecommencerLaCarte_Event);
    b.readonly("ContinuerLaPartie_Event", &T::GetContinuerLaPartie_Event);
    b.readonly("StopperLaPartie_Event", &T::GetStopperLaPartie_Event);
    b.readonly("DesactiveTouche_Event", &T::GetDesactiveTouche_Event);
    b.readonly("ActiveTouche_Event", &T::GetActiveTouche_Event);
    b.readonly("ControlPlus_Event", &T::GetControlPlus_Event);
    b.readonly("ControlMoins_Event", &T::GetControlMoins_Event);
    b.readonly("ControlEntree_Event", &T::GetControlEntree_Event);
    b.readonly("ControlK_Event", &T::GetControlK_Event);
    b.readonly("QuickLoadGame_Event", &T::GetQuickLoadGame_Event);
    b.readonly("SelectLoadGame_Event", &T::GetSelectLoadGame_Event);
    b.readonly("SelectSaveGame_Event", &T::GetSelectSaveGame_Event);
    b.readonly("FormationCarre_Event", &T::GetFormationCarre_Event);
    b.readonly("FormationLigne_Event", &T::GetFormationLigne_Event);
    b.readonly("FormationEcartee_Event", &T::GetFormationEcartee_Event);
}

namespace {
// Virtual-key codes and the table's modifier offsets.
constexpr int32_t kVkTab = 9, kVkReturn = 13, kVkPause = 19, kVkPrior = 33, kVkNext = 34, kVkSnapshot = 44,
                  kVkDelete = 46, kVkMultiply = 106, kVkAdd = 107, kVkSubtract = 109, kVkDivide = 111, kVkF1 = 112,
                  kVkScroll = 145;
// A slot is the virtual-key code plus the offset of its modifiers, so kCtrl + 'K' and plain 'K'
// are separate bindings.
constexpr int32_t kCtrl = TXalKeyHandler::kCtrlOffset, kAlt = TXalKeyHandler::kAltOffset,
                  kCtrlShift = TXalKeyHandler::kCtrlShiftOffset;
// Function keys have consecutive codes from F1 = 112, so VkF(12) is 112 + 12 - 1 = 123.
constexpr int32_t VkF(int n) { return kVkF1 + n - 1; }
// Two presses of a group key this close make a double press.
constexpr double kGroupDoublePressSeconds = 0.5;

const char* const kQuickSave = "QuickSave";
}  // namespace

// ---- life ----

TXalKeyEventHandler* TXalKeyEventHandler::Create() {
    TUiContext& c = UiContext();
    // One handler per interface context: a second call returns the first and binds nothing again.
    if (c.KeyEventHandler) return c.KeyEventHandler;
    // The table must exist before the Bind calls below, which fill its slots.
    if (!TXalKeyHandler::Global()) TXalKeyHandler::Create();
    auto* h = XalNew<TXalKeyEventHandler>();
    c.KeyEventHandler = h;
    FillKeyCommandDeviceHooks();
    FillKeyCommandKillHooks();
    h->CreateEvents();
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kDatabaseName, h);
    TXalKeyHandler* table = TXalKeyHandler::Global();
    // Snapshot of the table before binding. Comparing it with the table afterwards shows which
    // keys this handler added, whichever Create function made them.
    std::vector<TXalKey*> before(TXalKeyHandler::kSlotCount);
    for (int32_t slot = 0; slot < TXalKeyHandler::kSlotCount; ++slot) before[size_t(slot)] = table->GetSlot(slot);
    h->BindGroupKeys();
    h->BindGameKeys();
    h->BindDeveloperKeys();
    // A slot holding a different key than before was filled by the calls above. FOwnKeys keeps
    // those keys so that ReleaseResources can silence them without touching the bindings of
    // others.
    for (int32_t slot = 0; slot < TXalKeyHandler::kSlotCount; ++slot)
        if (TXalKey* k = table->GetSlot(slot); k && k != before[size_t(slot)]) h->FOwnKeys.push_back(k);
    return h;
}

TXalKeyEventHandler* TXalKeyEventHandler::Global() { return UiContext().KeyEventHandler; }

void TXalKeyEventHandler::ReleaseResources() {
    // The bindings still in the table would call a released handler: they fall silent.
    if (TXalKeyHandler* table = TXalKeyHandler::Global())
        for (TXalKey* k : FOwnKeys)
            if (table->GetSlot(k->Slot) == k) k->OnKeyDown = k->OnKeyUp = nullptr;
    FOwnKeys.clear();
    FHelpForm.reset();
    // The events point back at this handler, so they go before it does.
    for (TXalNotifyEventObject*& e : FEvents) XalFreeAndNil(e);
    // Only a controller made by CreateEvents, and still the global one, is freed here; one that
    // existed earlier was never stored in FOwnFormations.
    if (FOwnFormations && TFormationControler::Global() == FOwnFormations) XalFreeAndNil(FOwnFormations);
    FOwnFormations = nullptr;
    // Undoes the AddObject of Create, so the database does not keep the name of a released object.
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    if (UiContext().KeyEventHandler == this) UiContext().KeyEventHandler = nullptr;
    inherited::ReleaseResources();
}

void TXalKeyEventHandler::CreateEvents() {
    // Wraps a handler method as a plain notification, for events that no key command matches.
    auto withEvent = [](TXalNotifyEvent method) {
        return static_cast<TXalNotifyEventObject*>(XalNew<TXalNotifyEventObject_WithEvent>(method));
    };
    // Wraps a key command, so the event and the key run the same code.
    auto keyDown = [this](TXalNotifyEventObject_XalKeyDownEvent::TCommand command) {
        return static_cast<TXalNotifyEventObject*>(XalNew<TXalNotifyEventObject_XalKeyDownEvent>(this, command));
    };
    using T = TXalKeyEventHandler;
    FEvents[kAvantMenu] = withEvent(TXalNotifyEvent::Of<&T::OnAvantMenu>(this));
    FEvents[kApresMenu] = withEvent(TXalNotifyEvent::Of<&T::OnApresMenu>(this));
    FEvents[kRecommencer] = keyDown(&T::ReplayMap);
    FEvents[kContinuer] = withEvent(TXalNotifyEvent::Of<&T::OnContinuer>(this));
    FEvents[kStopper] = withEvent(TXalNotifyEvent::Of<&T::OnStopper>(this));
    FEvents[kDesactive] = withEvent(TXalNotifyEvent::Of<&T::OnDesactive>(this));
    FEvents[kActive] = withEvent(TXalNotifyEvent::Of<&T::OnActive>(this));
    FEvents[kControlPlus] = keyDown(&T::ResolutionUp);
    FEvents[kControlMoins] = keyDown(&T::ResolutionDown);
    FEvents[kControlEntree] = keyDown(&T::ToggleFullScreen);
    FEvents[kControlK] = keyDown(&T::QuitNow);
    FEvents[kQuickLoad] = keyDown(&T::QuickLoad);
    // Loading and saving share the folder choice, but each has its own event object.
    FEvents[kSelectLoad] = keyDown(&T::SelectFolder);
    FEvents[kSelectSave] = keyDown(&T::SelectFolder);
    FEvents[kCarre] = keyDown(&T::FormationSquare);
    FEvents[kLigne] = keyDown(&T::FormationLine);
    FEvents[kEcartee] = keyDown(&T::FormationLoose);
    FEvents[kScore] = keyDown(&T::ShowScores);
    FEvents[kDump] = keyDown(&T::DumpTemplateTable);
    // FOwnFormations stays unset when a controller already exists, and that is how
    // ReleaseResources knows whether it has one to free.
    if (!TFormationControler::Global()) FOwnFormations = XalNew<TFormationControler>();
}

void TXalKeyEventHandler::DisableKeys() {
    // Sets only the table's flag. Bindings stay in place, and keys made with WorksWhileDisabled
    // are marked as exceptions.
    if (TXalKeyHandler* t = TXalKeyHandler::Global()) t->KeysDisabled = true;
}

void TXalKeyEventHandler::EnableKeys() {
    if (TXalKeyHandler* t = TXalKeyHandler::Global()) t->KeysDisabled = false;
}

// ---- bindings ----

int32_t TXalKeyEventHandler::VirtualKeyConstant(const std::string& name) {
    // Returns -1 for a missing constant, for one that is not an integer and for a code outside 0
    // .. 255, so callers need to test only for a negative value.
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* value = db ? dynamic_cast<TXALBInteger*>(db->FindObject(name)) : nullptr;
    if (!value) return -1;
    const int32_t code = value->GetAsInteger();
    // The result is added to a modifier offset to form a slot, so a code beyond one byte is
    // refused instead of pointing at some other slot.
    if (code < 0 || code > 255) {
        SendDebugMessage(name + " = " + std::to_string(code) + " : code de touche hors de 0 .. 255, ignore");
        return -1;
    }
    return code;
}

void TXalKeyEventHandler::BindGroupKeys() {
    TXalKeyHandler* table = TXalKeyHandler::Global();
    if (!table) return;
    // Binds one digit key twice: alone it selects group n, with Ctrl it assigns the selection to
    // it. The number travels in the key's Group field, which lets all groups share two methods.
    auto bind = [&](int32_t code, const std::string& prefix, int32_t n) {
        const std::string digit = std::to_string(n);
        if (TXalKey* k = TXalKey::Create(table, prefix + digit + ":Selectionner le groupe " + digit, code)) {
            k->OnKeyDown = [this](TXalKey* s) { SelectGroup(s); };
            k->Group = n;
        }
        const std::string assign = prefix + digit + ":Affecter la selection au groupe " + digit;
        if (TXalKey* k = TXalKey::Create(table, assign, kCtrl + code)) {
            k->OnKeyDown = [this](TXalKey* s) { AssignGroup(s); };
            k->Group = n;
        }
    };
    // Numeric pad and top row are looked up separately, so a data file that lacks one constant
    // loses only that key. Group 3 gets the help names "Numpad3" and "3".
    for (int32_t n = 0; n <= 9; ++n) {
        const int32_t numpad = VirtualKeyConstant("DefaultConst/VK_NUMPAD_" + std::to_string(n));
        if (numpad >= 0) bind(numpad, "Numpad", n);
        const int32_t digit = VirtualKeyConstant("DefaultConst/VK_" + std::to_string(n));
        if (digit >= 0) bind(digit, "", n);
    }
}

namespace {
using TKeyCommand = void (TXalKeyEventHandler::*)(TXalKey*);

TXalKey* GameKey(TXalKeyEventHandler* h, int32_t slot, TKeyCommand command, const std::string& help,
                 bool whileDisabled = false) {
    // The lambda keeps the raw handler pointer, so the binding must be silenced before the handler
    // is released.
    TXalKey* k = TXalKey::CreateGameKey(slot, [h, command](TXalKey* s) { (h->*command)(s); }, help);
    // Creation may yield no key, hence the test before the flag is set.
    if (k) k->WorksWhileDisabled = whileDisabled;
    return k;
}

TXalKey* DevKey(int32_t slot, std::function<void()> run, const std::string& help, bool whileDisabled = false) {
    TXalKey* k = TXalKey::CreateDevKey(slot, [run = std::move(run)](TXalKey*) { run(); }, help);
    if (k) k->WorksWhileDisabled = whileDisabled;
    return k;
}

// The hook when filled.
template <class F, class... A> void Call(const F& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}

bool ReadsDataPack() {
    TNewMultiDat* sources = TNewMultiDat::GlobalIfAny();
    return sources && sources->IsDataPackMode();
}
}  // namespace

void TXalKeyEventHandler::BindGameKeys() {
    using T = TXalKeyEventHandler;
    GameKey(this, kVkReturn, &T::ActionOnSelection, "Entree:Action sur les unités selectionnées.");
    GameKey(this, 'K', &T::FollowSelected, "Follow selected");
    // Volume, resolution and full screen are marked to work while keys are disabled, so they
    // remain usable after StopGame.
    GameKey(this, kVkPrior, &T::VolumeUp, "Augmente le volume.", true);
    GameKey(this, kVkNext, &T::VolumeDown, "Diminue le volume.", true);
    GameKey(this, kCtrl + kVkAdd, &T::ResolutionUp, "+:Augmente la résolution de l'ecran.", true);
    GameKey(this, kCtrl + kVkSubtract, &T::ResolutionDown, "-:Diminue la résolution de l'ecran.", true);
    GameKey(this, kCtrl + kVkReturn, &T::ToggleFullScreen, "Entree:Basculer plein ecran / fenetre.", true);
    // A release reading the data pack has no help and never allows developer keys, unless it
    // was started in developer mode ("-devmode=1").
    const TXalKeyHandler* table = TXalKeyHandler::Global();
    if (ReadsDataPack() && !(table && table->DevModeAsked)) return;
    GameKey(this, VkF(12), &T::ShowHelp, "F12:Aide.");
    if (TXalKey* k =
            GameKey(this, kCtrlShift + 'M', &T::ToggleDevKeys, "Ctrl + shift M: Interdit/autorise les touches dev"))
        k->HiddenFromHelp = true;
}

void TXalKeyEventHandler::BindDeveloperKeys() {
    // Adapts a key command to a function without arguments. The sender is null, so commands bound
    // this way must not read their key.
    auto command = [this](TKeyCommand c) { return [this, c] { (this->*c)(nullptr); }; };
    // The hooks are read when the key runs: a library may fill them after the bindings.
    auto hook = [](std::function<void()> TKeyCommandHooks::*field) {
        return [field] { Call(KeyCommandHooks().*field); };
    };
    using T = TXalKeyEventHandler;
    using H = TKeyCommandHooks;
    DevKey('P', command(&T::TogglePause), "P: Pause.");
    DevKey(kVkDelete, hook(&H::KillFirstSelected), "Suppr:Kill Unit");
    DevKey(kVkPause, command(&T::ToggleSleep), "Pause : Sleep", true);
    // Toggles only when both the getter and the setter are there; with one missing, the new state
    // could not be derived or applied.
    DevKey(kVkScroll, [] {
        TKeyCommandHooks& h = KeyCommandHooks();
        if (h.GetCameraMayMove && h.SetCameraMayMove) h.SetCameraMayMove(!h.GetCameraMayMove());
    }, "Scroll : Stop Camera");
    DevKey(kVkSnapshot, command(&T::ScreenShot), "Print screen : ScreenShot", true);
    DevKey(kCtrlShift + VkF(12), hook(&H::AttachOverdrawMeter), "Overdraw", true);
    DevKey(kVkAdd, command(&T::GameFaster), "+ : Augmenter la vitesse du jeu", true);
    DevKey(kVkSubtract, command(&T::GameSlower), "- : Diminuer la vitesse du jeu", true);
    DevKey(kVkMultiply, command(&T::GameNormal), "* : Vitesse du jeu normale", true);
    // False keeps every turn; Ctrl+X below starts the same profiler with true and keeps only the
    // turns past the threshold.
    DevKey(kCtrl + 'A', [] { Call(KeyCommandHooks().StartProfiler, false); }, "A: Profiler Start");
    DevKey(kCtrl + 'B', [] {}, "B: Profiler End");
    DevKey(kCtrl + 'C', hook(&H::ClipboardCopy), "C: ClipBoard Copier");
    TXalKey::CreateIfFree(kCtrl + 'D', [this](TXalKey* k) { LaunchTestEffect(k); }, "D: Test Effet ");
    DevKey(kCtrl + 'F', hook(&H::ToggleFreeZoom), "F: Zoom libre");
    DevKey(kCtrl + 'G', hook(&H::ReloadTextureGroups), "G: Reload texture groups");
    DevKey(kCtrl + 'I', hook(&H::ToggleMemCheck), "I: MemCheck Toggle");
    DevKey(kCtrl + 'J', hook(&H::ReportHeapStatus), "J: HeapStatus Info");
    DevKey(kCtrl + 'K', command(&T::QuitNow), "K: Quitter violent.", true);
    DevKey(kCtrlShift + 'L', hook(&H::DebugRenderCycle), "L: Render test");
    DevKey(kCtrl + 'O', hook(&H::CycleCellDebugView), "O: Show case debug");
    DevKey(kCtrl + 'R', hook(&H::ToggleEditor), "R: Toggle Editor ");
    DevKey(kCtrl + 'S', [] { Call(KeyCommandHooks().LogPreloader, std::string("XalKeyEventHandler")); },
           "S: PreCharger Logger ");
    DevKey(kCtrl + 'U', hook(&H::KillAroundPick), "U: Tue tout (around pick)");
    DevKey(kCtrl + 'V', hook(&H::ClipboardPaste), "V: ClipBoard Coller");
    DevKey(kCtrl + 'X', [] { Call(KeyCommandHooks().StartProfiler, true); }, "X: Profiler Start Depassement Seuil");
    DevKey(kCtrl + 'Y', command(&T::ReloadTestEffects), "Y: Charger les effets de test");
    DevKey(kCtrl + kVkMultiply, [] { Call(KeyCommandHooks().StepMultiSample, 1); },
           "Ctrl * : Augmente le multisampling ");
    DevKey(kCtrl + kVkDivide, [] { Call(KeyCommandHooks().StepMultiSample, -1); }, "Ctrl / : Diminue le multisampling");
    DevKey(kCtrl + 'P', command(&T::ToggleSuperPause), "Pause: Super PauseMode");
    DevKey(kCtrl + VkF(2), [] {
        Call(KeyCommandHooks().BuildUnitUnderMouse, std::string("TypeWarrior/TypeWarriorDropZone"), std::string());
    }, "F2: BuildDropZone");
    DevKey(kCtrl + VkF(5), hook(&H::ToggleInterface), "F5 : Efface/Affiche l'interface.");
    DevKey(kCtrl + VkF(7), [] {
        // The AI debug flag copies the scanner flag instead of toggling itself, so the two agree
        // after each press even if they differed before.
        if (TCFFlags* f = CFFlags()) {
            f->FDebugScanner = !f->FDebugScanner;
            f->FModeDebugForIA = f->FDebugScanner;
        }
    }, "F7: Debug Scanner");
    DevKey(kCtrl + VkF(8), [] {
        Call(KeyCommandHooks().BuildUnitUnderMouse, std::string("TypeWarrior/BT_LocalTechnique"),
             std::string("Camp/CampNeutre"));
    }, "F8: Build Local technique");
    DevKey(kCtrl + VkF(11), hook(&H::ShowObjectInspector), "F11: Run-time object inspector");
    DevKey(kAlt + 'A', [] {}, "A: TEST");
    DevKey(kCtrlShift + 'B', hook(&H::KillAll), "Ctrl + shift B: Bombe atomique");
    DevKey(kCtrlShift + 'C', hook(&H::ToggleHideLand), "Ctrl + shift C: Hide Land3D");
    DevKey(kCtrlShift + 'D', hook(&H::ShowDebugInterface), "Ctrl + shift D: Interface de debug ");
    DevKey(kCtrlShift + 'A', hook(&H::ToggleDebugSelectedUnit), "Ctrl + shift A: Debug de l'unite selectionnee");
    DevKey(kCtrlShift + 'E', hook(&H::ToggleHideSea), "Ctrl + Shift E: Hide Sea");
    DevKey(kCtrlShift + 'G', [] { RequestXalGCFlush(); }, "Ctrl + shift G: Vider XalGC");
    DevKey(kCtrlShift + 'I', hook(&H::ToggleRecordingPause), "Ctrl + shift I: Toggle Avi Record Pause");
    DevKey(kCtrlShift + 'J', hook(&H::CycleCameraMode), "Ctrl + shift J: Cycle through camera mode");
    DevKey(kCtrlShift + 'K', command(&T::ToggleRecording), "Ctrl + shift K: Toggle Avi Record");
    DevKey(kCtrlShift + 'P', command(&T::ReplayMap), "Ctrl + shift P: Replay same map");
    DevKey(kCtrlShift + 'Q', command(&T::CycleWireFrame), "Q: Cycle Wire frame mode ", true);
    DevKey(kCtrlShift + 'U', hook(&H::SaveDebugInfo), "Ctrl + shift U: Save DebugInfoInFile");
    DevKey(kCtrlShift + 'W', hook(&H::ToggleNullClipper), "Ctrl + shift W: null clipper toggle");
    DevKey(kCtrlShift + 'Y', command(&T::DumpTemplateTable), "Dump QDLTemplateTable");
    DevKey(kCtrlShift + 'Z', hook(&H::GenerateResources), "Z: Générer Fichiers ressources (Xalvor Systems Mode Generation)");
    DevKey(kCtrlShift + kVkSubtract, command(&T::MipMapLevelUp), "Ctrl Shift - : Diminue la résolution des Textures");
    DevKey(kCtrlShift + kVkAdd, command(&T::MipMapLevelDown), "Ctrl Shift + : Augmente la résolution des Textures ");
    // F1 to F4 set terrain types 0 to 3. The type is captured by value, since the loop variable is
    // gone when the key runs.
    for (int32_t type = 0; type < 4; ++type)
        DevKey(kCtrlShift + VkF(1 + type), [type] { Call(KeyCommandHooks().SetTerrainTypeUnderMouse, type); },
               "Ctrl + shift F1->F4: Change Type Terrain");
    DevKey(kCtrlShift + VkF(5), hook(&H::SaveTerrainTypes), "Ctrl + shift F5: Change Type Terrain");
    DevKey(kCtrlShift + kVkDelete, [] { SendDebugMessage("Launch Error"); }, "Ctrl + Shift Delete: Fait une erreur");
    DevKey(kCtrlShift + kVkSnapshot, command(&T::ScreenShotHiRes), "Ctrl + shift Imprr ecran: ScreenShot HiRes");
    DevKey(kVkTab, command(&T::ShowScores), "Display Score");
}

// ---- group keys and the selection ----

void TXalKeyEventHandler::SelectGroup(TXalKey* sender) {
    TKeyCommandHooks& h = KeyCommandHooks();
    // The group number comes from the key, so a null sender cannot be served.
    if (!sender || !h.HasSelectionHandler || !h.HasSelectionHandler()) return;
    const int32_t n = sender->Group;
    // Without a version hook both sides of the later comparison are 0, and any repeated press of
    // the same group counts as a repeat.
    const int64_t version = h.SelectionVersion ? h.SelectionVersion() : 0;
    TTaskControler* tasks = TaskControler();
    // A time of -1 means there is no clock; it rules out the double press test, and only the
    // selection version then decides.
    const double now = tasks ? tasks->GetRealTime() : -1;
    // A second press within half a second is the same request even when a soldier of the group
    // fell in between (his leaving the selection advanced its version).
    const bool quickAgain = now >= 0 && FLastGroupTime >= 0 && now - FLastGroupTime <= kGroupDoublePressSeconds &&
                            h.SelectionWithinGroup && h.SelectionWithinGroup(n);
    // Say group 3 was selected at 10.0 with version 7 and a fallen soldier moves it to 8. A press
    // at 10.4 is still a repeat, being within 0.5 seconds with the selection inside the group; at
    // 10.6 the group is selected anew.
    if (n == FLastGroup && (version == FLastSelectionVersion || quickAgain)) {
        // The same group again: the camera goes over it instead.
        const bool selected = h.SelectedCount && h.SelectedCount() > 0;
        if (selected && h.IsTopOrFollowMoverCurrent && h.IsTopOrFollowMoverCurrent()) Call(h.TopViewOverSelection);
        // The remembered time and version are not refreshed, so the half second runs from the
        // press that really selected the group.
        return;
    }
    // Cleared first, so the new group replaces the old selection instead of joining it.
    Call(h.DeselectAll);
    Call(h.SelectGroup, n);
    FLastGroup = n;
    // Read after the selection calls, which change the version themselves; the value taken at the
    // top would make the next press look like a new request.
    FLastSelectionVersion = h.SelectionVersion ? h.SelectionVersion() : 0;
    FLastGroupTime = now;
}

void TXalKeyEventHandler::AssignGroup(TXalKey* sender) {
    TKeyCommandHooks& h = KeyCommandHooks();
    if (sender && h.HasSelectionHandler && h.HasSelectionHandler()) Call(h.AssignSelectionToGroup, sender->Group);
}

void TXalKeyEventHandler::ActionOnSelection(TXalKey*) { Call(KeyCommandHooks().ActionOnSelection); }

void TXalKeyEventHandler::FollowSelected(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    // An empty selection leaves the camera where it is.
    if (h.SelectedCount && h.SelectedCount() > 0) Call(h.FollowNextSelected);
}

// ---- volume and display ----

void TXalKeyEventHandler::ChangeVolume(float delta) {
    TKeyCommandHooks& h = KeyCommandHooks();
    float volume = 0;
    // Without sound settings there is no volume to start from, and nothing is written back.
    if (!h.GetMasterVolume || !h.GetMasterVolume(volume)) return;
    // Clamped to 0 .. 1: a step of 0.1 from 0.95 ends at 1.0, and one below 0 ends at 0.
    volume = std::fmin(1.0f, std::fmax(0.0f, volume + delta));
    Call(h.SetMasterVolume, volume);
}

void TXalKeyEventHandler::VolumeUp(TXalKey*) { ChangeVolume(kVolumeStep); }
void TXalKeyEventHandler::VolumeDown(TXalKey*) { ChangeVolume(-kVolumeStep); }

void TXalKeyEventHandler::ScaleResolution(int& width, int& height, float factor) {
    // Rounds to the nearest pixel, then applies the minimum. A factor of 1.25 would turn 1024 into
    // 1280, and repeated reductions end at kMinWidth by kMinHeight.
    width = std::max(kMinWidth, int(std::lround(double(width) * factor)));
    height = std::max(kMinHeight, int(std::lround(double(height) * factor)));
}

void TXalKeyEventHandler::ChangeResolution(float factor) {
    TKeyCommandHooks& h = KeyCommandHooks();
    TKeyDisplayMode mode;
    // Needs both the current mode and a way to change it, otherwise nothing happens.
    if (!h.GetDisplayMode || !h.GetDisplayMode(mode) || !h.ChangeDisplayMode) return;
    ScaleResolution(mode.Width, mode.Height, factor);
    TKeyDisplayMode desktop;
    // A window can have any size up to the desktop's, so it is only capped, each side on its own:
    // 1600 x 900 on a 1280 x 1024 desktop gives 1280 x 900.
    if (mode.Windowed) {
        if (h.GetDesktopMode && h.GetDesktopMode(desktop)) {
            mode.Width = std::min(mode.Width, desktop.Width);
            mode.Height = std::min(mode.Height, desktop.Height);
        }
    } else {
        // Full screen accepts only sizes the device offers, so the scaled size is moved to the
        // nearest one.
        Call(h.NearestDisplayMode, mode.Width, mode.Height);
    }
    h.ChangeDisplayMode(mode);
}

void TXalKeyEventHandler::ResolutionUp(TXalKey*) { ChangeResolution(kResolutionUp); }
void TXalKeyEventHandler::ResolutionDown(TXalKey*) { ChangeResolution(kResolutionDown); }

void TXalKeyEventHandler::ToggleFullScreen(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    TKeyDisplayMode mode;
    if (!h.GetDisplayMode || !h.GetDisplayMode(mode) || !h.ChangeDisplayMode) return;
    if (mode.Windowed) {
        // The window's size may not exist as a full-screen mode, so it is replaced by the nearest
        // one before the switch.
        Call(h.NearestDisplayMode, mode.Width, mode.Height);
        mode.Windowed = false;
    } else {
        TKeyDisplayMode desktop;
        if (h.GetDesktopMode && h.GetDesktopMode(desktop)) {
            mode.Width = std::min(mode.Width, desktop.Width);
            mode.Height = std::min(mode.Height, desktop.Height);
            // A window shares the desktop's colour depth, so the depth of the full-screen mode
            // cannot be carried over.
            mode.BitDepth = desktop.BitDepth;
        }
        mode.Windowed = true;
    }
    h.ChangeDisplayMode(mode);
}

void TXalKeyEventHandler::SelectFolder(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    TKeyDisplayMode remembered;
    // If the mode cannot be read, it could not be restored either, so both mode changes are
    // skipped and the dialog opens over the current display.
    const bool known = h.GetDisplayMode && h.GetDisplayMode(remembered);
    if (known) Call(h.ChangeDisplayMode, TKeyDisplayMode{kMinWidth, kMinHeight, 16, true});
    // Draws at once, so the resized window shows a picture while the modal dialog holds up the
    // normal frames.
    Call(h.Redraw);
    std::string folder;
    if (h.ChooseFolder) h.ChooseFolder(folder);
    // Chosen or cancelled, the player gets the mode back.
    if (known) Call(h.ChangeDisplayMode, remembered);
}

// ---- help and developer keys ----

TfmSkullRingHelp& TXalKeyEventHandler::HelpForm() {
    // Built on first use and kept until ReleaseResources; later calls fill the same form again.
    if (!FHelpForm) FHelpForm = std::make_unique<TfmSkullRingHelp>();
    return *FHelpForm;
}

void TXalKeyEventHandler::FillHelp(TfmSkullRingHelp& form) const {
    std::vector<TfmSkullRingHelp::THelpLine> lines;
    if (const TXalKeyHandler* table = TXalKeyHandler::Global())
        for (int32_t slot = 0; slot < TXalKeyHandler::kSlotCount; ++slot) {
            const TXalKey* k = table->GetSlot(slot);
            // Lists a key only if it is not hidden and is enabled at this moment, so the help
            // follows the current state of the table. Lines come in slot order, which groups them
            // by modifier.
            if (k && !k->HiddenFromHelp && k->IsEnabled()) lines.push_back({slot, k->Help});
        }
    form.FillHelp(std::move(lines));
}

void TXalKeyEventHandler::ShowHelp(TXalKey*) {
    TfmSkullRingHelp& form = HelpForm();
    FillHelp(form);
    // The form is reused, so the answer that closed it last time is cleared before it is shown
    // again.
    form.ModalResult = platform::forms::TModalResult::None;
    platform::forms::ShowModal(form);
}

void TXalKeyEventHandler::ToggleDevKeys(TXalKey*) {
    if (TXalKeyHandler* t = TXalKeyHandler::Global()) t->DevKeysAllowed = !t->DevKeysAllowed;
}

// ---- the game ----

void TXalKeyEventHandler::ReplayMap(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    const bool network = h.IsNetworkGame && h.IsNetworkGame();
    // In a network game only the host may restart the map. A missing IsHost hook counts as not
    // being the host.
    if (network && !(h.IsHost && h.IsHost())) return;
    Call(h.ReplayMap);
}

void TXalKeyEventHandler::QuitNow(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    // The recording and the network session are ended first, because the throw below leaves this
    // method and nothing after it would run.
    if (h.IsRecording && h.IsRecording()) Call(h.StopRecording);
    if (h.IsNetworkGame && h.IsNetworkGame()) Call(h.StopNetwork);
    XalGCModes().ImmediateFree = true;
    // Quitting travels as an exception, so code between here and the main loop must let EQuitGame
    // pass, as ReloadTestEffects does.
    throw EQuitGame("Quit violent", 1);
}

// The hook's result is dropped: with no save of that name the key simply has no effect.
void TXalKeyEventHandler::QuickLoad(TXalKey*) { Call(KeyCommandHooks().LoadSavedGame, std::string(kQuickSave)); }

void TXalKeyEventHandler::FormationSquare(TXalKey*) {
    // The three formation commands differ only in this index: 0 square, 1 line, 2 loose.
    if (TFormationControler* f = TFormationControler::Global()) f->SetCurrentFormation(0);
}
void TXalKeyEventHandler::FormationLine(TXalKey*) {
    if (TFormationControler* f = TFormationControler::Global()) f->SetCurrentFormation(1);
}
void TXalKeyEventHandler::FormationLoose(TXalKey*) {
    if (TFormationControler* f = TFormationControler::Global()) f->SetCurrentFormation(2);
}

float TXalKeyEventHandler::FasterGameSpeed(float v) {
    // Whole steps from normal speed up: 1 gives 2, and 2.5 rounds to 3 and gives 4.
    if (v >= 1.0f) return std::round(v) + 1.0f;
    // Below 1 the speeds are 1/k, and going faster lowers k: 0.25 has k = 4 and gives 1/3, 0.5
    // gives 1. Rounding k keeps fractions such as 1/3 from drifting. For 0.9, k is already 1, so
    // the result is 2 and no division by zero occurs.
    const float k = std::round(1.0f / v);
    return k <= 1.0f ? 2.0f : 1.0f / (k - 1.0f);
}

float TXalKeyEventHandler::SlowerGameSpeed(float v) {
    // Mirrors FasterGameSpeed: 3 gives 2 and 2 gives 1. The limit is 2, not 1, because one whole
    // step down from 1 would reach 0.
    if (v >= 2.0f) return std::round(v) - 1.0f;
    const float k = std::round(1.0f / v);
    // From 1 the speed goes to 1/2, then 1/3, then 1/4, so it shrinks without reaching a stop.
    return 1.0f / (k + 1.0f);
}

void TXalKeyEventHandler::GameFaster(TXalKey*) {
    if (TTaskControler* t = TaskControler()) t->SetVitesseDuJeu(FasterGameSpeed(t->GetVitesseDuJeu()));
}
void TXalKeyEventHandler::GameSlower(TXalKey*) {
    if (TTaskControler* t = TaskControler()) t->SetVitesseDuJeu(SlowerGameSpeed(t->GetVitesseDuJeu()));
}
void TXalKeyEventHandler::GameNormal(TXalKey*) {
    if (TTaskControler* t = TaskControler()) t->SetVitesseDuJeu(1.0f);
}

void TXalKeyEventHandler::TogglePause(TXalKey*) {
    TTaskControler* t = TaskControler();
    if (!t) return;
    t->SetPauseMode(!t->GetPauseMode());
    // Leaving the pause by the plain key also ends a super pause, so FSuperPause does not outlive
    // the pause it belongs to. Entering a plain pause leaves the flag alone.
    if (!t->GetPauseMode()) FSuperPause = false;
}

void TXalKeyEventHandler::ToggleSuperPause(TXalKey*) {
    TTaskControler* t = TaskControler();
    if (!t) return;
    t->SetPauseMode(!t->GetPauseMode());
    // Takes the state read back after the switch, so pressing this during an ordinary pause
    // resumes the game and leaves the flag false.
    FSuperPause = t->GetPauseMode();
}

void TXalKeyEventHandler::ToggleSleep(TXalKey*) {
    TTaskControler* t = TaskControler();
    if (!t) return;
    // Sleep, pause, super pause and camera are set from this one value instead of being toggled
    // one by one. Waking therefore ends a pause that was already on before the sleep.
    const bool asleep = !t->GetSleepMode();
    t->SetSleepMode(asleep);
    t->SetPauseMode(asleep);
    FSuperPause = asleep;
    Call(KeyCommandHooks().SetCameraMayMove, !asleep);
}

void TXalKeyEventHandler::ContinueGame() {
    TKeyCommandHooks& h = KeyCommandHooks();
    // Undoes StopGame point by point: pause, camera, keys and interface sounds. A state added to
    // one of the two methods needs its counterpart in the other.
    if (TTaskControler* t = TaskControler()) t->SetPauseMode(false);
    Call(h.SetCameraMayMove, true);
    EnableKeys();
    Call(h.MuteInterfaceCanals, false);
}

void TXalKeyEventHandler::StopGame() {
    TKeyCommandHooks& h = KeyCommandHooks();
    if (TTaskControler* t = TaskControler()) t->SetPauseMode(true);
    Call(h.SetCameraMayMove, false);
    // Disabled before the sounds are muted; keys marked to work while disabled stay available, so
    // volume and display can be changed in the menu.
    DisableKeys();
    Call(h.MuteInterfaceCanals, true);
}

std::array<TXalGraphicScene*, 3> TXalKeyEventHandler::MenuScenes() const {
    // The order is fixed as main, reflection, shadow: the menu methods match remembered flags by
    // index and the screenshot methods take entry 0. An entry is null when its scene does not
    // exist, so callers test each one.
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    return {container ? container->MainScene() : nullptr, container ? container->ReflectionScene() : nullptr,
            TXalGraphicScene3D_ForShadow::Global()};
}

void TXalKeyEventHandler::BeforeSaveLoadMenu() {
    // Depth 0 to 1 stores the scenes' flags; a second menu moves it to 2 and must not store again,
    // since it would read the hidden state set below and the arena would stay hidden afterwards.
    const std::array<TXalGraphicScene*, 3> scenes = MenuScenes();
    // A menu opened from another keeps what the first one found.
    if (FMenuDepth++ == 0)
        for (size_t i = 0; i < scenes.size(); ++i) FRememberedDoNotRender[i] = !scenes[i] || scenes[i]->DoNotRender;
    for (TXalGraphicScene* s : scenes)
        if (s) s->DoNotRender = true;
    // Repeated for nested menus without harm, because StopGame sets fixed values and toggles
    // nothing.
    StopGame();
}

void TXalKeyEventHandler::AfterSaveLoadMenu() {
    // A close without a matching open is ignored, which keeps the depth from falling below 0 and
    // the game from being resumed by mistake.
    if (FMenuDepth == 0) return;
    // With two menus open, the first close goes from 2 to 1 and stops here; the second reaches 0
    // and restores.
    if (--FMenuDepth > 0) return;
    // Looked up again instead of being kept from the opening, since scenes may have been replaced
    // while the menu was open.
    const std::array<TXalGraphicScene*, 3> scenes = MenuScenes();
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i]) scenes[i]->DoNotRender = FRememberedDoNotRender[i];
    ContinueGame();
}

// ---- pictures, recordings and listings ----

void TXalKeyEventHandler::ScreenShot(TXalKey*) {
    TXalGraphicScene* scene = MenuScenes()[0];
    // Outside a match the arena is not drawn: the interface's screen (a menu) is the picture.
    if (!scene || scene->DoNotRender)
        if (TXalGraphicScene_Interface2D* menus = InterfaceScene(); menus && !menus->DoNotRender) scene = menus;
    if (!scene) return;
    // Only a request is placed here: the folder is set first, then the flag that asks the scene
    // for a picture.
    scene->ScreenShotFolder = KeyCommandOutputFolder();
    scene->TakeAScreenShot = true;
}

void TXalKeyEventHandler::ScreenShotHiRes(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    if (!h.SaveHighResolutionShot) return;
    TXalGraphicScene* scene = MenuScenes()[0];
    const std::string folder = KeyCommandOutputFolder();
    // Without a main scene the name part is left out and the number leads: "0001HiRes.tga", then
    // "0002HiRes.tga" once the first exists.
    const std::string file = folder + FreeNumberedFileName(folder, scene ? scene->GetName() : "", 4, "HiRes.tga");
    // FLastOutput changes only on success, so it does not name a picture that was not written.
    if (h.SaveHighResolutionShot(file)) FLastOutput = file;
}

void TXalKeyEventHandler::ToggleRecording(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    // The recorder's own state decides between stop and start, so the key stays right when a
    // recording was ended elsewhere, as QuitNow does.
    if (h.IsRecording && h.IsRecording()) {
        Call(h.StopRecording);
        return;
    }
    if (!h.StartRecording) return;
    const std::string folder = KeyCommandOutputFolder();
    // A free number is searched for each recording, so "capture0001.avi" is followed by
    // "capture0002.avi" and older ones are not overwritten.
    FLastOutput = folder + FreeNumberedFileName(folder, "capture", 4, ".avi");
    h.StartRecording(FLastOutput, kCaptureFramesPerSecond);
}

void TXalKeyEventHandler::DumpTemplateTable(TXalKey*) {
    TQDLTemplateTable* table = TQDLTemplateTable::Global();
    if (!table) return;
    // The list is a temporary made with XalNew; it is filled by Dump, saved and freed again below.
    auto* lines = XalNew<TNewStringList>();
    table->Dump(lines);
    const std::string folder = KeyCommandOutputFolder();
    FLastOutput = folder + FreeNumberedFileName(folder, "QDLTemplateTable", 4, ".txt");
    lines->SaveToFileIfAllowed(FLastOutput);
    XalFree(lines);
}

void TXalKeyEventHandler::ShowScores(TXalKey*) {
    TKeyCommandHooks& h = KeyCommandHooks();
    // Scores belong to network games; elsewhere the key does nothing.
    if (h.IsNetworkGame && h.IsNetworkGame()) Call(h.ShowScores);
}

void TXalKeyEventHandler::CycleWireFrame(TXalKey*) {
    const std::array<TXalGraphicScene*, 3> scenes = MenuScenes();
    const int32_t step = FWireFrameCycle % 5;
    // Successive presses show lines over filled faces, lines alone, lines with overdraw, overdraw
    // alone, and at step 4 filled faces alone, the normal picture. The sixth press starts again at
    // step 0.
    const bool wire = step <= 2, overdraw = step == 2 || step == 3, filled = step == 0 || step == 4;
    for (TXalGraphicScene* s : scenes) {
        if (!s) continue;
        // All scenes get the same step, so reflections and shadows change together with the main
        // view.
        s->SetWireFrameMode(wire);
        s->SetOverDrawMode(overdraw);
        s->FilledMode = filled;
    }
    ++FWireFrameCycle;
}

void TXalKeyEventHandler::MipMapLevelUp(TXalKey*) {
    // A higher mip level is a smaller image, so raising it coarsens the textures; this is why the
    // command sits on the minus key.
    if (TTextureManagor* m = TextureManagor()) m->RaiseDebugMaxMipMapLevel();
}

void TXalKeyEventHandler::MipMapLevelDown(TXalKey*) {
    if (TTextureManagor* m = TextureManagor()) m->LowerDebugMaxMipMapLevel();
}

// ---- test effects ----

void TXalKeyEventHandler::ReloadTestEffects(TXalKey*) {
    // Dropped before the namespace is emptied below, because the effect it points to belongs to
    // that namespace.
    FTestEffect = nullptr;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    // The previous load goes first, templates included, so the files define their names anew.
    for (TQDLCommonTable* table : {static_cast<TQDLCommonTable*>(TQDLTemplateTable::Global()),
                                   static_cast<TQDLCommonTable*>(TQDLGroupeSemantiqueTable::Global())}) {
        if (!table) continue;
        // TakeNamespace hands over the table's entries. Those still registered in the database are
        // left to KillNamespace below; freeing them here as well would release them twice.
        for (TSuperXalObject* o : table->TakeNamespace(kTestEffectNamespace))
            if (o && !db->IsRegistered(o)) XalFree(o);
    }
    // The objects go first, then the name itself, so the load below starts from an empty
    // namespace.
    db->KillNamespace(kTestEffectNamespace);
    db->RemoveNamespace(kTestEffectNamespace);
    try {
        TQDLDatabase_Load::Global()->LoadFilesInNamespace(kTestEffectNamespace, kTestEffectFiles, false);
        // Stays null when the files load but hold no such object, or one of another type; the
        // message below reports that case.
        FTestEffect = dynamic_cast<TEffetDescriptor*>(db->FindObject(kTestEffect));
    } catch (const EQuitGame&) {
        // A request to quit must get through; caught by the next handler, it would be logged as a
        // failed load and the game would go on.
        throw;
    } catch (const EXalException& e) {
        // A failed load is only reported, and the test key then does nothing until a later reload
        // succeeds.
        FTestEffect = nullptr;
        SendDebugMessage(std::string("Effets de test non charges : ") + e.what());
    }
    if (!FTestEffect) SendDebugMessage(std::string(kTestEffect) + " absent : pas d'effet de test");
    // Called after a failed load too, so the tools that go with the effects can follow either
    // outcome.
    Call(KeyCommandHooks().TestEffectsReloaded);
}

void TXalKeyEventHandler::LaunchTestEffect(TXalKey*) {
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    // Without a successful reload there is no test effect, and the key does nothing.
    if (!FTestEffect || !launcher) return;
    // The effect may have been freed with its namespace by another load: it must still be there.
    TQDLDatabase* db = TQDLDatabase::Global();
    // Compares the pointers without using the old one, which may be dangling. A missing object or
    // a different one under the same name makes the key forget its effect until the next reload.
    if (!db || db->FindObject(kTestEffect) != FTestEffect) {
        FTestEffect = nullptr;
        return;
    }
    IIConditionServices& services = ConditionServices();
    TD3DVector point;
    // With the mouse off the ground there is no place to launch at.
    if (!services.PickedPoint(point)) return;
    // The follower made with the test effects is its parameter: effects that follow their
    // target, or trigger one, follow the cursor.
    TSuperXalObject* param = KeyCommandHooks().TestEffectParam ? KeyCommandHooks().TestEffectParam() : nullptr;
    // Launched on the floor that was picked together with the point, so the position and its floor
    // match.
    launcher->LaunchAtPosition(FTestEffect, point, TD3DVector{1, 0, 0}, nullptr, services.PickedFloor(), param,
                               false);
}
