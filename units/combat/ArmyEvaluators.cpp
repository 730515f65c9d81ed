/*
 * Boils a list of units down to one float: total power, a count, the number under stress or the
 * average health. The evaluators walk the list through ArmyCount and ArmyUnitAt, so a nil list
 * counts as empty and an entry that is not a unit comes back nil. The power evaluator is also kept
 * in the combat context and filed in the database.
 */
#include "units/combat/ArmyEvaluators.h"

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLDatabase.h"
#include "units/combat/FightRulesPlugIn.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TArmyEvaluator_PuissanceTotale)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TArmyEvaluator_NombreUnit)
void TArmyEvaluator_NombreUnit::BindProperties(TPropertyBinder<TArmyEvaluator_NombreUnit>& b) {
    b.prop("TypeWarriorToFind", &TArmyEvaluator_NombreUnit::TypeWarriorToFind);
}
XAL_IMPLEMENT_CLASS(TArmyEvaluator_NombreUnitStresse)
XAL_IMPLEMENT_CLASS(TArmyEvaluator_SanteDuGroupe)

namespace {
// A tenth of a case per second.
constexpr float kArmySlowSpeed = 68;

// The static cast takes the entry to be a TSuperXalObject without checking; only the dynamic cast
// after it sorts out objects that are not units.
TunitBalise* ArmyUnitAt(TNewList* units, int i) {
    return dynamic_cast<TunitBalise*>(static_cast<TSuperXalObject*>(units->GetItem(i)));
}
int ArmyCount(TNewList* units) { return units ? units->GetCount() : 0; }
}  // namespace

float TArmyEvaluator_PuissanceTotale::PowerOf(TunitBalise* unit) {
    auto* type = unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
    TMouvementDescriptor* move = type ? type->MouvementDescriptor : nullptr;
    // A missing unit or type leaves move nil and ends here too, so type is valid below. A speed of
    // exactly 68 goes on to the size test.
    if (!move || move->GetMouvementParSeconde() < kArmySlowSpeed) return 0.1f;
    return type->GetEncombrementEnFormation() <= 1 ? 1.0f : 4.0f;
}

float TArmyEvaluator_PuissanceTotale::Evaluate(TNewList* units) {
    // Two mobile one-place units, one mobile larger unit and one static unit give 1 + 1 + 4 + 0.1
    // = 6.1.
    float total = 0;
    for (int i = 0; i < ArmyCount(units); ++i)
        if (TunitBalise* u = ArmyUnitAt(units, i)) total += PowerOf(u);
    return total;
}

float TArmyEvaluator_NombreUnit::Evaluate(TNewList* units) {
    int n = 0;
    for (int i = 0; i < ArmyCount(units); ++i) {
        TunitBalise* u = ArmyUnitAt(units, i);
        // Types are compared by pointer, so only units sharing that very type object match.
        if (u && (!TypeWarriorToFind || u->GetUnitType() == TypeWarriorToFind)) ++n;
    }
    return float(n);
}

float TArmyEvaluator_NombreUnitStresse::Evaluate(TNewList* units) {
    int n = 0;
    for (int i = 0; i < ArmyCount(units); ++i)
        if (TFightRulesPlugIn* rules = FightRulesOf(ArmyUnitAt(units, i)); rules && rules->IsStressed()) ++n;
    return float(n);
}

float TArmyEvaluator_SanteDuGroupe::Evaluate(TNewList* units) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < ArmyCount(units); ++i) {
        TFightRulesPlugIn* rules = FightRulesOf(ArmyUnitAt(units, i));
        if (!rules || !(rules->GetMaxPV() > 0)) continue;
        // Each unit weighs the same whatever its maximum: 50 of 100 and 10 of 10 give (0.5 + 1) /
        // 2 = 0.75.
        sum += rules->GetPV() / rules->GetMaxPV();
        ++n;
    }
    return n ? float(sum / n) : 1.0f;
}

void CreatePuissanceTotaleEvaluator() {
    TCombatContext& c = CombatContext();
    if (!c.PuissanceTotale) c.PuissanceTotale = XalNew<TArmyEvaluator_PuissanceTotale>();
    TQDLDatabase* db = TQDLDatabase::Global();
    // Comparing with our own object keeps a repeated call from adding it twice.
    if (db && db->FindObject("ArmyEvaluator/ArmyEvaluator_PuissanceTotale") != c.PuissanceTotale)
        db->AddObject("ArmyEvaluator/ArmyEvaluator_PuissanceTotale", c.PuissanceTotale);
}
