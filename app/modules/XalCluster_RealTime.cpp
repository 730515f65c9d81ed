/*
 * Sets up the real-time services at start-up. The base module tracks its global instance and
 * offers a factory for the controller, but its Initialise creates nothing. The SkullRing module
 * overrides the factory and calls it from its own Initialise before it makes the collectors' task
 * and the profiles.
 */
#include "app/modules/XalCluster_RealTime.h"

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "app/tasks/TaskGC.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/XalProfile.h"

XAL_IMPLEMENT_CLASS(TXalCluster_RealTime)
XAL_IMPLEMENT_CLASS(TXalCluster_RealTime_SkullRing)

namespace {
TXalCluster_RealTime* gRealTime = nullptr;
}

TXalCluster_RealTime* TXalCluster_RealTime::Global() { return gRealTime; }
void TXalCluster_RealTime::RegisterVarGlobal() { gRealTime = this; }

void TXalCluster_RealTime::ReleaseResources() {
    if (gRealTime == this) gRealTime = nullptr;
    inherited::ReleaseResources();
}

void TXalCluster_RealTime::Initialise() { inherited::Initialise(); }

// One second holds 1,000,000 / 50,000 = 20 turns.
TTaskControler* TXalCluster_RealTime::CreateTaskControler() { return XalNew<TTaskControler>(50000); }

TTaskControler* TXalCluster_RealTime_SkullRing::CreateTaskControler() {
    return XalNew<TTaskControlerKardun>(50000);
}

// The pointer the factory returns is not kept here; the test for an existing controller goes
// through TaskControler() instead.
void TXalCluster_RealTime_SkullRing::Initialise() {
    inherited::Initialise();
    // A root run again keeps the controller of its first run.
    if (!TaskControler()) CreateTaskControler();
    if (XalGCTaskWanted()) XalNew<TTaskGC>(CalqueSystem(), nullptr);
    InitProfileCategories();
    CreateTaskProfiles();
}
