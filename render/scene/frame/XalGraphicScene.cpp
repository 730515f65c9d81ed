/*
 * Draws one named scene of a frame and serves its picture requests. DrawScene is the entry: Render
 * binds the target or the back buffer, applies the viewport and clears; the 3D scene then adds
 * camera, hook and fog; after that, pending screenshots and overdraw measures are handled. The
 * debug and silhouette methods draw a layer under changed render states, which a scope object puts
 * back. Target references are counted, while cameras and viewports are only borrowed. Layers are
 * made in AfterConstruction, not in the constructor.
 */
#include "render/scene/frame/XalGraphicScene.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/loading/LoaderFiles.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/Catalogue.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene)
void TXalGraphicScene::BindProperties(TPropertyBinder<TXalGraphicScene>& b) {
    using S = TXalGraphicScene;
    b.readonly("SceneName", &S::GetSceneName);
    b.readonly("XalViewPort", &S::GetXalViewPort);
    b.readonly("Width", &S::GetWidth);
    b.readonly("Height", &S::GetHeight);
    b.prop("FilledMode", &S::FilledMode).def(true);
    // Both debug modes go through their setters because these also recompute FDebugMode.
    b.prop("WireFrameMode", &S::GetWireFrameMode, &S::SetWireFrameMode);
    b.prop("OverDrawMode", &S::GetOverDrawMode, &S::SetOverDrawMode);
    b.prop("DoNotRender", &S::DoNotRender);
    b.prop("TakeAScreenShot", &S::TakeAScreenShot);
    b.prop("ClearZBuffer", &S::ClearZBuffer).def(true);
    b.prop("ClearRenderSurface", &S::ClearRenderSurface);
    b.readonly("SceneObjectListForDataBaseInspector", &S::GetSceneObjectListForDataBaseInspector);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_3D)
void TXalGraphicScene_3D::BindProperties(TPropertyBinder<TXalGraphicScene_3D>& b) {
    using S = TXalGraphicScene_3D;
    b.readonly("Camera", &S::GetCamera);
    b.readonly("DefaultMultiCalqueIMArray", &S::GetDefaultMultiCalqueIMArray);
    b.readonly("NeedVisibilityManagement", &S::GetNeedVisibilityManagement);
    b.prop("DebugUseDefaultRenderTarget", &S::GetDebugUseDefaultRenderTarget, &S::SetDebugUseDefaultRenderTarget)
        .stored(false);
}

namespace {

// Copied cell by cell without transposing, so the row and column order of TD3DMatrix carries over.
platform::TDeviceMatrix ToDevice(const TD3DMatrix& m) {
    platform::TDeviceMatrix d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d.M[i][j] = m.m[i][j];
    return d;
}

// Saves the render-state settings a re-draw changes and puts every one back when it goes,
// whatever the layer did meanwhile.
class TRenderStateSaver {
public:
    ~TRenderStateSaver() {
        // Undone last to first, so if one setting was changed twice the oldest value is written
        // last and wins. The entries hold bare pointers: the handlers and the layer must outlive
        // the saver.
        for (auto it = FRestore.rbegin(); it != FRestore.rend(); ++it) (*it)();
    }
    void Inactive(TFamily family, bool inactive) {
        ZIDRenderStateSubModeHandler* h = FamilyHandler(family);
        // The culling handler is the program's own, outside the family table.
        if (!h && family == TFamily::Culling) h = CullingHandler();
        if (!h) return;
        const bool was = h->Inactif();
        FRestore.push_back([h, was] { h->SetInactif(was); });
        h->SetInactif(inactive);
    }
    // The flat colour drawn where the first stage is made inactive.
    void NoTextureColour(uint32_t argb) {
        ZIDRenderStateSubModeHandler* h = FamilyHandler(TFamily::Texture1);
        // The colour belongs to the sub-mode used while the first texture stage is inactive, so it
        // shows only together with Inactive(Texture1, true). With any other inactive sub-mode
        // nothing changes.
        auto* aucune = h ? dynamic_cast<TTexture1SubMode_Aucune*>(h->InactiveSubMode()) : nullptr;
        if (!aucune) return;
        const uint32_t was = aucune->Color;
        FRestore.push_back([h, aucune, was] {
            aucune->Color = was;
            h->Reset();
        });
        aucune->Color = argb;
        h->Reset();
    }
    void AdditiveInactiveBlend() {
        auto* h = FamilyHandlerAs<TCatalogueHandler>(TFamily::Blend);
        ZIDRenderStateSubMode* additive = h ? h->Get<TBlendSubMode_1_1>() : nullptr;
        if (!additive) return;
        // This replaces the sub-mode used while blending is inactive, so callers also make the
        // Blend family inactive for it to count.
        ZIDRenderStateSubMode* was = h->InactiveSubMode();
        FRestore.push_back([h, was] {
            h->SetInactiveSubMode(was);
            h->Reset();
        });
        h->SetInactiveSubMode(additive);
        h->Reset();
    }
    void WireFrame(bool on) {
        auto* h = FamilyHandlerAs<ZIDRenderStateSubModeHandler_Other>(TFamily::Other);
        if (!h) return;
        const bool was = h->WireFrame;
        FRestore.push_back([h, was] { h->SetWireFrame(was); });
        h->SetWireFrame(on);
    }
    void Culling(TCalqueIM* layer, int32_t sens) {
        // The three layer classes each have their own culling accessors, so the matching setter is
        // wrapped in one function. For any other layer type, or null, set stays empty and nothing
        // is changed; the initial 1 is then never used.
        std::function<void(int32_t)> set;
        int32_t was = 1;
        if (auto* t = dynamic_cast<TCalqueIMTerminal*>(layer)) {
            was = t->SensCulling();
            set = [t](int32_t v) { t->SetSensCulling(v); };
        } else if (auto* m = dynamic_cast<TMultiCalqueIM*>(layer)) {
            was = m->SensCulling();
            set = [m](int32_t v) { m->SetSensCulling(v); };
        } else if (auto* a = dynamic_cast<TMultiCalqueIMArray*>(layer)) {
            was = a->SensCulling();
            set = [a](int32_t v) { a->SetSensCulling(v); };
        }
        if (!set) return;
        FRestore.push_back([set, was] { set(was); });
        set(sens);
    }

private:
    std::vector<std::function<void()>> FRestore;
};

void RenderLayer(TCalqueIM* layer) {
    if (layer) layer->Render();
}

}  // namespace

// ---- graphic scene ----

TXalGraphicScene::TXalGraphicScene(const std::string& name, TDXSurfaceForTextureIM_RenderTarget* renderTarget,
                                   TXalViewport* viewport)
    : FSceneName(name), FViewport(viewport) {
    // Goes through the setter so that the reference is counted; FRenderTarget is still null here,
    // so a null target does nothing.
    SetRenderTarget(renderTarget);
}

void TXalGraphicScene::AfterConstruction() {
    inherited::AfterConstruction();
    // A scene without a name is not entered in the database but works otherwise.
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && !FSceneName.empty())
        db->AddObject(kDatabasePrefix + FSceneName, this);
    FInspectorList = XalNew<TNewList>();
    // Called here because a virtual call from the base constructor would not reach a derived
    // scene's override. The inspector list already exists at this point.
    CreateCalques();
}

void TXalGraphicScene::ReleaseResources() {
    // The container holds bare scene pointers, so the scene leaves it before anything is torn
    // down. The cast fails for a plain common container, which has no scene lists.
    if (auto* c = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer())) c->RemoveScene(this);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    // A measure that was set but never reached by a drawn frame is still owned here.
    if (FOverDrawUtil) XalFree(FOverDrawUtil->GetXalObject());
    FOverDrawUtil = nullptr;
    XalFreeAndNil(FInspectorList);
    SetRenderTarget(nullptr);
    XalFreeAndNil(FDeviceTarget);
    inherited::ReleaseResources();
}

int32_t TXalGraphicScene::GetWidth() const { return FViewport ? int32_t(FViewport->dwWidth) : 0; }
int32_t TXalGraphicScene::GetHeight() const { return FViewport ? int32_t(FViewport->dwHeight) : 0; }

void TXalGraphicScene::SetWireFrameMode(bool flag) {
    FWireFrameMode = flag;
    // Derived from both flags: switching wireframe off while overdraw is on leaves FDebugMode
    // true.
    FDebugMode = FWireFrameMode || FOverDrawMode;
}

void TXalGraphicScene::SetOverDrawMode(bool flag) {
    FOverDrawMode = flag;
    FDebugMode = FWireFrameMode || FOverDrawMode;
}

void TXalGraphicScene::SetOverDrawUtil(IIOverDrawMeasure* measure) {
    // Without this test, setting the same measure again would free it and then keep the dead
    // pointer.
    if (measure == FOverDrawUtil) return;
    if (FOverDrawUtil) XalFree(FOverDrawUtil->GetXalObject());
    FOverDrawUtil = measure;
}

void TXalGraphicScene::SetRenderTarget(TDXSurfaceForTextureIM_RenderTarget* target) {
    if (target == FRenderTarget) return;
    // The new reference is taken before the old one is dropped, so a target kept alive only
    // through the old one survives the exchange.
    if (target) target->AddRef();
    TDXSurfaceForTextureIM_RenderTarget* old = FRenderTarget;
    FRenderTarget = target;
    if (old) old->ReleaseRef();
}

void TXalGraphicScene::ChangeRenderTarget(TDXSurfaceForTextureIM_RenderTarget* target) {
    // Tested here as well as in SetRenderTarget, so that RenderTargetChanged runs only on a real
    // change.
    if (target == FRenderTarget) return;
    SetRenderTarget(target);
    RenderTargetChanged();
}

TXalD3DRenderTarget* TXalGraphicScene::DeviceTarget() {
    // Null means the back buffer: either no target is set or it is not usable at the moment.
    if (!FRenderTarget || !FRenderTarget->Usable()) return nullptr;
    if (!FDeviceTarget) FDeviceTarget = XalNew<TXalD3DRenderTarget>();
    // Refreshed on each call, since the one wrapper object serves whichever target the scene has
    // now.
    FDeviceTarget->Surface = FRenderTarget->Surface();
    FDeviceTarget->WantsDepthBuffer = FRenderTarget->HasDepthBuffer();
    return FDeviceTarget;
}

void TXalGraphicScene::Render() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (w) {
        // The target is bound first because the viewport and the clears act on whatever is bound
        // at that time.
        if (TXalD3DRenderTarget* t = DeviceTarget()) w->SetRenderTarget(t, false);
        else w->SetDefaultRenderTarget();
    }
    if (FViewport) FViewport->Apply();
    if (!w) return;
    // With both flags set, a single ClearAll replaces two clears; with neither, the earlier
    // contents stay. By default only the depth buffer is cleared.
    if (ClearZBuffer && ClearRenderSurface) w->ClearAll();
    else if (ClearZBuffer) w->ClearZBuffer();
    else if (ClearRenderSurface) w->Clear();
}

void TXalGraphicScene::DrawScene() {
    if (DoNotRender) return;
    FDrawingNow = true;
    Render();
    if (TakeAScreenShot) {
        // On the screen within a frame: shot at the frame's end, with what is drawn over it.
        auto* frame = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
        // TakeAScreenShot stays set when the shot is deferred; it falls in TakeAskedScreenShot. A
        // scene with its own target is shot at once, as is one drawn outside a frame.
        if (frame && frame->InFrame() && !DeviceTarget()) frame->ShootAtFrameEnd(this);
        else TakeAskedScreenShot();
    }
    if (FOverDrawUtil) {
        TTarga* image = CaptureImage();
        IIOverDrawMeasure* measure = FOverDrawUtil;
        // Detached before the call, so a new measure set from within MeasureOverDraw is kept for
        // the next frame and not freed below. The used one is freed even when no image could be
        // captured.
        FOverDrawUtil = nullptr;
        if (image) measure->MeasureOverDraw(image, FOverDrawStep);
        XalFree(image);
        XalFree(measure->GetXalObject());
    }
    FDrawingNow = false;
}

std::string TXalGraphicScene::ScreenShotName(const std::string& base, int64_t n, const std::string& suffix) {
    char digits[24];
    // With base "Arena" and suffix ".tga", 12 gives "Arena0012.tga" and 12345 gives
    // "Arena12345.tga". The buffer holds the longest 64-bit number with its sign.
    std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(n));
    return base + digits + suffix;
}

std::string TXalGraphicScene::FindFreeScreenShotName(const std::string& suffix) const {
    const std::string base = GetName();
    for (int64_t n = 1;; ++n) {
        const std::string name = ScreenShotName(base, n, suffix);
        // Sought where the shot is written: with data from a pack that folder is no file
        // source, and seeking in the sources would overwrite the first shot every time.
        if (!platform::FileExists(ScreenShotPath(name))) return name;
    }
}

std::string TXalGraphicScene::ScreenShotPath(const std::string& name) const {
    return ScreenShotFolder.empty() ? LoaderFullPath(name) : ScreenShotFolder + name;
}

void TXalGraphicScene::TakeAskedScreenShot() {
    TakeScreenShot();
    // The flag falls even when no picture could be taken, so a failed request is not repeated
    // every frame.
    TakeAScreenShot = false;
}

void TXalGraphicScene::TakeScreenShot() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w) return;
    const std::string name = FindFreeScreenShotName(".tga");
    // The scene's target is copied only while the wrapper still remembers it as bound; otherwise
    // the back buffer is taken. The early returns leave FLastShot as it was.
    platform::TDeviceSurface* copy = FDeviceTarget && FDeviceTarget == w->RememberedRenderTarget()
                                         ? w->CopySurface(FDeviceTarget)
                                         : w->CopyBackBuffer();
    if (!copy) return;
    TMipMapDXSurfaceContainer* container = TMipMapDXSurfaceContainer::CreateFromSurface(copy);
    copy->Release();
    if (!container) return;
    if (TDXSurface* level = container->Surface(0)) {
        level->SaveToTGAAt(ScreenShotPath(name));
        FLastShot = name;
    }
    XalFree(container);
}

TTarga* TXalGraphicScene::CaptureImage() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w) return nullptr;
    // Unlike TakeScreenShot, this goes by the scene's own target whether or not it is bound.
    // DeviceTarget() runs first and refreshes FDeviceTarget, which the copy then uses.
    platform::TDeviceSurface* copy = DeviceTarget() ? w->CopySurface(FDeviceTarget) : w->CopyBackBuffer();
    if (!copy) return nullptr;
    TMipMapDXSurfaceContainer* container = TMipMapDXSurfaceContainer::CreateFromSurface(copy);
    copy->Release();
    TTarga* image = nullptr;
    if (container && container->Surface(0)) image = container->Surface(0)->ToTarga();
    XalFree(container);
    return image;
}

void TXalGraphicScene::RenderCalqueDebugMode(TCalqueIM* layer) {
    // Wireframe wins when both modes are on and carries overdraw along as an argument. With
    // neither mode on, the layer is not drawn at all.
    if (FWireFrameMode) RenderCalqueWireFrame(layer, FOverDrawMode);
    else if (FOverDrawMode) RenderCalqueOverDraw(layer);
}

void TXalGraphicScene::RenderCalqueWireFrame(TCalqueIM* layer, bool withOverDraw) {
    TRenderStateSaver s;
    for (TFamily f : {TFamily::Texture1, TFamily::Texture2, TFamily::Alpha, TFamily::Blend}) s.Inactive(f, true);
    s.WireFrame(true);
    if (withOverDraw) {
        // A fixed 8 per channel is added here, whatever FOverDrawStep says: three lines over one
        // pixel add 24.
        s.NoTextureColour(0xFF080808u);
        s.AdditiveInactiveBlend();
    }
    RenderLayer(layer);
}

void TXalGraphicScene::RenderCalqueOverDraw(TCalqueIM* layer) {
    TRenderStateSaver s;
    for (TFamily f : {TFamily::Texture1, TFamily::Texture2, TFamily::Alpha, TFamily::Blend, TFamily::ZClipping})
        s.Inactive(f, true);
    // Masked to one byte so that a large step cannot spill into the next channel. The default step
    // 2 gives 0xFF020202, so a pixel drawn ten times gains 20 in each channel.
    const uint32_t step = uint32_t(FOverDrawStep) & 0xFFu;
    s.NoTextureColour(0xFF000000u | step << 16 | step << 8 | step);
    s.AdditiveInactiveBlend();
    RenderLayer(layer);
}

void TXalGraphicScene::RenderMultiCalqueSilhouette(TMultiCalqueIMArray* array) {
    TRenderStateSaver s;
    for (TFamily f : {TFamily::Texture1, TFamily::Texture2, TFamily::Blend, TFamily::ZClipping}) s.Inactive(f, true);
    // The Alpha family is forced active even if it was inactive before. Lighting is left alone,
    // unlike in the single-layer silhouettes below.
    s.Inactive(TFamily::Alpha, false);
    RenderLayer(array);
}

void TXalGraphicScene::RenderCalqueSilhouette(TCalqueIM* layer) {
    TRenderStateSaver s;
    for (TFamily f : {TFamily::Light, TFamily::Texture1, TFamily::Texture2, TFamily::Blend, TFamily::ZClipping})
        s.Inactive(f, true);
    s.Inactive(TFamily::Alpha, false);
    // Overrides the layer's own culling direction for this draw; the saver restores it after
    // RenderLayer returns.
    s.Culling(layer, -1);
    RenderLayer(layer);
}

void TXalGraphicScene::RenderCalqueSilhouetteKeepCulling(TCalqueIM* layer) {
    TRenderStateSaver s;
    // The layer's own SensCulling is not touched here; the Culling handler is made inactive
    // instead.
    for (TFamily f : {TFamily::Light, TFamily::Texture1, TFamily::Texture2, TFamily::Blend, TFamily::ZClipping,
                      TFamily::Culling})
        s.Inactive(f, true);
    s.Inactive(TFamily::Alpha, false);
    RenderLayer(layer);
}

// ---- 3D scene ----

TXalGraphicScene_3D::TXalGraphicScene_3D(const std::string& name, TSuperCameraNavigator* camera,
                                         TDXSurfaceForTextureIM_RenderTarget* renderTarget, TXalViewport* viewport)
    : TXalGraphicScene(name, renderTarget, viewport), FCamera(camera), FOwnTarget(renderTarget), FOwnViewport(viewport) {
    // A second reference, apart from the one behind FRenderTarget, keeps the target alive while
    // the debug switch points the scene at the back buffer.
    if (FOwnTarget) FOwnTarget->AddRef();
}

void TXalGraphicScene_3D::ReleaseResources() {
    XalFreeAndNil(FDefaultArray);
    // Another scene may have taken the slot since, and must keep it.
    if (RenderScene().MainScene3D == this) RenderScene().MainScene3D = nullptr;
    if (FOwnTarget) FOwnTarget->ReleaseRef();
    FOwnTarget = nullptr;
    inherited::ReleaseResources();
}

void TXalGraphicScene_3D::CreateCalques() {
    inherited::CreateCalques();
    FDefaultArray = CreateDefaultMultiCalqueIMArray();
}

TMultiCalqueIMArray* TXalGraphicScene_3D::CreateDefaultMultiCalqueIMArray() {
    // The array gets no owner, so the scene frees it itself. A scene named "Arena" gets
    // "DefaultMCArena".
    return CreateMultiCalqueIMArray(nullptr, "DefaultMC" + GetSceneName(), -3, 25, 3);
}

void TXalGraphicScene_3D::Render() {
    // The base binds, applies the viewport and clears first; the hook then runs with this scene's
    // camera already on the device, and fog comes last.
    inherited::Render();
    ApplyCameraToRenderStates();
    BeforeDrawHook();
    ApplyFog();
}

void TXalGraphicScene_3D::ApplyCameraToRenderStates() {
    // Without a camera, the transforms left by whatever was drawn before stay in force.
    if (!FCamera) return;
    FCamera->ApplyToDevice();
    const platform::TDeviceMatrix view = ToDevice(FCamera->GetViewMatrix());
    const platform::TDeviceMatrix projection = ToDevice(FCamera->GetProjectionMatrix());
    // Both texture-transform handlers get the same matrices as they stand after ApplyToDevice, so
    // a camera changed later needs this method again.
    if (auto* h = FamilyHandlerAs<ZIDRenderStateSubModeHandler_Tex1Transform>(TFamily::Tex1Transform))
        h->SetCameraMatrices(view, projection);
    if (auto* h = FamilyHandlerAs<ZIDRenderStateSubModeHandler_Tex2Transform>(TFamily::Tex2Transform))
        h->SetCameraMatrices(view, projection);
}

void TXalGraphicScene_3D::MakeMainScene() { RenderScene().MainScene3D = this; }

bool TXalGraphicScene_3D::ProjectToScreen(const TD3DVector& p, TD3DVector& screen, float& w, float depthBias) const {
    // Without a camera the result is false and neither screen nor w is written.
    return FCamera && FCamera->ProjectToScreenWithBias(p, screen, w, depthBias);
}

void TXalGraphicScene_3D::SetDebugUseDefaultRenderTarget(bool on) {
    if (on == FDebugUseDefault) return;
    FDebugUseDefault = on;
    if (on) {
        // The viewport is changed before the target, so RenderTargetChanged already sees the new
        // one. With no main scene the current viewport stays, but drawing still moves to the back
        // buffer.
        if (TXalGraphicScene_3D* main = MainScene3D()) SetViewport(main->GetViewport());
        ChangeRenderTarget(nullptr);
    } else {
        // Returns to the viewport and target given at construction, not to ones set later.
        SetViewport(FOwnViewport);
        ChangeRenderTarget(FOwnTarget);
    }
}

TXalGraphicScene_3D* MainScene3D() { return RenderScene().MainScene3D; }
