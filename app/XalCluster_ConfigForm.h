#pragma once
// The configuration-form module: at start-up the chosen video preset (or, after a bad ending,
// the last settings that worked) is committed and turned into the graphic configuration, and
// the quit is told how to store the settings. Its launcher window comes with the windows.

#include "app/XalCluster.h"

class TXalCluster_ConfigForm : public TXalCluster {
    XAL_CLASS(TXalCluster_ConfigForm, TXalCluster)
public:
    void Initialise() override;
    void AfterShutdown() override;
};
