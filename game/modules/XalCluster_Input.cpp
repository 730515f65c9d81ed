/*
 * Publishes the input module through a file-level pointer and, on every Initialise, hands its step
 * table to RunModuleSteps after the base class has initialised. The step that has a function here
 * reads the default input files into namespace DefaultInput. ReleaseResources kills that namespace
 * again, then lets the base class release.
 */
#include "game/modules/XalCluster_Input.h"

#include "app/modules/ModuleSteps.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS(TXalCluster_Input)

namespace {
TXalCluster_Input* gInput = nullptr;

void LoadDefaultInput(TXalCluster&) { LoadQDLMasks({TXalCluster_Input::kDefaultInput}); }

const TModuleStep kSteps[] = {
    {"the input-dependent object dispatcher TUserInputDependantObject_Handler", 10, nullptr},
    {"the input-state buffer swapper TUserInputStateBufferSwapper", 10, nullptr},
    {"the mouse interface information TMouseInterfaceInfo, kept in its global", 10, nullptr},
    {"the key table TXalKeyHandler, kept in its global", 10, nullptr},
    {"the key-command handler TXalKeyEventHandler", 10, nullptr},
    {"DataLight\\DefaultQDL\\Input\\*.qdl and *.qdlZodiGen in namespace DefaultInput", 3, &LoadDefaultInput},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_Input", kSteps};
}  // namespace

void TXalCluster_Input::RegisterVarGlobal() { gInput = this; }

void TXalCluster_Input::ReleaseResources() {
    // A module that is no longer the registered one leaves the pointer alone, so a newer instance
    // stays reachable.
    if (gInput == this) gInput = nullptr;
    // The default input read from data goes with the run.
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->KillNamespace("DefaultInput");
    inherited::ReleaseResources();
}

TXalCluster_Input* TXalCluster_Input::Global() { return gInput; }

void TXalCluster_Input::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}
