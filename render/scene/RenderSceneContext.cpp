#include "render/scene/RenderSceneContext.h"

#include "render/scene/mesh/DifferencePacket.h"

TRenderSceneContext::TRenderSceneContext() = default;
TRenderSceneContext::~TRenderSceneContext() = default;

TRenderSceneContext& RenderScene() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TRenderSceneContext& context = *new TRenderSceneContext;
    return context;
}

TRenderSceneImports& RenderSceneImports() { return RenderScene().Imports; }

TImportSlots RenderSceneImportSlots() {
    const TRenderSceneImports& i = RenderSceneImports();
    constexpr const char* t = "TRenderSceneImports";
    return {{t, "CameraEnvironment", i.CameraEnvironment != nullptr},
            {t, "RegisterCameraInput", i.RegisterCameraInput != nullptr},
            {t, "CreateMapMobilePosition", i.CreateMapMobilePosition != nullptr},
            {t, "BuildGraphicCaracOn", i.BuildGraphicCaracOn != nullptr},
            {t, "KillMapMobilePosition", i.KillMapMobilePosition != nullptr}};
}
