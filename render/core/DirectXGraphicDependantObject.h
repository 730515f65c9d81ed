#pragma once
// An object that holds device memory: told before the device goes (ReleaseDeviceObjects) and
// after a new one exists (RestoreDeviceObjects). It links itself into the device owner's list
// when made and leaves it when released; when the owner goes first, the owner releases its
// device objects and detaches it, so no dependant reaches a dead owner or device.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TXalDirectX8Init;

class TDirectXGraphicDependantObject : public TSuperXalObject {
    XAL_CLASS(TDirectXGraphicDependantObject, TSuperXalObject)
public:
    TDirectXGraphicDependantObject();
    void ReleaseResources() override;

    // Overrides call the inherited operation.
    virtual void ReleaseDeviceObjects() { FReached = 1; }
    virtual void RestoreDeviceObjects() { FReached = 1; }

    TXalDirectX8Init* Owner() const { return FOwner; }

private:
    friend class TXalDirectX8Init;
    uint8_t FReached = 0;
    TXalDirectX8Init* FOwner = nullptr;
};

// For objects that cannot derive from the base: the notifications go to their own operations.
class IIDirectXGraphicDependantObject : public virtual IIXalUnknown {
public:
    virtual void ReleaseDeviceObjects() = 0;
    virtual void RestoreDeviceObjects() = 0;
};

class TDirectXGraphicDependantObject_UseInterface : public TDirectXGraphicDependantObject {
    XAL_CLASS(TDirectXGraphicDependantObject_UseInterface, TDirectXGraphicDependantObject)
public:
    TDirectXGraphicDependantObject_UseInterface() = default;
    explicit TDirectXGraphicDependantObject_UseInterface(IIDirectXGraphicDependantObject* target) : FTarget(target) {}
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

private:
    IIDirectXGraphicDependantObject* FTarget = nullptr;
};
