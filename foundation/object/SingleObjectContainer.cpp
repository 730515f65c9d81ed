/*
 * Links a holder and its one object both ways; both pointers change through SetObject, whichever
 * side starts the move or the release.
 */
#include "foundation/object/SingleObjectContainer.h"

XAL_IMPLEMENT_CLASS(TSingleObjectContainer)
XAL_IMPLEMENT_CLASS(TSingleObjectForContainer)

void TSingleObjectContainer::ReleaseResources() {
    ClearObject();
    TSuperXalObject::ReleaseResources();
}

// Setting the object already held detaches it and attaches it again, so the hooks run as for a new
// one.
void TSingleObjectContainer::SetObject(TSingleObjectForContainer* obj) {
    if (TSingleObjectForContainer* old = FContainedObject) {
        old->Detach();
        FContainedObject = nullptr;
        FChanged = false;
        OnObjectRemoved();
    }
    if (!obj) return;
    // An object sits in one container at a time.
    if (obj->FContainer) obj->FContainer->SetObject(nullptr);
    FContainedObject = obj;
    obj->Attach(this);
}

void TSingleObjectForContainer::ReleaseResources() {
    DetachFromContainer();
    TSuperXalObject::ReleaseResources();
}

void TSingleObjectForContainer::DetachFromContainer() {
    if (FContainer) FContainer->SetObject(nullptr);
}

void TSingleObjectForContainer::Detach() {
    // Lowered before the hook, whose base version raises it: an override that skips the inherited
    // call leaves it down.
    FChanged = false;
    FDetaching = true;
    OnDetached();
    FDetaching = false;
    // Cleared last, so OnDetached can still ask GetContainer.
    FContainer = nullptr;
}

void TSingleObjectForContainer::Attach(TSingleObjectContainer* container) {
    FContainer = container;
    FChanged = false;
    FAttaching = true;
    OnAttached();
    FAttaching = false;
}
