#pragma once
// A container that holds at most one object, with attach and detach hooks on both sides.

#include "foundation/object/SuperXalObject.h"

class TSingleObjectForContainer;

class TSingleObjectContainer : public TSuperXalObject {
    XAL_CLASS(TSingleObjectContainer, TSuperXalObject)
public:
    // Lets go of the held object.
    void ReleaseResources() override;

    // Detaches the held object (its OnDetached, then own OnObjectRemoved), then attaches obj.
    void SetObject(TSingleObjectForContainer* obj);
    void ClearObject() { SetObject(nullptr); }
    TSingleObjectForContainer* GetObject() const { return FContainedObject; }
    bool IsChanged() const { return FChanged; }
    void SetChanged(bool v) { FChanged = v; }

    virtual void OnObjectRemoved() { FChanged = true; }

private:
    TSingleObjectForContainer* FContainedObject = nullptr;
    bool FChanged = false;
};

class TSingleObjectForContainer : public TSuperXalObject {
    XAL_CLASS(TSingleObjectForContainer, TSuperXalObject)
public:
    // Leaves its container.
    void ReleaseResources() override;

    virtual void OnDetached() { FChanged = true; }
    virtual void OnAttached() { FChanged = true; }
    void DetachFromContainer();

    TSingleObjectContainer* GetContainer() const { return FContainer; }
    bool IsChanged() const { return FChanged; }
    void SetChanged(bool v) { FChanged = v; }
    bool IsDetaching() const { return FDetaching; }
    bool IsAttaching() const { return FAttaching; }

private:
    friend class TSingleObjectContainer;
    void Detach();
    void Attach(TSingleObjectContainer* container);

    TSingleObjectContainer* FContainer = nullptr;
    bool FChanged = false;
    bool FDetaching = false;
    bool FAttaching = false;
};
