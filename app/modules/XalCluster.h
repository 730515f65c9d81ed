#pragma once
// Start-up modules. Everything brought up before the game runs, and taken down in order
// afterwards, is a module that knows its sub-modules in run order. Building a module builds
// its sub-modules (DeclareSubClusters runs in the set-up step), so building the root builds
// the whole tree before anything runs.
//
// Run: PreRun, BeforeSubClusters, the sub-modules first to last, then Initialise (once only
// when InitialiseOnce answers true). Start (second phase): the sub-modules, then SecondPhase.
// Shutdown: the later siblings last to first, BeforeShutdown, the sub-modules last to first,
// AfterShutdown; only a started module that is not stopped does anything. The phases catch
// nothing: a failure leaves the flags as they were and goes to the caller.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalCluster : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalCluster, TSuperXalObjectSingleton)
public:
    // Declares the sub-modules after the most-derived class is in place.
    void AfterConstruction() override;

    // ---- virtual operations ----
    void RegisterVarGlobal() override {}
    virtual std::string GetClusterName() const { return ClassName(); }
    virtual bool IsEnabled() const { return true; }
    virtual void DeclareSubClusters() {}
    virtual void BeforeSubClusters() {}
    virtual void PreRun() {}
    virtual void Initialise() {}
    virtual void SecondPhase() {}
    virtual void BeforeShutdown() {}
    // Overrides call the inherited one: it marks the module stopped.
    virtual void AfterShutdown();
    virtual bool InitialiseOnce() const { return false; }

    // Appends `module` (not owned: modules live until the process ends) and becomes its parent.
    void AddSubCluster(TXalCluster* module);
    void Run();
    void Start();
    void Shutdown();

    const std::vector<TXalCluster*>& SubClusters() const { return FSubClusters; }
    TXalCluster* GetParent() const { return FParent; }
    int32_t GetRunCount() const { return FRunCount; }
    bool IsRunning() const { return FRunning; }
    bool IsStarted() const { return FStarted; }
    bool IsStopped() const { return FStopped; }
    // The run-phase count of the current run: 0 during the first.
    int32_t GetCurrentRun() const { return FRunCount; }

private:
    void TakeCensus() const;

    std::vector<TXalCluster*> FSubClusters;
    TXalCluster* FParent = nullptr;
    int32_t FRunCount = 0;
    bool FRunning = false;
    bool FStarted = false;
    bool FStopped = false;
};

// A timed piece of start-up work can be bracketed by these hooks; both do nothing.
class TXalCluster_Profiles : public TSuperXalObject {
    XAL_CLASS(TXalCluster_Profiles, TSuperXalObject)
public:
    virtual void Begin() {}
    virtual TXalCluster_Profiles* End() { return this; }
};

// Frees a module tree, sub-modules first (tests; the program never frees its modules).
void FreeClusterTree(TXalCluster* root);
