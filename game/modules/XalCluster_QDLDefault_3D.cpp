/*
 * Loads the default 3D and 2D data into one namespace and keeps it until the module is released.
 * Initialise doesn't load directly: it runs the step table, whose one entry leads back to
 * LoadDefaults. The objects read are recorded in FLoaded, which ReleaseResources empties out.
 */
#include "game/modules/XalCluster_QDLDefault_3D.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/services/XalLogger.h"
#include "game/modules/XalCluster_LoadQDL.h"

XAL_IMPLEMENT_CLASS(TXalCluster_QDLDefault_3D)

namespace {
TXalCluster_QDLDefault_3D* gQDLDefault3D = nullptr;

// Steps are plain functions on TXalCluster; the cast holds because Initialise passes its own
// module with this table.
void LoadDefaultsStep(TXalCluster& m) { static_cast<TXalCluster_QDLDefault_3D&>(m).LoadDefaults(); }

const TModuleStep kSteps[] = {
    {"DataLight\\DefaultQDL\\3D\\*.qdl, 3D\\*.qdlZodiGen and 2D\\*.qdl in namespace Default3D, with sub-"
     "folders",
     3, &LoadDefaultsStep},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_QDLDefault_3D", kSteps};
}  // namespace

void TXalCluster_QDLDefault_3D::RegisterVarGlobal() { gQDLDefault3D = this; }

void TXalCluster_QDLDefault_3D::ReleaseResources() {
    ReleaseQDLObjects(FLoaded);
    // Cleared only if it still points here, so releasing an older instance leaves a newer one
    // registered.
    if (gQDLDefault3D == this) gQDLDefault3D = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_QDLDefault_3D* TXalCluster_QDLDefault_3D::Global() { return gQDLDefault3D; }

void TXalCluster_QDLDefault_3D::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_QDLDefault_3D::LoadDefaults() {
    LoadQDLMasks({{kNamespace,
                   {"DataLight\\DefaultQDL\\3D\\*.qdl", "DataLight\\DefaultQDL\\3D\\*.qdlZodiGen",
                    "DataLight\\DefaultQDL\\2D\\*.qdl"},
                   true}},
                 &FLoaded);
    SendDebugMessage(std::string(kNamespace) + " : " + std::to_string(FLoaded.size()) + " objects loaded");
}
