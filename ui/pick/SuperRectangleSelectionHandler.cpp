/*
 * Turns the start and end of a rectangle selection into calls on a surface and on overridable
 * hooks. BeginSelection and EndSelection move the surface, then go through SetSelectionIsOn, whose
 * flag makes repeated calls harmless. Setup must run first, since it makes the input callback and
 * the work list that ReleaseResources later frees.
 */
#include "ui/pick/SuperRectangleSelectionHandler.h"

#include "foundation/containers/NewList.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/SurfaceDeSelection.h"

XAL_IMPLEMENT_CLASS(TSuperRectangleSelectionHandler)

void TSuperRectangleSelectionHandler::Setup(TSuperCameraNavigator* camera, TSurfaceDeSelection* surface,
                                            TXalViewport* viewport) {
    FCamera = camera;
    FViewport = viewport;
    FWorkList = XalNew<TNewList>();
    FDefaultSurface = FCurrentSurface = surface;
    FCallback = TUserInputDependantCallbackObject::Create(this);
}

void TSuperRectangleSelectionHandler::ReleaseResources() {
    delete FCallback;
    FCallback = nullptr;
    if (FWorkList) XalFree(FWorkList);
    FWorkList = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TSuperRectangleSelectionHandler::InactifChanged() {
    if (FInactif && FCurrentSurface) FCurrentSurface->Hide();
}

void TSuperRectangleSelectionHandler::SetInactif(bool value) {
    if (value == FInactif) return;
    FInactif = value;
    InactifChanged();
}

void TSuperRectangleSelectionHandler::SetSelectionIsOn(bool on) {
    if (on == FSelectionIsOn) return;
    // Stored before the hook runs, so a hook that asks GetSelectionIsOn, or sets the same state
    // again, meets the new value.
    FSelectionIsOn = on;
    if (on) OnSelectionBegin();
    else OnSelectionEnd();
}

void TSuperRectangleSelectionHandler::BeginSelection() {
    if (FSelectionIsOn) return;
    if (TVirtualUserInputState* state = CurrentUserInputState()) state->GetMousePosition(FStartPoint);
    FCurrentSurface = FDefaultSurface;
    if (FCurrentSurface) {
        FCurrentSurface->BeginAtCursor();
        FCurrentSurface->Show();
    }
    // Last, so that OnSelectionBegin finds the start point set and the surface already placed and
    // shown.
    SetSelectionIsOn(true);
}

void TSuperRectangleSelectionHandler::EndSelection() {
    if (!FSelectionIsOn) return;
    if (FCurrentSurface) FCurrentSurface->Hide();
    SetSelectionIsOn(false);
}
