#pragma once
// The map's information ("Map.QDL" of the map folder) in the namespace "CarteInfo", released
// with the map.

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"

class TXalCluster_GameWorld_MapInfo : public TXalCluster {
    XAL_CLASS(TXalCluster_GameWorld_MapInfo, TXalCluster)
public:
    static constexpr const char* kNamespace = "CarteInfo";
    static constexpr const char* kFileName = "Map.QDL";
    void Initialise() override;
    void AfterShutdown() override;
    const TObjectVector& GetLoaded() const { return FLoaded; }

private:
    TObjectVector FLoaded;
};
