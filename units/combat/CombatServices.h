#pragma once
// What the units' combat offers the libraries below it (hit points to effects and value
// accessors, spells' damage changes) and the start-up rows it fills.

class TFightRulesPlugIn;
class TModuleStepRegistry;
class TunitBalise;

// The fight rules a factory gives a unit: a warrior's when its soldier characteristics say
// Blessable, else none (the caller, the unit, owns them).
TFightRulesPlugIn* CreateFightRules(TunitBalise* unit);

// Fills the effects' import slots the fight rules answer; Uninstall empties those it filled.
void InstallCombatImports();
void UninstallCombatImports();
// Binds the combat's start-up rows.
void RegisterCombatSteps(TModuleStepRegistry& steps);
// The hit-point name: the database's "DefaultConst/ObjectStringPV", else one of the combat's
// own with the text "PV" (data without the object still plays).
void LookUpPVName();
