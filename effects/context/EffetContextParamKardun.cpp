/*
 * Carries the units, position and floor of an effect launch and converts its unit references to a
 * form that can be saved and back. Units sit in one-unit holders made on first need, and readers
 * get nil when a holder is absent or empty. The target position is stored beside the target's
 * holder: it is read from the unit while there is one and stays at its last value afterwards. The
 * published setters resolve a saved form back to a unit and leave the reference unset when that
 * fails.
 */
#include "effects/context/EffetContextParamKardun.h"

#include "foundation/containers/FormationListBase.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TFormationList_OneUnitBalise_ForEffetContextParam)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetContextParamKardun)
void TEffetContextParamKardun::BindProperties(TPropertyBinder<TEffetContextParamKardun>& b) {
    // References to units are bound through accessors, because what is saved is a carrier or a
    // record and not the holder. The stored target position and the target floor are not bound
    // here.
    b.prop("_Published_UnitBalise", &TEffetContextParamKardun::GetPublishedUnitBalise,
           &TEffetContextParamKardun::SetPublishedUnitBalise);
    b.prop("_Published_OwnerMobileUnitBalise", &TEffetContextParamKardun::GetPublishedOwnerMobileUnitBalise,
           &TEffetContextParamKardun::SetPublishedOwnerMobileUnitBalise);
    b.prop("_Published_Cible", &TEffetContextParamKardun::GetPublishedCible,
           &TEffetContextParamKardun::SetPublishedCible);
    b.prop("_Published_Ascenseur", &TEffetContextParamKardun::GetPublishedAscenseur,
           &TEffetContextParamKardun::SetPublishedAscenseur);
}
XAL_IMPLEMENT_CLASS(TContextRunTimeForEffet)
XAL_IMPLEMENT_CLASS(TContextDescriptorForEffet)

namespace {
TunitBalise* LiveUnitOf(const TFormationList_OneUnitBalise* holder) {
    return holder ? holder->GetUnitBalise() : nullptr;
}

bool IsEffectCarrier(const TunitBalise* u) {
    return dynamic_cast<const TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(u) != nullptr;
}

// A carrier is saved as itself (a named object of the save); any other unit as its record.
TSuperXalObject* SaveFormOfUnit(TunitBalise* u) {
    if (!u) return nullptr;
    if (IsEffectCarrier(u)) return u;
    return u->GetSaveRecord();
}

// The inverse of SaveFormOfUnit. A unit given directly is accepted only if it is a carrier,
// because other units are written as records; a record gives nil when its object is not a unit.
TunitBalise* UnitOfSaveForm(TSuperXalObject* o) {
    if (auto* u = dynamic_cast<TunitBalise*>(o)) return IsEffectCarrier(u) ? u : nullptr;
    if (auto* r = dynamic_cast<TSaveKardunObject*>(o)) return dynamic_cast<TunitBalise*>(r->GetObject());
    return nullptr;
}

// The target and the lift are published with the record type, so here even a carrier goes out as
// its record.
TSaveKardunObject* SaveRecordOf(TunitBalise* u) { return u ? u->GetSaveRecord() : nullptr; }
}  // namespace

TEffetContextParamKardun* TEffetContextParamKardun::Create(TunitBalise* source) {
    auto* c = XalNew<TEffetContextParamKardun>();
    if (source) c->EnsureHolder(c->FSourceUnit)->SetUnitBalise(source);
    return c;
}

TFormationList_OneUnitBalise* TEffetContextParamKardun::EnsureHolder(TFormationList_OneUnitBalise*& slot) {
    // The slot is taken by reference so that the new holder lands in the member itself. An
    // existing holder is reused when the unit changes.
    if (!slot) slot = XalNew<TFormationList_OneUnitBalise_ForEffetContextParam>();
    return slot;
}

TunitBalise* TEffetContextParamKardun::GetCibleUnitBalise() const { return LiveUnitOf(FCibleUnit); }
TunitBalise* TEffetContextParamKardun::GetAscenseur() const { return LiveUnitOf(FAscenseur); }

void TEffetContextParamKardun::GetCiblePosition(TD3DVector& out) const {
    // Reading updates the stored position, which is why the field is mutable. If the target is
    // read at x = 25, moves to 30 and is gone before the next read, later calls keep giving 25.
    if (TunitBalise* u = GetCibleUnitBalise()) u->GetPosition(FCiblePosition);
    out = FCiblePosition;
}

TPlancher* TEffetContextParamKardun::GetCiblePlancher() const {
    return FCiblePlancher ? dynamic_cast<TPlancher*>(FCiblePlancher->GetObject()) : nullptr;
}

TEffetContextParam* TEffetContextParamKardun::Duplicate() const {
    auto* c = Create(GetSourceUnitBalise());
    c->FOwnerMobile = FOwnerMobile;
    c->FCiblePosition = FCiblePosition;
    // The copy gets holders of its own: with a shared one, changing the target of one context
    // would change the other. The holder is filled directly, so the position copied above stays as
    // it is until the next GetCiblePosition.
    if (TunitBalise* u = GetCibleUnitBalise()) c->EnsureHolder(c->FCibleUnit)->SetUnitBalise(u);
    if (TunitBalise* l = GetAscenseur()) c->EnsureHolder(c->FAscenseur)->SetUnitBalise(l);
    return c;
}

TSuperXalObject* TEffetContextParamKardun::Clone(TXalClassRef cls) const {
    (void)cls;
    // The requested class is ignored, and the clone has the limits of Duplicate: the target floor
    // is not carried over.
    return Duplicate();
}

void TEffetContextParamKardun::SetCibleUnitBalise(TunitBalise* unit) {
    EnsureHolder(FCibleUnit)->SetUnitBalise(unit);
    // A nil unit empties the holder but keeps the stored position, so the effect still has the
    // last known place to aim at.
    if (unit) unit->GetPosition(FCiblePosition);
}

void TEffetContextParamKardun::SetAscenseur(TunitBalise* lift) { EnsureHolder(FAscenseur)->SetUnitBalise(lift); }

void TEffetContextParamKardun::SetCiblePosition(const TD3DVector& p) {
    // While a target unit is held the new position is dropped silently; a caller that wants a
    // fixed point has to clear the target first.
    if (!GetCibleUnitBalise()) FCiblePosition = p;
}

void TEffetContextParamKardun::SetCiblePlancher(TPlancher* floor) { EnsureFloorRef()->SetObject(floor); }

// ---- save form ----
TSuperXalObject* TEffetContextParamKardun::GetPublishedUnitBalise() const {
    return SaveFormOfUnit(GetSourceUnitBalise());
}

void TEffetContextParamKardun::SetPublishedUnitBalise(TSuperXalObject* o) {
    EnsureHolder(FSourceUnit);
    if (TunitBalise* u = UnitOfSaveForm(o)) FSourceUnit->SetUnitBalise(u);
}

TSuperXalObject* TEffetContextParamKardun::GetPublishedOwnerMobileUnitBalise() const {
    return FOwnerMobile ? SaveFormOfUnit(FOwnerMobile->GetUnitBalise()) : nullptr;
}

void TEffetContextParamKardun::SetPublishedOwnerMobileUnitBalise(TSuperXalObject* o) {
    // The owner mobile is saved by way of its unit, so it comes back as that unit's position
    // mobile.
    if (TunitBalise* u = UnitOfSaveForm(o)) FOwnerMobile = u->GetMobilePosition();
}

TSaveKardunObject* TEffetContextParamKardun::GetPublishedCible() const { return SaveRecordOf(GetCibleUnitBalise()); }

void TEffetContextParamKardun::SetPublishedCible(TSaveKardunObject* r) {
    EnsureHolder(FCibleUnit);
    // Going through SetCibleUnitBalise also fills the stored position from the unit, which matters
    // because that position is not saved on its own.
    if (TunitBalise* u = UnitOfSaveForm(r)) SetCibleUnitBalise(u);
}

TSaveKardunObject* TEffetContextParamKardun::GetPublishedAscenseur() const { return SaveRecordOf(GetAscenseur()); }

void TEffetContextParamKardun::SetPublishedAscenseur(TSaveKardunObject* r) {
    EnsureHolder(FAscenseur);
    if (TunitBalise* u = UnitOfSaveForm(r)) FAscenseur->SetUnitBalise(u);
}

TEffetContextParam* CreateEffetContextParamKardun(TunitBalise* source) { return TEffetContextParamKardun::Create(source); }
