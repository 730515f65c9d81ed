#pragma once
// Everything a decision asks of the unit beyond moving it: shoot, follow the formation, act, use
// another unit, stop. One small interface, so that the decisions do not depend on how the unit's
// requests are queued; the program may install its own maker in the AI context.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TPlancher;
class TunitBalise;

class IIDecisionOutput : public virtual IIXalUnknown {
public:
    virtual void ShootEnnemy(TunitBalise* target) = 0;
    virtual void ShootPosition(const TD3DVector& point, TPlancher* floor) = 0;
    virtual void FollowFormation() = 0;
    virtual void Action(TSuperXalObject* action) = 0;
    virtual void Utilise(TunitBalise* target) = 0;
    virtual void Stop() = 0;
    virtual bool IsActionPossible(TSuperXalObject* action) = 0;
};

// The unit's requests go to its requestor's queue (a unit without one only records them); a shot
// also marks the shooter among its target's attackers (which the target choice reads), and every
// request is counted for the debug display. Movement itself goes through the way-path handler.
class TDecisionOutputUnit : public TSuperXalObject, public IIDecisionOutput {
    XAL_CLASS(TDecisionOutputUnit, TSuperXalObject)
public:
    static TDecisionOutputUnit* Create(TunitBalise* unit);
    void ReleaseResources() override;

    void ShootEnnemy(TunitBalise* target) override;
    void ShootPosition(const TD3DVector& point, TPlancher* floor) override;
    void FollowFormation() override;
    void Action(TSuperXalObject* action) override;
    void Utilise(TunitBalise* target) override;
    void Stop() override;
    bool IsActionPossible(TSuperXalObject* action) override;

    TunitBalise* GetUnit() const { return FUnit; }
    // The unit shot at last, while it lives.
    TunitBalise* GetShootTarget() const;
    TunitBalise* GetUtiliseTarget() const;

    int32_t ShootCount = 0;
    int32_t FollowCount = 0;
    int32_t ActionCount = 0;
    int32_t UtiliseCount = 0;
    TSuperXalObject* LastAction = nullptr;  // referred to
    TD3DVector ShotPosition{};

private:
    void ForgetShootTarget();
    TunitBalise* FUnit = nullptr;
    TSuperXalObject* FShootTarget = nullptr;    // a one-unit list: the target's death clears it
    TSuperXalObject* FUtiliseTarget = nullptr;  // the same
};
