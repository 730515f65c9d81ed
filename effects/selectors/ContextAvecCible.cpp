/*
 * Fixes a set of target units once, when the context is created, so that later effects act on the
 * same units. CreateRunTime runs the selector, passes all its mobiles or one drawn at random
 * through CollectUnit, and drops the brains it was given. The units sit in FUnits, which
 * AddUnitPosition can extend, and GiveTargets looks up mobiles and brains again from the units
 * still held.
 */
#include "effects/selectors/ContextAvecCible.h"

#include "foundation/containers/NewList.h"
#include "platform/Random.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TContextDescriptorAvecCible)
void TContextDescriptorAvecCible::BindProperties(TPropertyBinder<TContextDescriptorAvecCible>& b) {
    b.prop("Cible", &TContextDescriptorAvecCible::Cible);
    b.prop("UseRandom", &TContextDescriptorAvecCible::UseRandom);
}
XAL_IMPLEMENT_CLASS(TContextRunTimeForEffetAvecCible)

TContextRunTimeForEffet* TContextDescriptorAvecCible::CreateRunTime(TMobile* mobile, TContainerOrder* pere,
                                                                    TEffetContextParam* context) {
    auto* runTime = XalNew<TContextRunTimeForEffetAvecCible>();
    // With no selector the context is still returned, with an empty list that created units can
    // join later.
    if (!Cible) return runTime;
    TNewList* targets = XalNew<TNewList>();
    TNewList* brains = XalNew<TNewList>();
    Cible->SelectCibles(mobile, pere, context, targets, brains);
    if (UseRandom) {
        // An empty selection draws nothing; otherwise one index is drawn, so exactly one target is
        // passed on.
        if (targets->GetCount() > 0)
            runTime->CollectUnit(dynamic_cast<TMobile*>(targets->GetItem(XalRandom(targets->GetCount()))));
    } else {
        for (int i = 0; i < targets->GetCount(); ++i) runTime->CollectUnit(dynamic_cast<TMobile*>(targets->GetItem(i)));
    }
    XalFree(brains);
    XalFree(targets);
    return runTime;
}

void TContextRunTimeForEffetAvecCible::AfterConstruction() {
    TContextRunTimeForEffet::AfterConstruction();
    FUnits = XalNew<TFormationList>();
}

void TContextRunTimeForEffetAvecCible::ReleaseResources() {
    if (FUnits) {
        FUnits->Kill();
        FUnits = nullptr;
    }
    TContextRunTimeForEffet::ReleaseResources();
}

void TContextRunTimeForEffetAvecCible::GiveTargets(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                   TNewList* mobiles, TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    if (!FUnits) return;
    // Killed units have left the list already.
    for (int i = 0; i < FUnits->Count(); ++i)
        TPorteurGeneral_CibleSelectionneur::AddUnitTarget(FUnits->GetUnitAt(i), mobiles, brains);
}

void TContextRunTimeForEffetAvecCible::CollectUnit(TMobile* mobile) {
    // What is kept is the unit, not the mobile: a target that shows no unit is dropped here.
    TunitBalise* unit = mobile ? mobile->GetUnitBalise() : nullptr;
    if (unit && FUnits) FUnits->AddLast(unit);
}

void TContextRunTimeForEffetAvecCible::AddUnitPosition(TMobilePosition* position) { CollectUnit(position); }
