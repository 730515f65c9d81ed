/*
 * Ties the engine core's device, textures and presets to the program's start-up, main loop and
 * quit. The module tables reach it through small TXalCluster adapters bound by name, while other
 * callers use the Start, Create and Release functions directly. StartDirectX8Init puts the window
 * and the device owner in RenderCore(), then plugs the present and release hooks;
 * ReleaseDirectX8Init takes all of this down again. The hooks look up the wrapper and the owner at
 * each call instead of capturing them, so they cope with either being absent.
 */
#include "render/core/RenderCoreSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/modules/QuitGame.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "platform/device/GraphicsBackend.h"
#include "platform/device/NullDevice.h"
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

void CreateWithForm(TXalCluster&) { StartDirectX8Init(ProgramGraphicsBackend()); }
void Release(TXalCluster&) { ReleaseDirectX8Init(); }
void PresentThroughTheWrapper(TXalCluster&) {
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) w->Present();
}
void MinimizeWindow(TXalCluster&) {
    if (TXalDirectX8Init* init = XalDirectX8Init()) init->MinimizeWindow();
}

// The 3D base's row: the grouper the device row made applies them; the grouper's release
// frees them first.
void CreatePresetCatalogue(TXalCluster&) { CreateGamePresets(); }
void FreeUnusedTextures(TXalCluster&) {
    if (TDXSurfaceForTextureImDico* d = TextureDico()) d->XalFreeAllTextureWithRefCountZero();
}

}  // namespace

// The request is folded to lower case, so "-backend=NULL" gives "null". Another word, such as
// "foo", is reported and replaced by the choice that HasDisplay() dictates; without the option the
// same choice is made silently.
std::string ProgramGraphicsBackend() {
    std::string asked;
    if (const TXalLigneCommande* cl = XalLigneCommande(); cl && cl->IsDeclared("-backend")) cl->GetValue("-backend", asked);
    for (char& c : asked) c = XalLowerAZ(c);
    if (asked == "gl" || asked == "null") return asked;
    const std::string chosen = platform::HasDisplay() ? "gl" : "null";
    if (!asked.empty())
        SendDebugMessage("DirectX8Init - backend \"" + asked + "\" unknown (gl or null): " + chosen + " taken");
    return chosen;
}

void StartDirectX8Init(const std::string& backend) {
    TRenderCoreContext& rc = RenderCore();
    // A second call changes nothing, and the backend it names is ignored while an owner exists.
    if (rc.DirectX8Init) return;
    // The window comes first because the owner receives a plain pointer to it; RenderCore() keeps
    // the ownership.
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
            // The wrapper is preferred because its Present also holds back during recovery or
            // after a failed mode. Without it the owner presents, provided a device instance
            // exists, and a nonzero result marks the mode as failed.
            if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) {
                w->Present();
            } else if (TXalDirectX8Init* i = XalDirectX8Init()) {
                if (i->XalDirectX8ApplicationInstance() && i->PresentFrame() != 0) i->MarkModeFailed();
            }
            // A call log switched on to inspect the device keeps the latest frame's calls.
            if (TXalDirectX8Init* i = XalDirectX8Init())
                if (auto* recording = dynamic_cast<platform::TNullGraphicsSystem*>(i->GraphicsSystem()))
                    recording->ClearCalls();
        };
    // This hook is replaced unconditionally, whereas a present hook already in place is kept.
    QuitHooks().ReleaseDevice = [] {
        if (TXalDirectX8Init* i = XalDirectX8Init()) i->ReleaseDevice();
    };
}

void ReleaseDirectX8Init() {
    TRenderCoreContext& rc = RenderCore();
    // The owner is freed while the form it points to still exists.
    XalFree(rc.DirectX8Init);
    rc.DeviceForm.reset();
    QuitHooks().ReleaseDevice = nullptr;
    StepHooks().PresentFrame = nullptr;
}

// The steps are bound by text, so a name changed here must change in the table that asks for it;
// the compiler cannot notice a mismatch.
void RegisterRenderCoreSteps(TModuleStepRegistry& steps) {
    steps.Bind("TXalDirectX8Init.CreateWithForm", 4, &CreateWithForm);
    steps.Bind("TXalDirectX8Init.Release", 4, &Release);
    steps.Bind("TXalDirectX8Init.MinimizeWindow", 4, &MinimizeWindow);
    steps.Bind("TXalD3DDeviceEncapsulor.Present", 4, &PresentThroughTheWrapper);
    // a map's module frees the textures nobody holds any more
    steps.Bind("XalFreeAllTextureWithRefCountZero", 4, &FreeUnusedTextures);
    steps.Bind("the game's render-state preset catalogue", 4, &CreatePresetCatalogue);
}

void CreateTextureLoaders() {
    TTextureGrouperManager::Global();
    TXalFileLoaderB16::Global();
    TXalFileLoaderB16NoAlpha::Global();
    TXalFileLoaderB16For2D::Global();
    TXalFileLoaderB16ForMouseCursor::Global();
    TXalFileLoader_BumpB16::Global();
}

void ReleaseRenderStateServices() {
    XalFree(ObjetARendreCacheDico());
    ReleaseGamePresets();
    XalFree(SubModeMegaGrouper());
    XalFree(RenderStateDico());
}

void ReleaseTextureServices() {
    XalFree(TextureManagor());
    XalFree(TextureDico());
    XalFree(TextureGrouperHandler());
    XalFree(RenderCore().TextureGrouperManager);
    for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
    XalFree(RenderCore().NotGroupedAnalysor);
    ReleaseTextureSmallDefaults();
    // Last, because a count reported after this would make its counter anew through
    // RessourceCounter.
    ReleaseRessourceCounters();
}
