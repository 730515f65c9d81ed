/*
 * Passes four groups of widget states, given as descriptions without functions, to the step runner
 * at initialisation, and keeps a pointer to the registered module for Global to return.
 */
#include "game/modules/XalCluster_XalWinControl.h"

#include "app/modules/ModuleSteps.h"

XAL_IMPLEMENT_CLASS(TXalCluster_XalWinControl)

namespace {
TXalCluster_XalWinControl* gXalWinControl = nullptr;

const TModuleStep kSteps[] = {
    {"the flat-button states Plat_Normal, Plat_Normal_Init, Plat_Normal2, Plat_Up, Plat_Down and the key-"
     "press state",
     10, nullptr},
    {"the check-button states Check_Normal, Check_Normal2, Check_Up, Check_Down, Check_ReposDown, Normal "
     "From Down, ReposDown2 , Down (Key), Up (Key)",
     10, nullptr},
    {"the mouse states TState_Default, TState_Disable, TState_InInterface, TState_OutInterface, "
     "TState_BoutonDroitDown, TState_BoutonGaucheDownOutInterface",
     10, nullptr},
    {"the child-count states TXalWinControlState_0Fils, TXalWinControlState_1Fils, "
     "TXalWinControlState_2FilsEtPlus",
     10, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_XalWinControl", kSteps};
}  // namespace

void TXalCluster_XalWinControl::RegisterVarGlobal() { gXalWinControl = this; }

void TXalCluster_XalWinControl::ReleaseResources() {
    // If modules A and B register in turn, releasing A leaves the pointer at B; B's own release is
    // what sets it to null.
    if (gXalWinControl == this) gXalWinControl = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_XalWinControl* TXalCluster_XalWinControl::Global() { return gXalWinControl; }

void TXalCluster_XalWinControl::Initialise() {
    // The base class goes first, so its initialisation is complete before the steps are handed
    // over.
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}
