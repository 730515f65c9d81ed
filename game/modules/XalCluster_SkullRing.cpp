#include "game/modules/XalCluster_SkullRing.h"

#include <cstdlib>

#include "app/forms/BinaryVersion.h"
#include "app/forms/fmVeryFirstWindow.h"
#include "app/modules/ProgramRun.h"
#include "app/modules/QuitGame.h"
#include "app/settings/DiversMetaData.h"
#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalProfile.h"
#include "foundation/services/Task.h"
#include "foundation/services/XalLogger.h"
#include "editor/tasktest/TaskTestManager.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "game/match/GameModeServices.h"
#include "game/startup/LibraryImports.h"
#include "game/startup/LibraryRegistration.h"
#include "game/startup/TopLevelModules.h"
#include "platform/Application.h"
#include "platform/Random.h"
#include "platform/SystemInfo.h"
#include "ui/cursor/MouseCursorRequestors.h"
#include "ui/input/UserInputDispatch.h"
#include "units/markers/ClickEffects.h"
#include "units/records/MapRecords.h"
#include "units/records/SaveKardun.h"
#include "units/usine/UsineDFM.h"

XAL_IMPLEMENT_CLASS(TXalCluster_SkullRing)

namespace {
TXalCluster_SkullRing* gRoot = nullptr;

// Says once a second (of the non-pausable clock) that the program is stepping.
class TTurnReport : public TTask {
    XAL_CLASS(TTurnReport, TTask)
public:
    using TTask::TTask;
    void Execute() override {
        if (const TTaskControler* c = TaskControler())
            SendDebugMessage("Step : turn " + std::to_string(c->GetNoTour()) + ", " +
                             std::to_string(c->GetRefreshRate()) + " turns a second");
        ScheduleAt(1.0);
    }
};
XAL_IMPLEMENT_CLASS(TTurnReport)
}  // namespace

TXalCluster_SkullRing* TXalCluster_SkullRing::Global() { return gRoot; }

uint32_t TXalCluster_SkullRing::SeedArgument(const std::vector<std::string>& args) {
    uint32_t seed = 0;
    // The options are resolved later, by the engine base: read as the match object reads it.
    for (size_t k = 1; k < args.size(); ++k) {
        if (args[k].size() <= 6 || XalUpperAZ(args[k].substr(0, 6)) != "-SEED=") continue;
        const char* text = args[k].c_str() + 6;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(text, &end, 10);
        seed = end && *end == 0 && *text != '-' && v <= 0xFFFFFFFFull ? uint32_t(v) : 0;
    }
    return seed;
}

TXalCluster_SkullRing::TXalCluster_SkullRing() : TXalCluster_Application(kVargantsTitle, true) {}

void TXalCluster_SkullRing::RegisterVarGlobal() {
    inherited::RegisterVarGlobal();
    gRoot = this;
    // The start-up draws too (the camps' perception trees time their purges with them, and
    // those timers run on into every match): a run given its seed draws them alike every time.
    if (const uint32_t seed = SeedArgument(platform::ProcessArguments())) XalRandomize(seed);
    else RandomizeFromClock();
}

void TXalCluster_SkullRing::ReleaseResources() {
    if (gRoot == this) {
        gRoot = nullptr;
        ReleaseSplash();
        if (TBinaryVersion* v = TBinaryVersion::Global()) XalFree(v);
    }
    inherited::ReleaseResources();
    if (!gRoot) UninstallLibraryImports();
}

void TXalCluster_SkullRing::DeclareSubClusters() {
    inherited::DeclareSubClusters();
    // Before any module exists: the listing of pending steps is right from the first line.
    RegisterLibrarySteps(Steps());
    // Every library's imports, before any module can ask for one.
    InstallLibraryImports();
    if (!TBinaryVersion::Global()) XalNew<TBinaryVersion>();
    // The splash stays while the modules come up, until a window of theirs replaces it.
    ShowSplash();
    for (const TTopLevelModule& m : TopLevelModules()) {
        if (m.Create) AddSubCluster(m.Create());
        else SendDebugMessage("Empty slot " + std::to_string(m.Slot) + " : " + m.ClassName + " (" + m.Role + ")");
    }
}

void TXalCluster_SkullRing::Initialise() {
    inherited::Initialise();
    HideSplash();
    if (CalqueSystem()) XalNew<TTurnReport>(CalqueSystem(), this);
}

void TXalCluster_SkullRing::SecondPhase() {
    try {
        inherited::SecondPhase();
    } catch (const platform::TProcessHalt&) {
        throw;
    } catch (...) {
        ReleaseForQuit();
        platform::TApplication& app = platform::Application();
        app.PostQuitMessage(0);
        app.ProcessMessages();
        platform::Halt(1);
    }
}

void TXalCluster_SkullRing::OnQuitGame(const EQuitGame& e) { QuitGameInOrder(e); }

void TXalCluster_SkullRing::OnCriticalFailure(const std::exception& e) {
    ShowCriticalFailure(e.what());
    QuitGameInOrder(EQuitGame(e.what(), 0, true));
}

int RunVargants() {
    return RunProgramInOrder([] { return XalNew<TXalCluster_SkullRing>(); });
}

void ReleaseProgramRun(TXalCluster* root) {
    StepHooks() = {};
    // The cursor arbiter has no owner but the run, and its timer lives in a layer of the task
    // controller freed below: it goes first, while the timer is there to be killed.
    if (TMouseCursorAnimationPrioritizer* arbiter = TMouseCursorAnimationPrioritizer::Global()) XalFree(arbiter);
    // A match that ends the run (-MatchTurns, a quit) leaves its map's release rows undone: the
    // test tasks' manager goes here, its tasks killed while their layers stand, and so do the
    // map objects' save records (those of objects killed in play are held by no unit) with
    // their loader.
    TTaskTestManager::ReleaseFiled();
    TNWSaveKardunObject::KillAll();
    FreeLoadObjets3D();
    // So do the markers of the messages still on screen (a run ended within a message).
    GameModeServices().EndRunningMessages();
    // Killed tasks and markers are released by the collector before their layers go.
    for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
    // The messages, their effects now ended, while the database that names their objects is
    // there (freeing the tree frees it).
    GameModeServices().ReleaseFinishedMessages();
    if (root) FreeClusterTree(root);
    if (TTaskControler* c = TaskControler()) XalFree(c);
    // The input dispatcher and the snapshot swapper would otherwise outlive the run, with its
    // camera and keys registered and its input to replay.
    if (TUserInputDependantObject_Handler* d = TUserInputDependantObject_Handler::Global()) XalFree(d);
    if (TUserInputStateBufferSwapper* s = TUserInputStateBufferSwapper::Global()) XalFree(s);
    // What the unit base loaded once for the run, which no module's row releases: the click
    // effects, the factories' entries and their file, the miscellaneous metadata.
    ReleaseClickEffects();
    ReleaseUsineCollections();
    ReleaseDiversMetaData();
    ReleaseTaskProfiles();
}
