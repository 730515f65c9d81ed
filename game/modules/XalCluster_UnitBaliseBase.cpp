/*
 * Keeps two step tables under one module name, one for start-up and one for after shutdown, and
 * hands them to the step runner from Initialise and AfterShutdown. The entries of both tables
 * carry no function, just a description and a number. A file-local pointer gives access to the
 * module between RegisterVarGlobal and ReleaseResources.
 */
#include "game/modules/XalCluster_UnitBaliseBase.h"

#include "app/modules/ModuleSteps.h"

XAL_IMPLEMENT_CLASS(TXalCluster_UnitBaliseBase)

namespace {
TXalCluster_UnitBaliseBase* gUnitBaliseBase = nullptr;

const TModuleStep kSteps[] = {
    {"the debug action TDebugAction, registered as DebugAction", 9, nullptr},
    {"the seven map-object savers TUBSauvegardorDecors, TUBSauvegardorVignette, "
     "TUBSauvegardorVignetteCreationUnit, TUBSauvegardorUnitBalise, TUBSauvegardorVignetteEffet, "
     "TUBSauvegardorVignetteIncludeQDL, TUBSauvegardorUnitBaliseCamp",
     9, nullptr},
    {"the global object list of the path controller", 7, nullptr},
    {"the global unit list TUnitXalList and two global formation lists", 7, nullptr},
    {"the linear and parabolic trajectory helpers", 9, nullptr},
    {"the global node list of the mobiles", 7, nullptr},
    {"the string object DefaultConst/ObjectStringPV", 9, nullptr},
    {"four component collections of the unit factories", 9, nullptr},
    {"the unit factories: TCommonHackOnUB and every warrior creator, registered as WarriorKreator/<class "
     "name>",
     9, nullptr},
    {"the order helper THelperTaskFacetGiveOrderKardun", 9, nullptr},
    {"the cohort helper THelperCohorte", 7, nullptr},
    {"the spatial iterators", 7, nullptr},
    {"the random-seed record with the values 1, 2, 3", 9, nullptr},
    {"the army evaluator, registered as ArmyEvaluator/ArmyEvaluator_PuissanceTotale", 9, nullptr},
    {"the map-object saver TSaveKardun_Kardun", 12, nullptr},
    {"the unit-identifier database TUnitIdDatabaseKardun", 7, nullptr},
    {"the saved-game writer TVargantsSauvegarde and the save manager TSauvegardeManager_Vargant", 12, nullptr},
    {"the kill-and-free behaviour switch TKillAndXalFreeComportement", 8, nullptr},
};
// The registrar is a namespace-scope object, so its constructor takes the table during static
// initialisation, without a module object having to be created first.
const TModuleStepRegistrar kRegistrar{"TXalCluster_UnitBaliseBase", kSteps};
// What the start-up made once for every match goes with the program, never with a map: a later
// match (a load, the map played again) uses it as the first did.
const TModuleStep kShutdownSteps[] = {
    {"release the spatial iterators and the firing-range helper", 7, nullptr},
};
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_UnitBaliseBase", kShutdownSteps};
}  // namespace

void TXalCluster_UnitBaliseBase::RegisterVarGlobal() { gUnitBaliseBase = this; }

void TXalCluster_UnitBaliseBase::ReleaseResources() {
    // Another instance may have registered since; its pointer is then left alone.
    if (gUnitBaliseBase == this) gUnitBaliseBase = nullptr;
    inherited::ReleaseResources();
}

// Null until RegisterVarGlobal has run, and again once the registered module has released its
// resources.
TXalCluster_UnitBaliseBase* TXalCluster_UnitBaliseBase::Global() { return gUnitBaliseBase; }

void TXalCluster_UnitBaliseBase::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_UnitBaliseBase::AfterShutdown() {
    // The steps come ahead of the inherited call, the reverse of the order in Initialise: what
    // start-up built on top of the base class is dealt with before the base class does its own
    // part.
    RunModuleSteps(*this, kShutdownSteps);
    inherited::AfterShutdown();
}
