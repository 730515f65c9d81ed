#pragma once
// Conditions that read the unit of the decision they are evaluated for; false for any other
// parameter.

#include <vector>

#include "effects/conditions/Condition.h"

class TDecisionKardun;
class TUnitBaliseWarrior;

class TConditionForDecision : public TCondition {
    XAL_CLASS(TConditionForDecision, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    virtual bool EvaluateFor(TDecisionKardun* decision, TUnitBaliseWarrior* unit) {
        (void)decision, (void)unit;
        return false;
    }
};

#define XAL_AI_CONDITION(Name)                                                    \
    class TConditionForDecision_##Name : public TConditionForDecision {          \
        XAL_CLASS(TConditionForDecision_##Name, TConditionForDecision)           \
    public:                                                                      \
        bool EvaluateFor(TDecisionKardun* decision, TUnitBaliseWarrior* unit) override; \
    };
XAL_AI_CONDITION(CampJoueur)
XAL_AI_CONDITION(CampIA)
XAL_AI_CONDITION(ModeAgressif)
XAL_AI_CONDITION(ModeSentinelle)
XAL_AI_CONDITION(IsStresse)
XAL_AI_CONDITION(OrdreCourantIsUtilise)
#undef XAL_AI_CONDITION

class TConditionForDecision_OrdreCourantIsAction : public TConditionForDecision {
    XAL_CLASS(TConditionForDecision_OrdreCourantIsAction, TConditionForDecision)
public:
    bool EvaluateFor(TDecisionKardun* decision, TUnitBaliseWarrior* unit) override;
    TSuperXalObject* AnimAction = nullptr;  // referred to; nil: any action
};

// The AI library's data classes, for the start-up registration.
const std::vector<TXalClassRef>& AiClassList();
