#pragma once
// The root module of a program: gives the application its title, prepares the platform's
// application object in the run phase and, in the second phase, runs the main loop.

#include <string>
#include <vector>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalClusterWithApplicationRun.h"

class TXalCluster_Application : public TXalClusterWithApplicationRun {
    XAL_CLASS(TXalCluster_Application, TXalClusterWithApplicationRun)
public:
    TXalCluster_Application() = default;
    TXalCluster_Application(std::string title, bool severalInstancesAllowed);
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_Application* Global();

    // The title, the single-instance check when only one instance is allowed, then the
    // platform application's initialisation.
    void BeforeSubClusters() override;
    // The main loop.
    void SecondPhase() override;
    // Called by the engine base once the command line is read.
    virtual void AfterCommandLine() {}
    virtual int GetDefaultsVariant() const { return 0; }

    // Run, then Start.
    void RunProgram();
    // The engine base's run-wide objects (the object database, the data tree's manager, the
    // options) are the run's: the root frees them when it goes, after every module, in the order
    // given (the database before the data tree that registered in it), each while it is still
    // the one in use.
    void KeepRunObject(TSuperXalObject* made, TSuperXalObject* (*current)());

    const std::string& GetTitle() const { return FTitle; }
    // The start-up step routines the libraries bound for this program's module tables.
    TModuleStepRegistry& Steps() { return FSteps; }
    bool GetSeveralInstancesAllowed() const { return FSeveralInstancesAllowed; }

private:
    std::string FTitle;
    bool FSeveralInstancesAllowed = true;
    TModuleStepRegistry FSteps;
    struct TRunObject {
        TSuperXalObject* Made;
        TSuperXalObject* (*Current)();
    };
    std::vector<TRunObject> FRunObjects;
    void FreeRunObjects();
};

// Ends the process (status 1) with "Une instance seulement" when another instance of the
// program runs for this user; the lock is kept until the process ends.
void CheckSingleInstance(const std::string& title);
