#include "render/world/RenderWorldContext.h"

TRenderWorldContext::TRenderWorldContext() = default;
TRenderWorldContext::~TRenderWorldContext() = default;

TRenderWorldContext& RenderWorldContext() {
    static TRenderWorldContext context;
    return context;
}
