/*
 * Runs the steps for colours, camps, players and solo-game parameters, and clears up after them
 * when the module is released. The start goes through the step table, while the release is written
 * out by hand in ReleaseResources, so a new step that leaves something behind needs its
 * counterpart there.
 */
#include "game/modules/XalCluster_CampAndPlayerInfo.h"

#include "app/modules/ModuleSteps.h"
#include "qdl/db/QDLDatabase.h"
#include "session/SessionSteps.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TXalCluster_CampAndPlayerInfo)

namespace {
TXalCluster_CampAndPlayerInfo* gCampAndPlayerInfo = nullptr;

// The default camps are listed ahead of the row that makes one object per camp of the global list.
const TModuleStep kSteps[] = {
    {"DataLight\\GlobalParam\\ColorManager.qdl in namespace Color; Color/ColorManager becomes the colour "
     "manager",
     7, nullptr},
    {"the player-information helper list and its two 51 x 51 identity tables", 7, nullptr},
    {"DataLight\\DefaultQDL\\PlayerInfo\\Camp.qdl in namespace Camp", 9, nullptr},
    {"DataLight\\DefaultQDL\\PlayerInfo\\PlayerInfo.qdl in namespace System", 12, nullptr},
    {"DataLight\\DefaultQDL\\PlayerInfo\\Nationalite.qdl in namespace Nationalite", 12, nullptr},
    {"one TCamp2 for every camp of the global camp list, in list order", 9, nullptr},
    {"the solo-game parameters TParamJeuSolo", 12, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_CampAndPlayerInfo", kSteps};
}  // namespace

void TXalCluster_CampAndPlayerInfo::RegisterVarGlobal() { gCampAndPlayerInfo = this; }

void TXalCluster_CampAndPlayerInfo::ReleaseResources() {
    if (gCampAndPlayerInfo == this) gCampAndPlayerInfo = nullptr;
    // Runs even when this module is no longer the global one, unlike the pointer's reset above.
    ReleaseSoloGameParams();
    // The colour manager the step read from data goes with the run.
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && GetColorManager() && db->IsRegistered(GetColorManager())) {
        // The pointer is cleared before the namespace is killed, so it does not outlast the
        // manager read into it. A colour manager the database does not hold skips this block and
        // stays set.
        SetColorManager(nullptr);
        db->KillNamespace("Color");
    }
    inherited::ReleaseResources();
}

TXalCluster_CampAndPlayerInfo* TXalCluster_CampAndPlayerInfo::Global() { return gCampAndPlayerInfo; }

void TXalCluster_CampAndPlayerInfo::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}
