/*
 * Runs one collection pass a turn, rescheduling itself until dead.
 */
#include "app/tasks/TaskGC.h"

#include "foundation/memory/XalGC.h"

XAL_IMPLEMENT_CLASS(TTaskGC)

void TTaskGC::Execute() {
    RunXalGCTask();
    if (!IsTaskDead()) ScheduleIn(1);
}
