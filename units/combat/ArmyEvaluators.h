#pragma once
// Army evaluators: one figure for a list of units (their power, how many there are, how many
// are under fire, how healthy they are), which conditions compare with a value.

#include "effects/conditions/CibleConditions.h"

class TTypeWarrior;

// 0.1 for a slow or static unit (under a tenth of a case per second, or no movement at all),
// 1 for a unit that takes one place in a formation, 4 for a larger one.
class TArmyEvaluator_PuissanceTotale : public TArmyEvaluator {
    XAL_CLASS(TArmyEvaluator_PuissanceTotale, TArmyEvaluator)
public:
    float Evaluate(TNewList* units) override;
    static float PowerOf(TunitBalise* unit);
};

// The units of one type; every unit when no type is set.
class TArmyEvaluator_NombreUnit : public TArmyEvaluator {
    XAL_CLASS(TArmyEvaluator_NombreUnit, TArmyEvaluator)
public:
    float Evaluate(TNewList* units) override;
    TTypeWarrior* TypeWarriorToFind = nullptr;  // referred to
};

// The units with fight rules that are stressed.
class TArmyEvaluator_NombreUnitStresse : public TArmyEvaluator {
    XAL_CLASS(TArmyEvaluator_NombreUnitStresse, TArmyEvaluator)
public:
    float Evaluate(TNewList* units) override;
};

// The mean share of their maximum hit points the units with fight rules keep; 1 when none has
// any. A unit whose maximum is not above 0 is left out.
class TArmyEvaluator_SanteDuGroupe : public TArmyEvaluator {
    XAL_CLASS(TArmyEvaluator_SanteDuGroupe, TArmyEvaluator)
public:
    float Evaluate(TNewList* units) override;
};

// The start-up's evaluator, filed as "ArmyEvaluator/ArmyEvaluator_PuissanceTotale" (made once).
void CreatePuissanceTotaleEvaluator();
