#include "game/modules/XalCluster_2D_GraphicScene_Load.h"

#include "foundation/memory/XalGC.h"

XAL_IMPLEMENT_CLASS(TXalCluster_2D_GraphicScene_Load)

namespace {
TXalCluster_2D_GraphicScene_Load* gScene2DLoad = nullptr;
}

TXalCluster_2D_GraphicScene_Load* TXalCluster_2D_GraphicScene_Load::Global() { return gScene2DLoad; }

void TXalCluster_2D_GraphicScene_Load::RegisterVarGlobal() {
    inherited::RegisterVarGlobal();
    gScene2DLoad = this;
}

void TXalCluster_2D_GraphicScene_Load::ReleaseResources() {
    if (gScene2DLoad == this) gScene2DLoad = nullptr;
    // A run that ends within a match (-MatchTurns) skips the shutdown: the screens go here.
    ReleaseScreens();
    inherited::ReleaseResources();
}

void TXalCluster_2D_GraphicScene_Load::ReleaseScreens() {
    // The interface goes at once, not at the next collection: the next map loads its own, and
    // at the run's end no collection comes.
    TXalGCModes& modes = XalGCModes();
    const bool immediate = modes.ImmediateFree;
    modes.ImmediateFree = true;
    ReleaseQDLObjects(FLoaded);
    modes.ImmediateFree = immediate;
}

void TXalCluster_2D_GraphicScene_Load::Initialise() {
    inherited::Initialise();
    LoadQDLMasks({{kNamespace, {kMask}, true}}, &FLoaded);
}

void TXalCluster_2D_GraphicScene_Load::AfterShutdown() {
    ReleaseScreens();
    ForgetQDLNamespace(kNamespace);
    inherited::AfterShutdown();
}
