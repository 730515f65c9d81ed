/*
 * Reaches the mesh cache's state through the scene context and adds up the bytes that the
 * container manager holds against its budget.
 */
#include "render/scene/meshcache/MeshCacheContext.h"

#include "render/core/RenderCoreContext.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/XalXFileDifference.h"

TMeshCacheContext& MeshCache() { return RenderScene().MeshCache; }

int64_t MeshSystemBytesInUse() {
    const auto& c = RenderCore().GeometryCounters;
    return c.SystemVBBytes + c.SystemIBBytes + DifferencePacketBytes();
}
