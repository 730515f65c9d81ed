#include "game/modules/XalCluster_InitInGame.h"

#include "app/modules/ModuleSteps.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "game/modules/XalCluster_UnitBalise.h"

XAL_IMPLEMENT_CLASS(TXalCluster_InitInGame)

namespace {
const TModuleStep kBeforeUnits[] = {
    {"TXalCluster_Selection", 10, nullptr},
    {"TXalCluster_Reseau", 12, nullptr},
};
const TModuleStep kAfterUnits[] = {
    {"TClusterCheatCodeManager", 10, nullptr},
    {"TXalCluster_ReseauAfterUnitBalise", 12, nullptr},
};
const TModuleStepRegistrar kBeforeRegistrar{"TXalCluster_InitInGame", kBeforeUnits};
const TModuleStepRegistrar kAfterRegistrar{"TXalCluster_InitInGame", kAfterUnits};
}  // namespace

void TXalCluster_InitInGame::DeclareSubClusters() {
    inherited::DeclareSubClusters();
    AddSubCluster(XalNew<TXalCluster_UnitBalise>());
    FMenuStat = XalNew<TXalCluster_LoadQDL>(kMenuStatNamespace, true, kMenuStatMask);
}

void TXalCluster_InitInGame::ReleaseResources() {
    XalFreeAndNil(FMenuStat);
    inherited::ReleaseResources();
}

// The selection and network modules come before the units; the cheat codes and the network's
// work after the units follow them, then the statistics menus (loaded once). The modules of
// other subsystems are steps until those subsystems exist.
void TXalCluster_InitInGame::BeforeSubClusters() {
    inherited::BeforeSubClusters();
    RunModuleSteps(*this, kBeforeUnits);
}

void TXalCluster_InitInGame::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kAfterUnits);
    FMenuStat->Run();
}
