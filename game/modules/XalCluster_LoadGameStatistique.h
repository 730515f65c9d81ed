#pragma once
// Game statistics: the player statistics "GameStat.qdl", read through the game-statistics
// reader (the user pack, else the default file) in namespace "GAMESTAT".

#include "app/modules/XalCluster.h"

class TXalCluster_LoadGameStatistique : public TXalCluster {
    XAL_CLASS(TXalCluster_LoadGameStatistique, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_LoadGameStatistique* Global();
    void Initialise() override;
};
