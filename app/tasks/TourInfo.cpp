/*
 * Keeps a global pointer to the last constructed instance; releasing an older one leaves the newer
 * one's pointer alone.
 */
#include "app/tasks/TourInfo.h"

XAL_IMPLEMENT_CLASS(TTourInfo)

namespace {
TTourInfo* gTourInfo = nullptr;
}

TTourInfo* TTourInfo::Global() { return gTourInfo; }

void TTourInfo::AfterConstruction() {
    inherited::AfterConstruction();
    gTourInfo = this;
}

void TTourInfo::ReleaseResources() {
    if (gTourInfo == this) gTourInfo = nullptr;
    inherited::ReleaseResources();
}
