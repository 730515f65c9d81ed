#pragma once
// The real-time module: the task controller, the collectors' task and the task profiles.

#include "app/modules/XalCluster.h"

class TTaskControler;

class TXalCluster_RealTime : public TXalCluster {
    XAL_CLASS(TXalCluster_RealTime, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_RealTime* Global();
    void Initialise() override;
    // A controller of 50 000-microsecond turns.
    virtual TTaskControler* CreateTaskControler();
};

class TXalCluster_RealTime_SkullRing : public TXalCluster_RealTime {
    XAL_CLASS(TXalCluster_RealTime_SkullRing, TXalCluster_RealTime)
public:
    // The controller, the collectors' task in "DARE System" (unless the collectors run without
    // rings), then the profile categories and the task profiles.
    void Initialise() override;
    // The game's controller, 20 turns a second.
    TTaskControler* CreateTaskControler() override;
};
