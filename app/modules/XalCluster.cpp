/*
 * Builds, runs and takes down a tree of modules, each node driving its children by recursion.
 * Construction fills the child lists, Run walks them and raises the started flag, Start makes a
 * second pass, and Shutdown acts only on a module whose Run has completed. AddSubCluster sets the
 * parent link, which Shutdown needs to find the later siblings.
 */
#include "app/modules/XalCluster.h"

#include <algorithm>

#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS(TXalCluster)
XAL_IMPLEMENT_CLASS(TXalCluster_Profiles)

void TXalCluster::AfterConstruction() {
    inherited::AfterConstruction();
    DeclareSubClusters();
}

void TXalCluster::AddSubCluster(TXalCluster* module) {
    if (!module) return;
    FSubClusters.push_back(module);
    module->FParent = this;
}

void TXalCluster::TakeCensus() const { THeapStatusAnalysor::TakeModuleCensus(ClassName()); }

void TXalCluster::Run() {
    SendDebugMessage("Run : " + ClassName());
    if (TQDLDatabase::Global()) TakeCensus();
    FRunning = true;
    PreRun();
    BeforeSubClusters();
    for (TXalCluster* m : FSubClusters) m->Run();
    // The count is raised only at the end of Run: when InitialiseOnce is true, the first run sees
    // 0 and initialises, the second sees 1 and skips it, though the sub-modules have run again.
    if (!(InitialiseOnce() && FRunCount > 0)) Initialise();
    FRunning = false;
    FStarted = true;
    FStopped = false;
    TakeCensus();
    ++FRunCount;
}

void TXalCluster::Start() {
    FRunning = true;
    for (TXalCluster* m : FSubClusters) m->Start();
    SecondPhase();
    FRunning = false;
}

void TXalCluster::Shutdown() {
    if (!FStarted || FStopped) return;
    if (FParent) {
        const auto& sib = FParent->FSubClusters;
        const auto self = std::find(sib.begin(), sib.end(), this);
        // With siblings A, B and C, shutting down A stops C, then B; B calls C again, which
        // returns at the guard.
        if (self != sib.end())
            for (auto it = sib.end(); it != self + 1;) (*--it)->Shutdown();
    }
    BeforeShutdown();
    for (auto it = FSubClusters.rbegin(); it != FSubClusters.rend(); ++it) (*it)->Shutdown();
    AfterShutdown();
    FStopped = true;
}

void TXalCluster::AfterShutdown() {
    FStopped = true;
    FStarted = false;
}

void FreeClusterTree(TXalCluster* root) {
    if (!root) return;
    for (TXalCluster* m : root->SubClusters()) FreeClusterTree(m);
    XalFree(root);
}
