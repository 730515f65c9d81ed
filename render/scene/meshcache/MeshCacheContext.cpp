#include "render/scene/meshcache/MeshCacheContext.h"

#include "render/core/RenderCoreContext.h"
#include "render/scene/RenderSceneContext.h"

TMeshCacheContext& MeshCache() { return RenderScene().MeshCache; }

int64_t MeshSystemBytesInUse() {
    const auto& c = RenderCore().GeometryCounters;
    return c.SystemVBBytes + c.SystemIBBytes + MeshCache().DifferenceBytes;
}
