#pragma once
// 2D, its second sub-module: the 2D interface scene, released at shutdown.

#include "app/modules/XalCluster.h"

class TXalCluster_2D_GraphicScene : public TXalCluster {
    XAL_CLASS(TXalCluster_2D_GraphicScene, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_2D_GraphicScene* Global();
    void Initialise() override;
    void AfterShutdown() override;
};
