#pragma once
// An input dependant that drives a selection surface from the replayed input states and calls
// its hooks when a selection starts and ends. The game's and the editor's handlers derive.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "ui/input/UserInputDispatch.h"

class TNewList;
class TSuperCameraNavigator;
class TSurfaceDeSelection;
class TXalViewport;

class TSuperRectangleSelectionHandler : public TSuperXalObject, public IIUserInputDependantObject {
    XAL_CLASS(TSuperRectangleSelectionHandler, TSuperXalObject)
public:
    // The surface becomes the default and current one (the handler does not own it); registers
    // as an ordinary input dependant.
    template <class T = TSuperRectangleSelectionHandler>
    static T* Create(TSuperCameraNavigator* camera, TSurfaceDeSelection* surface, TXalViewport* viewport) {
        T* h = XalNew<T>();
        h->Setup(camera, surface, viewport);
        return h;
    }
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    // The base hides the current surface when the handler became inactive.
    virtual void InactifChanged();
    virtual void OnSelectionBegin() {}
    virtual void OnSelectionEnd() {}
    virtual void Update() {}

    bool IsUserInputActive() override { return !FInactif; }
    void OnUserInput() override { Update(); }

    bool GetInactif() const { return FInactif; }
    void SetInactif(bool value);
    bool GetSelectionIsOn() const { return FSelectionIsOn; }
    // Calls OnSelectionBegin or OnSelectionEnd on a change.
    void SetSelectionIsOn(bool on);
    // Nothing while a selection is on; else the rectangle starts at the mouse and shows.
    void BeginSelection();
    // While a selection is on: hides the rectangle and ends it.
    void EndSelection();

    TSurfaceDeSelection* GetCurrentSurfaceDeSelection() const { return FCurrentSurface; }
    TSurfaceDeSelection* GetDefaultSurface() const { return FDefaultSurface; }
    TSuperCameraNavigator* GetCamera() const { return FCamera; }
    TXalViewport* GetViewport() const { return FViewport; }
    const TD3DVector& GetStartPoint() const { return FStartPoint; }
    TNewList* WorkList() const { return FWorkList; }

protected:
    void Setup(TSuperCameraNavigator* camera, TSurfaceDeSelection* surface, TXalViewport* viewport);

private:
    bool FSelectionIsOn = false;
    TXalViewport* FViewport = nullptr;
    TSuperCameraNavigator* FCamera = nullptr;
    bool FInactif = false;
    TUserInputDependantCallbackObject* FCallback = nullptr;
    TD3DVector FStartPoint{0, 0, 0};
    TNewList* FWorkList = nullptr;
    TSurfaceDeSelection* FCurrentSurface = nullptr;
    TSurfaceDeSelection* FDefaultSurface = nullptr;
};
