/*
 * Carries out the single steps that take a unit through a passage: switching a warrior off and on,
 * changing its floor, and moving it out of a lift or in and out of a warp. The unit comes as an
 * argument; the carrier and the lift come from the effect context through the Passage helpers,
 * which filter out dead or dying ones. Every Execute does nothing when something it needs is
 * absent, so a step can be run on a unit or carrier that does not support it.
 */
#include "effects/passages/EffetActionPassage.h"

#include "effects/context/EffetContextParamKardun.h"
#include "world/WorldContext.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetActionLobotomiseAvantPassage)
void TEffetActionLobotomiseAvantPassage::BindProperties(TPropertyBinder<TEffetActionLobotomiseAvantPassage>& b) {
    b.prop("ForgetOrderInterfaceParam", &TEffetActionLobotomiseAvantPassage::ForgetOrderInterfaceParam);
}
XAL_IMPLEMENT_CLASS(TEffetActionDeLobotomiseApresPassage)
XAL_IMPLEMENT_CLASS(TEffetActionChangePlancher)
XAL_IMPLEMENT_CLASS(TEffetActionChangePlancherToNil)
XAL_IMPLEMENT_CLASS(TEffetActionChangePlancherToPlancherDuPorteur)
XAL_IMPLEMENT_CLASS(TEffetActionChangePlancherAscenseurHaut)
XAL_IMPLEMENT_CLASS(TEffetActionChangePlancherAscenseurBas)
XAL_IMPLEMENT_CLASS(TEffetActionQuitterAscenseur)
XAL_IMPLEMENT_CLASS(TEffetActionQuitterPassage)
XAL_IMPLEMENT_CLASS(TEffetActionAddToWarp)
XAL_IMPLEMENT_CLASS(TEffetActionRetrieveFromWarp)

void AppendPassageClasses(std::vector<TXalClassRef>& list) {
    // TEffetActionChangePlancher is listed ahead of the classes derived from it. A new action has
    // to be added here for this function to register it.
    for (TXalClassRef c :
         {TEffetActionLobotomiseAvantPassage::StaticClass(), TEffetActionDeLobotomiseApresPassage::StaticClass(),
          TEffetActionChangePlancher::StaticClass(), TEffetActionChangePlancherToNil::StaticClass(),
          TEffetActionChangePlancherToPlancherDuPorteur::StaticClass(),
          TEffetActionChangePlancherAscenseurHaut::StaticClass(), TEffetActionChangePlancherAscenseurBas::StaticClass(),
          TEffetActionQuitterAscenseur::StaticClass(), TEffetActionQuitterPassage::StaticClass(),
          TEffetActionAddToWarp::StaticClass(), TEffetActionRetrieveFromWarp::StaticClass()})
        list.push_back(c);
}

namespace {
// Units and lifts held by a context may have died since the launch: a dead one is no carrier.
TunitBalise* PassageLive(TunitBalise* u) { return u && !u->IsXalDead() && !u->IsDying() ? u : nullptr; }

// Null for a missing context as well as for a dead or dying source unit, so callers need a single
// test.
TunitBalise* PassageCarrier(TEffetContextParam* context) {
    return context ? PassageLive(context->GetSourceUnitBalise()) : nullptr;
}

// A null context, a context of another type, a dead or dying lift and an object that is not a
// TAscenseur each give null.
TAscenseur* PassageLift(TEffetContextParam* context) {
    auto* k = dynamic_cast<TEffetContextParamKardun*>(context);
    return k ? dynamic_cast<TAscenseur*>(PassageLive(k->GetAscenseur())) : nullptr;
}

IIPassageWarrior* PassageWarriorOf(TunitBalise* unit) { return unit ? dynamic_cast<IIPassageWarrior*>(unit) : nullptr; }

TMobilePosition* PassagePositionOf(TunitBalise* unit) { return unit ? unit->GetMobilePosition() : nullptr; }

// Sets the floor first, then reads the unit's position, passes it through the floor's ClampInside
// and writes it back. Without a position object or a floor neither is changed, so floor and place
// go together.
void PassageOntoLiftFloor(TunitBalise* unit, TPlancher* floor) {
    TMobilePosition* pos = PassagePositionOf(unit);
    if (!pos || !floor) return;
    pos->SetPlancher(floor);
    TD3DVector p;
    unit->GetPosition(p);
    unit->SetPosition(floor->ClampInside(p));
}
}  // namespace

void TEffetActionLobotomiseAvantPassage::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)context;
    IIPassageWarrior* w = PassageWarriorOf(unit);
    if (!w) return;
    // Renewed before this call switches the brain off; when the flag is false the old order block
    // is kept.
    if (ForgetOrderInterfaceParam) w->ResetOrderInterfaceParam();
    w->Lobotomise();
}

void TEffetActionDeLobotomiseApresPassage::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)context;
    // Undoes one Lobotomise. As nested calls count, a warrior lobotomised twice needs this step
    // twice.
    if (IIPassageWarrior* w = PassageWarriorOf(unit)) w->DeLobotomise();
}

void TEffetActionChangePlancherToNil::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)context;
    // Only the floor is cleared; this step does not write the unit's coordinates.
    if (TMobilePosition* pos = PassagePositionOf(unit)) pos->SetPlancher(nullptr);
}

void TEffetActionChangePlancherToPlancherDuPorteur::Execute(TunitBalise* unit, TEffetContextParam* context) {
    TMobilePosition* pos = PassagePositionOf(unit);
    TMobilePosition* carrier = PassagePositionOf(PassageCarrier(context));
    // The carrier's floor is passed on as it is, null included. Unlike the lift steps, this one
    // does not clamp the unit's position to the new floor.
    if (pos && carrier) pos->SetPlancher(carrier->GetPlancher());
}

void TEffetActionChangePlancherAscenseurHaut::Execute(TunitBalise* unit, TEffetContextParam* context) {
    // A null unit or a null top floor is caught inside PassageOntoLiftFloor.
    if (TAscenseur* lift = PassageLift(context)) PassageOntoLiftFloor(unit, lift->GetPlancherHaut());
}

void TEffetActionChangePlancherAscenseurBas::Execute(TunitBalise* unit, TEffetContextParam* context) {
    if (TAscenseur* lift = PassageLift(context)) PassageOntoLiftFloor(unit, lift->GetPlancherBas());
}

void TEffetActionQuitterAscenseur::Execute(TunitBalise* unit, TEffetContextParam* context) {
    TAscenseur* lift = PassageLift(context);
    // No floor is set here; that is left to the floor-changing steps.
    if (lift && unit) lift->ReleaseUser(unit);
}

void TEffetActionQuitterPassage::Execute(TunitBalise* unit, TEffetContextParam* context) {
    if (!unit) return;
    // The request goes to the carrier's animation state machine, not to the carrier itself, so a
    // carrier whose machine lacks the interface is left alone.
    if (auto* q = PassageMachineOffers<IIQuitterPassage>(PassageCarrier(context))) q->QuitterPassage(unit);
}

void TEffetActionAddToWarp::Execute(TunitBalise* unit, TEffetContextParam* context) {
    if (!unit) return;
    auto* holder = PassageMachineOffers<IIWithWarp>(PassageCarrier(context));
    if (IIWarp* warp = holder ? holder->GetWarp() : nullptr) warp->AddUnit(unit);
}

void TEffetActionRetrieveFromWarp::Execute(TunitBalise* unit, TEffetContextParam* context) {
    if (!unit) return;
    auto* holder = PassageMachineOffers<IIWithWarp>(PassageCarrier(context));
    IIWarp* warp = holder ? holder->GetWarp() : nullptr;
    if (!warp) return;
    TD3DVector p;
    // The unit's own coordinates are read before the retrieval and given back as the exit point;
    // the carrier's position plays no part. The floor is the world floor, whatever floor the
    // carrier is on.
    unit->GetPosition(p);
    warp->RetrieveUnit(unit, p, WorldContext().WorldFloor);
}
