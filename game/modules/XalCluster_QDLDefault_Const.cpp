/*
 * Loads the system constants into their own namespace on each Initialise and removes them in
 * AfterShutdown. The load goes through the step table, whose first entry calls LoadConstants;
 * FLoaded records the objects so that they can be released later.
 */
#include "game/modules/XalCluster_QDLDefault_Const.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/services/XalLogger.h"
#include "game/modules/XalCluster_LoadQDL.h"

XAL_IMPLEMENT_CLASS(TXalCluster_QDLDefault_Const)

namespace {
TXalCluster_QDLDefault_Const* gQDLDefaultConst = nullptr;

// The cast relies on kSteps being run with a module of this class, as Initialise does.
void LoadConstantsStep(TXalCluster& m) { static_cast<TXalCluster_QDLDefault_Const&>(m).LoadConstants(); }

const TModuleStep kSteps[] = {
    {"DataLight\\DefaultQDL\\System\\*.qdl and *.qdlZodiGen in namespace DefaultConst, with sub-folders",
     3, &LoadConstantsStep},
    {"the seven animation actions TAnimAction, registered under AnimAction/", 9, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_QDLDefault_Const", kSteps};
}  // namespace

void TXalCluster_QDLDefault_Const::RegisterVarGlobal() { gQDLDefaultConst = this; }

void TXalCluster_QDLDefault_Const::ReleaseResources() {
    ReleaseQDLObjects(FLoaded);
    // Another instance may have registered since; its pointer is left alone.
    if (gQDLDefaultConst == this) gQDLDefaultConst = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_QDLDefault_Const* TXalCluster_QDLDefault_Const::Global() { return gQDLDefaultConst; }

void TXalCluster_QDLDefault_Const::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_QDLDefault_Const::AfterShutdown() {
    // The objects go first, then the namespace that named them, so the next Initialise loads into
    // a fresh one.
    ReleaseQDLObjects(FLoaded);
    ForgetQDLNamespace(kNamespace);
    inherited::AfterShutdown();
}

void TXalCluster_QDLDefault_Const::LoadConstants() {
    LoadQDLMasks(
        {{kNamespace, {"DataLight\\DefaultQDL\\System\\*.qdl", "DataLight\\DefaultQDL\\System\\*.qdlZodiGen"}, true}},
        &FLoaded);
    SendDebugMessage(std::string(kNamespace) + " : " + std::to_string(FLoaded.size()) + " objects loaded");
}
