#pragma once
// Interface templates: the interface's templates, the effect templates, the common interface
// data and the menu templates, between two heap census snapshots.

#include <vector>

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"

class TXalCluster_TemplateInterface2D : public TXalCluster {
    XAL_CLASS(TXalCluster_TemplateInterface2D, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_TemplateInterface2D* Global();
    void Initialise() override;
    // The mask loads, in their order.
    static const std::vector<TQDLMaskLoad>& Loads();
    // What the common interface data made (LIB/INTERFACE2D), released with the module.
    TObjectVector& CommonLoaded() { return FCommonLoaded; }

private:
    TObjectVector FCommonLoaded;
};
