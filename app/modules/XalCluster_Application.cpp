/*
 * Forms the root of a module tree: Run prepares the platform application before the sub-modules,
 * and Start ends in the main loop, so RunProgram stays there until the loop is over. Objects
 * handed to KeepRunObject during the run are freed when the root releases its resources.
 */
#include "app/modules/XalCluster_Application.h"

#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/Dialog.h"

XAL_IMPLEMENT_CLASS(TXalCluster_Application)

namespace {
TXalCluster_Application* gApplicationModule = nullptr;
}

TXalCluster_Application* TXalCluster_Application::Global() { return gApplicationModule; }

TXalCluster_Application::TXalCluster_Application(std::string title, bool severalInstancesAllowed)
    : FTitle(std::move(title)), FSeveralInstancesAllowed(severalInstancesAllowed) {
    gApplicationModule = this;
}

void TXalCluster_Application::RegisterVarGlobal() { gApplicationModule = this; }

void TXalCluster_Application::ReleaseResources() {
    if (gApplicationModule == this) gApplicationModule = nullptr;
    FreeRunObjects();
    inherited::ReleaseResources();
}

// The function is kept beside the object because it is asked again at release: if it then returns
// another object or null, the kept one is left alone.
void TXalCluster_Application::KeepRunObject(TSuperXalObject* made, TSuperXalObject* (*current)()) {
    if (made && current) FRunObjects.push_back({made, current});
}

void TXalCluster_Application::FreeRunObjects() {
    std::vector<TRunObject> objects;
    // The member list is emptied before anything is freed, so a nested call finds no entry to free
    // a second time.
    objects.swap(FRunObjects);
    // One freed or replaced since (a test's own database) is not this run's any more.
    for (const TRunObject& o : objects)
        if (o.Current() == o.Made) XalFree(o.Made);
}

void TXalCluster_Application::BeforeSubClusters() {
    inherited::BeforeSubClusters();
    platform::TApplication& app = platform::Application();
    app.SetTitle(FTitle);
    // The check comes before Initialize, so a second instance ends before the platform application
    // is set up.
    if (!FSeveralInstancesAllowed) CheckSingleInstance(FTitle);
    app.Initialize();
}

void TXalCluster_Application::SecondPhase() {
    inherited::SecondPhase();
    RunLoop();
}

void TXalCluster_Application::RunProgram() {
    Run();
    Start();
}

void CheckSingleInstance(const std::string& title) {
    static platform::TSingleInstanceLock lock;
    // A root run again in the same process already holds the static lock and must not be taken for
    // a second instance.
    if (lock.Held() || lock.Acquire(title)) return;
    platform::ShowMessage("Une instance seulement");
    platform::Halt(1);
}
