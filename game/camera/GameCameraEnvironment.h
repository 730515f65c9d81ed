#pragma once
// What the game gives its cameras: the game world's heights and bounds, and the input snapshot
// the interface's dispatch is replaying (the same one every other reader of the input sees).
// The registration through which that dispatch calls the game's camera navigator.

#include <functional>
#include <memory>

#include "platform/input/InputState.h"
#include "render/scene/RenderSceneImports.h"
#include "render/scene/movers/CameraEnvironment.h"

class TGameCameraEnvironment : public IICameraEnvironment {
public:
    bool HasWorld() const override;
    float WorldSizeX() const override;
    float WorldSizeY() const override;
    TD3DVector ClampedCopy(const TD3DVector& p) const override;
    float GetAltitude(const TD3DVector& p) const override;
    // Where the ray first meets the game world's ground (within the world); false without a
    // world or when it leaves the world first.
    bool PickAlongRay(const TD3DVector& origin, const TD3DVector& direction, TD3DVector& hit) override;
    // The dispatch's current snapshot; a blank state before the interface's input exists.
    const platform::TInputState& InputState() const override;

private:
    mutable platform::TInputState FInput;
};

// The first point of a ray below the ground `height` (x, y), marched in steps of `step` up to
// `reach` and refined by halving; `inside` says where the ground is defined. False when the ray
// leaves it or goes farther than `reach` first.
bool MarchRayToGround(const TD3DVector& origin, const TD3DVector& direction,
                      const std::function<float(float, float)>& height,
                      const std::function<bool(float, float)>& inside, float step, float reach, TD3DVector& hit);

// Links a navigator to the interface's input dispatcher: one OnUserInput call per snapshot.
// Nil while there is no dispatcher.
std::unique_ptr<IICameraInputRegistration> RegisterCameraWithInputDispatch(TCameraNavigator* navigator);
