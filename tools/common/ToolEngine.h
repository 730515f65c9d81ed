#pragma once
// The engine objects a drawing tool needs before its scene, made in the 3D base start-up's order
// and released in reverse: engine options, the device wrapper, the vertex types and buffer
// managers, the render-state presets and their grouper, the render-object caches, the layer
// container.

#include <iostream>
#include <string>

#include "app/graphics/XalDirectXResolution.h"
#include "platform/DisplayModes.h"
#include "platform/device/Device.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/scene/frame/CalqueIMContainer.h"

struct TToolEngine {
    TToolEngine() {
        Options = XalNew<TD3DEngine_Option>();
        Wrapper = XalNew<TXalD3DDeviceEncapsulor>();
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        Presets = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        Grouper = XalNew<TSubModeMegaGrouper_Kardun>();
        Grouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        Caches = XalNew<TObjetARendreCacheDico>();
        Container = XalNew<TCalqueIMContainer>();
    }
    ~TToolEngine() {
        XalFree(Container);
        XalFree(Caches);
        XalFree(Grouper);
        XalFree(Presets);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
        XalFree(Wrapper);
        XalFree(Options);
    }
    TD3DEngine_Option* Options;
    TXalD3DDeviceEncapsulor* Wrapper;
    TVBVideoManagor* VB;
    TIBVideoManagor* IB;
    TXalD3DRenderStateUseSubModeDico* Presets;
    TSubModeMegaGrouper_Kardun* Grouper;
    TObjetARendreCacheDico* Caches;
    TCalqueIMContainer* Container;
};

// Starts the 3D device on `backend` in the mode `modeText` names and says what it runs on; 0 when
// it runs, else the tool's exit code (2 for a bad mode, 1 for a failed start), the reason on
// stderr after the tool's name.
inline int OpenToolDevice(const char* tool, const std::string& backend, const std::string& modeText) {
    StartDirectX8Init(backend);
    TXalDirectX8Init* init = XalDirectX8Init();
    platform::TDisplayMode mode;
    if (!platform::ParseModeText(modeText, mode)) {
        std::cerr << tool << ": bad mode " << modeText << "\n";
        return 2;
    }
    try {
        init->ChangeMode(mode.Width, mode.Height, mode.BitDepth, true, true);
    } catch (const EDirectX8InitFailed& e) {
        std::cerr << tool << ": mode change failed: " << e.what() << "\n";
        return 1;
    }
    TXalDirectXResolutionReadOnly* r = init->GetResolution();
    if (!r) {
        std::cerr << tool << ": no device\n";
        return 1;
    }
    std::cout << "running " << r->Width() << "x" << r->Height() << " on " << init->GraphicsSystem()->BackendName()
              << "\n";
    return 0;
}
