#pragma once
// Camps and player information: the colour manager, the player-information helpers, the
// default camps, players and nationalities, one camp object per camp and the solo-game
// parameters. Each is a step its subsystem fills.

#include "app/modules/XalCluster.h"

class TXalCluster_CampAndPlayerInfo : public TXalCluster {
    XAL_CLASS(TXalCluster_CampAndPlayerInfo, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_CampAndPlayerInfo* Global();
    void Initialise() override;
};
