#pragma once
// The set-up before the first match: selection, network, units, cheat codes and the match
// statistics menus.

#include "app/modules/XalCluster.h"

class TXalCluster_InitInGame : public TXalCluster {
    XAL_CLASS(TXalCluster_InitInGame, TXalCluster)
public:
    static constexpr const char* kMenuStatNamespace = "M3D/MENUSTAT";
    static constexpr const char* kMenuStatMask = "DataLight\\Interface2D\\Stat\\*.qdl";
    void DeclareSubClusters() override;
    void BeforeSubClusters() override;
    void ReleaseResources() override;
    void Initialise() override;

private:
    TXalCluster* FMenuStat = nullptr;
};
