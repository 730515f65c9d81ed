#pragma once
// The configuration-form module: at start-up the chosen video preset (or, after a bad ending,
// the last settings that worked) is committed and turned into the graphic configuration, and
// the quit is told how to store the settings. With "-configform" the developer launcher then
// replaces the splash, and start-up waits until a choice lets it go on; closing the launcher
// stores the settings without the question and ends the process with status 0.

#include "app/modules/XalCluster.h"

class TXalCluster_ConfigForm : public TXalCluster {
    XAL_CLASS(TXalCluster_ConfigForm, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_ConfigForm* Global();
    void Initialise() override;
    void AfterShutdown() override;

    bool Done = false;
};
