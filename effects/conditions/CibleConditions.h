#pragma once
// Conditions on the targets a selector picks, on the target lists of the condition-driven
// orders, and on the units around those targets.

#include "effects/conditions/UnitConditions.h"

class TCibleSelectionneur;
class TCamp;
class TCampSelectionneur;

// An army's figure (strength, cost) over a list of units; the units' AI gives the real ones,
// this base gives 0.
class TArmyEvaluator : public TSuperXalObject {
    XAL_CLASS(TArmyEvaluator, TSuperXalObject)
public:
    virtual float Evaluate(TNewList* units) {
        (void)units;
        return 0;
    }
};

class TConditionWithCible : public TCondition {
    XAL_CLASS(TConditionWithCible, TCondition)
public:
    // The selector's targets (mobiles) for that support, into a fresh list the caller frees.
    TNewList* SelectTargets(TMobile* support) const;
    TCibleSelectionneur* Cible = nullptr;
};

// The sub-condition over the targets selected around the mobile the parameter object stands for.
class TConditionSurCible : public TConditionWithCible {
    XAL_CLASS(TConditionSurCible, TConditionWithCible)
public:
    void XalLoaded() override;
    TCondition* Condition = nullptr;
    bool IgnoreContextParam = false;
};

// Every target satisfies Condition (no target: true).
class TConditionSurCibleAnd : public TConditionSurCible {
    XAL_CLASS(TConditionSurCibleAnd, TConditionSurCible)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// One target at least satisfies Condition (no target: false).
class TConditionSurCibleOr : public TConditionSurCible {
    XAL_CLASS(TConditionSurCibleOr, TConditionSurCible)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// The selector, without support, yields exactly one target.
class TConditionCibleUnique : public TConditionWithCible {
    XAL_CLASS(TConditionCibleUnique, TConditionWithCible)
public:
    void XalLoaded() override;
    bool Evaluate(TSuperXalObject* param) override;
};

// Every target that shows a unit belongs to the camp (no target: true).
class TConditionAllUnitDuCamp : public TConditionWithCible {
    XAL_CLASS(TConditionAllUnitDuCamp, TConditionWithCible)
public:
    void XalLoaded() override;
    bool Evaluate(TSuperXalObject* param) override;
    TCamp* Camp = nullptr;
    TCampSelectionneur* CampSelectionneur = nullptr;
};

class TConditionArmyEvaluationSuperieureOuEgaleA : public TConditionWithCible {
    XAL_CLASS(TConditionArmyEvaluationSuperieureOuEgaleA, TConditionWithCible)
public:
    void XalLoaded() override;
    bool Evaluate(TSuperXalObject* param) override;
    TArmyEvaluator* ArmyEvaluator = nullptr;
    float Value = 0;
};

// Every distinct target unit is selected by the player (and, alone, they are the whole
// selection).
class TConditionIsSelected : public TCondition {
    XAL_CLASS(TConditionIsSelected, TCondition)
public:
    void XalLoaded() override;
    bool Evaluate(TSuperXalObject* param) override;
    TCibleSelectionneur* CibleParam = nullptr;
    bool AloneInSelection = false;
};

// The waiting or testing order's target units are all gone; any other object: true.
class TConditionForEffet_UnitAllDead : public TCondition {
    XAL_CLASS(TConditionForEffet_UnitAllDead, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// NbWarrior units (1 for 0) of the camp's friends, not neutral, stand within RayonEnCases of one
// of the centres (the order's targets, or the mobile itself).
class TConditionForEffet_CampInCircle : public TCondition {
    XAL_CLASS(TConditionForEffet_CampInCircle, TCondition)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    bool Evaluate(TSuperXalObject* param) override;
    virtual bool IsEnnemyVariant() const { return false; }
    TCamp* Camp = nullptr;
    TCampSelectionneur* CampSelectionneur = nullptr;
    int32_t RayonEnCases = 0;
    int32_t NbWarrior = 0;
    TNewList* TypeWarriorToFindList = nullptr;  // the list is the condition's, not its types
};

// The same with the camp's enemies.
class TConditionForEffet_CampEnnemyInCircle : public TConditionForEffet_CampInCircle {
    XAL_CLASS(TConditionForEffet_CampEnnemyInCircle, TConditionForEffet_CampInCircle)
public:
    bool IsEnnemyVariant() const override { return true; }
};
