/*
 * Makes the version object constructed last reachable through Global(), until it is released.
 */
#include "app/forms/BinaryVersion.h"

XAL_IMPLEMENT_CLASS(TBinaryVersion)

namespace {
TBinaryVersion* gVersion = nullptr;
}

TBinaryVersion* TBinaryVersion::Global() { return gVersion; }
void TBinaryVersion::AfterConstruction() {
    inherited::AfterConstruction();
    gVersion = this;
}

void TBinaryVersion::ReleaseResources() {
    // The release of an older object must not clear a newer one's entry.
    if (gVersion == this) gVersion = nullptr;
    inherited::ReleaseResources();
}
