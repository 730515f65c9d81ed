#include "qdl/files/Progressor.h"

XAL_IMPLEMENT_CLASS(TProgressor)
XAL_MARK_INTERNAL(TProgressor)

namespace {
TProgressor* gProgressor = nullptr;
}

TProgressor* Progressor() { return gProgressor; }

void TProgressor::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    gProgressor = this;
}

void TProgressor::ReleaseResources() {
    if (gProgressor == this) gProgressor = nullptr;
    FHandler = nullptr;
    TSuperXalObject::ReleaseResources();
}
