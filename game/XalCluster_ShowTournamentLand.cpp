/*
 * Brackets the tournament land's scenes: the loading steps run after the base class has started,
 * and the release steps run before it shuts down.
 */
#include "game/XalCluster_ShowTournamentLand.h"

#include "game/PendingStepStub.h"

XAL_IMPLEMENT_CLASS(TXalCluster_ShowTournamentLand)

void TXalCluster_ShowTournamentLand::Initialise() {
    inherited::Initialise();
    RunPendingStep("main arena scene: load the world");
    RunPendingStep("reflection scene: load the world");
}

void TXalCluster_ShowTournamentLand::AfterShutdown() {
    RunPendingStep("main, reflection and shadow scenes: release the world");
    RunPendingStep("free unreferenced meshes and textures");
    inherited::AfterShutdown();
}
