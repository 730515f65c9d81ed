#pragma once
// What a test that runs a program's root frees afterwards: what the program frees at its end,
// the profile categories, and the platform's hooks it leaves set.

#include "app/modules/ProgramRun.h"
#include "app/modules/XalCluster.h"
#include "app/settings/XalAssertHandler.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/XalProfile.h"
#include "game/modules/XalCluster_SkullRing.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "ui/input/UserInputDispatch.h"

inline void FreeWhatAProgramRunLeaves(TXalCluster* root) {
    ReleaseProgramRun(root);
    DoneProfileCategories();
}

inline void ResetPlatformAfterAProgramRun() {
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(false);
    platform::Application().Reset();
    platform::SetClock(nullptr);
    FreeAssertHandlers();
}
