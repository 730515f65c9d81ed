#pragma once
// 2D, its first sub-module: the shared states of the widget toolkit.

#include "app/modules/XalCluster.h"

class TXalCluster_XalWinControl : public TXalCluster {
    XAL_CLASS(TXalCluster_XalWinControl, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_XalWinControl* Global();
    void Initialise() override;
};
