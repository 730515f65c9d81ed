/*
 * Links device-dependent objects to the device owner and, for the interface variant, forwards its
 * release and restore notices to a target that is not owned.
 */
#include "render/core/DirectXGraphicDependantObject.h"

#include "render/core/XalDirectX8Init.h"

XAL_IMPLEMENT_CLASS(TDirectXGraphicDependantObject)
XAL_IMPLEMENT_CLASS(TDirectXGraphicDependantObject_UseInterface)

TDirectXGraphicDependantObject::TDirectXGraphicDependantObject() {
    // Without a device owner there is nothing to be told: the object stays unlinked.
    if (TXalDirectX8Init* init = XalDirectX8Init()) init->AddDependant(this);
}

void TDirectXGraphicDependantObject::ReleaseResources() {
    // The owner is nil for an object that was not linked or that its owner has already detached.
    if (FOwner) FOwner->RemoveDependant(this);
    TSuperXalObject::ReleaseResources();
}

void TDirectXGraphicDependantObject_UseInterface::ReleaseResources() {
    // Cleared before the base unlinks, so a notice arriving during release no longer reaches the
    // target.
    FTarget = nullptr;
    TDirectXGraphicDependantObject::ReleaseResources();
}

void TDirectXGraphicDependantObject_UseInterface::ReleaseDeviceObjects() {
    TDirectXGraphicDependantObject::ReleaseDeviceObjects();
    if (FTarget) FTarget->ReleaseDeviceObjects();
}

void TDirectXGraphicDependantObject_UseInterface::RestoreDeviceObjects() {
    TDirectXGraphicDependantObject::RestoreDeviceObjects();
    if (FTarget) FTarget->RestoreDeviceObjects();
}
