/*
 * Registers itself in a file-level pointer and runs a one-entry step table on Initialise, after
 * the base class. ReleaseResources goes in order through the pointer, the statistics namespace if
 * a database still exists, and then the base class.
 */
#include "game/modules/XalCluster_LoadGameStatistique.h"

#include "app/modules/ModuleSteps.h"
#include "effects/stats/GameStatistique.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS(TXalCluster_LoadGameStatistique)

namespace {
TXalCluster_LoadGameStatistique* gLoadGameStatistique = nullptr;

const TModuleStep kSteps[] = {
    {"GameStat.qdl through the game-statistics reader, in namespace GAMESTAT", 8, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_LoadGameStatistique", kSteps};
}  // namespace

void TXalCluster_LoadGameStatistique::RegisterVarGlobal() { gLoadGameStatistique = this; }

void TXalCluster_LoadGameStatistique::ReleaseResources() {
    if (gLoadGameStatistique == this) gLoadGameStatistique = nullptr;
    // The statistics read for the run go with it (they were saved as they changed).
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        // The objects are killed while the database can still find them by namespace;
        // RemoveNamespace then drops the names themselves.
        db->KillNamespace(kGameStatNamespace);
        db->RemoveNamespace(kGameStatNamespace);
    }
    inherited::ReleaseResources();
}

TXalCluster_LoadGameStatistique* TXalCluster_LoadGameStatistique::Global() { return gLoadGameStatistique; }

void TXalCluster_LoadGameStatistique::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}
