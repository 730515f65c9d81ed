/*
 * Creates the TTourInfo object when none exists, so a second run keeps the first one, and frees it
 * on release only if this module is still the registered one.
 */
#include "app/modules/XalCluster_TourInfo.h"

#include "app/tasks/TourInfo.h"

XAL_IMPLEMENT_CLASS(TXalCluster_TourInfo)

namespace {
TXalCluster_TourInfo* gModule = nullptr;
}

TXalCluster_TourInfo* TXalCluster_TourInfo::Global() { return gModule; }
void TXalCluster_TourInfo::RegisterVarGlobal() { gModule = this; }

void TXalCluster_TourInfo::ReleaseResources() {
    if (gModule == this) {
        gModule = nullptr;
        if (TTourInfo* t = TTourInfo::Global()) XalFree(t);
    }
    inherited::ReleaseResources();
}

void TXalCluster_TourInfo::Initialise() {
    inherited::Initialise();
    if (!TTourInfo::Global()) XalNew<TTourInfo>();
}
