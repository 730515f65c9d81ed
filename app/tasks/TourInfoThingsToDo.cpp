/*
 * Repeats work turn after turn: Execute runs the virtual DoIt, then reschedules its task, and the
 * subclasses supply a DoIt that notifies a listener or steps the kill collector.
 */
#include "app/tasks/TourInfoThingsToDo.h"

#include "app/tasks/CalqueTask.h"
#include "app/tasks/GameBigMode.h"
#include "app/tasks/TaskControler.h"
#include "foundation/memory/XalGC.h"

XAL_IMPLEMENT_CLASS(TTourInfoThingsToDo)
XAL_IMPLEMENT_CLASS(TTourInfoThingsToDo_IIOnTourInfo)
XAL_IMPLEMENT_CLASS(TThingToDo_XalGC_ForKillObject)

namespace {
IITaskLayer* gCalqueTourInfo = nullptr;
}

IITaskLayer* CalqueTourInfo() { return gCalqueTourInfo; }
void SetCalqueTourInfo(IITaskLayer* layer) { gCalqueTourInfo = layer; }

void TTourInfoThingsToDo::Execute() {
    const TTaskControler* c = TaskControler();
    if (!(c && c->GetPauseMode() && SkipWhenPaused())) DoIt();
    // Checked after DoIt, which may have ended the task; a turn skipped by the pause still
    // reschedules, so the work resumes later.
    if (!IsTaskDead()) ScheduleIn(1);
}

// The layer is read once, here: without a mode, SetCalqueTourInfo must have been called before, or
// the task gets a nil layer.
TTourInfoThingsToDo_IIOnTourInfo::TTourInfoThingsToDo_IIOnTourInfo(TGameBigMode* mode, IIOnTourInfo* listener)
    : TTourInfoThingsToDo(mode ? static_cast<IITaskLayer*>(mode->GetTaskLayer()) : CalqueTourInfo(), nullptr), FListener(listener) {}

void TTourInfoThingsToDo_IIOnTourInfo::DoIt() {
    if (FListener) FListener->OnTourInfo();
}

void TTourInfoThingsToDo_IIOnTourInfo::OnKill() {
    FListener = nullptr;
    inherited::OnKill();
}

void TTourInfoThingsToDo_IIOnTourInfo::ReleaseResources() {
    FListener = nullptr;
    inherited::ReleaseResources();
}

std::string TTourInfoThingsToDo_IIOnTourInfo::GetTaskName() const {
    return ClassName() + " " + (FListener ? FListener->GetClassType()->ClassName() : std::string("nil"));
}

void TThingToDo_XalGC_ForKillObject::DoIt() { StepXalGCForKillObject(); }
