#include "render/core/RenderCoreContext.h"

TRenderCoreContext& RenderCore() {
    static TRenderCoreContext context;
    return context;
}
