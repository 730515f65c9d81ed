#pragma once
// A map: running it loads the map's information, interface, world and display; shutting it
// down unloads them in reverse order.

#include "app/modules/XalCluster.h"

class TXalClusterMapAndUnit : public TXalCluster {
    XAL_CLASS(TXalClusterMapAndUnit, TXalCluster)
public:
    void DeclareSubClusters() override;
    void Initialise() override;
};
