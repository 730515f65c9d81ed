/*
 * Works out how much of a hit gets through and takes it off the hit points. The constant armour
 * subtracts a fixed amount; the magic one then lets magic take a share of the rest, and leaves pv
 * alone when its unit has no fight rules.
 */
#include "units/combat/Armure.h"

#include "units/combat/FightRulesPlugIn.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TArmure)
XAL_MARK_INTERNAL(TArmure)
XAL_IMPLEMENT_CLASS(TArmureConstante)
XAL_MARK_INTERNAL(TArmureConstante)
XAL_IMPLEMENT_CLASS(TArmureMagique)
XAL_MARK_INTERNAL(TArmureMagique)

float TArmureConstante::Absorb(TunitBalise*, float damage) {
    // With Absorption 10, a hit of 25 leaves 15, one of 3 leaves 1 and one of 0 leaves 0.
    if (damage > Absorption) return damage - Absorption;
    return damage > 0 ? 1.0f : 0.0f;
}

void TArmureMagique::ReleaseResources() {
    if (FUnit) FUnit->Kill();
    FUnit = nullptr;
    TArmureConstante::ReleaseResources();
}

void TArmureMagique::SetUnit(TunitBalise* unit) {
    if (!FUnit) FUnit = XalNew<TFormationList_OneUnitBalise>();
    FUnit->SetUnitBalise(unit);
}

TunitBalise* TArmureMagique::GetUnit() const { return FUnit ? FUnit->GetUnitBalise() : nullptr; }

void TArmureMagique::ApplyTo(float& pv, bool splash, TunitBalise* source, float damage) {
    if (!FightRulesOf(GetUnit())) return;
    const float d = Absorb(source, damage);
    const float magic = d * (splash ? ProportionSplash : ProportionDirect);
    // With d = 20 and a share of 0.25, magic is 5 and pv drops by 15.
    pv -= d > 0 ? d - magic : d;
}
