#pragma once
// The 3D device start-up: the device owner made on its window, its graphics system opened and
// its adapters listed (no device yet: the 3D base module opens the first one). The owner is
// released when the module shuts down.

#include "app/modules/XalCluster.h"

class TXalCluster_DirectX8Init : public TXalCluster {
    XAL_CLASS(TXalCluster_DirectX8Init, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_DirectX8Init* Global();
    void Initialise() override;
    void BeforeShutdown() override;
};
