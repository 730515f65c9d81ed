#include "render/core/RenderCoreSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/modules/QuitGame.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/services/XalLogger.h"
#include "platform/device/GraphicsBackend.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/TextureResources.h"
#include "render/core/textures/XalFileLoaderB16.h"

namespace {

void CreateWithForm(TXalCluster&) { StartDirectX8Init(); }
void Release(TXalCluster&) { ReleaseDirectX8Init(); }
void PresentThroughTheWrapper(TXalCluster&) {
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) w->Present();
}
void MinimizeWindow(TXalCluster&) {
    if (TXalDirectX8Init* init = XalDirectX8Init()) init->MinimizeWindow();
}

// The capabilities of the device in use; a plain set before there is one.
platform::TDeviceCaps DeviceCaps() {
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectX8ApplicationInstance* app = init ? init->XalDirectX8ApplicationInstance() : nullptr;
    if (app && app->DeviceInfo) return app->DeviceInfo->Caps;
    return {};
}

void CreateRenderStateDico(TXalCluster&) {
    if (!RenderStateDico()) XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
}
// The families' fallbacks must be in place before any preset reads a handler.
void CreateGrouperAndPresets(TXalCluster&) {
    if (!SubModeMegaGrouper()) XalNew<TSubModeMegaGrouper_Kardun>()->TestDeviceCaps(DeviceCaps(), "Device");
    CreateGamePresets();
}
// The 3D base's row: the grouper the device row made applies them; the grouper's release
// frees them first.
void CreatePresetCatalogue(TXalCluster&) { CreateGamePresets(); }
void CreateCacheDico(TXalCluster&) {
    if (!ObjetARendreCacheDico()) XalNew<TObjetARendreCacheDico>();
}
void ReleaseRenderStates(TXalCluster&) {
    XalFree(ObjetARendreCacheDico());
    ReleaseGamePresets();
    XalFree(SubModeMegaGrouper());
    XalFree(RenderStateDico());
}

// Textures: the dictionary, the grouping, the cache loaders of every kind, the manager.
void CreateTextureDico(TXalCluster&) {
    if (!TextureDico()) XalNew<TDXSurfaceForTextureImDico>();
}
void CreateTextureGrouperManager(TXalCluster&) { TTextureGrouperManager::Global(); }
void CreateTextureLoaders(TXalCluster&) {
    TXalFileLoaderB16::Global();
    TXalFileLoaderB16NoAlpha::Global();
    TXalFileLoaderB16For2D::Global();
    TXalFileLoaderB16ForMouseCursor::Global();
    TXalFileLoader_BumpB16::Global();
}
void RegisterTheTextureSmallClasses(TXalCluster&) { RegisterTextureSmallClasses(); }
void CreateTheTextureGrouperHandler(TXalCluster&) { CreateTextureGrouperHandler(); }
void CreateTextureManagor(TXalCluster&) {
    if (!TextureManagor()) XalNew<TTextureManagor>();
}
void FreeUnusedTextures(TXalCluster&) {
    if (TDXSurfaceForTextureImDico* d = TextureDico()) d->XalFreeAllTextureWithRefCountZero();
}
void ReleaseTextures(TXalCluster&) {
    XalFree(TextureManagor());
    XalFree(TextureDico());
    XalFree(TextureGrouperHandler());
    XalFree(RenderCore().TextureGrouperManager);
    for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
    XalFree(RenderCore().NotGroupedAnalysor);
    ReleaseTextureSmallDefaults();
    ReleaseRessourceCounters();
}

}  // namespace

void StartDirectX8Init(const std::string& backend) {
    TRenderCoreContext& rc = RenderCore();
    if (rc.DirectX8Init) return;
    rc.DeviceForm = std::make_unique<TfmNewDirectXForm>();
    auto* init = XalNew<TXalDirectX8Init>();
    init->CreateWithForm(rc.DeviceForm.get(), platform::OpenGraphicsSystem(backend));
    for (size_t i = 0; i < init->AdapterCount(); ++i) {
        TDirectX8AdapterInfo* a = init->GetAdapterInfo(i);
        SendDebugMessage("DirectX8Init - Adapter " + std::to_string(i) + " : " + a->Description + " (" +
                         a->DriverName + ", " + init->GraphicsSystem()->BackendName() + ")");
    }
    // The main loop presents through the owner until the device wrapper takes the hook over.
    if (!StepHooks().PresentFrame)
        StepHooks().PresentFrame = [] {
            if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) {
                w->Present();
            } else if (TXalDirectX8Init* i = XalDirectX8Init()) {
                if (i->XalDirectX8ApplicationInstance() && i->PresentFrame() != 0) i->MarkModeFailed();
            }
        };
    QuitHooks().ReleaseDevice = [] {
        if (TXalDirectX8Init* i = XalDirectX8Init()) i->ReleaseDevice();
    };
}

void ReleaseDirectX8Init() {
    TRenderCoreContext& rc = RenderCore();
    XalFree(rc.DirectX8Init);
    rc.DeviceForm.reset();
    QuitHooks().ReleaseDevice = nullptr;
    StepHooks().PresentFrame = nullptr;
}

void RegisterRenderCoreSteps(TModuleStepRegistry& steps) {
    steps.Bind("TXalDirectX8Init.CreateWithForm", 4, &CreateWithForm);
    steps.Bind("TXalDirectX8Init.Release", 4, &Release);
    steps.Bind("TXalDirectX8Init.MinimizeWindow", 4, &MinimizeWindow);
    steps.Bind("TXalD3DDeviceEncapsulor.Present", 4, &PresentThroughTheWrapper);
    // a map's module frees the textures nobody holds any more
    steps.Bind("XalFreeAllTextureWithRefCountZero", 4, &FreeUnusedTextures);
    steps.Bind("the game's render-state preset catalogue", 4, &CreatePresetCatalogue);
}

void RegisterRenderCore3DBaseSteps(TModuleStepRegistry& steps) {
    // render states and caches of objects to render
    steps.Bind("TXalD3DRenderStateUseSubModeDico.Create", 4, &CreateRenderStateDico);
    steps.Bind("TSubModeMegaGrouper_Kardun.Create and CreateGamePresets", 4, &CreateGrouperAndPresets);
    steps.Bind("TObjetARendreCacheDico.Create", 4, &CreateCacheDico);
    steps.Bind("release the render states and the caches of objects to render", 4, &ReleaseRenderStates);
    // textures, their loaders and grouping
    steps.Bind("TDXSurfaceForTextureImDico.Create", 4, &CreateTextureDico);
    steps.Bind("TTextureGrouperManager.Create", 4, &CreateTextureGrouperManager);
    steps.Bind("the texture file loaders TXalFileLoaderB16 (colour, NoAlpha, For2D, ForMouseCursor, Bump)", 4,
               &CreateTextureLoaders);
    steps.Bind("RegisterTextureSmallClasses", 4, &RegisterTheTextureSmallClasses);
    steps.Bind("CreateTextureGrouperHandler", 4, &CreateTheTextureGrouperHandler);
    steps.Bind("TTextureManagor.Create", 4, &CreateTextureManagor);
    steps.Bind("release the textures, their loaders and grouping", 4, &ReleaseTextures);
}
