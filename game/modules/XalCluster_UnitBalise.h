#pragma once
// The units' data, loaded once: semantic parameters, defaults, effects and unit types.

#include "app/modules/XalCluster.h"

class TXalCluster_UnitBalise : public TXalCluster {
    XAL_CLASS(TXalCluster_UnitBalise, TXalCluster)
public:
    bool InitialiseOnce() const override { return true; }
    void Initialise() override;
};
