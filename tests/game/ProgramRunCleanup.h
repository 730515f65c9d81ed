#pragma once
// What a test that runs the program's root frees afterwards: the program never frees its
// modules, controller, profiles and handlers, and leaves the platform's hooks set.

#include "app/modules/ProgramRun.h"
#include "app/modules/XalCluster.h"
#include "app/settings/XalAssertHandler.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/XalProfile.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "ui/input/UserInputDispatch.h"

inline void FreeWhatAProgramRunLeaves(TXalCluster* root) {
    StepHooks() = {};
    // Killed tasks are released by the collector before their layers go.
    for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
    if (root) FreeClusterTree(root);
    if (TTaskControler* c = TaskControler()) XalFree(c);
    // The input dispatcher and the snapshot swapper stay process singletons otherwise: the next
    // test would find the run's camera and keys registered, and the run's input replayed.
    if (TUserInputDependantObject_Handler* d = TUserInputDependantObject_Handler::Global()) XalFree(d);
    if (TUserInputStateBufferSwapper* s = TUserInputStateBufferSwapper::Global()) XalFree(s);
    ReleaseTaskProfiles();
    DoneProfileCategories();
}

inline void ResetPlatformAfterAProgramRun() {
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(false);
    platform::Application().Reset();
    platform::SetClock(nullptr);
    FreeAssertHandlers();
}
