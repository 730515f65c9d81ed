#pragma once
// A module that runs the main loop: it repeats the task controller's step until the
// application is terminated or the module asks to stop, and decides what happens to the
// exceptions that escape a step. The order inside the loop: termination, ShouldStopLoop, step.

#include <exception>

#include "app/modules/XalCluster.h"

class EQuitGame;

class TXalClusterWithApplicationRun : public TXalCluster {
    XAL_CLASS(TXalClusterWithApplicationRun, TXalCluster)
public:
    // An EQuitGame that escaped the loop; nothing in the base.
    virtual void OnQuitGame(const EQuitGame& e) { (void)e; }
    // Any other exception that escaped the loop; dropped in the base, and the loop has ended.
    virtual void OnCriticalFailure(const std::exception& e) { (void)e; }
    virtual bool ShouldStopLoop() { return false; }
    // Without a task controller, the application's own message loop.
    virtual void RunLoop();
};
