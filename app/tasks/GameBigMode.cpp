/*
 * Tracks the current and previous game-wide modes and gives each mode its own task layer.
 * SetCurrentBigMode hands over from one mode to the next through Leave and Enter, and a released
 * mode withdraws itself from both globals. Construction goes from base to derived: the layer
 * first, then the collector task placed on it, then the in-game mode's registration.
 */
#include "app/tasks/GameBigMode.h"

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TourInfoThingsToDo.h"
#include "foundation/object/QDLDatabaseHook.h"

XAL_IMPLEMENT_CLASS(TGameBigMode)
XAL_IMPLEMENT_CLASS(TSuperGameBigModeKardun)
XAL_IMPLEMENT_CLASS(TGameBigModeKardun)
XAL_IMPLEMENT_CLASS(TGameBigMode_InGame)

namespace {
TGameBigMode* gCurrent = nullptr;
TGameBigMode* gPrevious = nullptr;
}  // namespace

// During Leave the old mode is still current and already previous as well; during Enter the new
// one is current. A null mode leaves none current, and starting from no mode keeps the previous
// one as it was.
void SetCurrentBigMode(TGameBigMode* mode) {
    if (gCurrent) {
        gPrevious = gCurrent;
        gCurrent->Leave(mode);
    }
    gCurrent = mode;
    if (mode) mode->Enter();
}
TGameBigMode* CurrentBigMode() { return gCurrent; }
TGameBigMode* PreviousBigMode() { return gPrevious; }
// Neither mode's Leave is called here.
void ClearBigModes() { gCurrent = gPrevious = nullptr; }

void TGameBigMode::AfterConstruction() {
    inherited::AfterConstruction();
    CreateTaskLayer();
}

void TGameBigMode::ReleaseResources() {
    // Without these two tests the globals would point at a freed mode, and the next change of mode
    // would call Leave on it.
    if (gCurrent == this) gCurrent = nullptr;
    if (gPrevious == this) gPrevious = nullptr;
    inherited::ReleaseResources();
}

// The layer has no parent layer, so no other layer runs it as a child; RunTaskLayer has to be
// called for it.
void TGameBigMode::CreateTaskLayer() { FTaskLayer = XalNew<TCalqueTaskNonPausable>(nullptr, ClassName()); }

void TGameBigMode::RunTaskLayer() {
    if (FTaskLayer) FTaskLayer->Run();
}

void TSuperGameBigModeKardun::AfterConstruction() {
    inherited::AfterConstruction();
    // Must follow the inherited call, which makes the layer the task is put on.
    CreateGCTask();
}

void TSuperGameBigModeKardun::CreateGCTask() {
    // CreateTaskLayer is virtual, so an override may leave no layer; the task is then not made.
    if (FTaskLayer) XalNew<TThingToDo_XalGC_ForKillObject>(FTaskLayer, nullptr);
}

void TGameBigMode_InGame::AfterConstruction() {
    inherited::AfterConstruction();
    XalRegisterInQDLDatabase(this, "M3D/BIGMODE/" + FName);
}
