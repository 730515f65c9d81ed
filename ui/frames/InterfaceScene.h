#pragma once
// The 2D interface scene: a pile of frames and a pile of modal frames, the root controls of the
// frame and modal frame on top, laid out from each frame's design resolution to the viewport,
// fed every replayed input snapshot and drawn by an isometric camera over the arena, one unit
// of the root position being one pixel.

#include <cstdint>

#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "world/mobiles/MobilePosition.h"

class TNewList;
class TIFNewFrame;
class TXalWinControl;
class TXalNotifyEventObject_WithEvent;
class TXalViewportFullScreen;

// A stack of objects it does not own.
class TNewPile : public TSuperXalObject {
    XAL_CLASS(TNewPile, TSuperXalObject)
public:
    void ReleaseResources() override;
    int Count() const;
    TSuperXalObject* Top() const;
    void Push(TSuperXalObject* o);
    // Nothing on an empty pile.
    void Pop();
    void Clear();
    // Every entry of `o`, wherever it lies.
    void Remove(const TSuperXalObject* o);

private:
    TNewList* FList = nullptr;
};

// The root of the interface: shown exactly when not hidden, its matrix its orientation and
// position alone.
class TMobilePosition2D : public TMobilePosition {
    XAL_CLASS(TMobilePosition2D, TMobilePosition)
public:
    void ComputeMatrix(TD3DMatrix& out) override;
    void UpdateVisibility() override { SetVisible(!FHidden); }
    float GetDebugX() const { return FPos.x; }
    float GetDebugY() const { return FPos.y; }
    void SetDebugX(float v) { SetPosition({v, FPos.y, 0}); }
    void SetDebugY(float v) { SetPosition({FPos.x, v, 0}); }
};

// A camera whose projection keeps sizes: one world unit is one pixel at any distance.
class TSuperCameraNavigator_IsoMetrique : public TSuperCameraNavigator {
    XAL_CLASS(TSuperCameraNavigator_IsoMetrique, TSuperCameraNavigator)
public:
    using TSuperCameraNavigator::TSuperCameraNavigator;
    TMatrixProjectionControler* CreateProjectionControler(float front, float back, float fieldOfView,
                                                          float aspect) override;
};

// Over the interface: inside the viewport and over an interactive control of the modal root,
// or of the main root when no modal frame is open.
class TMouseInterfaceInfo_Scene2D : public TMouseInterfaceInfo {
    XAL_CLASS(TMouseInterfaceInfo_Scene2D, TMouseInterfaceInfo)
public:
    bool IsMouseInInterface2D(const TVirtualUserInputState& state) override;
    bool IsMouseInScreen(const TVirtualUserInputState& state) override;
};

class TXalGraphicScene_Interface2D : public TXalGraphicScene_3D_Common, public IIUserInputDependantObject {
    XAL_CLASS(TXalGraphicScene_Interface2D, TXalGraphicScene_3D_Common)
public:
    // Builds the full-screen viewport and the isometric camera before the base.
    TXalGraphicScene_Interface2D();
    // Becomes the interface scene, makes the root position, the fog, the piles and the events,
    // registers for input, installs the mouse information and joins the frame container.
    void AfterConstruction() override;
    void ReleaseResources() override;
    void Render() override;
    // The viewport takes the device's size; camera and roots follow.
    void RestoreDeviceObjects() override;

    // ---- IIUserInputDependantObject ----
    bool IsUserInputActive() override { return true; }
    // The modal root alone when there is one, else the main root, then the debug overlay.
    void OnUserInput() override;

    // ---- frames ----
    void PushFrame(TIFNewFrame* frame);
    void ReplaceFrame(TIFNewFrame* frame);
    void PopFrame();
    void PushModal(TIFNewFrame* frame);
    void PopModal();
    // Opens the frame's root as the modal root, the modal pile untouched; nothing without a
    // root definition.
    void OpenModal(TIFNewFrame* frame);
    TIFNewFrame* GetTopFrame() const;
    int GetFrameCount() const;
    void ClearFramePile();
    void ClearModalFramePile();
    // A frame released (its namespace unloaded) leaves the piles; shown, its controls close.
    void ForgetFrame(const TIFNewFrame* frame);
    // Both answer whether no root control is left (the scene then stops drawing).
    bool CloseControls();
    bool CloseModalControl();
    void CycleDebugControl();
    bool GetShowXalWinControlDebug() const { return FShowDebug; }
    void SetShowXalWinControlDebug(bool show);
    // The viewport's size changed (a device restore): camera and every root are laid out again.
    void Relayout();

    TMobilePosition2D* GetMobilePosition2D() const { return FMobilePosition2D; }
    TXalWinControl* GetXalWinControl() const { return FMain; }
    TXalWinControl* GetXalWinControlModal() const { return FModal; }
    TXalWinControl* GetXalWinControlDebug() const { return FDebug; }
    TIFNewFrame* GetCurrentFrame() const { return FCurrentFrame; }
    TIFNewFrame* GetCurrentModalFrame() const { return FCurrentModal; }
    TNewPile* GetFramePile() const { return FFramePile; }
    TNewPile* GetModalPile() const { return FModalPile; }
    int32_t GetDebugIndex() const { return FDebugIndex; }
    TXalNotifyEventObject_WithEvent* GetReplaceByFrameInSender() const { return FReplaceByFrameInSender; }
    TXalNotifyEventObject_WithEvent* GetPushFrameInSender() const { return FPushFrameInSender; }
    TXalNotifyEventObject_WithEvent* GetPopFrameEvent() const { return FPopFrame; }
    TXalNotifyEventObject_WithEvent* GetPushModalInSender() const { return FPushModalInSender; }
    TXalNotifyEventObject_WithEvent* GetPopModalEvent() const { return FPopModal; }
    float ViewportWidth() const;
    float ViewportHeight() const;

private:
    struct TParts {
        TXalViewportFullScreen* Viewport;
        TSuperCameraNavigator_IsoMetrique* Camera;
    };
    static TParts MakeParts();
    explicit TXalGraphicScene_Interface2D(TParts parts);

    void OpenFrame(TIFNewFrame* frame);
    void LayoutMain();
    void LayoutModal();
    void LayoutDebug();
    void LayoutRoot(TXalWinControl* root, TIFNewFrame* frame, bool translate);
    bool UpdateDoNotRender();
    void KillRoot(TXalWinControl*& root);
    void ResetCamera();

    void OnReplaceByFrameInSender(TSuperXalObject* sender, int32_t);
    void OnPushFrameInSender(TSuperXalObject* sender, int32_t);
    void OnPopFrame(TSuperXalObject*, int32_t) { PopFrame(); }
    void OnPushModalInSender(TSuperXalObject* sender, int32_t);
    void OnPopModal(TSuperXalObject*, int32_t) { PopModal(); }

    TXalViewportFullScreen* FOwnViewport = nullptr;
    TSuperCameraNavigator_IsoMetrique* FOwnCamera = nullptr;
    TMobilePosition2D* FMobilePosition2D = nullptr;
    TUserInputDependantCallbackObject* FInputRegistration = nullptr;
    TXalWinControl* FMain = nullptr;
    TXalWinControl* FModal = nullptr;
    TXalWinControl* FDebug = nullptr;
    TNewPile* FFramePile = nullptr;
    TNewPile* FModalPile = nullptr;
    TIFNewFrame* FCurrentFrame = nullptr;
    TIFNewFrame* FCurrentModal = nullptr;
    int32_t FDebugIndex = 0;
    bool FShowDebug = true;
    TXalNotifyEventObject_WithEvent* FReplaceByFrameInSender = nullptr;
    TXalNotifyEventObject_WithEvent* FPushFrameInSender = nullptr;
    TXalNotifyEventObject_WithEvent* FPopFrame = nullptr;
    TXalNotifyEventObject_WithEvent* FPushModalInSender = nullptr;
    TXalNotifyEventObject_WithEvent* FPopModal = nullptr;
};

// The interface scene of the run; nil before the 2D module made it and after its release.
TXalGraphicScene_Interface2D* InterfaceScene();
