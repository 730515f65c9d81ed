/*
 * Sets up the 3D base from one ordered table in Initialise and takes it down from another in
 * BeforeShutdown. The pointer to the module is kept in the shared render scene context, not in a
 * variable of its own, so registration, release and Global() all go through RenderScene().
 */
#include "game/modules/XalCluster_3DBase.h"

#include "app/modules/ModuleSteps.h"
#include "render/scene/RenderSceneContext.h"

XAL_IMPLEMENT_CLASS(TXalCluster_3DBase)

namespace {
// The order matters: the loaders need the dictionaries, the device wrapper and the sub-mode
// grouper need the device, the managers need the wrapper, the card workarounds change handlers
// the grouper made.
const TModuleStep kSteps[] = {
    {"the engine options, the video settings and the general graphic options (Option/OptionGraphic_General)", 5},
    {"the developer analysers of ungrouped textures and of untranslated texts", 5},
    {"the vertex record classes with their descriptors and vertex types, and the 3D model classes", 5},
    {"the box-model description classes", 5},
    {"the texture dictionary and the surface factories", 5},
    {"the names of the two sphere environment maps of the display meshes", 5},
    {"the mesh level-of-detail container manager, the container dictionary and the mesh dictionary", 5},
    {"the render-state dictionary with room for 1024 entries", 5},
    {"the texture grouper manager and the texture loaders (B16 and its kinds, non-square B16)", 5},
    {"the mesh loaders: bounding-box information, mesh file, ASE to QDL", 5},
    {"the tiled bitmap loader", 5},
    {"the texture-grouping handler", 5},
    {"the layer container TCalqueIMContainer", 5},
    {"the game's layer chooser TCalqueIMChooser_SkullRing, made current, and the per-layer render-cache dictionary", 5},
    {"the 3ds data object of meshes", 5},
    {"InitialiseDirectX: 640 x 480 x 16 windowed, one black frame, then the configured mode", 5},
    {"the mouse cursor and its animation prioritiser", 10},
    {"the device wrapper and the game's sub-mode grouper for the device (Device)", 5},
    {"the game's render-state preset catalogue", 4},
    {"the texture manager, the video vertex and index buffer managers, the render-cache dictionary and the "
     "vertex-buffer pool manager",
     5},
    {"the mesh scale table", 5},
    {"the video card's workaround object for the device", 5},
    {"the shared terrain triangle tester", 5},
    {"the lighting finder TLightingFinder", 5},
};
// Here too the order counts: the cursor's animation prioritiser is listed ahead of the base's
// services, and those go newest first so that a service is released before the ones it was built
// on.
const TModuleStep kShutdownSteps[] = {
    {"at shutdown, the release of the mouse cursor's animation prioritiser", 10},
    {"the 3D base's services released, newest first", 5},
};
// Start and shutdown rows are registered under one module name, from two separate tables; a new
// service needs its row in the first at a place where what it depends on has already been listed.
const TModuleStepRegistrar kRegistrar{"TXalCluster_3DBase", kSteps};
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_3DBase", kShutdownSteps};
}  // namespace

void TXalCluster_3DBase::RegisterVarGlobal() { RenderScene().Base3DModule = this; }

void TXalCluster_3DBase::ReleaseResources() {
    // Another module may have taken the place in the context since this one registered; its
    // pointer is then left alone.
    if (RenderScene().Base3DModule == this) RenderScene().Base3DModule = nullptr;
    inherited::ReleaseResources();
}

// The cast is unchecked. It holds because RegisterVarGlobal stores a TXalCluster_3DBase in the
// context, so storing a module of another class there would break it. A nil pointer stays nil
// through the cast.
TXalCluster_3DBase* TXalCluster_3DBase::Global() { return static_cast<TXalCluster_3DBase*>(RenderScene().Base3DModule); }

void TXalCluster_3DBase::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_3DBase::BeforeShutdown() {
    // The services go before the inherited part of the shutdown, the reverse of Initialise, where
    // the inherited part comes first and the steps can build on it.
    RunModuleSteps(*this, kShutdownSteps);
    inherited::BeforeShutdown();
}
