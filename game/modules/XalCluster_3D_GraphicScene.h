#pragma once
// 3D scenes: the main arena scene, its reflection and the shadow scene, made on the first
// run only.

#include "app/modules/XalCluster.h"

class TXalCluster_3D_GraphicScene : public TXalCluster {
    XAL_CLASS(TXalCluster_3D_GraphicScene, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_3D_GraphicScene* Global();
    bool InitialiseOnce() const override { return true; }
    void Initialise() override;
};
