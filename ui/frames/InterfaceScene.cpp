/*
 * Keeps the 2D interface on screen: frames and modals wait in two piles, and the top of each is
 * instantiated as a tree of controls under one shared root node. Opening a frame kills the tree it
 * replaces, builds the new one, lays it out for the viewport, then works out again whether the
 * scene has anything to draw. Input goes to the modal tree alone while one is open, otherwise to
 * the main tree and then the debug one. The piles hold definitions, not controls, so a frame that
 * comes back to the top is built anew. The scene registers itself in the UI context, where the
 * mouse queries find it.
 */
#include "ui/frames/InterfaceScene.h"

#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "render/core/layers/CalqueIM.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/XalScalable.h"
#include "render/scene/camera/MatrixProjectionControler.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "ui/UiContext.h"
#include "ui/controls/XalWinControl.h"
#include "ui/frames/IFControl.h"

XAL_IMPLEMENT_CLASS(TNewPile)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMobilePosition2D)
XAL_IMPLEMENT_CLASS(TSuperCameraNavigator_IsoMetrique)
XAL_IMPLEMENT_CLASS(TMouseInterfaceInfo_Scene2D)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_Interface2D)

void TMobilePosition2D::BindProperties(TPropertyBinder<TMobilePosition2D>& b) {
    b.prop("DebugX", &TMobilePosition2D::GetDebugX, &TMobilePosition2D::SetDebugX);
    b.prop("DebugY", &TMobilePosition2D::GetDebugY, &TMobilePosition2D::SetDebugY);
}

void TXalGraphicScene_Interface2D::BindProperties(TPropertyBinder<TXalGraphicScene_Interface2D>& b) {
    using C = TXalGraphicScene_Interface2D;
    // The events are bound read-only because the scene makes and frees them itself: a property
    // write must not swap them.
    b.prop("ShowXalWinControlDebug", &C::GetShowXalWinControlDebug, &C::SetShowXalWinControlDebug);
    b.readonly("ReplaceByFrameInSender", &C::GetReplaceByFrameInSender);
    b.readonly("PushFrameInSender", &C::GetPushFrameInSender);
    b.readonly("PopFrame", &C::GetPopFrameEvent);
    b.readonly("PushModalInSender", &C::GetPushModalInSender);
    b.readonly("PopModal", &C::GetPopModalEvent);
}

namespace {
const char* const kSceneName = "Interface_2D";
}

// Nil once the registered scene has released its resources, so callers test it before use.
TXalGraphicScene_Interface2D* InterfaceScene() { return UiContext().InterfaceScene; }

// ---------------------------------------------------------------------------------------------
// TNewPile

void TNewPile::ReleaseResources() {
    XalFreeAndNil(FList);
    TSuperXalObject::ReleaseResources();
}

// The list is made by the first Push, so a pile never pushed to has no list and counts 0; Top and
// Pop rely on this instead of testing FList.
int TNewPile::Count() const { return FList ? FList->GetCount() : 0; }

TSuperXalObject* TNewPile::Top() const { return Count() > 0 ? FList->Last() : nullptr; }

// The same object may be pushed more than once; each entry is popped separately.
void TNewPile::Push(TSuperXalObject* o) {
    if (!FList) FList = XalNew<TNewList>();
    FList->Add(o);
}

void TNewPile::Pop() {
    if (Count() > 0) FList->Delete(FList->GetCount() - 1);
}

void TNewPile::Clear() {
    if (FList) FList->Clear();
}

// Takes out every occurrence, not just the topmost. The walk goes from the end because a deletion
// shifts the later items down: going upwards would skip the neighbour of a deleted entry.
void TNewPile::Remove(const TSuperXalObject* o) {
    for (int i = Count() - 1; i >= 0; --i)
        if (FList->GetItem(i) == o) FList->Delete(i);
}

// ---------------------------------------------------------------------------------------------
// Root position, camera, mouse information

void TMobilePosition2D::ComputeMatrix(TD3DMatrix& out) {
    TD3DVector d{FOrientation.x, FOrientation.y, 0};
    const float len = VecLengthXY(d);
    // Orientation (3, 4) has length 5 and gives (0.6, 0.8). A null orientation falls back to the X
    // axis, which avoids a division by zero and still gives a usable matrix.
    d = len > 0 ? TD3DVector{d.x / len, d.y / len, 0} : kVecX;
    out = MatrixFromDirectionXY(d);
    // Matrices here keep the translation in the fourth row, written after the rotation because
    // MatrixFromDirectionXY fills the whole matrix.
    out.m[3][0] = FPos.x;
    out.m[3][1] = FPos.y;
    out.m[3][2] = FPos.z;
    FMatrixUpToDate = true;
}

TMatrixProjectionControler* TSuperCameraNavigator_IsoMetrique::CreateProjectionControler(float front, float back,
                                                                                        float fieldOfView,
                                                                                        float aspect) {
    return XalNew<TMatrixProjectionControler_IsoMetrique>(front, back, fieldOfView, aspect);
}

bool TMouseInterfaceInfo_Scene2D::IsMouseInInterface2D(const TVirtualUserInputState& state) {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    if (!scene || !IsMouseInScreen(state)) return false;
    // An open modal hides the main frame from this test: a point over a main control but outside
    // the modal's controls is not in the interface. The debug root is not asked.
    TXalWinControl* root = scene->GetXalWinControlModal() ? scene->GetXalWinControlModal() : scene->GetXalWinControl();
    if (!root || root->IsGone()) return false;
    TD3DVector mouse;
    state.GetMousePosition(mouse);
    return root->FindControlAt(mouse) != nullptr;
}

bool TMouseInterfaceInfo_Scene2D::IsMouseInScreen(const TVirtualUserInputState& state) {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    TXalViewport* v = scene ? scene->GetViewport() : nullptr;
    if (!v) return false;
    TD3DVector mouse;
    state.GetMousePosition(mouse);
    return v->ContainsPoint(mouse, 0);
}

// ---------------------------------------------------------------------------------------------
// The scene: life

TXalGraphicScene_Interface2D::TParts TXalGraphicScene_Interface2D::MakeParts() {
    auto* viewport = XalNew<TXalViewportFullScreen>();
    const float w = float(viewport->dwWidth), h = float(viewport->dwHeight);
    // The camera stands over the viewport's centre looking down -Z, with -Y as its up vector so
    // that y grows downwards as in screen coordinates. Half the height serves as the field of
    // view, with 1 in its place while the viewport has no height; ResetCamera puts the real values
    // in later.
    auto* camera = XalNew<TSuperCameraNavigator_IsoMetrique>(TD3DVector{w / 2, h / 2, 1000}, TD3DVector{0, 0, -1},
                                                             TD3DVector{0, -1, 0}, 1.0f, 5000.0f,
                                                             h > 0 ? h / 2 : 1.0f, viewport);
    return {viewport, camera};
}

// The base constructor needs the camera and the viewport before any member of this class exists,
// so they are made first and handed over through the second constructor, which also keeps them for
// release.
TXalGraphicScene_Interface2D::TXalGraphicScene_Interface2D() : TXalGraphicScene_Interface2D(MakeParts()) {}

TXalGraphicScene_Interface2D::TXalGraphicScene_Interface2D(TParts parts)
    : TXalGraphicScene_3D_Common(kSceneName, parts.Camera, nullptr, parts.Viewport),
      FOwnViewport(parts.Viewport),
      FOwnCamera(parts.Camera) {}

void TXalGraphicScene_Interface2D::AfterConstruction() {
    TXalGraphicScene_3D_Common::AfterConstruction();
    UiContext().InterfaceScene = this;
    // Nothing is open yet; UpdateDoNotRender clears this when a first root appears.
    DoNotRender = true;
    ClearRenderSurface = false;
    ClearZBuffer = false;
    FMobilePosition2D = TMobilePosition::CreateAt<TMobilePosition2D>(nullptr, kVecZero);
    // Shown from the start: the controls under it are visible unless hidden themselves.
    FMobilePosition2D->UpdateVisibility();
    if (ZIDFog* fog = GetFog()) {
        fog->Mode = 0;
        fog->SetColor(0xFFFFFFFFu);
        fog->FogStart = 1;
        fog->FogEnd = 10000;
        fog->FogDensity = 0.0001f;
        fog->Actif = true;
    }
    FInputRegistration = TUserInputDependantCallbackObject::Create(this);
    TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo_Scene2D>());
    FFramePile = XalNew<TNewPile>();
    FModalPile = XalNew<TNewPile>();
    using S = TXalGraphicScene_Interface2D;
    FReplaceByFrameInSender = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&S::OnReplaceByFrameInSender>(this));
    FPushFrameInSender = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&S::OnPushFrameInSender>(this));
    FPopFrame = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&S::OnPopFrame>(this));
    FPushModalInSender = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&S::OnPushModalInSender>(this));
    FPopModal = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&S::OnPopModal>(this));
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer())) container->AddInterfaceScene(this);
    // The viewport may have had no size when the camera was made.
    ResetCamera();
}

void TXalGraphicScene_Interface2D::ReleaseResources() {
    // Teardown order matters: the scene leaves the container and the input callbacks first, so
    // neither can reach it half released, then the roots die before the node they hang under.
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer())) container->RemoveScene(this);
    delete FInputRegistration;
    FInputRegistration = nullptr;
    KillRoot(FModal);
    KillRoot(FDebug);
    KillRoot(FMain);
    if (FMobilePosition2D) {
        TMobilePosition2D* p = FMobilePosition2D;
        FMobilePosition2D = nullptr;
        p->Kill();
    }
    // The installed mouse information asks this scene: it goes with it.
    if (dynamic_cast<TMouseInterfaceInfo_Scene2D*>(CurrentMouseInterfaceInfo())) TMouseInterfaceInfo::SetCurrent(nullptr);
    // Cleared only if still this scene, so that another one registered since keeps its place.
    if (UiContext().InterfaceScene == this) UiContext().InterfaceScene = nullptr;
    XalFreeAndNil(FFramePile);
    XalFreeAndNil(FModalPile);
    XalFreeAndNil(FReplaceByFrameInSender);
    XalFreeAndNil(FPushFrameInSender);
    XalFreeAndNil(FPopFrame);
    XalFreeAndNil(FPushModalInSender);
    XalFreeAndNil(FPopModal);
    TXalGraphicScene_3D_Common::ReleaseResources();
    // The base class was built on this camera and viewport, so they are freed only after it has
    // released its own resources.
    XalFreeAndNil(FOwnCamera);
    XalFreeAndNil(FOwnViewport);
}

void TXalGraphicScene_Interface2D::Render() {
    TXalGraphicScene_3D_Common::Render();
    TMultiCalqueIMArray* layers = GetDefaultMultiCalqueIMArray();
    if (!layers) return;
    if (FilledMode) layers->Render();
    // Independent of FilledMode: debug drawing comes over the filled layers, or alone when they
    // are off.
    if (DebugMode()) RenderCalqueDebugMode(layers);
}

void TXalGraphicScene_Interface2D::RestoreDeviceObjects() {
    TXalGraphicScene_3D_Common::RestoreDeviceObjects();
    // The size must be refreshed before Relayout, which reads the viewport's width and height for
    // the camera and each root.
    if (FOwnViewport) FOwnViewport->UpdateSize();
    Relayout();
}

float TXalGraphicScene_Interface2D::ViewportWidth() const { return GetViewport() ? float(GetViewport()->dwWidth) : 0; }
float TXalGraphicScene_Interface2D::ViewportHeight() const { return GetViewport() ? float(GetViewport()->dwHeight) : 0; }

void TXalGraphicScene_Interface2D::ResetCamera() {
    TSuperCameraNavigator* camera = GetCamera();
    const float w = ViewportWidth(), h = ViewportHeight();
    // Without a size the camera keeps its settings, since the aspect would divide by zero. Written
    // as !(w > 0), the test also refuses a value that is not a number.
    if (!camera || !(w > 0) || !(h > 0)) return;
    // For 1600 x 1200: field of view 600, aspect 0.75 (height over width), position (800, 600,
    // 1000).
    camera->SetDirectXFOV(h / 2);
    camera->SetAspect(h / w);
    camera->SetPosition({w / 2, h / 2, 1000});
}

void TXalGraphicScene_Interface2D::Relayout() {
    ResetCamera();
    LayoutMain();
    LayoutDebug();
    LayoutModal();
}

// ---------------------------------------------------------------------------------------------
// Input

void TXalGraphicScene_Interface2D::OnUserInput() {
    if (FModal) {
        FModal->UpdateTree();
        // Returns even if the modal has just closed itself, so the same input does not also reach
        // the frame beneath.
        return;
    }
    // An event of the main frame may close it and open another: each root is read afresh.
    if (FMain) FMain->UpdateTree();
    if (FDebug) FDebug->UpdateTree();
}

// ---------------------------------------------------------------------------------------------
// Frames

void TXalGraphicScene_Interface2D::KillRoot(TXalWinControl*& root) {
    TXalWinControl* c = root;
    root = nullptr;
    if (c && !c->IsGone()) c->Kill();
}

bool TXalGraphicScene_Interface2D::UpdateDoNotRender() {
    // True when no root of the three is left, which is also what the close methods return.
    DoNotRender = !FMain && !FModal && !FDebug;
    return DoNotRender;
}

// Does not close what is open: callers run CloseControls first, otherwise the old FMain would be
// overwritten without being killed. A frame without IFControl still becomes current and sets the
// clear flags, but shows nothing.
void TXalGraphicScene_Interface2D::OpenFrame(TIFNewFrame* frame) {
    // Set before the layout, which takes its scale from FCurrentFrame.
    FCurrentFrame = frame;
    if (frame && frame->IFControl && FMobilePosition2D) {
        FMain = frame->IFControl->InstantiateRoot(FMobilePosition2D);
        LayoutMain();
        SendDebugMessage("Interface : " + GetQDLName(frame) + " on " + std::to_string(int(ViewportWidth())) + " x " +
                         std::to_string(int(ViewportHeight())) + ", scale " +
                         std::to_string(frame->ScaleFor(ViewportWidth(), ViewportHeight())));
    }
    if (frame) {
        ClearRenderSurface = frame->ClearRenderSurface;
        ClearZBuffer = frame->ClearZBuffer;
    }
    UpdateDoNotRender();
}

bool TXalGraphicScene_Interface2D::CloseControls() {
    FCurrentFrame = nullptr;
    KillRoot(FMain);
    KillRoot(FDebug);
    // The next frame has its own debug list, so its cycle starts again from the first entry.
    FDebugIndex = 0;
    return UpdateDoNotRender();
}

bool TXalGraphicScene_Interface2D::CloseModalControl() {
    FCurrentModal = nullptr;
    KillRoot(FModal);
    return UpdateDoNotRender();
}

// Leaves no pointer to the frame in the piles or as current frame or modal. Unlike PopFrame, it
// does not open the frame that comes to the top. The piles are tested because they exist only
// between AfterConstruction and ReleaseResources.
void TXalGraphicScene_Interface2D::ForgetFrame(const TIFNewFrame* frame) {
    if (!frame) return;
    if (FFramePile) FFramePile->Remove(frame);
    if (FModalPile) FModalPile->Remove(frame);
    if (FCurrentFrame == frame) CloseControls();
    if (FCurrentModal == frame) CloseModalControl();
}

void TXalGraphicScene_Interface2D::PushFrame(TIFNewFrame* frame) {
    if (!frame) return;
    SendDebugMessage("Push Frame : " + GetQDLName(frame));
    FFramePile->Push(frame);
    CloseControls();
    OpenFrame(frame);
}

void TXalGraphicScene_Interface2D::ReplaceFrame(TIFNewFrame* frame) {
    if (!frame) return;
    SendDebugMessage("ReplaceFrame Frame : " + GetQDLName(frame));
    // Popping an empty pile does nothing, so the first replace acts as a push: [] becomes [C],
    // while [A, B] becomes [A, C].
    FFramePile->Pop();
    FFramePile->Push(frame);
    CloseControls();
    OpenFrame(frame);
}

void TXalGraphicScene_Interface2D::PopFrame() {
    if (FFramePile->Count() == 0) return;
    FFramePile->Pop();
    CloseControls();
    // The cast holds because PushFrame and ReplaceFrame put only TIFNewFrame objects in this pile.
    // From [A, B], B closes and A is rebuilt; after the last frame nothing is opened.
    if (auto* top = static_cast<TIFNewFrame*>(FFramePile->Top())) OpenFrame(top);
}

// The main frame stays alive underneath, but gets no input until the modal is closed. A modal
// covered by another is killed, and rebuilt by PopModal.
void TXalGraphicScene_Interface2D::PushModal(TIFNewFrame* frame) {
    if (!frame) return;
    FModalPile->Push(frame);
    CloseModalControl();
    OpenModal(frame);
}

void TXalGraphicScene_Interface2D::PopModal() {
    if (FModalPile->Count() == 0) return;
    FModalPile->Pop();
    CloseModalControl();
    if (auto* top = static_cast<TIFNewFrame*>(FModalPile->Top())) OpenModal(top);
}

void TXalGraphicScene_Interface2D::OpenModal(TIFNewFrame* frame) {
    // A frame without IFControl stays in the pile with no modal root, so input goes to the main
    // frame. The clear flags remain those of the main frame.
    if (!frame || !frame->IFControl || !FMobilePosition2D) return;
    // A modal root still open would be lost, never killed: it goes first.
    KillRoot(FModal);
    FCurrentModal = frame;
    FModal = frame->IFControl->InstantiateRoot(FMobilePosition2D);
    LayoutModal();
    UpdateDoNotRender();
}

TIFNewFrame* TXalGraphicScene_Interface2D::GetTopFrame() const { return static_cast<TIFNewFrame*>(FFramePile->Top()); }
int TXalGraphicScene_Interface2D::GetFrameCount() const { return FFramePile->Count(); }
// Empties the pile only: the open controls stay, and PopFrame then does nothing because it finds
// no entry.
void TXalGraphicScene_Interface2D::ClearFramePile() { FFramePile->Clear(); }
void TXalGraphicScene_Interface2D::ClearModalFramePile() { FModalPile->Clear(); }

void TXalGraphicScene_Interface2D::CycleDebugControl() {
    KillRoot(FDebug);
    TNewList* list = FCurrentFrame ? FCurrentFrame->IFControlDebugList : nullptr;
    if (list && list->GetCount() > 0) {
        // Index 0 means no debug control, and n means entry n - 1. With two entries, successive
        // calls give 1, 2, 0, 1. An entry that is not a TIFControl takes its turn but shows
        // nothing.
        FDebugIndex = FDebugIndex + 1 > list->GetCount() ? 0 : FDebugIndex + 1;
        if (FDebugIndex > 0 && FMobilePosition2D)
            if (auto* d = dynamic_cast<TIFControl*>(list->GetItem(FDebugIndex - 1))) {
                FDebug = d->InstantiateRoot(FMobilePosition2D);
                if (FDebug) {
                    // The root is built even when debug display is off, so
                    // SetShowXalWinControlDebug can reveal it later without instantiating it.
                    FDebug->SetHidden(!FShowDebug);
                    LayoutDebug();
                }
            }
    }
    UpdateDoNotRender();
}

void TXalGraphicScene_Interface2D::SetShowXalWinControlDebug(bool show) {
    FShowDebug = show;
    if (FDebug) FDebug->SetHidden(!show);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TXalGraphicScene_Interface2D::LayoutRoot(TXalWinControl* root, TIFNewFrame* frame, bool translate) {
    if (!root || root->IsGone() || !frame) return;
    const float w = ViewportWidth(), h = ViewportHeight();
    // The root is sized in design units and its node scaled up to fill the viewport. With a design
    // of 800 x 600 on 1920 x 1080, the scale is min(1.8, 2.4) = 1.8 and the root measures about
    // 1066.7 x 600: the spare width goes to the root instead of stretching the controls.
    const float s = frame->ScaleFor(w, h);
    // Children align to the root's size: set it before placing the node.
    root->SetLocal_Width(w / s);
    root->SetLocal_Height(h / s);
    TMobile* node = root->GetMobileGeometric();
    if (auto* scalable = dynamic_cast<IIXalScalable*>(node)) scalable->SetScale({s, s, 1});
    // The offset is half a design unit once scaled: at scale 2 the node goes to (-1, -1). Modal
    // roots are laid out without it and keep their node's position.
    if (translate)
        if (auto* t = dynamic_cast<IIXalTranslatable*>(node)) t->SetXalPosition({-0.5f * s, -0.5f * s, 1});
}

void TXalGraphicScene_Interface2D::LayoutMain() { LayoutRoot(FMain, FCurrentFrame, true); }
void TXalGraphicScene_Interface2D::LayoutModal() { LayoutRoot(FModal, FCurrentModal, false); }

// No frame scale here: the debug root measures the viewport in pixels, one unit to a pixel,
// whatever the current frame's design resolution.
void TXalGraphicScene_Interface2D::LayoutDebug() {
    if (!FDebug || FDebug->IsGone()) return;
    FDebug->SetLocal_Width(ViewportWidth());
    FDebug->SetLocal_Height(ViewportHeight());
    if (auto* t = dynamic_cast<IIXalTranslatable*>(FDebug->GetMobileGeometric())) t->SetXalPosition({-0.5f, -0.5f, 1});
}

// ---------------------------------------------------------------------------------------------
// Events

void TXalGraphicScene_Interface2D::OnReplaceByFrameInSender(TSuperXalObject* sender, int32_t) {
    if (auto* frame = dynamic_cast<TIFNewFrame*>(sender)) ReplaceFrame(frame);
}

void TXalGraphicScene_Interface2D::OnPushFrameInSender(TSuperXalObject* sender, int32_t) {
    if (auto* frame = dynamic_cast<TIFNewFrame*>(sender)) PushFrame(frame);
}

void TXalGraphicScene_Interface2D::OnPushModalInSender(TSuperXalObject* sender, int32_t) {
    if (auto* frame = dynamic_cast<TIFNewFrame*>(sender)) PushModal(frame);
}
