#include "game/modules/XalCluster_InAndOutGame.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/modules/ModuleSteps.h"
#include "app/modules/QuitGame.h"
#include "app/tasks/TaskControlerKardun.h"
#include "editor/tasktest/TaskTestManager.h"
#include "effects/rules/ScriptFonction.h"
#include "foundation/object/XalException.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "game/startup/LibraryImports.h"
#include "game/match/MatchFolders.h"
#include "game/network/NetworkPlay.h"
#include "world/WorldImports.h"
#include "game/match/PartieKardun.h"
#include "game/saves/SavedGames.h"
#include "game/modules/XalClusterMapAndUnit.h"
#include "game/modules/XalCluster_FreeInterface2D.h"
#include "game/modules/XalCluster_InitInGame.h"
#include "game/modules/XalCluster_LoadMenuInterface2D.h"
#include "game/modules/XalCluster_LoadObjets3D.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "game/modules/XalCluster_Loading.h"
#include "game/modules/XalCluster_OutGame.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/SystemInfo.h"
#include "platform/UserStore.h"
#include "platform/TerminatingSignal.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/files/DirectoryManager.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "session/SessionContext.h"
#include "session/net/SessionEffects.h"
#include "session/saves/SauvegardeManager.h"
#include "render/core/images/Targa.h"
#include "ui/UiContext.h"
#include "world/units/Camp.h"
#include "ui/input/UserInputScript.h"
#include "ui/menus/MenuLoadSave.h"
#include "platform/FileSystem.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalCluster_InAndOutGame)
void TXalCluster_InAndOutGame::BindProperties(TPropertyBinder<TXalCluster_InAndOutGame>& b) {
    b.readonly("PlayMapInSender", &TXalCluster_InAndOutGame::GetPlayMapInSender);
    b.readonly("QuitToMenu", &TXalCluster_InAndOutGame::GetQuitToMenu);
}

namespace {
TXalCluster_InAndOutGame* gInAndOutGame = nullptr;

std::string ExceptionClassName(const std::exception& e) {
    const char* raw = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(raw);
}

const TModuleStep kStartSteps[] = {{"close and free the splash window", 3, nullptr}};
const TModuleStep kMinimiseSteps[] = {{"TXalDirectX8Init.MinimizeWindow", 4, nullptr}};
// Filled with the save manager: refreshes the save index and saves as "PanicSave" without a
// screenshot.
const TModuleStep kPanicSaveSteps[] = {{"panic save \"PanicSave\"", 12, nullptr}};
const TModuleStepRegistrar kStartRegistrar{"TXalCluster_InAndOutGame", kStartSteps};
const TModuleStepRegistrar kMinimiseRegistrar{"TXalCluster_InAndOutGame", kMinimiseSteps};
const TModuleStepRegistrar kPanicSaveRegistrar{"TXalCluster_InAndOutGame", kPanicSaveSteps};

// The intro's length when no key or click ends it first.
constexpr double kIntroSeconds = 8.0;

std::string LastStep(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}
}  // namespace

TXalCluster_InAndOutGame* TXalCluster_InAndOutGame::Global() { return gInAndOutGame; }

TXalCluster_InAndOutGame::TMapNameOfSender& TXalCluster_InAndOutGame::MapNameOfSender() {
    static TMapNameOfSender f;
    return f;
}

TXalCluster_InAndOutGame::TSaveIndexLookup& TXalCluster_InAndOutGame::SaveIndex() {
    static TSaveIndexLookup f;
    return f;
}

namespace {
// For the map scripts: true when the run ends with its match (see MatchEndsTheRun).
void MatchEndsTheRunScript(TXalVariant& result) {
    const TXalCluster_InAndOutGame* game = TXalCluster_InAndOutGame::Global();
    result = TXalVariant::FromBool(game && game->MatchEndsTheRun());
}
}  // namespace

void TXalCluster_InAndOutGame::RegisterVarGlobal() {
    inherited::RegisterVarGlobal();
    gInAndOutGame = this;
}

void TXalCluster_InAndOutGame::ReleaseResources() {
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->IsRegistered(this)) db->ForgetObject(this);
    for (TXalCluster** p : {&FMouse, &FIntro, &FMenuInterface, &FOutGame, &FInitInGame, &FMapAndUnit, &FObjets3D,
                            &FFirstLoading, &FLoading}) {
        FreeClusterTree(*p);
        *p = nullptr;
    }
    XalFreeAndNil(FPlayMapInSender);
    XalFreeAndNil(FQuitToMenuEvent);
    if (gInAndOutGame == this) gInAndOutGame = nullptr;
    inherited::ReleaseResources();
}

TXalCluster* TXalCluster_InAndOutGame::CreatePhase(TPhase phase) {
    switch (phase) {
        case TPhase::Mouse:
            return XalNew<TXalCluster_LoadQDL>("M3D/MOUSE", false, "DataLight\\Interface2D\\Mouse\\*.qdl");
        case TPhase::Intro: {
            auto* intro = XalNew<TXalCluster_FreeInterface2D>("M3D/INTRO", "DataLight\\Interface2D\\Intro\\*.qdl");
            intro->SetEnding(kIntroSeconds, true);
            return intro;
        }
        case TPhase::MenuInterface: return XalNew<TXalCluster_LoadMenuInterface2D>();
        case TPhase::OutGame: return XalNew<TXalCluster_OutGame>();
        case TPhase::InitInGame: return XalNew<TXalCluster_InitInGame>();
        case TPhase::MapAndUnit: return XalNew<TXalClusterMapAndUnit>();
        case TPhase::Objets3D: return XalNew<TXalCluster_LoadObjets3D>();
        case TPhase::FirstLoading: return XalNew<TXalCluster_Loading>("MainFrame_FirstLoading");
        case TPhase::Loading: return XalNew<TXalCluster_Loading>("MainFrame");
    }
    return nullptr;
}

bool TXalCluster_InAndOutGame::Watched() const { return platform::HasDisplay(); }

TXalCluster* TXalCluster_InAndOutGame::GetPhase(TPhase phase) const {
    switch (phase) {
        case TPhase::Mouse: return FMouse;
        case TPhase::Intro: return FIntro;
        case TPhase::MenuInterface: return FMenuInterface;
        case TPhase::OutGame: return FOutGame;
        case TPhase::InitInGame: return FInitInGame;
        case TPhase::MapAndUnit: return FMapAndUnit;
        case TPhase::Objets3D: return FObjets3D;
        case TPhase::FirstLoading: return FFirstLoading;
        case TPhase::Loading: return FLoading;
    }
    return nullptr;
}

void TXalCluster_InAndOutGame::DeclareSubClusters() {
    FOutGame = CreatePhase(TPhase::OutGame);
    FInitInGame = CreatePhase(TPhase::InitInGame);
    FMapAndUnit = CreatePhase(TPhase::MapAndUnit);
    FObjets3D = CreatePhase(TPhase::Objets3D);
    FMenuInterface = CreatePhase(TPhase::MenuInterface);
    FMouse = CreatePhase(TPhase::Mouse);
    FIntro = CreatePhase(TPhase::Intro);
    inherited::DeclareSubClusters();
}

// ---- requests ----

const std::string& TXalCluster_InAndOutGame::GetMapToPlay() const { return MapToPlay(); }

bool TXalCluster_InAndOutGame::SetMapToPlay(const std::string& name) {
    const std::string installed = InstalledMapName(name);
    if (installed.empty()) {
        SendDebugMessage("Map \"" + name + "\" refused: not an installed map");
        return false;
    }
    ::SetMapToPlay(installed);
    return true;
}

bool TXalCluster_InAndOutGame::PlayMap(const std::string& name) {
    if (!SetMapToPlay(name)) return false;
    FEndOfLoop = true;
    FPlayRequested = true;
    if (!SameTextCI(MapToPlay(), FMapPlaying)) FMapChange = true;
    return true;
}

void TXalCluster_InAndOutGame::QuitToMenu() {
    FBackToMenu = true;
    FMapChange = true;
    FEndOfLoop = true;
}

void TXalCluster_InAndOutGame::EndMatch() {
    // Test tasks keep the map full of fighters for as many turns as asked: a camp's defeat
    // does not end their run (playing the map again would start the tasks over).
    if (FInMatch && !FRun.TaskTest.empty()) {
        SendDebugMessage("Match end left aside: test tasks are running");
        return;
    }
    FEndOfLoop = true;
    if (FInMatch && FRun.QuitsAtMatchEnd()) FQuitAfterMatch = true;
}

bool TXalCluster_InAndOutGame::LoadSavedGame(const std::string& saveName) {
    TSaveEntry entry;
    if (!SaveIndex() || !SaveIndex()(saveName, entry)) {
        SendDebugMessage("Saved game \"" + saveName + "\" refused: not in the save index");
        return false;
    }
    if (!IsSingleNameComponent(entry.Folder) || (!entry.PackName.empty() && !IsSingleNameComponent(entry.PackName))) {
        SendDebugMessage("Saved game \"" + saveName + "\" refused: its folder or pack is not a single name");
        return false;
    }
    if (!SetMapToPlay(entry.MapName)) return false;
    if (auto* objets = dynamic_cast<TXalCluster_LoadObjets3D*>(FObjets3D))
        objets->SetSavedGame(entry.Folder, entry.PackName);
    FResumed = entry;
    FEndOfLoop = true;
    FPlayRequested = true;
    if (!SameTextCI(entry.MapName, FMapPlaying)) FMapChange = true;
    return true;
}

void TXalCluster_InAndOutGame::OnPlayMapInSender(TSuperXalObject* sender, int32_t) {
    std::string name;
    if (MapNameOfSender()) name = MapNameOfSender()(sender);
    else if (sender) name = LastStep(GetQDLName(sender));
    PlayMap(name);
}

void TXalCluster_InAndOutGame::OnQuitToMenu(TSuperXalObject*, int32_t) { QuitToMenu(); }

void TXalCluster_InAndOutGame::ClearRequests() { FPlayRequested = FBackToMenu = FMapChange = FEndOfLoop = false; }

bool TXalCluster_InAndOutGame::ShouldStopLoop() {
    if (FInMatch && FQuitAfterMatch) {
        TTaskControlerKardun* c = TTaskControlerKardun::Global();
        const int32_t turns = FRunTurns + (c && FMatchFirstStep >= 0 ? c->GetNoTour() - FMatchFirstTurn : 0);
        ReportMatchEnd(turns);
        // The match's end: the digest is written as at the end of its counted turns.
        if (!FDigestFile.empty() && !FNetworkDigest) WriteUnitDigest(FDigestFile);
        std::printf("Match end : turn %d\n", int(turns));
        std::fflush(stdout);
        throw EQuitGame("Match of " + std::to_string(turns) + " turns ended by its script", 1);
    }
    if (FInMatch && (FBackToMenu || FMapChange || FEndOfLoop)) return true;
    if (FInMatch) BeforeMatchTurn();
    if (FInMenus && FMenuWaitNs > 0 && !FPlayRequested && platform::MonotonicNs() - FMenusSinceNs > FMenuWaitNs) {
        const std::string message = "Nobody chooses a map in the menus of a headless run: -map names the map to play "
                                    "(for instance -map=Duel); the menus waited " +
                                    std::to_string(FMenuWaitNs / 1000000000) + " s (-MenuWait)";
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        SendDebugMessage(message);
        throw EQuitGame(message, 0, true);
    }
    return FInMenus && FPlayRequested;
}

void TXalCluster_InAndOutGame::BeforeMatchTurn() {
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    if (!c) return;
    if (FMatchFirstStep < 0) {
        FMatchFirstStep = c->GetStepCount();
        FNextShot = c->GetGameTime() + FShotEvery;
        StartMatchTurns();
    }
    // A network match's turns wait for a silent peer; on a screen under a window that lets the
    // player go on without him.
    if (SessionIsNetworkGame()) HoldTurnForSilentPeers(FSilentPeerWaived);
    if (!FRun.Headless && c->GetStepCount() % 20 == 0) FMostUnitsInView = std::max(FMostUnitsInView, CountUnitsInView());
    auto* scene = TXalGraphicScene_3D_PrincipaleTournament::Global();
    // The frame after the request took the picture.
    if (FShotPending && scene && !scene->TakeAScreenShot) {
        FShotPending = false;
        if (!scene->LastScreenShotName().empty())
            SendDebugMessage("Screenshot : " + scene->ScreenShotPath(scene->LastScreenShotName()));
    }
    if (FShotEvery > 0 && c->GetGameTime() >= FNextShot) {
        FNextShot += FShotEvery;
        if (scene) {
            // What the program wrote beside itself goes to the user's data folder.
            scene->ScreenShotFolder = platform::UserDataFolder();
            scene->TakeAScreenShot = FShotPending = true;
        }
    }
    if (FNetworkDigest) WriteDueDigests();
    // Both counts run across the run's matches.
    const int32_t turns = FRunSteps + c->GetStepCount() - FMatchFirstStep;
    if (FTurnLimit > 0 && turns >= FTurnLimit)
        throw EQuitGame("Match of " + std::to_string(turns) + " turns played (-QuitAfterTurns)", 1);
    // Turns of the game clock: a paused step is no turn of the match.
    const int32_t matchTurns = FRunTurns + c->GetNoTour() - FMatchFirstTurn;
    if (!FDigestEachTurnFile.empty() && !SessionIsNetworkGame()) AppendTurnDigest(FDigestEachTurnFile, matchTurns);
    if (FSaveAtTurn >= 0 && matchTurns >= FSaveAtTurn) {
        SaveAtTurn(matchTurns);
        FSaveAtTurn = -1;
        // Without a length of its own the run was for the save.
        if (FRun.MatchTurns == 0 && !FRun.EndAtOnce)
            throw EQuitGame("Match saved at turn " + std::to_string(matchTurns) + " (-SaveAtTurn)", 1);
    }
    // A network match with a digest plays on until each other player's messages have run here
    // and his units were written, so that its digest holds every player's: at the clock's pace,
    // so that a slower machine catches up, and a minute at most; a session left alone has no one
    // more to wait for.
    constexpr int64_t kPlayOnNs = 60'000'000'000;
    const bool ownersUnheard = FOwnersToHear > 0 && FNetworkDigest &&
                               int32_t(FRemoteOwnersWritten.size()) < FOwnersToHear && SessionOtherPlayers() > 0 &&
                               (!FPlayingOnForOwners || platform::MonotonicNs() - FPlayOnStartNs < kPlayOnNs);
    if (FRun.MatchTurns > 0 && matchTurns >= FRun.MatchTurns && ownersUnheard && !FPlayingOnForOwners) {
        FPlayingOnForOwners = true;
        FPlayOnStartNs = platform::MonotonicNs();
        c->SetExactTurns(false);
        SendDebugMessage("Match end : " + std::to_string(matchTurns) +
                         " turns, played on until every other player's units are written here");
    }
    if ((FRun.MatchTurns > 0 && matchTurns >= FRun.MatchTurns && !ownersUnheard) || FRun.EndAtOnce) {
        ReportMatchEnd(matchTurns);
        // A network game's digest was written owner by owner as the messages went.
        if (!FDigestFile.empty() && !FNetworkDigest) WriteUnitDigest(FDigestFile);
        // The digests due were written above; those not due yet stay out: the effects of a
        // message still under way would show half done.
        FNetworkDigest = false;
        throw EQuitGame("Match of " + std::to_string(matchTurns) + " turns played (-MatchTurns)", 1);
    }
}

void TXalCluster_InAndOutGame::StartMatchTurns() {
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    FMatchFirstTurn = c ? c->GetNoTour() : 0;
    FMatchStartTime = c ? c->GetGameTime() : 0;
    if (FResumed.MatchTurn >= 0) {
        // The saved match goes on: its turns and seconds count from where it was saved.
        FRunTurns = FResumed.MatchTurn;
        FRunSeconds = FResumed.MatchSeconds;
        XalRandomGenerator().Seed(FResumed.RandomState);
        XalVisualRandomGenerator().Seed(FResumed.VisualRandomState);
        SendDebugMessage("Saved game : match resumed at turn " + std::to_string(FResumed.MatchTurn));
    }
    FResumed = TSaveEntry{};
    // A network match nobody watches still goes at the clock's pace: its peers may have windows
    // (whose turns are clocked), and a link's silence is measured in time, not turns. A
    // computer-only match on a screen too: someone may watch it, at 20 turns a second.
    const bool watchedComputerMatch = FRun.ComputerOnly && !FRun.Headless && !FRun.Scripted;
    const bool paced = FRun.ExactTurns() && (SessionIsNetworkGame() || watchedComputerMatch);
    if (c) {
        c->SetExactTurns(FRun.ExactTurns());
        c->SetPacedTurns(paced);
    }
    if (FRun.ExactTurns())
        SendDebugMessage(std::string("Match turns : exact, ") + (paced ? "paced at the clock" : "without sleep") + " (" +
                         (FRun.ComputerOnly ? "computer-only match" : FRun.Scripted ? "input script" : "headless") +
                         (paced ? SessionIsNetworkGame() ? ", network game" : ", on a screen" : "") + ")");
    // The game states joiners asked for while this host was loading its map.
    AnswerHeldGameStates();
    // A host's joiners catch up before its first turn, so they see the whole match.
    if (FWaitJoiners > 0) HoldMatchForJoiners(FWaitJoiners);
    // A joiner that would otherwise race through its turns before its host has begun.
    if (FRun.ExactTurns() && SessionIsNetworkGame()) HoldMatchForHost();
    // The players there now: a host's joiners, or a joiner's host and fellow joiners.
    FOwnersToHear = FWaitJoiners > 0 ? FWaitJoiners : FRun.ExactTurns() ? SessionOtherPlayers() : 0;
    FRemoteOwnersWritten.clear();
    FPlayingOnForOwners = false;
    if (!FDigestFile.empty() && SessionIsNetworkGame()) {
        // Each player's units, every time his messages went out from here or ran here.
        FNetworkDigest = true;
        platform::WriteWholeFile(FDigestFile, "");
        SendDebugMessage("Digest : network game, each player's units written to " + FDigestFile + " as his messages go");
    }
    if (FRun.ExtraSoldiers > 0)
        SendDebugMessage("Extra soldiers : " + std::to_string(AddSoldierRanks(FRun.ExtraSoldiers)) +
                         " foot soldiers built (-ExtraSoldiers=" + std::to_string(FRun.ExtraSoldiers) + ")");
    if (FRun.ComputerOnly) {
        SendDebugMessage("Computer-only match : " + std::to_string(PrepareComputerCamps()) +
                         " camp(s) played by the computer, with their quadtrees");
    } else if (!SessionIsNetworkGame()) {
        const TCamp* camp = PreparePlayerCamp();
        SendDebugMessage(std::string("Solo match : the player commands ") + (camp ? "camp " + camp->Nom : "no camp"));
    }
    // The test tasks' keys, written as any developer tool writes them, once the world stands.
    if (!FRun.TaskTest.empty()) {
        TTaskTestManager* tests = TTaskTestManager::CreateWhenNone();
        const int running = tests ? tests->ApplyTaskList(FRun.TaskTest) : 0;
        SendDebugMessage("Test tasks : " + FRun.TaskTest + " asked, " + std::to_string(running) + " running");
    }
}

void TXalCluster_InAndOutGame::EndMatchTurns() {
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    if (!c || FMatchFirstStep < 0) return;
    FRunSteps += c->GetStepCount() - FMatchFirstStep;
    FRunTurns += c->GetNoTour() - FMatchFirstTurn;
    FRunSeconds += c->GetGameTime() - FMatchStartTime;
    FMatchFirstStep = -1;
}

void TXalCluster_InAndOutGame::OwnerMessagesDone(uint32_t owner, uint32_t index) {
    if (!FNetworkDigest) return;
    const TWorldImports& w = WorldImports();
    // This machine's own messages: sent now, its units are as they were sent.
    if (w.LocalPlayerId && w.LocalPlayerId() == owner) {
        AppendOwnerDigest(FDigestFile, owner, index);
        return;
    }
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    FPendingDigests.push_back({owner, index, (c ? c->GetNoTour() : 0) + kDigestDelayTurns});
}

void TXalCluster_InAndOutGame::OwnerMessageRuns(uint32_t owner) {
    // His units at his last index would show this message half done: that moment is given up
    // here (the other machines' lines of it are then compared with none), and no message of his
    // waits for a digest.
    FPendingDigests.erase(std::remove_if(FPendingDigests.begin(), FPendingDigests.end(),
                                         [owner](const TPendingDigest& d) { return d.Owner == owner; }),
                          FPendingDigests.end());
}

void TXalCluster_InAndOutGame::WriteDueDigests() {
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    const int32_t now = c ? c->GetNoTour() : 0;
    size_t kept = 0;
    for (const TPendingDigest& d : FPendingDigests) {
        if (d.DueTurn <= now) {
            AppendOwnerDigest(FDigestFile, d.Owner, d.Index);
            FRemoteOwnersWritten.insert(d.Owner);
        } else
            FPendingDigests[kept++] = d;
    }
    FPendingDigests.resize(kept);
}

void TXalCluster_InAndOutGame::ReportMatchEnd(int32_t turns) {
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    const double seconds = FRunSeconds + (c && FMatchFirstStep >= 0 ? c->GetGameTime() - FMatchStartTime : 0);
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    SendDebugMessage("Match end : " + std::to_string(turns) + " turns, " + time + " game seconds");
    const std::vector<std::string> units = DescribeUnits();
    SendDebugMessage("Match end : " + std::to_string(units.size()) + " unit(s) on the map");
    for (const std::string& u : units) SendDebugMessage("Unit : " + u);
    // What a window's match owes to the rules that time units by the view (the README lists them).
    if (!FRun.Headless)
        SendDebugMessage("Match end : at most " + std::to_string(FMostUnitsInView) +
                         " unit(s) in view at once, timed by the view's rules");
}

void TXalCluster_InAndOutGame::SaveAtTurn(int32_t turns) {
    if (!FDigestFile.empty()) {
        WriteUnitDigest(FDigestFile);
        // The digest is the save's; the end of the match writes none over it.
        FDigestFile.clear();
    }
    TSauvegardeManager_Vargant* saves = TSauvegardeManager_Vargant::GlobalOrCreate();
    saves->RefreshSaveList();
    // With its picture, as the save menu takes it (none when the device gives nothing).
    TTarga* picture = TakeSaveScreenShot();
    const bool saved = saves->SaveGame(kQuickSaveName, picture);
    XalFree(picture);
    SendDebugMessage("Saved game : " + std::string(kQuickSaveName) + (saved ? " saved" : " NOT saved") + " at turn " +
                     std::to_string(turns));
}

bool TXalCluster_InAndOutGame::LoadCommandLineSave(const std::string& name) {
    TSauvegardeManager_Vargant* saves = TSauvegardeManager_Vargant::GlobalOrCreate();
    saves->RefreshSaveList();
    if (LoadSavedGame(name)) {
        SendDebugMessage("Saved game : " + name + " loads first (-LoadSave)");
        return true;
    }
    // A save the index knows and would not load (damaged: the player was told why).
    const bool refused = saves->FindSave(name) != nullptr;
    std::string message = refused ? "Saved game \"" + name + "\" refused, nothing of it loaded"
                                  : "Saved game \"" + name + "\" not found among the " +
                                        std::to_string(saves->GetSaveCount()) + " save(s) of the user's data";
    // A pack that could not be read may be the one asked for: the player learns which is damaged.
    if (!refused)
        for (const std::string& damaged : saves->GetDamagedPacks()) message += "; the save file " + damaged + " is damaged";
    std::fprintf(stderr, "%s\n", message.c_str());
    SendDebugMessage(message);
    // The command line asked for what is not there: the engine came up, so the next start has
    // nothing to ask about the settings.
    if (!platform::HasDisplay()) QuitGameInOrder(EQuitGame(message, 1, true));
    return false;
}

bool TXalCluster_InAndOutGame::GetMatchClock(int32_t& turn, double& seconds) const {
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    if (!c || !FInMatch || FMatchFirstStep < 0) return false;
    turn = FRunTurns + c->GetNoTour() - FMatchFirstTurn;
    seconds = FRunSeconds + c->GetGameTime() - FMatchStartTime;
    return true;
}

void TXalCluster_InAndOutGame::SeedMatch() {
    if (FResumed.MatchTurn >= 0) {
        // Its generators come back at its first turn, its objects built: their building draws
        // nothing the saved match would have.
        SendDebugMessage("Match seed : the save's, from turn " + std::to_string(FResumed.MatchTurn));
        return;
    }
    const TPartieKardun* p = TPartieKardun::Global();
    uint32_t seed = p ? p->Seed : 0;
    if (seed == 0) seed = uint32_t(platform::MonotonicNs() ^ (platform::MonotonicNs() >> 32)) | 1u;
    XalRandomize(seed);
    SendDebugMessage("Match seed : " + std::to_string(seed));
}

void TXalCluster_InAndOutGame::CheckCommandLineMap(bool& menusFirst) {
    const std::string asked = MapToPlay();
    if (asked.empty() || SetMapToPlay(asked)) return;
    std::string root;
    if (TDirectoryManager* dm = DirectoryManager()) root = dm->GetRoot();
    std::string searched = MapFolder(asked);
    if (asked.size() > 3 && SameTextCI(asked.substr(0, 3), "Map")) searched += " and " + MapFolder(asked.substr(3));
    const std::string message = "Map \"" + asked + "\" not found: no folder " + searched + " in the data of " + root;
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    SendDebugMessage(message);
    ::SetMapToPlay("");
    // As for a missing save: refused, not crashed.
    if (!platform::HasDisplay()) QuitGameInOrder(EQuitGame(message, 1, true));
    menusFirst = true;
}

// ---- the loop ----

void TXalCluster_InAndOutGame::QuitIfTerminated() {
    // The steps quit by themselves; a window closed while nothing stepped (a load, a loading
    // screen) is seen here and is the user's quit all the same.
    // A signal caught between two steps counts too: a map's unload and load pump no messages.
    if (platform::TakeTerminatingSignal()) QuitGameInOrder(EQuitGame("Application terminated outside a step", 1));
}

void TXalCluster_InAndOutGame::RunPhase(TXalCluster* phase) {
    if (phase) phase->Run();
    QuitIfTerminated();
}

void TXalCluster_InAndOutGame::ShutPhase(TXalCluster* phase) {
    if (phase) phase->Shutdown();
    QuitIfTerminated();
}

void TXalCluster_InAndOutGame::RunAndShutLoading(TXalCluster* loading) {
    RunPhase(loading);
    ShutPhase(loading);
}

void TXalCluster_InAndOutGame::RunLoopAndCheck() {
    RunLoop();
    QuitIfTerminated();
}

void TXalCluster_InAndOutGame::Initialise() {
    inherited::Initialise();
    // Before any map script can ask it.
    RegisterScriptFonction("MatchEndsTheRun", &MatchEndsTheRunScript);
    if (!FPlayMapInSender)
        FPlayMapInSender = XalNew<TXalNotifyEventObject_WithEvent>(
            TXalNotifyEvent::Of<&TXalCluster_InAndOutGame::OnPlayMapInSender>(this));
    if (!FQuitToMenuEvent)
        FQuitToMenuEvent =
            XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TXalCluster_InAndOutGame::OnQuitToMenu>(this));
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (!db->IsRegistered(this)) db->AddObject(kDatabaseName, this);
    // Every module's table is known by now: the log says once what later subsystems still owe.
    const std::vector<std::string> waiting = PendingModuleSteps();
    SendDebugMessage("Steps still waiting for later subsystems : " + std::to_string(waiting.size()));
    for (const std::string& w : waiting) SendDebugMessage("Waiting : " + w.substr(w.find(" : ") + 3));
    // A binding that fills no row would leave its step waiting without a word.
    if (const TModuleStepRegistry* steps = ProgramSteps())
        for (const std::string& p : StepBindingProblems(*steps)) SendDebugMessage(p);
    // And what the libraries' import tables still lack.
    ReportNullImports();
    RunModuleSteps(*this, kStartSteps);

    bool menusFirst = true;
    bool intro = true;
    if (TXalLigneCommande* cl = XalLigneCommande()) {
        menusFirst = cl->GetBool(kStartWindowOption);
        // The match object took "-map" already; the module made before it (tests) reads it here.
        std::string map;
        cl->GetValue("-map", map);
        if (!TPartieKardun::Global() && !map.empty()) ::SetMapToPlay(map);
        intro = !(cl->IsDeclared("-intro") && cl->GetInt("-intro") == 0);
        FShotEvery = cl->IsDeclared("-ShotEvery") ? std::max(0, cl->GetInt("-ShotEvery")) : 0;
        FTurnLimit = cl->IsDeclared("-QuitAfterTurns") ? std::max(0, cl->GetInt("-QuitAfterTurns")) : 0;
        std::string saveAt;
        cl->GetValue("-SaveAtTurn", saveAt);
        FSaveAtTurn = saveAt.empty() ? -1 : std::max(0, XalTextToInt(saveAt));
        cl->GetValue("-Digest", FDigestFile);
        cl->GetValue("-DigestEachTurn", FDigestEachTurnFile);
        if (!FDigestEachTurnFile.empty()) platform::WriteWholeFile(FDigestEachTurnFile, "");
        FWaitJoiners = std::max(0, cl->GetInt("-WaitJoiners"));  // undeclared: 0
    }
    FRun = ReadMatchRunOptions(XalLigneCommande(), !Watched());
    FRun.EndAtOnce = GivesMatchTurnsZero(platform::ProcessArguments());
    FRun.MapGiven = GivesMap(platform::ProcessArguments());
    FRun.Scripted = !InputScriptArgument(platform::ProcessArguments()).empty();
    // A script's turns are its frames from the main menu on: the menus and the loading screens
    // count exact turns too, so that it reaches the match on the same turn every time.
    if (FRun.Scripted)
        if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) c->SetExactTurns(true);
    std::string loadSave;
    if (TXalLigneCommande* cl = XalLigneCommande()) cl->GetValue("-LoadSave", loadSave);
    // Without a map asked for (the option's default is no choice) the main menu chooses one. A
    // map asked for is played at once when nobody chooses the match (computer-only, counted
    // turns) or nobody could (headless).
    if (!FRun.MapGiven) menusFirst = true;
    else if (FRun.StraightToMatch()) menusFirst = false;
    // A network game set up at the start window plays its session's map.
    std::string networkMap;
    const bool networkGame = NetworkGameChosen(networkMap);
    // A match nobody chooses, with nobody at the menus to choose its map, would never begin.
    if (!FRun.MapGiven && FRun.NobodyChooses() && FRun.Headless && loadSave.empty() && !networkGame) {
        const std::string message = FRun.NobodyChoosesOption() +
                                    " plays the map that -map names, and none was given (for instance -map=Duel)";
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        SendDebugMessage(message);
        QuitGameInOrder(EQuitGame(message, 0, true));
    }
    // A headless run with nothing to play and no script to choose waits in the menus only so long:
    // nobody is there to choose (tests that interrupt an idle start pass -MenuWait=0).
    if (FRun.Headless && !FRun.MapGiven && !FRun.Scripted && loadSave.empty() && !networkGame)
        if (TXalLigneCommande* cl = XalLigneCommande())
            FMenuWaitNs = int64_t(std::max(0, cl->GetInt("-MenuWait"))) * 1000000000;
    CheckCommandLineMap(menusFirst);
    if (networkGame && SetMapToPlay(networkMap)) menusFirst = false;
    if (!loadSave.empty() && LoadCommandLineSave(loadSave)) menusFirst = false;

    if (!FFirstLoading) FFirstLoading = CreatePhase(TPhase::FirstLoading);
    if (!FLoading) FLoading = CreatePhase(TPhase::Loading);

    RunPhase(FMouse);
    if (!intro) SendDebugMessage("Intro skipped (-intro=0)");
    else if (FRun.SkipsIntro()) SendDebugMessage("Intro skipped (a match nobody watches)");
    else RunPhase(FIntro);
    RunAndShutLoading(FFirstLoading);
    RunPhase(FMenuInterface);

    for (bool first = true;; first = false) {
        if (!first || menusFirst) ShowMenus();
        RunAndShutLoading(FLoading);
        ClearRequests();
        RunPhase(FInitInGame);
        PlayMaps();
        ShutPhase(FInitInGame);
    }
}

void TXalCluster_InAndOutGame::ShowMenus() {
    FInMenus = true;
    FMenusSinceNs = platform::MonotonicNs();
    // A script that has not started yet plays from the menus: its first clicks choose the map.
    if (TUserInputScriptPlayer* script = UiContext().InputScript.get(); script && !script->Started())
        script->StartWhen = [this] { return FInMenus; };
    ClearRequests();
    RunPhase(FOutGame);
    RunLoopAndCheck();
    ShutPhase(FOutGame);
    FInMenus = FInMatch = false;
}

void TXalCluster_InAndOutGame::PlayMaps() {
    do {
        FMapPlaying = MapToPlay();
        if (!IsInstalledMap(FMapPlaying)) {
            // Nothing to load: back to the menus, which wait for the player's choice.
            SendDebugMessage("No installed map to play (\"" + FMapPlaying + "\"): back to the menus");
            FMapPlaying.clear();
            return;
        }
        SeedMatch();
        FMatchFirstStep = -1;
        RunPhase(FMapAndUnit);
        Play();
        // Loading screens and menus run on the measured clock again, unless a script plays.
        if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) {
            c->SetExactTurns(FRun.Scripted);
            c->SetPacedTurns(false);
        }
        RunAndShutLoading(FLoading);
        ShutPhase(FMapAndUnit);
        FMapPlaying.clear();
    } while (!(FMapChange && FBackToMenu));
}

void TXalCluster_InAndOutGame::Play() {
    FInMatch = true;
    ClearRequests();
    do {
        RestoreSavedClocks();
        RunPhase(FObjets3D);
        RunLoopAndCheck();
        EndMatchTurns();
        ShutPhase(FObjets3D);
    } while (!FEndOfLoop);
    FInMatch = FInMenus = false;
}

void TXalCluster_InAndOutGame::RestoreSavedClocks() {
    TTaskControlerKardun* c = TTaskControlerKardun::Global();
    if (!c || FResumed.MatchTurn < 0 || FResumed.ClockTurnNumber < 0) return;
    // Set before the saved objects are built, so that what they time on the clocks counts from
    // where the saved match stood. The save was written after its turn ran and its clocks moved
    // on: the loaded match's first step is the next turn, at the time the saved match would
    // have played it (counting the saved turn again would put every rule that reads the turn
    // number one turn behind the clocks).
    c->RestoreClocks(FResumed.ClockTurnNumber, FResumed.ClockGameTime, FResumed.ClockNonPausableTime);
    SendDebugMessage("Saved game : clocks set back to turn " + std::to_string(FResumed.ClockTurnNumber) + ", " +
                     FormatFloatFixedDot(FResumed.ClockGameTime, 2) + " s of game time");
}

void TXalCluster_InAndOutGame::OnCriticalFailure(const std::exception& e) {
    const std::string message = e.what();
    if (FInMatch) {
        RunModuleSteps(*this, kMinimiseSteps);
        const platform::TDialogAnswer answer = platform::ShowDialog(
            platform::TDialogIcon::Error, platform::TDialogButtons::YesNo, "Critical Failure",
            "Critical Failure with message : " + message + "\nDo you wish to try to save your game ?\nThe game will quit after.");
        if (answer == platform::TDialogAnswer::Yes) {
            RunModuleSteps(*this, kPanicSaveSteps);
            if (kPanicSaveSteps[0].Run) platform::ShowMessage("Panic save done !");
        }
    } else {
        ShowCriticalFailure(message);
    }
    QuitGameInOrder(EQuitGame("Exception de type [" + ExceptionClassName(e) + "] de message : [" + message + "]", 0, true));
}
