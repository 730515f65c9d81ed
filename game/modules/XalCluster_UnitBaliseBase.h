#pragma once
// Unit base: the debug action, the map-object savers, the world's lists, the unit factories
// and helpers, the save classes; each a step of the subsystem that owns the class, in the
// order the units rely on.

#include "app/modules/XalCluster.h"

class TXalCluster_UnitBaliseBase : public TXalCluster {
    XAL_CLASS(TXalCluster_UnitBaliseBase, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_UnitBaliseBase* Global();
    void Initialise() override;
    void AfterShutdown() override;
};
