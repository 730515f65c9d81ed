/*
 * Puts a unit's fight rules behind plain functions and a value-service object that hands out hit
 * points and damage changes. It also decides which units get rules, settles the hit-point name and
 * binds two start-up steps. Hit-point requests go through FightRulesOf, and a unit without rules
 * gets a fallback: a ratio of 0, an ignored write or the base service's answer.
 */
#include "units/combat/CombatServices.h"

#include "app/modules/ModuleSteps.h"
#include "effects/EffectsImports.h"
#include "effects/values/ValueServices.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "units/combat/ArmyEvaluators.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/combat/SoldatCarac.h"
#include "world/units/UnitBalise.h"

float HitPointsRatio(TunitBalise* unit) {
    TFightRulesPlugIn* rules = FightRulesOf(unit);
    if (!rules || !(rules->GetMaxPV() > 0)) return 0;
    // 30 of 120 gives 0.25; the result is not clamped.
    return rules->GetPV() / rules->GetMaxPV();
}

void SetHitPoints(TunitBalise* unit, float value) {
    if (TFightRulesPlugIn* rules = FightRulesOf(unit)) rules->SetPV(value);
}

namespace {

class TCombatValueServices : public IIValueServices {
public:
    bool GetHitPoints(TunitBalise* unit, float& current, float& maximum) override {
        TFightRulesPlugIn* rules = FightRulesOf(unit);
        if (!rules) return IIValueServices::GetHitPoints(unit, current, maximum);
        current = rules->GetPV();
        maximum = rules->GetMaxPV();
        return true;
    }
    float ApplyDamageReceivedModificators(TunitBalise* unit, float damage) override {
        // The modificator is reached by a cast on the unit itself, not through its fight rules, so
        // a unit without that interface or without a modificator takes the damage unchanged.
        auto* u = dynamic_cast<IIFightRulesUnit*>(unit);
        IIDamageModificator* spells = u ? u->GetDamageModificator() : nullptr;
        return spells ? spells->ModifyDamageRecu(damage) : damage;
    }
};

}  // namespace

IIValueServices& CombatValueServices() {
    // One instance, made on the first call, serves every caller; it holds no data of its own.
    static TCombatValueServices services;
    return services;
}

namespace {

// These wrappers ignore the cluster and only give the two functions the signature the registry
// binds.
void LookUpPVNameStep(TXalCluster&) { LookUpPVName(); }
void CreateArmyEvaluatorStep(TXalCluster&) { CreatePuissanceTotaleEvaluator(); }

}  // namespace

TFightRulesPlugIn* CreateFightRules(TunitBalise* unit) {
    TSoldatCarac* carac = SoldatCaracOf(unit);
    if (!carac || !carac->Blessable) return nullptr;
    return TFightRulesPlugIn::Create<TFightRulesPlugInWarrior>(unit);
}

void LookUpPVName() {
    TQDLDatabase* db = TQDLDatabase::Global();
    // An object of another class under this name fails the cast and is treated as missing.
    auto* found = db ? dynamic_cast<TXALBString*>(db->FindObject("DefaultConst/ObjectStringPV")) : nullptr;
    if (!found) {
        SendDebugMessage("DefaultConst/ObjectStringPV manque : les PV s'appellent \"PV\"");
        TCombatContext& c = CombatContext();
        // The fallback string is kept in the context, so a second run reuses it instead of making
        // another.
        if (!c.OwnPVName) c.OwnPVName = TXALBString::CreateValue("PV");
        found = c.OwnPVName;
    }
    CombatContext().PVName = found;
}

void RegisterCombatSteps(TModuleStepRegistry& steps) {
    steps.Bind("the string object DefaultConst/ObjectStringPV", 9, &LookUpPVNameStep);
    steps.Bind("the army evaluator, registered as ArmyEvaluator/ArmyEvaluator_PuissanceTotale", 9,
               &CreateArmyEvaluatorStep);
}
