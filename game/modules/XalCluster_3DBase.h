#pragma once
// The 3D base: every service the engine and the scenes rely on, in a fixed order, with the
// first device opened and then the configured display mode. What it made is released, newest
// first, when the module shuts down.

#include "app/modules/XalCluster.h"

class TXalCluster_3DBase : public TXalCluster {
    XAL_CLASS(TXalCluster_3DBase, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_3DBase* Global();
    void Initialise() override;
    void BeforeShutdown() override;
};
