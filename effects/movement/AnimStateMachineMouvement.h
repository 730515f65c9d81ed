#pragma once
// What the moving and turning effects ask of the unit side: the animation machines and units
// implement these; a support that does not is left alone.

#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

// A turret's machine: where its model should point, in the unit's frame.
class IIAnimStateMachineTourelle : public virtual IIXalUnknown {
public:
    virtual TD3DVector GetAimDirection() = 0;
};

// A unit's animation machine as the turning effects drive it.
class IIAnimStateMachineOrientable : public virtual IIXalUnknown {
public:
    // The machine wants to leave its current state.
    virtual bool AskStateChange() = 0;
    virtual bool IsShootRequested() = 0;
    virtual TD3DVector GetRequestPosition() = 0;
    // Game time of the unit's last decision, seconds.
    virtual double GetLastDecisionTime() = 0;
    // The unit type's time for a half turn, seconds (0: turns at once).
    virtual float GetTempsEnSecondePourDemiTour() = 0;
    virtual void EndCurrentState() = 0;
};

// A unit's movement speed after its speed spells, world units per second.
class IIUnitVitesseMouvement : public virtual IIXalUnknown {
public:
    virtual float GetVitesseMouvement() = 0;
};


// The animated model of a unit as the walks drive it.
class IIAnimatedMeshWalker : public virtual IIXalUnknown {
public:
    // Shows the animation that the unit type's graphics file under `key`; answers its distance
    // per animation cycle (0 when there is none).
    virtual float SetAnimationForKey(const std::string& key) = 0;
    // Moves the animation position by a fraction of a cycle (negative: backwards).
    virtual void AdvanceAnimation(float cycles) = 0;
};
