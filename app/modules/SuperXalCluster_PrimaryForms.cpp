/*
 * Keeps a global pointer to the primary-forms module, set during construction and cleared on
 * release.
 */
#include "app/modules/SuperXalCluster_PrimaryForms.h"

XAL_IMPLEMENT_CLASS(TSuperXalCluster_PrimaryForms)

namespace {
TSuperXalCluster_PrimaryForms* gPrimaryForms = nullptr;
}

TSuperXalCluster_PrimaryForms* TSuperXalCluster_PrimaryForms::Global() { return gPrimaryForms; }

TSuperXalCluster_PrimaryForms::TSuperXalCluster_PrimaryForms() { gPrimaryForms = this; }

void TSuperXalCluster_PrimaryForms::AfterConstruction() {
    gPrimaryForms = this;
    inherited::AfterConstruction();
    // Set again so that this object is current even if the inherited call changed the pointer.
    gPrimaryForms = this;
}

void TSuperXalCluster_PrimaryForms::ReleaseResources() {
    // Releasing an older instance must not clear a newer one's pointer.
    if (gPrimaryForms == this) gPrimaryForms = nullptr;
    inherited::ReleaseResources();
}
