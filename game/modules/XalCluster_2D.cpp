/*
 * Groups the widget control and graphic scene sub-modules, declared in that order, and keeps a
 * global pointer to the module until its release.
 */
#include "game/modules/XalCluster_2D.h"

#include "game/modules/XalCluster_2D_GraphicScene.h"
#include "game/modules/XalCluster_XalWinControl.h"

XAL_IMPLEMENT_CLASS(TXalCluster_2D)

namespace {
TXalCluster_2D* g2D = nullptr;
}  // namespace

void TXalCluster_2D::RegisterVarGlobal() { g2D = this; }

void TXalCluster_2D::ReleaseResources() {
    // Releasing an older module leaves a newer one registered.
    if (g2D == this) g2D = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_2D* TXalCluster_2D::Global() { return g2D; }

void TXalCluster_2D::DeclareSubClusters() {
    inherited::DeclareSubClusters();
    AddSubCluster(XalNew<TXalCluster_XalWinControl>());
    AddSubCluster(XalNew<TXalCluster_2D_GraphicScene>());
}
