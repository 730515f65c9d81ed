#pragma once
// Effects driven by a condition: one waits until the condition holds (so that the effect
// around it goes on), one runs one of two effects depending on the answer. Both select their
// targets first, so that the condition can look at the target units through the order.

#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"

class TCondition;
class TContainerOrderKillableList;
class TFormationList;
class TXalNotifyEventObject_WithEvent;

class TEffetWaitForConditionIsTrue : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffetWaitForConditionIsTrue, TEffetDescriptorAvecCibleParam)
public:
    // Points MiseAJourEvent at CheckRunningOrders.
    void XalLoaded() override;
    void ReleaseResources() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // Every running waiting order whose condition now holds finishes.
    void CheckRunningOrders();
    // The running waiting orders (nil before the first).
    TContainerOrderKillableList* GetRunningOrders() const { return FRunning; }

    TCondition* Condition = nullptr;
    bool _EveryTurn = false;
    TXalNotifyEventObject_WithEvent* MiseAJourEvent = nullptr;  // owned

private:
    void OnMiseAJour(TSuperXalObject* sender, int32_t value);
    TContainerOrderKillableList* FRunning = nullptr;
};

class TEffetTestForConditionIsTrueOrFalse : public TEffetWaitForConditionIsTrue {
    XAL_CLASS(TEffetTestForConditionIsTrueOrFalse, TEffetWaitForConditionIsTrue)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TXalClassRef CibleParamOrderClass() const override;
    void EnumerateRessources(TNewList* list) override;

    TEffetDescriptor* EffetIfTRUE = nullptr;
    TEffetDescriptor* EffetIfFALSE = nullptr;
};

// Tests its condition every turn, or every 0.5 to 0.9 seconds, until it holds.
class TOrderNewEffet_ConditionIsTrue : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrderNewEffet_ConditionIsTrue, TOrderPatternWithTimerWithNumeroCalque)
public:
    static TOrderNewEffet_ConditionIsTrue* Create(TContainerOrder* pere, bool everyTurn, TSuperXalObject* param,
                                                  TEffetContextParam* context, TEffetWaitForConditionIsTrue* descriptor);
    void ReleaseResources() override;
    void Start() override;
    void Resume() override { Start(); }
    void Step() override;
    bool IsPeriodInSeconds() override { return !_Published_EveryTurn; }
    int32_t GetPeriodInTurns() override { return 1; }
    // Drawn anew each time: 0.5 + k / 10, k in 0 … 4, so that many waiting orders spread out.
    float GetPeriodInSeconds() override;
    // Selects the targets again, fills the unit list for the time of the test, and tests.
    bool EvaluateNow();
    // The target units during a test (killed units leave it); nil before the start.
    TFormationList* GetTargetUnits() const { return FUnits; }

    TEffetWaitForConditionIsTrue* _Published_EffetDescriptor = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
    TSuperXalObject* _Published_Param = nullptr;
    TCondition* _Published_Condition = nullptr;
    bool _Published_EveryTurn = false;

private:
    TFormationList* FUnits = nullptr;
};

class TOrderNewEffet_TestForConditionIsTrueOrFalse : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_TestForConditionIsTrueOrFalse, TOrderNewEffet_WithCibleParam)
public:
    void ReleaseResources() override;
    void Start() override { Run(false); }
    void Resume() override { Run(true); }
    TFormationList* GetTargetUnits() const { return FUnits; }

    TCondition* _Published_Condition = nullptr;
    TEffetDescriptor* _Published_EffetIfTRUE = nullptr;
    TEffetDescriptor* _Published_FEffetIfFALSE = nullptr;

private:
    void Run(bool resume);
    TFormationList* FUnits = nullptr;
};

// The target mobiles of an order that holds some (a waiting or testing order, an order with a
// target parameter), appended to `out`; false for any other object.
bool GetOrderTargetMobiles(TSuperXalObject* order, TNewList* out);
// The target units of a waiting or testing order (nil for any other object).
TFormationList* GetConditionOrderUnits(TSuperXalObject* order);
