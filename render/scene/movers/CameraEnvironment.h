#pragma once
// What the cameras need of the rest of the game: the game world's heights and bounds, the
// positions of units and mobiles, the picking, the input state and the clocks. The world and
// interface subsystems install their own answers; without them the ground is flat at 0, nothing
// is clamped, rays hit nothing and a step is one nominal turn.

#include "foundation/math/D3DVector.h"
#include "platform/input/InputState.h"

class TFormationListBase;
class TSuperXalObject;

class IICameraEnvironment {
public:
    virtual ~IICameraEnvironment() = default;

    // ---- the game world ----
    virtual bool HasWorld() const { return false; }
    virtual float WorldSizeX() const { return 0; }
    virtual float WorldSizeY() const { return 0; }
    virtual TD3DVector ClampedCopy(const TD3DVector& p) const { return p; }
    // The ground's altitude, never below the sea level.
    virtual float GetAltitude(const TD3DVector& p) const { (void)p; return 0; }
    // The ground or the floor above it, whichever is higher.
    virtual float GetAltitudeWithFloors(const TD3DVector& p) const { return GetAltitude(p); }
    // The mean position of the units of a list; false when it has none.
    virtual bool GetBarycentre(TFormationListBase* units, TD3DVector& out) const {
        (void)units; (void)out;
        return false;
    }
    // The position of the mobile that a parameter object stands for; false when none.
    virtual bool GetMobilePosition(TSuperXalObject* parameter, TD3DVector& out) const {
        (void)parameter; (void)out;
        return false;
    }

    // ---- the picking ----
    // True, with the hit point, when the ray meets the arena.
    virtual bool PickAlongRay(const TD3DVector& origin, const TD3DVector& direction, TD3DVector& hit) {
        (void)origin; (void)direction; (void)hit;
        return false;
    }
    // Told at every view change of the game camera, so that the objects under the cursor are
    // looked for again.
    virtual void CameraMoved() {}

    // ---- input ----
    // The current input state; a blank one (no key, mouse at the origin) without an input
    // subsystem.
    virtual const platform::TInputState& InputState() const;

    // ---- clocks ----
    // The previous step's length in nominal turns, after the game speed (the task controller's
    // measure; 1 without one).
    virtual float StepInTurns() const;
    // The same in seconds (0.05 without a controller).
    virtual float StepInSeconds() const;
    // Seconds on the non-pausable clock (0 without a controller).
    virtual double NonPausableClock() const;
};

// The environment of the import table (RenderSceneImports().CameraEnvironment), or the default
// answers above.
IICameraEnvironment& CameraEnvironment();

// Ground height as the movers read it: the altitude of the point clamped into the world.
float CameraGroundHeight(const TD3DVector& p);
