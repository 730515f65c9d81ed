/*
 * Loads the units' data with two functions: one for the defaults and semantic parameters, one for
 * the effects and unit types. Both are entries of the step table that Initialise hands to the step
 * runner after the base class has initialised; the table lists the defaults ahead of the types. In
 * generation mode the second function also raises a shared flag in the effects context for as long
 * as it loads.
 */
#include "game/modules/XalCluster_UnitBalise.h"

#include "app/modules/ModuleSteps.h"
#include "effects/EffectsContext.h"
#include "foundation/services/CFFlags.h"
#include "game/shell/ResourceListGenerator.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLTransactionManager.h"

XAL_IMPLEMENT_CLASS(TXalCluster_UnitBalise)

namespace {
void LoadUnitDefaults(TXalCluster&) {
    LoadQDLMasks({{"",
                   {"DataLight\\DefaultQDL\\Unites\\ParametreSemantiques\\*.qdl",
                    "DataLight\\DefaultQDL\\Unites\\ParametreSemantiques\\*.qdlZodiGen"},
                   false},
                  {"Default", {"DataLight\\DefaultQDL\\Unites\\*.qdl", "DataLight\\DefaultQDL\\Unites\\*.qdlZodiGen"}, false}});
}

// Effects and unit types refer to each other: one transaction resolves them together.
// Started with "-modeGeneration", the generation mode exists before the types load, so the
// after-load helper hands it every type and each type's resource list is written as it loads.
void LoadEffectsAndUnitTypes(TXalCluster&) {
    // Without a database the step ends here, before the generation mode or the shared flag is
    // touched.
    if (!TQDLDatabase::Global()) return;
    const TCFFlags* flags = CFFlags();
    // A missing flags object counts as generation mode off.
    const bool generating = flags && flags->FModeGeneration;
    if (generating) TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Ensure();
    TUnitTypeState& types = EffectsContext().UnitTypes;
    types.GeneratingRessources = generating;
    // Lowers the flag on every way out, an exception from the load included. It is declared before
    // the transaction and therefore destroyed after it, so the flag still stands while the
    // transaction scope closes. The flag ends as false whatever it held before this step.
    struct TStopGenerating {
        TUnitTypeState& Types;
        ~TStopGenerating() { Types.GeneratingRessources = false; }
    } stop{types};
    TQDLTransactionScope transaction;
    LoadQDLMasks({{"Effet",
                   {"dataLight\\Effet\\EffetSons\\*.qdlZoDIGen", "dataLight\\Effet\\EffetSons\\*.qdl",
                    "dataLight\\Effet\\EffetUnites\\*.qdlZoDIGen", "dataLight\\Effet\\EffetUnites\\*.qdl",
                    "dataLight\\Effet\\EffetMiniMap\\*.qdlZoDIGen", "dataLight\\Effet\\Demo\\Animations.qdl"}},
                  {"TypeWarrior", {"DataLight\\TypeWarrior\\*.qdlZoDIGen", "DataLight\\TypeWarrior\\*.qdl"}}});
}

const TModuleStep kSteps[] = {
    {"path-case topologies and evaluators", 7, nullptr},
    {"TTypeWarrior_AsyncLoad afresh", 9, nullptr},
    {"unit defaults and semantic parameters", 3, &LoadUnitDefaults},
    {"TConcreteHelper_CreateAdditionalPropertyMobile", 9, nullptr},
    {"unit-type list and THelperTypeWarriorAfterXalLoad", 9, nullptr},
    {"effects and unit types", 3, &LoadEffectsAndUnitTypes},
    {"TSoldatCarac", 9, nullptr},
    {"LoadDiversMetaData", 3},
    {"Usine.qdl and the unit factories", 9, nullptr},
    {"TFogOfWarManager, TOptionIA, THelperPorteeDeTir", 9, nullptr},
    {"in-game update data kind", 12, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_UnitBalise", kSteps};
}  // namespace

void TXalCluster_UnitBalise::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}
