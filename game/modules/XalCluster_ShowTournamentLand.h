#pragma once
// The arena's display: the main and reflection scenes load the map's world, and release it
// with the map together with the meshes and textures nothing else holds.

#include "app/modules/XalCluster.h"

class TXalCluster_ShowTournamentLand : public TXalCluster {
    XAL_CLASS(TXalCluster_ShowTournamentLand, TXalCluster)
public:
    void Initialise() override;
    void AfterShutdown() override;
};
