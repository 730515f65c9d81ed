/*
 * Gives the cameras their view of the game: world size, ground height, ray picking and the current
 * input snapshot. Each query fetches the world afresh from the context, so it follows a world that
 * appears or goes away, and falls back to zero, false or the unchanged point when there is none. A
 * separate link object connects a camera navigator to the input dispatcher for as long as the link
 * lives.
 */
#include "game/camera/GameCameraEnvironment.h"

#include <cmath>

#include "render/scene/movers/CameraNavigator.h"
#include "ui/input/UserInputDispatch.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"

namespace {
const TGameWorld* World() { return WorldContext().GameWorld; }

// Ties a dispatcher node to the link's lifetime: the constructor creates it and the destructor
// deletes it. The navigator is borrowed, not owned, so it must outlive the link.
class TCameraInputLink : public IICameraInputRegistration, public IIUserInputDependantObject {
public:
    explicit TCameraInputLink(TCameraNavigator* navigator) : FNavigator(navigator) {
        FNode = TUserInputDependantCallbackObject::Create(this);
    }
    ~TCameraInputLink() override { delete FNode; }

    bool IsUserInputActive() override { return FNavigator != nullptr; }
    void OnUserInput() override { FNavigator->OnUserInput(); }

    // Not a root object: the dispatcher only calls the two operations above.
    TSuperXalObject* GetXalObject() override { return nullptr; }
    void ReleaseResources() override {}
    bool IsXalAlive() const override { return true; }
    TXalClassRef GetClassType() const override { return nullptr; }
    void XalDestroy() override {}
    void* GetExtraData() const override { return nullptr; }
    void Free() override {}

private:
    TCameraNavigator* FNavigator;
    TUserInputDependantCallbackObject* FNode = nullptr;
};
}  // namespace

bool TGameCameraEnvironment::HasWorld() const { return World() != nullptr; }

float TGameCameraEnvironment::WorldSizeX() const { return World() ? World()->GetWorldSizeX() : 0; }

float TGameCameraEnvironment::WorldSizeY() const { return World() ? World()->GetWorldSizeY() : 0; }

TD3DVector TGameCameraEnvironment::ClampedCopy(const TD3DVector& p) const {
    TD3DVector out = p;
    if (World()) World()->ClampToWorld(out);
    return out;
}

float TGameCameraEnvironment::GetAltitude(const TD3DVector& p) const {
    return World() ? World()->GetAltitude(p) : 0;
}

bool MarchRayToGround(const TD3DVector& origin, const TD3DVector& direction,
                      const std::function<float(float, float)>& height,
                      const std::function<bool(float, float)>& inside, float step, float reach, TD3DVector& hit) {
    TD3DVector d = direction;
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as !(n > 0) so that a NaN length fails as well as a zero one. A step of zero or less
    // would keep the march from ever ending.
    if (!(n > 0) || !(step > 0) || !std::isfinite(n)) return false;
    d = {d.x / n, d.y / n, d.z / n};
    auto at = [&](float t) { return TD3DVector{origin.x + d.x * t, origin.y + d.y * t, origin.z + d.z * t}; };
    auto below = [&](const TD3DVector& p) { return p.z <= height(p.x, p.y); };
    // The ray must start above the ground, because the search looks for the first change from
    // above to below.
    if (!inside(origin.x, origin.y) || below(origin)) return false;
    float before = 0;
    // With flat ground at 0, an origin 50 above it, a ray straight down and a step of 20, the
    // samples at 20 and 40 are above and the one at 60 is below, so the halving works between 40
    // and 60 and settles on 50. Ground that rises and falls again between two samples goes
    // unnoticed, so the step limits the detail found.
    for (float t = step; t <= reach; t += step) {
        const TD3DVector p = at(t);
        if (!inside(p.x, p.y)) return false;
        if (!below(p)) {
            before = t;
            continue;
        }
        // Between `before` (above) and t (below): twenty halvings are finer than a unit.
        float lo = before, hi = t;
        for (int i = 0; i < 20; ++i) {
            const float mid = (lo + hi) / 2;
            if (below(at(mid))) hi = mid;
            else lo = mid;
        }
        // hi is the end known to be at or below the ground; the height is then taken from the
        // ground itself to remove the remaining error.
        hit = at(hi);
        hit.z = height(hit.x, hit.y);
        return true;
    }
    return false;
}

bool TGameCameraEnvironment::PickAlongRay(const TD3DVector& origin, const TD3DVector& direction, TD3DVector& hit) {
    const TGameWorld* w = World();
    if (!w) return false;
    // Longer than any straight line across the map: a world of 1000 by 2000 gives 6000, against a
    // diagonal of about 2236.
    const float reach = 2 * (w->GetWorldSizeX() + w->GetWorldSizeY());
    return MarchRayToGround(
        origin, direction, [w](float x, float y) { return w->GetAltitudeXY(x, y); },
        [w](float x, float y) { return w->IsInside({x, y, 0}); }, 20.0f, reach, hit);
}

const platform::TInputState& TGameCameraEnvironment::InputState() const {
    const TVirtualUserInputState* state = CurrentUserInputState();
    // Kept in a member because the function returns a reference; the next call overwrites what
    // earlier references see.
    FInput = state ? state->AsPlatformState() : platform::TInputState{};
    return FInput;
}

// The caller owns the link, and destroying it removes the dispatcher node.
std::unique_ptr<IICameraInputRegistration> RegisterCameraWithInputDispatch(TCameraNavigator* navigator) {
    if (!navigator || !TUserInputDependantObject_Handler::Global()) return nullptr;
    return std::make_unique<TCameraInputLink>(navigator);
}
