#include "render/core/RenderCoreContext.h"

TRenderCoreContext& RenderCoreContext() {
    static TRenderCoreContext context;
    return context;
}
