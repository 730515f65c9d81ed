#pragma once
// The base of every machine of a moving unit. The path follower submits each new position to
// the unit's requestor, which hands it here: the machine records it, moves a local unit to it at
// once and replays a mirror's track half a second behind, one turn at a time. It measures the
// unit's speed, tells its states whether the unit moves, and holds the unit still while a shot
// or an action plays (OnAttach / OnDetach of the state that plays it).

#include <cstdint>

#include "foundation/services/MicroTimer.h"
#include "units/anim/AnimStateMachine.h"
#include "units/anim/movement/PositionAccumulator.h"

class TSortilege;

class TAnimStateMachineWithMouvement : public TAnimStateMachine, public IIOnTimer {
    XAL_CLASS(TAnimStateMachineWithMouvement, TAnimStateMachine)
public:
    // A mirror replays this far behind the newest position, seconds.
    static constexpr float kMirrorDelay = 0.5f;

    void AfterConstruction() override;
    void ReleaseResources() override;

    void SubmitPosition(const TD3DVector& position, const TD3DVector& orientation, float gap,
                        TSuperXalObject* floor) override;
    virtual bool IsEnMouvement();
    bool IsShootRequested() override;
    bool IsUtiliseRequested() override;
    // 0 once the measure is more than two turns old.
    float GetVitesse() override;
    void OnAttach() override;
    void OnDetach() override;
    void OnTimer() override { UpdateMovement(); }

    // Moves the unit to where its track says it is now.
    void UpdateMovement();
    const TD3DVector& GetDirection() const { return FDirection; }
    TPositionAccumulator* GetAccumulator() const { return FAccumulator; }
    bool HasTimer() const { return FTimer != nullptr; }
    bool IsStandingStill() const;

protected:
    void KillTimer();

    TPositionAccumulator* FAccumulator = nullptr;  // owned
    TMicroTimer_IIOnTimer* FTimer = nullptr;
    float FSpeed = 0;
    int32_t FSpeedTurn = 0;
    double FLastMoveTime = 0;
    TD3DVector FDirection{1, 0, 0};
    float FReplayDelay = 0;
    // The spell dies with the unit's handler: held weakly.
    TKillableList_OneKillableXalObject* FStandStill = nullptr;  // owned holder
};
