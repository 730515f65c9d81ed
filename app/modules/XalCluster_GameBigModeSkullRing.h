#pragma once
// The big-mode module: creates the in-game mode and makes it current.

#include "app/modules/XalCluster.h"

class TGameBigMode_InGame;

class TXalCluster_GameBigModeSkullRing : public TXalCluster {
    XAL_CLASS(TXalCluster_GameBigModeSkullRing, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_GameBigModeSkullRing* Global();
    void Initialise() override;
    static TGameBigMode_InGame* InGameMode();
};
