#include "render/scene/RenderSceneContext.h"

#include "render/scene/mesh/DifferencePacket.h"

TRenderSceneContext::TRenderSceneContext() = default;
TRenderSceneContext::~TRenderSceneContext() = default;

TRenderSceneContext& RenderScene() {
    static TRenderSceneContext context;
    return context;
}
