#include "game/XalCluster_InitInGame.h"

#include "game/PendingStepStub.h"
#include "game/XalCluster_LoadQDL.h"
#include "game/XalCluster_UnitBalise.h"

XAL_IMPLEMENT_CLASS(TXalCluster_InitInGame)

void TXalCluster_InitInGame::DeclareSubClusters() {
    inherited::DeclareSubClusters();
    AddSubCluster(XalNew<TXalCluster_UnitBalise>());
    AddSubCluster(XalNew<TXalCluster_LoadQDL>(kMenuStatNamespace, true, kMenuStatMask));
}

// The selection and network modules come before the units; the cheat codes and the network's
// work after the units come before the statistics menus.
void TXalCluster_InitInGame::BeforeSubClusters() {
    inherited::BeforeSubClusters();
    RunPendingStep("selection module");
    RunPendingStep("network module");
}

void TXalCluster_InitInGame::Initialise() {
    inherited::Initialise();
    RunPendingStep("cheat-code module");
    RunPendingStep("network: after the units");
}
