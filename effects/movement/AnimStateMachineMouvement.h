#pragma once
// What the moving and turning effects ask of the unit side: the animation machines and units
// implement these; a support that does not is left alone.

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

