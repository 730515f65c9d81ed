#include "game/startup/LibraryImports.h"

#include <array>
#include <cstring>

#include "app/modules/ModuleSteps.h"
#include "app/settings/XalAssertHandler.h"
#include "app/tasks/TaskControler.h"
#include "app/tasks/UltraRapideTaskControler.h"
#include "editor/form/TournamentEditor.h"
#include "effects/EffectsImports.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/services/FoundationImports.h"
#include "foundation/services/XalLogger.h"
#include "game/camera/GameCameraEnvironment.h"
#include "game/camera/KeyCommandCamera.h"
#include "game/shell/KeyCommandDeveloper.h"
#include "game/match/GameModeServices.h"
#include "game/match/MatchFolders.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "game/modules/XalCluster_LoadObjets3D.h"
#include "game/network/NetworkPlay.h"
#include "game/network/TournamentEditorNetwork.h"
#include "game/saves/SavedGames.h"
#include "game/shell/GameShellServices.h"
#include "game/shell/ResourceListGenerator.h"
#include "game/startup/DataLanguageImports.h"
#include "game/startup/EffectsGameServices.h"
#include "qdl/QDLImports.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "render/core/textures/TextureResources.h"
#include "render/scene/RenderSceneImports.h"
#include "render/world/RenderWorldImports.h"
#include "render/world/decals/GraphicCaracNewDecal.h"
#include "render/world/decals/MobileSonNewDecal.h"
#include "render/world/decals/TextureAnimation.h"
#include "render/world/graphics/GraphicCarac.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetDefinitions.h"
#include "session/net/SessionEffects.h"
#include "sound/SoundContext.h"
#include "sound/controler/SoundControler.h"
#include "sound/device/DirectSound.h"
#include "ui/UiContext.h"
#include "ui/keys/XalKey_For_UnitCreation.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/selection/SelectionKeyCommands.h"
#include "ui/selection/SelectionServices.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "units/UnitsContext.h"
#include "units/UnitsImportTable.h"
#include "units/UnitsImports.h"
#include "units/ai/DecisionOutput.h"
#include "units/anim/lift/AnimStateMachineAscenseur.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/combat/CombatServices.h"
#include "units/decors/MapObjectEditing.h"
#include "units/markers/ClickEffects.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/SaveKardun.h"
#include "units/usine/UsineDFM.h"
#include "units/warps/Warp.h"
#include "world/WorldImports.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// The slots the program cannot fill yet, with the subsystem that will.
struct TWaitingImport {
    const char* Name;
    int Subsystem;
    const char* Why;
};

constexpr std::array<TWaitingImport, 0> kWaiting{};

const TWaitingImport* WaitingEntry(const std::string& name) {
    for (const TWaitingImport& w : kWaiting)
        if (name == w.Name) return &w;
    return nullptr;
}

// A text box's lines go to the text box its support holds (an interface control's), and to the
// developer log, told once per change.
void ShowTextBoxOnScreenText(TMobile* textBox, const std::vector<std::string>& lines) {
    const bool shownOnScreen = SetTextBoxLines(textBox, lines);
    std::vector<std::string>& shown = GameModeServices().TextBoxLines;
    if (lines == shown) return;
    shown = lines;
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "|") + line;
    SendDebugMessage((shownOnScreen ? "Text box on screen : " : "Text box : ") + joined);
}

bool SetDecalTextureAnimationFromModel(TMobile* decal, TSuperXalObject* model, const std::vector<std::string>& textures) {
    auto* son = dynamic_cast<TMobileSonNewDecal*>(decal);
    auto* carac = dynamic_cast<TGraphicCaracNewDecal*>(model);
    if (!son || !carac || textures.empty()) return false;
    // The decal holds the only reference.
    son->SetAnimation(carac->BuildAnimation(textures));
    return true;
}

TSuperXalObject* BuildDecalTextureAnimationFromModel(TSuperXalObject* model, const std::vector<std::string>& textures) {
    auto* carac = dynamic_cast<TGraphicCaracNewDecal*>(model);
    if (!carac || textures.empty()) return nullptr;
    TTextureAnimation* animation = carac->BuildAnimation(textures);
    animation->AddRef();
    return animation;
}

TImportSlots AllSlots() {
    TImportSlots all;
    for (TImportSlots part : {FoundationImportSlots(), QDLImportSlots(), RenderSceneImportSlots(), WorldImportSlots(), EffectsImportSlots(),
                              RenderWorldImportSlots(), UnitsImportSlots(), UiImportSlots(), SoundImportSlots(),
                              SessionImportSlots(), EditorImportSlots()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The map's free position: no unit, at the origin, visible.
TSuperXalObject* CreateMapMobilePosition() {
    TMobilePosition* m = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
    if (m) m->UpdateVisibility();
    return m;
}

bool BuildGraphicCaracOn(TSuperXalObject* carac, TSuperXalObject* mobile) {
    auto* c = dynamic_cast<TGraphicCaracAutoBuild*>(carac);
    auto* m = dynamic_cast<TMobile*>(mobile);
    if (!c || !m) return false;
    c->BuildMobile(m);
    return true;
}

void KillMapMobilePosition(TSuperXalObject* mobile) {
    if (auto* m = dynamic_cast<TMobile*>(mobile)) m->Kill();
}

// Records loaded in a session learn whether their unit is this machine's or a mirror.
bool NetworkSessionInfo(bool& isHost, int64_t& localPlayerID) {
    TGameNetApplicationManager* m = SessionContext().Manager;
    if (!m || !m->IsStarted()) return false;
    const TPlayer* local = m->GetLocalPlayer();
    isHost = m->IsHost();
    localPlayerID = local ? int64_t(local->PlayerId) : 0;
    return true;
}

}  // namespace

TGameModeServices& GameModeServices() {
    static TGameModeServices services;
    return services;
}

TGameCameraEnvironment& GameCameraEnvironment() {
    static TGameCameraEnvironment environment;
    return environment;
}

void InstallLibraryImports() {
    // 1-2: the database's names and the text writer's blocks, the byte packets (the same list
    // the tools and test programs fill).
    InstallDataLanguageImports();
    // 1: the engine base's assertion chain and its break.
    FoundationImports().AssertHook = &RunAssertHandlers;
    FoundationImports().AssertBreakHook = &BreakAtAssertWhenAsked;
    // The data packs' Blowfish for the memory streams, the task controller's turn for the
    // profiles.
    FoundationImports().StreamCipher = &BlowfishStreamCipher;
    FoundationImports().ProfileTurn = &TaskControlerTurn;
    FoundationImports().TranslationText = &TranslationTextOfValue;
    // 2: the data language's text writer writes the heap census (while a writer lives).
    FoundationImports().HeapCensusWriter = &WriteHeapCensusAsQDLText;
    // 2: the data language's texture resources load through the texture dictionary, and the
    // ultra-rapid tasks run between file reads.
    QDLImports().TextureRessource = TextureRessourceHandlers();
    QDLImports().UltraRapidTasks = &RunUltraRapidTasksBetweenFileReads;
    // 5: the cameras
    TRenderSceneImports& scene = RenderSceneImports();
    scene.CameraEnvironment = &GameCameraEnvironment();
    scene.RegisterCameraInput = &RegisterCameraWithInputDispatch;
    scene.CreateMapMobilePosition = &CreateMapMobilePosition;
    scene.BuildGraphicCaracOn = &BuildGraphicCaracOn;
    scene.KillMapMobilePosition = &KillMapMobilePosition;
    FillCameraKeyCommandHooks();
    FillDeveloperKeyCommandHooks();
    // 7: the game world
    TWorldImports& world = WorldImports();
    // A unit marker's effect context is the game's.
    world.EffetContextParamFactory = &CreateEffetContextParamKardun;
    world.CurrentTerrainBoxTree = &CurrentTerrainBoxTree;
    world.LaunchMarkerEffect = &LaunchClickMarkerEffect;
    world.LaunchOrderEffect = &LaunchUnitOrderEffect;
    // A building's lifts pass units through their animation machines.
    world.AscenseurMachineFactory = &CreateAscenseurAnimStateMachine;
    // The click markers' feedback: the click effects the units load (none before they do).
    world.ClickEffetLauncher = &GetClickEffetLauncher;
    // 8: the effects and rules
    EffectsImports().GameMode = &GameModeServices();
    // 12: the network session and its message facets
    EffectsImports().IsNetworkGame = &SessionIsNetworkGame;
    EffectsImports().SendEffet = &SessionSendEffet;
    EffectsImports().SendEffetToAll = &SendEffetToAllPlayers;
    EffectsImports().PlayerCamp = &SessionPlayerCamp;
    EffectsImports().HostPlayerId = [] { return int64_t(SessionHostPlayerId()); };
    EffectsImports().IsNetworkHost = [] { return SessionIsNetworkGame() && !SessionIsJoiner(); };
    // The saves ask for the map being played and which maps are installed.
    SessionImports().MapToSave = [] { return MapToPlay(); };
    SessionImports().IsInstalledMap = &IsInstalledMapName;
    SessionImports().MatchClockToSave = &MatchClockToSave;
    InstallSavedGameHooks();
    // A network action that failed (no answer, the host gone) ends the match start-up: the loop
    // goes back to the menus, where the player chooses again.
    SessionImports().BackToMenus = &NetworkPlayBackToMenus;
    SessionImports().FillParamHooks = &FillNetworkParamHooks;
    SessionImports().PeerGone = &OnPeerGone;
    SessionImports().FillContentHooks = &FillNetworkContentHooks;
    SessionImports().FillActionHooks = &FillNetworkActionHooks;
    world.LocalPlayerId = &SessionLocalPlayerId;
    world.IsSessionPlayer = &IsSessionPlayer;
    StartNetworkPlayServices();
    // 13: the editor's Réseau tab over the session, and its layers asked by the session's
    // marker helpers (every layer shows while the editor has no window).
    InstallTournamentEditorNetwork();
    // The match loop writes each player's units as his messages go (-Digest in a network game).
    SessionImports().OwnerMessagesDone = [](uint32_t owner, uint32_t index) {
        if (TXalCluster_InAndOutGame* loop = TXalCluster_InAndOutGame::Global()) loop->OwnerMessagesDone(owner, index);
    };
    SessionImports().OwnerMessageRuns = [](uint32_t owner) {
        if (TXalCluster_InAndOutGame* loop = TXalCluster_InAndOutGame::Global()) loop->OwnerMessageRuns(owner);
    };
    SessionImports().EditorLayerShown = [](int32_t layer) {
        TTournamentEditorMainForm* form = TournamentEditorContext().MainForm;
        return !form || form->IsLayerShown(layer);
    };
    EffectsImports().Interface.ShowTextBox = &ShowTextBoxOnScreenText;
    EffectsImports().Interface.SetDecalTextureAnimation = &SetDecalTextureAnimationFromModel;
    EffectsImports().Interface.BuildDecalTextureAnimation = &BuildDecalTextureAnimationFromModel;
    EffectsImports().Interface.Scene2DPosition = &InterfaceScene2DPosition;
    EffectsImports().TargetParam.AddToTroop = &AddWarriorToTroop;
    EffectsImports().Ambient = &GameAmbientCreatureServices();
    // 3: the shell ends a match that its script ends
    EffectsImports().Shell = &GameShellServices();
    InstallResourceGeneration();
    // 9: the units: the fight rules' hit points, the objects killed with a unit, its named
    // values, sentinel mode, warp, shots and enchantments; the order blocks' and the minimap's
    // questions.
    TEffectsImports& effects = EffectsImports();
    effects.UnitHitPointsRatio = &HitPointsRatio;
    effects.TargetParam.SetHitPoints = &SetHitPoints;
    effects.ValueServices = &CombatValueServices();
    effects.AddObjectKilledWithUnit = &AddObjectKilledWithUnit;
    effects.AdditionalPropertyList = &UnitAdditionalPropertyList;
    effects.TargetParam.SetSentinelle = &SetUnitSentinelle;
    effects.TargetParam.AddInWarpOf = &AddUnitInWarpOf;
    effects.TargetParam.HasWarp = &UnitHasWarp;
    effects.TargetParam.RequestShootPosition = &AnimRequestShootPosition;
    effects.TargetParam.RequestShootEnnemy = &AnimRequestShootEnnemy;
    // The order that asks it plays an enchantment: at once, on the first machine.
    effects.Misc.RequestAnimAction = &AnimRequestEnchantement;
    world.OrderParamServices = &UnitsOrderParamServices();
    RenderWorldImports().MinimapUnitInfo = &UnitsMinimapUnitInfo();
    // 10: the selection's and the input's answers to the conditions, over the units'; the
    // effects' group and selection hooks, the keys'.
    effects.ConditionServices = &UiConditionServices();
    effects.Misc.FillSelectionGroup = &FillSelectionGroupFromEffects;
    effects.Misc.SelectUnits = &SelectUnitsFromEffects;
    FillSelectionKeyCommandHooks();
    // 11: the sound controller while one lives.
    effects.Sound = [] { return static_cast<IISoundControler*>(TSoundControler::Global()); };
    // The interface's own table: the editor's windows for input scripts, the minimap's pick
    // (the camera's description of the view is filled with the camera's keys above).
    UiImports().FormsForInputScript = &EditorFormsForInputScript;
    UiImports().PickOnDynamicLandPosition = &PickIsOnDynamicLandPosition;
    // 11: the sound's output (the SDL one; a capture opens none) and where the view looks.
    SoundImports().OpenOutput = [](TDirectSound& device, std::string& error) { return device.OpenDefaultOutput(error); };
    SoundImports().GroundAtScreenCenter = &GroundPickedAtScreenCenter;
    // The units' own table: keys, map objects and include scripts, edit boxes, the session.
    TUnitsImports& units = UnitsImports();
    // The factories file's entries create their units under the mouse.
    units.BindUnitCreationKey = [](int factory, char key, const std::string& name, int index) {
        TXalKey_For_UnitCreation::Create(factory, key, name, index,
                                         [](int f, int i) { CreateUnitUnderMouseForUsineEntry(f, i); });
    };
    units.LoadObjets3DFolder = &LoadMapObjectsFolder;
    units.LoadEffetMapFolder = &LoadIncludedEffetMapFolder;
    units.MakeEditBox = &MakeMapObjectEditBox;
    units.NetworkSessionInfo = &NetworkSessionInfo;
    units.MakeOutput = [](TunitBalise* unit) -> TSuperXalObject* { return TDecisionOutputUnit::Create(unit); };
    units.ShowDebugUnitTexts = &ShowSelectedUnitDebugTexts;
}

void UninstallLibraryImports() {
    FoundationImports().AssertHook = nullptr;
    FoundationImports().AssertBreakHook = nullptr;
    FoundationImports().StreamCipher = nullptr;
    FoundationImports().ProfileTurn = nullptr;
    FoundationImports().TranslationText = nullptr;
    QDLImports() = TQDLImports{};
    FoundationImports().HeapCensusWriter = nullptr;
    TRenderSceneImports& scene = RenderSceneImports();
    scene.CameraEnvironment = nullptr;
    scene.RegisterCameraInput = nullptr;
    scene.CreateMapMobilePosition = nullptr;
    scene.BuildGraphicCaracOn = nullptr;
    scene.KillMapMobilePosition = nullptr;
    ClearCameraKeyCommandHooks();
    ClearDeveloperKeyCommandHooks();
    TWorldImports& world = WorldImports();
    world.CurrentTerrainBoxTree = nullptr;
    world.LaunchMarkerEffect = nullptr;
    world.LaunchOrderEffect = nullptr;
    world.AscenseurMachineFactory = nullptr;
    world.ClickEffetLauncher = nullptr;
    world.EffetContextParamFactory = nullptr;
    world.OrderParamServices = nullptr;
    RenderWorldImports().MinimapUnitInfo = nullptr;
    if (EffectsImports().GameMode == &GameModeServices()) EffectsImports().GameMode = nullptr;
    EffectsImports().IsNetworkGame = nullptr;
    EffectsImports().SendEffet = nullptr;
    EffectsImports().SendEffetToAll = nullptr;
    EffectsImports().PlayerCamp = nullptr;
    EffectsImports().HostPlayerId = nullptr;
    EffectsImports().IsNetworkHost = nullptr;
    SessionImports().MapToSave = nullptr;
    SessionImports().IsInstalledMap = nullptr;
    SessionImports().MatchClockToSave = nullptr;
    UninstallSavedGameHooks();
    SessionImports().BackToMenus = nullptr;
    SessionImports().FillParamHooks = nullptr;
    SessionImports().PeerGone = nullptr;
    SessionImports().FillContentHooks = nullptr;
    SessionImports().FillActionHooks = nullptr;
    world.LocalPlayerId = nullptr;
    world.IsSessionPlayer = nullptr;
    StopNetworkPlayServices();
    UninstallTournamentEditorNetwork();
    SessionImports().EditorLayerShown = nullptr;
    SessionImports().OwnerMessagesDone = nullptr;
    SessionImports().OwnerMessageRuns = nullptr;
    EffectsImports().Interface.ShowTextBox = nullptr;
    EffectsImports().Interface.SetDecalTextureAnimation = nullptr;
    EffectsImports().Interface.BuildDecalTextureAnimation = nullptr;
    EffectsImports().Interface.Scene2DPosition = nullptr;
    EffectsImports().TargetParam.AddToTroop = nullptr;
    if (EffectsImports().Ambient == &GameAmbientCreatureServices()) EffectsImports().Ambient = nullptr;
    if (EffectsImports().Shell == &GameShellServices()) EffectsImports().Shell = nullptr;
    UninstallResourceGeneration();
    TEffectsImports& effects = EffectsImports();
    effects.UnitHitPointsRatio = nullptr;
    effects.TargetParam.SetHitPoints = nullptr;
    effects.ValueServices = nullptr;
    effects.AddObjectKilledWithUnit = nullptr;
    effects.AdditionalPropertyList = nullptr;
    effects.TargetParam.SetSentinelle = nullptr;
    effects.TargetParam.AddInWarpOf = nullptr;
    effects.TargetParam.HasWarp = nullptr;
    effects.TargetParam.RequestShootPosition = nullptr;
    effects.TargetParam.RequestShootEnnemy = nullptr;
    effects.Misc.RequestAnimAction = nullptr;
    effects.ConditionServices = nullptr;
    effects.Misc.FillSelectionGroup = nullptr;
    effects.Misc.SelectUnits = nullptr;
    ClearSelectionKeyCommandHooks();
    effects.Sound = nullptr;
    UnitsImports() = TUnitsImports{};
    UiImports().FormsForInputScript = nullptr;
    UiImports().PickOnDynamicLandPosition = nullptr;
    SoundImports() = TSoundImports{};
    UninstallDataLanguageImports();
}

std::vector<TImportStatus> LibraryImportStatus() {
    std::vector<TImportStatus> r;
    for (const TImportSlot& s : AllSlots()) {
        TImportStatus st;
        st.Name = s.FullName();
        st.Filled = s.Filled;
        if (const TWaitingImport* w = WaitingEntry(st.Name)) {
            st.WaitingFor = w->Subsystem;
            st.Why = w->Why;
        }
        r.push_back(std::move(st));
    }
    return r;
}

std::vector<std::string> NullImportTexts() {
    std::vector<std::string> r;
    for (const TImportStatus& s : LibraryImportStatus()) {
        if (s.Filled) continue;
        if (s.WaitingFor)
            r.push_back("Import waiting : " + s.Name + " (subsystem " + std::to_string(s.WaitingFor) + ", " +
                        SubsystemName(s.WaitingFor) + ": " + s.Why + ")");
        else
            r.push_back("Import missing : " + s.Name);
    }
    return r;
}

std::vector<std::string> StaleImportMarks() {
    const TImportSlots slots = AllSlots();
    std::vector<std::string> r;
    for (const TWaitingImport& w : kWaiting) {
        bool found = false;
        for (const TImportSlot& s : slots) found = found || s.FullName() == w.Name;
        if (!found) r.push_back(w.Name);
    }
    return r;
}

void ReportNullImports() {
    for (const std::string& line : NullImportTexts()) SendDebugMessage(line);
}
