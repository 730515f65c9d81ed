#pragma once
// What the way-path handler and its follower ask of the unit they move: its movement values,
// its path evaluator, its brain and speed spells, its animation machine (which applies each
// proposed position), its lift requests and its order block. The units' own code answers it;
// a unit that does not is moved with the defaults below: a foot soldier's evaluator, a steady
// walk without turning time, the position applied to its mobile at once. The unit's order
// block comes from the order-block services (world/params).

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TPathControlerCase;
class TPathControlerCaseEvaluator;
class TOrderInterfaceParam;
class TPlancher;
class TunitBalise;

// The values of a unit type's movement descriptor that the follower reads.
struct TWayPathMovement {
    float MouvementParSeconde = 680;
    // 0: the unit turns at once.
    float TempsEnSecondePourDemiTour = 0;
    bool RotationEnMouvement = true;
    bool FinDeRotationEnMouvement = true;
    float AltitudeSurPlancherEnVol = 0;
    float DistanceAnticipationPlancherEnCase = 2;
    float VitesseVerticale = 1000;
};

class IIWayPathUnit : public virtual IIXalUnknown {
public:
    virtual TPathControlerCaseEvaluator* GetPathControlerCaseEvaluator() = 0;
    virtual void GetMouvement(TWayPathMovement& out) = 0;
    virtual bool IsToujoursVolant() = 0;
    virtual bool IsLobotomise() = 0;
    // The speed multiplied by the unit's active speed spells.
    virtual float ApplyMultiplicateurVitesse(float speed) = 0;
    // The animation machine's speed; 0 without a machine.
    virtual float GetAnimSpeed() = 0;
    // The movement the follower proposes; the animation machine applies it to the mobile.
    virtual void SubmitPosition(const TD3DVector& point, const TD3DVector& heading, double elapsed,
                                TPlancher* floor) = 0;
    // The unit's request first, then the lift's.
    virtual void TakeLift(TPathControlerCase* liftCell) = 0;
    virtual int32_t GetEncombrementEnFormation() = 0;
    // A copy of the unit's order block given to the unit alone through the cohort helper; false
    // when the unit has no block to give again.
    virtual bool GiveOrderAgain() = 0;
};

// The unit's answer, or the default.
namespace WayPathUnit {
IIWayPathUnit* Of(TunitBalise* unit);
TPathControlerCaseEvaluator* Evaluator(TunitBalise* unit);
void Mouvement(TunitBalise* unit, TWayPathMovement& out);
bool IsToujoursVolant(TunitBalise* unit);
bool IsLobotomise(TunitBalise* unit);
float Speed(TunitBalise* unit, float speed);
float AnimSpeed(TunitBalise* unit);
// Without an animation machine: the floor, then the position and heading, go to the mobile.
void SubmitPosition(TunitBalise* unit, const TD3DVector& point, const TD3DVector& heading, double elapsed,
                    TPlancher* floor);
void TakeLift(TunitBalise* unit, TPathControlerCase* liftCell);
int32_t Encombrement(TunitBalise* unit);
TPlancher* FloorOf(TunitBalise* unit);
// The unit's current order block (nil without one).
TOrderInterfaceParam* OrderParam(TunitBalise* unit);
// The game clock in seconds (0 before the flags exist).
double Now();
}  // namespace WayPathUnit
