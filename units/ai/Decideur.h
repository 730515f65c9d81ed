#pragma once
// A unit's AI decider: a timed task that picks one decision from the unit's tree and lets it act.
// The variable decider waits what the last decision proposed, shorter for units on screen.

#include <cstdint>

#include "foundation/services/MicroTimer.h"
#include "units/ai/Decision.h"
#include "units/markers/UnitBaliseWarrior.h"

class IIDecisionOutput;
class TDecision;
class TunitBalise;

class TUnitBaliseIntelligenceDecideur : public TSuperXalObject,
                                        public IIUnitDecider,
                                        public IIGetTimerWaitEnSecondes,
                                        public IIOnTimer {
    XAL_CLASS(TUnitBaliseIntelligenceDecideur, TSuperXalObject)
public:
    void ReleaseResources() override;

    virtual void PrepareDecision() {}
    virtual double GetWaitEnSecondes() { return 1.0; }
    virtual void ProposeWait(double seconds) { (void)seconds; }
    virtual void CreateForUnit(TunitBalise* unit) { FUnit = unit; }

    // One pass: the chosen decision acts; without a root (mirror units) the decider rests 40 s.
    void Decide();
    // Owned from here on.
    void SetRoot(TDecision* root);
    void SetOutput(TSuperXalObject* output);
    TDecision* GetRoot() const { return FRoot; }
    TDecision* GetLastDecision() const { return FLast; }
    // The last decision by its place in the tree, counted depth first from the root (0), -1 for
    // none: what a save keeps, the tree being rebuilt alike for the unit at the load.
    int32_t GetLastDecisionIndex() const;
    // A save's: an index outside the tree leaves no last decision.
    void RestoreLastDecision(int32_t index);
    // What the tree's decisions keep between runs, "index:state" blank-separated (the index
    // counted as for the last decision); and given back (unknown indexes are left out).
    std::string SaveDecisionStates(const TDecisionUnitNames& names = {}) const;
    void RestoreDecisionStates(const std::string& text, const TDecisionUnitNames& names = {});
    IIDecisionOutput* GetOutput() const;
    TSuperXalObject* GetOutputObject() const { return FOutput; }
    TunitBalise* GetUnit() const { return FUnit; }
    TMicroTimer* GetTimer() const { return FTimer; }

    // ---- IIUnitDecider ----
    void SetBehaviourActive(bool active) override;
    bool IsBehaviourActive() override { return FActive; }
    // Decides now; the timer waits again from here.
    void WakeUp() override;

    double GetTimerWaitEnSecondes() override { return GetWaitEnSecondes(); }
    void OnTimer() override { Decide(); }

protected:
    bool UnitIsDead() const;
    void KillTimer();
    TDecision* FRoot = nullptr;
    TDecision* FLast = nullptr;
    TMicroTimer* FTimer = nullptr;
    TunitBalise* FUnit = nullptr;
    TSuperXalObject* FOutput = nullptr;
    bool FActive = false;
};

class TUnitBaliseIntelligenceDecideurVariable : public TUnitBaliseIntelligenceDecideur {
    XAL_CLASS(TUnitBaliseIntelligenceDecideurVariable, TUnitBaliseIntelligenceDecideur)
public:
    static constexpr double kMaxWait = 10.0;
    // Scans for enemies when the type has a scanner descriptor.
    void PrepareDecision() override;
    double GetWaitEnSecondes() override { return FWait; }
    void ProposeWait(double seconds) override;
    void CreateForUnit(TunitBalise* unit) override;
    double GetCurrentWait() const { return FWait; }
    int32_t GetWaitTurn() const { return FWaitTurn; }
    // A save's: the wait proposed last and its turn.
    void RestoreWait(double wait, int32_t turn) {
        FWait = wait;
        FWaitTurn = turn;
    }

private:
    double FWait = 1.0;
    int32_t FWaitTurn = -1;
};

// The decider of a warrior whose type has a decision tree: the tree built for the unit, the
// output made, the decider set on the unit (nil, and nothing done, for a mirror or a type
// without a tree). The caller switches it on.
TUnitBaliseIntelligenceDecideur* CreateDeciderForUnit(TUnitBaliseWarrior* unit, bool mirror);

// What a decider does before it decides: the unit's enemy scan and vision pass, each when its
// facade says it is time (nothing for a unit without a scanner descriptor, facade or camp).
void ScanBeforeDecision(TUnitBaliseWarrior* unit);
