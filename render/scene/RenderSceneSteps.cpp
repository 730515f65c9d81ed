#include "render/scene/RenderSceneSteps.h"

#include <memory>

#include "app/modules/ModuleSteps.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/mesh/DifferencePacket.h"
#include "render/scene/mesh/XalXFileDifference.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
// The arena scene and its services (3D base, caches, lights).
#include "render/scene/arena/Base3DSteps.h"

namespace {

// ASE meshes: the maker of animation frames' differences and the normal encoder.
void CreateDifferenceMaker(TXalCluster&) {
    if (!TXalXFile_DifferenceMaker::Global()) XalNew<TXalXFile_DifferenceMaker>();
}

void BuildNormalEncoder(TXalCluster&) {
    TRenderSceneContext& rs = RenderScene();
    if (!rs.NormalEncoding) rs.NormalEncoding = std::make_unique<TNormal3DEncodingHandler>();
    rs.NormalEncoding->Build(31);
}

// The loading screen draws one frame at once, outside the main loop.
void DrawOneFrame(TXalCluster&) {
    if (TCalqueIMContainerCommon* c = CurrentCalqueIMContainer()) c->DrawFrame();
}

// After a match the world has let its meshes go; those only the dictionary
// holds go too.
void FreeUnreferencedMeshes(TXalCluster&) {
    if (TNewXalXFile_LodContainer_Managor* m = MeshCache().ContainerManagor) m->FreeAllUnreferenced();
}

}  // namespace

// The mesh steps join here as their objects are built; the game keeps only their order.
void RegisterRenderSceneSteps(TModuleStepRegistry& steps) {
    // ASE meshes.
    steps.Bind("the mesh difference maker TXalXFile_DifferenceMaker", 5, &CreateDifferenceMaker);
    steps.Bind("the normal encoder TNormal3DEncodingHandler, prepared with 31", 5, &BuildNormalEncoder);
    // Scenes: the frame.
    steps.Bind("TCalqueIMContainer.DrawFrame, one frame at once", 5, &DrawOneFrame);
    // The arena scene and its services (3D base, caches, lights).
    RegisterArenaSteps(steps);
    steps.Bind("free the meshes nothing references", 5, &FreeUnreferencedMeshes);
}
