/*
 * Declares the module that ties the life of the global TTourInfo object to its own.
 */
#pragma once
// The per-turn information module.

#include "app/modules/XalCluster.h"

class TXalCluster_TourInfo : public TXalCluster {
    XAL_CLASS(TXalCluster_TourInfo, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_TourInfo* Global();
    void Initialise() override;
};
