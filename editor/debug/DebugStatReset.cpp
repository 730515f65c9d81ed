/*
 * Restarts debug statistics: the mode is set before the lists are reset, and both steps do nothing
 * without a task controller.
 */
#include "editor/debug/DebugStatReset.h"

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"

void ResetDebugStatLists() {
    TTaskControler* c = TaskControler();
    if (!c) return;
    c->SetStatisticsReset(true);
    c->ResetStatList();
    for (TCalqueTask* layer : c->Layers())
        if (layer) layer->ResetStatList();
}

void StartDebugStatistics(int32_t mode) {
    if (TTaskControler* c = TaskControler()) c->SetDebugStatMode(mode);
    ResetDebugStatLists();
}
