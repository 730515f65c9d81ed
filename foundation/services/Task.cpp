#include "foundation/services/Task.h"

XAL_IMPLEMENT_CLASS(TTask)

void TTask::AfterConstruction() {
    inherited::AfterConstruction();
    if (FLayer) FLayer->ScheduleIn(this, 1);
}

void TTask::ReleaseResources() {
    if (FLayer) FLayer->Unlink(this);
    FLayer = nullptr;
    inherited::ReleaseResources();
}

void TTask::OnKill() {
    // Dead, it can neither be rescheduled nor reach its layer from the collector later.
    if (FLayer) FLayer->Unlink(this);
    FLayer = nullptr;
    inherited::OnKill();
}

void TTask::ScheduleIn(int32_t turns) {
    if (FLayer) FLayer->ScheduleIn(this, turns);
}

void TTask::ScheduleAt(double seconds) {
    if (FLayer) FLayer->ScheduleAt(this, seconds);
}
