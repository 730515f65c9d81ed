#include "render/scene/RenderSceneSteps.h"

#include "app/modules/ModuleSteps.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"

namespace {
// Mesh cache group: after a match the world has let its meshes go; those only the dictionary
// holds go too.
void FreeUnreferencedMeshes(TXalCluster&) {
    if (TNewXalXFile_LodContainer_Managor* m = MeshCache().ContainerManagor) m->FreeAllUnreferenced();
}
}  // namespace

// The mesh steps join here as their objects are built; the game keeps only their order.
void RegisterRenderSceneSteps(TModuleStepRegistry& steps) {
    (void)steps;
    // Mesh cache group.
    steps.Bind("free the meshes nothing references", 5, &FreeUnreferencedMeshes);
}
