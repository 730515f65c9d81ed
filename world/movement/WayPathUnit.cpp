/*
 * Each helper asks Of whether the unit answers the movement interface, then forwards the question
 * or falls back to a fixed answer, so a caller needs no test of its own. Nothing is cached: the
 * cast is made again at each call. The floor, order block and clock queries bypass the interface
 * and read the mobile, the order services and the global flags.
 */
#include "world/movement/WayPathUnit.h"

#include "foundation/services/CFFlags.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/UnitBalise.h"

namespace WayPathUnit {

// Nil covers both a nil unit and one without the interface, so the helpers handle the two cases
// with a single test.
IIWayPathUnit* Of(TunitBalise* unit) { return unit ? dynamic_cast<IIWayPathUnit*>(unit) : nullptr; }

TPathControlerCaseEvaluator* Evaluator(TunitBalise* unit) {
    if (IIWayPathUnit* u = Of(unit)) return u->GetPathControlerCaseEvaluator();
    return FindPathCaseEvaluator("Soldat");
}

void Mouvement(TunitBalise* unit, TWayPathMovement& out) {
    // Reset first, so that a field the unit leaves unset holds its default and not a value from
    // the caller's previous use.
    out = TWayPathMovement{};
    if (IIWayPathUnit* u = Of(unit)) u->GetMouvement(out);
}

bool IsToujoursVolant(TunitBalise* unit) {
    IIWayPathUnit* u = Of(unit);
    return u && u->IsToujoursVolant();
}

bool IsLobotomise(TunitBalise* unit) {
    IIWayPathUnit* u = Of(unit);
    return u && u->IsLobotomise();
}

float Speed(TunitBalise* unit, float speed) {
    IIWayPathUnit* u = Of(unit);
    return u ? u->ApplyMultiplicateurVitesse(speed) : speed;
}

float AnimSpeed(TunitBalise* unit) {
    IIWayPathUnit* u = Of(unit);
    return u ? u->GetAnimSpeed() : 0;
}

void SubmitPosition(TunitBalise* unit, const TD3DVector& point, const TD3DVector& heading, double elapsed,
                    TPlancher* floor) {
    if (IIWayPathUnit* u = Of(unit)) {
        u->SubmitPosition(point, heading, elapsed, floor);
        return;
    }
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    if (!p) return;
    // A nil floor keeps the mobile on its present one, and an unchanged floor is not set again.
    if (floor && p->GetPlancher() != floor) p->SetPlancher(floor);
    p->SetPositionAndOrientation(point, heading);
}

void TakeLift(TunitBalise* unit, TPathControlerCase* liftCell) {
    if (IIWayPathUnit* u = Of(unit)) u->TakeLift(liftCell);
}

int32_t Encombrement(TunitBalise* unit) {
    IIWayPathUnit* u = Of(unit);
    return u ? u->GetEncombrementEnFormation() : 1;
}

TPlancher* FloorOf(TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}

TOrderInterfaceParam* OrderParam(TunitBalise* unit) {
    return unit ? OrderInterfaceParamServices().GetCurrentOrderParam(unit) : nullptr;
}

double Now() { return CFFlags() ? CFFlags()->FGameTime : 0.0; }

}  // namespace WayPathUnit
