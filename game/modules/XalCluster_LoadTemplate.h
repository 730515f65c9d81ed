#pragma once
// Templates: the templates and prototypes of "DataLight\Template", with sub-folders, outside
// any namespace.

#include "app/modules/XalCluster.h"

class TXalCluster_LoadTemplate : public TXalCluster {
    XAL_CLASS(TXalCluster_LoadTemplate, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_LoadTemplate* Global();
    void Initialise() override;
};
