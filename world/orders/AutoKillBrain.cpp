/*
 * Ties a carrier unit's life to its effect: after a load the brain takes over the unit's effect
 * son, and once its child list is found empty it kills the unit.
 */
#include "world/orders/AutoKillBrain.h"

#include "world/mobiles/MobileSonLocal.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TOrderCerveauSimultane_AutoKillUnitBalise)

void TOrderCerveauSimultane_AutoKillUnitBalise::KillUnit() {
    if (FUnit) FUnit->Kill();
}

void TOrderCerveauSimultane_AutoKillUnitBalise::OnFilsFinished(TContainerOrder* fils) {
    // The kill takes the child off the list, so the test below really asks whether it was the
    // last.
    fils->Kill();
    if (HasNoFils()) KillUnit();
}

void TOrderCerveauSimultane_AutoKillUnitBalise::DoLaunch() {
    if (HasNoFils()) KillUnit();
    else StartAllFils();
}

void TOrderCerveauSimultane_AutoKillUnitBalise::XalLoaded() {
    // The inherited loading stamps unit and brain on the whole tree before the effect son is given
    // this brain.
    TOrderCerveauSimultane::XalLoaded();
    AttachToEffetUnit();
}

void TOrderCerveauSimultane_AutoKillUnitBalise::AttachToEffetUnit() {
    auto* carrier = dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(FUnit);
    TMobile* son = carrier ? carrier->GetEffetSon() : nullptr;
    if (son && !son->IsDying()) son->ReplaceOrderCerveau(this);
}
