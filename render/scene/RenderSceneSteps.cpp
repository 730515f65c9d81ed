#include "render/scene/RenderSceneSteps.h"

#include <memory>

#include "app/modules/ModuleSteps.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/DifferencePacket.h"

namespace {

// ASE meshes: the normal encoder of animation frames.
void BuildNormalEncoder(TXalCluster&) {
    TRenderSceneContext& rs = RenderScene();
    if (!rs.NormalEncoding) rs.NormalEncoding = std::make_unique<TNormal3DEncodingHandler>();
    rs.NormalEncoding->Build(31);
}

}  // namespace

// The mesh steps join here as their objects are built; the game keeps only their order.
void RegisterRenderSceneSteps(TModuleStepRegistry& steps) {
    // ASE meshes.
    steps.Bind("the normal encoder TNormal3DEncodingHandler, prepared with 31", 5, &BuildNormalEncoder);
}
