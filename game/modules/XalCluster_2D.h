#pragma once
// 2D: the widget toolkit's states and the 2D interface scene, in its two sub-modules.

#include "app/modules/XalCluster.h"

class TXalCluster_2D : public TXalCluster {
    XAL_CLASS(TXalCluster_2D, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_2D* Global();
    void DeclareSubClusters() override;
};
