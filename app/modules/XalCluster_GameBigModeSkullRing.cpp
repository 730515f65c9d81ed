#include "app/modules/XalCluster_GameBigModeSkullRing.h"

#include "app/tasks/GameBigMode.h"

XAL_IMPLEMENT_CLASS(TXalCluster_GameBigModeSkullRing)

namespace {
TXalCluster_GameBigModeSkullRing* gModule = nullptr;
TGameBigMode_InGame* gInGame = nullptr;
}  // namespace

TXalCluster_GameBigModeSkullRing* TXalCluster_GameBigModeSkullRing::Global() { return gModule; }
TGameBigMode_InGame* TXalCluster_GameBigModeSkullRing::InGameMode() { return gInGame; }
void TXalCluster_GameBigModeSkullRing::RegisterVarGlobal() { gModule = this; }

void TXalCluster_GameBigModeSkullRing::ReleaseResources() {
    if (gModule == this) {
        gModule = nullptr;
        // The mode is the module's: it goes with it (its layer stays with the controller).
        if (gInGame) {
            if (CurrentBigMode() == gInGame || PreviousBigMode() == gInGame) ClearBigModes();
            XalFreeAndNil(gInGame);
        }
    }
    inherited::ReleaseResources();
}

void TXalCluster_GameBigModeSkullRing::Initialise() {
    inherited::Initialise();
    // A root run again keeps the mode of its first run.
    if (!gInGame) gInGame = XalNew<TGameBigMode_InGame>("GameBigMode_InGame");
    SetCurrentBigMode(gInGame);
}
