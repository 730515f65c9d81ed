#pragma once
// What the units' combat offers the libraries below it (hit points to effects and value
// accessors, spells' damage changes) and the start-up rows it fills.

class IIValueServices;
class TFightRulesPlugIn;
class TModuleStepRegistry;
class TunitBalise;

// The fight rules a factory gives a unit: a warrior's when its soldier characteristics say
// Blessable, else none (the caller, the unit, owns them).
TFightRulesPlugIn* CreateFightRules(TunitBalise* unit);

// The fight rules' answers to the effects: a unit's hit points as a part of its maximum (0
// without rules), its hit points set, and the value accessors' hit points and damage changes.
float HitPointsRatio(TunitBalise* unit);
void SetHitPoints(TunitBalise* unit, float value);
IIValueServices& CombatValueServices();
// Binds the combat's start-up rows.
void RegisterCombatSteps(TModuleStepRegistry& steps);
// The hit-point name: the database's "DefaultConst/ObjectStringPV", else one of the combat's
// own with the text "PV" (data without the object still plays).
void LookUpPVName();
