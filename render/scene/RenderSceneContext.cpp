#include "render/scene/RenderSceneContext.h"

TRenderSceneContext& RenderScene() {
    static TRenderSceneContext context;
    return context;
}
