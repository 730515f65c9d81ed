#pragma once
// Conditions on the effect context of the parameter object (an order with a target parameter or
// a condition-driven order): its launching unit and its target unit. Without a context they
// answer false.

#include "effects/conditions/Condition.h"

class TEffetContextParam;
class TunitBalise;

// Reads the context of a parameter object.
struct TConditionContextReader {
    // The effect context the parameter object carries (nil when none).
    static TEffetContextParam* GetContext(TSuperXalObject* param);
    static TunitBalise* GetLauncher(TSuperXalObject* param);
    static TunitBalise* GetTarget(TSuperXalObject* param);
};

class TConditionUniteJoueur : public TCondition {
    XAL_CLASS(TConditionUniteJoueur, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionUniteIA : public TCondition {
    XAL_CLASS(TConditionUniteIA, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionUniteNeutre : public TCondition {
    XAL_CLASS(TConditionUniteNeutre, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionModeSentinelle : public TCondition {
    XAL_CLASS(TConditionModeSentinelle, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionEnnemyDetected : public TCondition {
    XAL_CLASS(TConditionEnnemyDetected, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionEnnemySeen : public TCondition {
    XAL_CLASS(TConditionEnnemySeen, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// The neutral camp's combat tree was marked in the last 10 seconds around the launcher's case.
class TConditionZoneDeCombat : public TCondition {
    XAL_CLASS(TConditionZoneDeCombat, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionForEffetCibleACourtePortee : public TCondition {
    XAL_CLASS(TConditionForEffetCibleACourtePortee, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    float CourtePortee = 0;
};

// The target is seen from the launcher (raised by Altitude) more than the limit angle above the
// horizontal.
class TConditionForEffetCiblePlusHautQue : public TCondition {
    XAL_CLASS(TConditionForEffetCiblePlusHautQue, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
    float AngleLimiteEnDegresAuDessusDeLHorizontale = 0;
    float Altitude = 0;
};

// The object the effect was launched with is ObjectToCompare.
class TConditionParamObjectEgalA : public TCondition {
    XAL_CLASS(TConditionParamObjectEgalA, TCondition)
public:
    void XalLoaded() override;
    bool Evaluate(TSuperXalObject* param) override;
    TSuperXalObject* ObjectToCompare = nullptr;
};
