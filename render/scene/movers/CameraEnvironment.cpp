/*
 * Supplies the default answers a camera gets when nothing else is installed, and finds the
 * environment in use. CameraEnvironment reads the import table at each call, so an environment
 * installed later takes effect at the next query.
 */
#include "render/scene/movers/CameraEnvironment.h"

#include "app/tasks/TaskControler.h"
#include "render/scene/RenderSceneContext.h"

const platform::TInputState& IICameraEnvironment::InputState() const {
    static const platform::TInputState kBlank{};
    return kBlank;
}

float IICameraEnvironment::StepInTurns() const {
    const TTaskControler* c = TaskControler();
    // A previous step of 0.1 s at 20 turns per second gives 2 nominal turns.
    return c ? c->GetDureeTourPrecedentEnSec() * float(c->GetTurnsPerSecond()) : 1.0f;
}

float IICameraEnvironment::StepInSeconds() const {
    const TTaskControler* c = TaskControler();
    return c ? c->GetDureeTourPrecedentEnSec() : 0.05f;
}

double IICameraEnvironment::NonPausableClock() const {
    const TTaskControler* c = TaskControler();
    return c ? c->GetNonPausableTime() : 0.0;
}

IICameraEnvironment& CameraEnvironment() {
    // Stateless: every answer of the base is a constant or reads the task controller.
    static IICameraEnvironment kDefaults;
    IICameraEnvironment* e = RenderSceneImports().CameraEnvironment;
    return e ? *e : kDefaults;
}


float CameraGroundHeight(const TD3DVector& p) {
    IICameraEnvironment& e = CameraEnvironment();
    return e.GetAltitude(e.ClampedCopy(p));
}
