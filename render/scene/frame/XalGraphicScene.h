#pragma once
// Graphic scenes: a named view drawn into the back buffer or a render target through its own
// viewport (TXalGraphicScene), and the 3D scene with a camera, a box-tree root for visibility
// and a default multi-layer array (TXalGraphicScene_3D). The game's concrete scenes derive
// from these and draw their layers after the base Render.

#include <string>

#include "foundation/math/D3DVector.h"
#include "render/core/DirectXGraphicDependantObject.h"

class TXalViewport;
class TSuperCameraNavigator;
class TDXSurfaceForTextureIM_RenderTarget;
class TXalD3DRenderTarget;
class TNewList;
class TTarga;
class TCalqueIM;
class TMultiCalqueIMArray;
class TBoxTreeNode;

// What the frame asks of the overdraw measure (the main arena scene's): it is given the
// captured image (it does not keep it) and the scene's overdraw step, then freed.
class IIOverDrawMeasure : public virtual IIXalUnknown {
public:
    virtual void MeasureOverDraw(TTarga* image, int32_t step) = 0;
};

class TXalGraphicScene : public TDirectXGraphicDependantObject {
    XAL_CLASS(TXalGraphicScene, TDirectXGraphicDependantObject)
public:
    static constexpr const char* kDatabasePrefix = "M3D/SCENES/";

    TXalGraphicScene() = default;
    // Keeps the viewport (not owned) and a reference to the target (nil: the back buffer).
    TXalGraphicScene(const std::string& name, TDXSurfaceForTextureIM_RenderTarget* renderTarget,
                     TXalViewport* viewport);
    // Enters the database and makes the scene's layers (CreateCalques).
    void AfterConstruction() override;
    // Leaves the layer container, then the device-dependent release.
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    virtual std::string GetName() const { return FSceneName; }
    virtual void RenderTargetChanged() {}
    virtual void Render();
    virtual void CreateCalques() {}

    // ---- the frame ----
    // The scene's part of the frame; nothing while DoNotRender is set (requests stay pending).
    void DrawScene();
    // Writes the current render target as the next free numbered Targa below the data root (or
    // in ScreenShotFolder).
    void TakeScreenShot();
    // The shot TakeAScreenShot asked for, taken now (the frame's end); the flag falls.
    void TakeAskedScreenShot();
    // The scene's name, the first n from 1 (at least 4 digits) and the suffix whose file does
    // not exist where the screenshot is written.
    std::string FindFreeScreenShotName(const std::string& suffix) const;
    // The base, n left-padded with "0" to 4 digits, and the suffix.
    static std::string ScreenShotName(const std::string& base, int64_t n, const std::string& suffix);
    // A new picture (the caller frees it) of the scene's target, or the back buffer; nil when
    // the device gives nothing.
    TTarga* CaptureImage();

    // ---- layer re-draws for debugging and silhouettes; every state they touch is restored ----
    void RenderCalqueDebugMode(TCalqueIM* layer);
    void RenderCalqueWireFrame(TCalqueIM* layer, bool withOverDraw);
    void RenderCalqueOverDraw(TCalqueIM* layer);
    void RenderMultiCalqueSilhouette(TMultiCalqueIMArray* array);
    void RenderCalqueSilhouette(TCalqueIM* layer);
    void RenderCalqueSilhouetteKeepCulling(TCalqueIM* layer);

    // ---- viewport and target ----
    void SetViewport(TXalViewport* viewport) { FViewport = viewport; }
    TXalViewport* GetViewport() const { return FViewport; }
    // Counted: the old target loses a reference, the new one gains one; the same does nothing.
    void SetRenderTarget(TDXSurfaceForTextureIM_RenderTarget* target);
    // SetRenderTarget and RenderTargetChanged, unless the target is the current one.
    void ChangeRenderTarget(TDXSurfaceForTextureIM_RenderTarget* target);
    TDXSurfaceForTextureIM_RenderTarget* GetRenderTarget() const { return FRenderTarget; }
    std::string GetDatabasePrefix() const { return kDatabasePrefix; }

    // ---- published ----
    const std::string& GetSceneName() const { return FSceneName; }
    TXalViewport* GetXalViewPort() const { return FViewport; }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    bool GetWireFrameMode() const { return FWireFrameMode; }
    void SetWireFrameMode(bool flag);
    bool GetOverDrawMode() const { return FOverDrawMode; }
    void SetOverDrawMode(bool flag);
    IIOverDrawMeasure* GetOverDrawUtil() const { return FOverDrawUtil; }
    // The measure the next drawn frame takes; the scene frees it once used (or when released).
    void SetOverDrawUtil(IIOverDrawMeasure* measure);
    TNewList* GetSceneObjectListForDataBaseInspector() const { return FInspectorList; }
    bool FilledMode = true;
    bool DoNotRender = false;
    bool TakeAScreenShot = false;
    bool ClearZBuffer = true;
    bool ClearRenderSurface = false;
    // Where screenshots are written, a folder path ending in "/" (empty: below the data root).
    std::string ScreenShotFolder;

    bool DebugMode() const { return FDebugMode; }
    bool DrawingNow() const { return FDrawingNow; }
    int32_t OverDrawStep() const { return FOverDrawStep; }
    // The name of the last screenshot written (empty before the first), and its path.
    const std::string& LastScreenShotName() const { return FLastShot; }
    std::string ScreenShotPath(const std::string& name) const;

private:
    std::string FSceneName;
    TXalViewport* FViewport = nullptr;
    TDXSurfaceForTextureIM_RenderTarget* FRenderTarget = nullptr;
    // The device's view of the target texture, kept so the wrapper sees the same object.
    TXalD3DRenderTarget* FDeviceTarget = nullptr;
    IIOverDrawMeasure* FOverDrawUtil = nullptr;
    TNewList* FInspectorList = nullptr;
    int32_t FOverDrawStep = 2;
    bool FWireFrameMode = false, FOverDrawMode = false, FDebugMode = false, FDrawingNow = false;
    std::string FLastShot;

    TXalD3DRenderTarget* DeviceTarget();
};

class TXalGraphicScene_3D : public TXalGraphicScene {
    XAL_CLASS(TXalGraphicScene_3D, TXalGraphicScene)
public:
    TXalGraphicScene_3D() = default;
    // Keeps the camera (not owned), the target (with a reference) and the viewport as its own.
    TXalGraphicScene_3D(const std::string& name, TSuperCameraNavigator* camera,
                        TDXSurfaceForTextureIM_RenderTarget* renderTarget, TXalViewport* viewport);
    // Frees the default layer array; leaves the main-scene slot when it holds this scene.
    void ReleaseResources() override;
    void CreateCalques() override;
    // The base Render, then the camera, the hook and the fog.
    void Render() override;

    // ---- overridable, in this order ----
    virtual TMultiCalqueIMArray* CreateDefaultMultiCalqueIMArray();
    virtual void ApplyCameraToRenderStates();
    virtual void BeforeDrawHook() {}
    virtual void ApplyFog() {}
    virtual bool GetNeedVisibilityManagement() const { return false; }
    virtual void CreateVisibilityManager() {}

    TSuperCameraNavigator* GetCamera() const { return FCamera; }
    TMultiCalqueIMArray* GetDefaultMultiCalqueIMArray() const { return FDefaultArray; }
    TBoxTreeNode* GetBoxTree() const { return FBoxTree; }
    void SetBoxTree(TBoxTreeNode* root) { FBoxTree = root; }
    void ClearBoxTree() { FBoxTree = nullptr; }
    void MakeMainScene();
    // The camera's biased projection.
    bool ProjectToScreen(const TD3DVector& p, TD3DVector& screen, float& w, float depthBias) const;
    bool GetDebugUseDefaultRenderTarget() const { return FDebugUseDefault; }
    // On: the main 3D scene's viewport and the back buffer; off: its own again.
    void SetDebugUseDefaultRenderTarget(bool on);

private:
    TSuperCameraNavigator* FCamera = nullptr;
    TMultiCalqueIMArray* FDefaultArray = nullptr;
    TBoxTreeNode* FBoxTree = nullptr;
    TDXSurfaceForTextureIM_RenderTarget* FOwnTarget = nullptr;
    TXalViewport* FOwnViewport = nullptr;
    bool FDebugUseDefault = false;
};

// The main 3D scene (nil when none).
TXalGraphicScene_3D* MainScene3D();
