#include "render/core/RenderCoreContext.h"

#include "render/core/DirectDrawSurfaceFactory.h"

TRenderCoreContext::~TRenderCoreContext() = default;

TRenderCoreContext& RenderCore() {
    static TRenderCoreContext context;
    return context;
}
