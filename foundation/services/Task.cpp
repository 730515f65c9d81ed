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
    if (FLayer) FLayer->Unlink(this);
    inherited::OnKill();
}

void TTask::ScheduleIn(int32_t turns) {
    if (FLayer) FLayer->ScheduleIn(this, turns);
}

void TTask::ScheduleAt(double seconds) {
    if (FLayer) FLayer->ScheduleAt(this, seconds);
}
