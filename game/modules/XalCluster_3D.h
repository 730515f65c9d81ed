#pragma once
// 3D: the engine-wide helpers of meshes, effects, terrain and lighting, the match object and
// the video recorder, in the order the later modules rely on.

#include "app/modules/XalCluster.h"

class TXalCluster_3D : public TXalCluster {
    XAL_CLASS(TXalCluster_3D, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_3D* Global();
    void Initialise() override;
};
