/*
 * Fires one weapon shot as an order in an effect. CreateOrders makes the order with either the
 * caller's context or, in test mode, one the order owns. Start fills the owned context if there is
 * one, then reads shooter, mobile and target from the context in the same way for both modes. The
 * weapon's strategy object does the shooting and lives only for that shot.
 */
#include "units/weapons/EffetDescriptorShoot.h"

#include "effects/context/EffetContextParamKardun.h"
#include "units/weapons/WeaponDescriptor.h"
#include "units/weapons/WeaponStrategie.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorShoot)
void TEffetDescriptorShoot::BindProperties(TPropertyBinder<TEffetDescriptorShoot>& b) {
    b.prop("WeaponDescriptor", &TEffetDescriptorShoot::WeaponDescriptor);
    b.prop("DebugForTest3D", &TEffetDescriptorShoot::DebugForTest3D);
    b.prop("DebugDistanceTir", &TEffetDescriptorShoot::DebugDistanceTir);
}
XAL_IMPLEMENT_CLASS(TOrderEffetShoot)
XAL_MARK_INTERNAL(TOrderEffetShoot)

void TEffetDescriptorShoot::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                         TSuperXalObject* param) {
    (void)owner, (void)param;
    // Test mode comes before the source check because it ignores the caller's context, which may
    // be null here.
    if (DebugForTest3D) {
        auto* o = TContainerOrder::CreateWithPere<TOrderEffetShoot>(order);
        o->Descriptor = this;
        o->SetTestMode(DebugDistanceTir);
        return;
    }
    TunitBalise* source = context ? context->GetSourceUnitBalise() : nullptr;
    if (!source || !source->IsAlive()) return;
    auto* o = TContainerOrder::CreateWithPere<TOrderEffetShoot>(order);
    o->Descriptor = this;
    o->Context = context;
}

void TEffetDescriptorShoot::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // Start tests the weapon again, so an order without one finishes without firing.
    if (!WeaponDescriptor) ReportLoadError(GetErrorPrefix() + " n'a pas defini WeaponDescriptor");
    if (DebugDistanceTir == 0) DebugDistanceTir = 4000.0f;
}

void TEffetDescriptorShoot::EnumerateRessources(TNewList* list) {
    if (WeaponDescriptor) WeaponDescriptor->EnumerateRessources(list);
}

void TOrderEffetShoot::SetTestMode(float distance) {
    // A second call keeps the context and only changes the distance. Having an owned context is
    // what marks the order as a test.
    if (!FOwnedContext) FOwnedContext = TEffetContextParamKardun::Create(nullptr);
    Context = FOwnedContext;
    FTestDistance = distance;
}

void TOrderEffetShoot::ReleaseResources() {
    if (FOwnedContext) XalFree(FOwnedContext);
    FOwnedContext = nullptr;
    // In test mode Context is the object just freed, so it must not be left pointing there.
    // Otherwise it is only a reference and is dropped, not freed.
    Context = nullptr;
    TContainerOrder::ReleaseResources();
}

void TOrderEffetShoot::PrepareTestShot() {
    TMobile* support = TSuperOrder_NewEffet::FindEffetSupport(this);
    // The new context then stays empty, and Start finds no owner mobile and does not fire.
    if (!support || support->IsXalDead()) return;
    TD3DVector p{};
    support->GetPosition(p);
    const TD3DMatrix& m = support->GetMatrixRef();
    // The matrix's first row is taken as straight ahead, and normalising it keeps any scale from
    // stretching the distance. From (100, 0, 0) facing +x with 4000, the target is (4100, 0, 0).
    TD3DVector d{m.m[0][0], m.m[0][1], m.m[0][2]};
    VecNormalize(d);
    TD3DVector target{};
    target = p;
    VecAddScaled(target, d, FTestDistance);
    auto* position = dynamic_cast<TMobilePosition*>(support);
    TPlancher* floor = position ? position->GetPlancher() : nullptr;
    // Near an edge the clamp can bring the target closer than the distance asked for.
    if (floor) target = floor->ClampInside(target);
    Context->SetSourceUnitBalise(support->GetUnitBalise());
    Context->SetOwnerMobile(support);
    Context->SetCiblePosition(target);
    Context->SetCiblePlancher(floor);
}

void TOrderEffetShoot::Start() {
    // Done at the start rather than at creation, so the shot uses the support's place and heading
    // at the moment of firing.
    if (FOwnedContext) PrepareTestShot();
    TWeaponDescriptor* weapon = Descriptor ? Descriptor->WeaponDescriptor : nullptr;
    TMobile* mobile = Context ? Context->GetOwnerMobile() : nullptr;
    TunitBalise* shooter = Context ? Context->GetSourceUnitBalise() : nullptr;
    if (weapon && mobile && !mobile->IsXalDead() && shooter && shooter->IsAlive()) {
        if (TWeaponStrategie* strategie = weapon->CreateStrategie(mobile)) {
            // Only this context type carries a target unit; with another type the shot goes to the
            // target point.
            auto* kardun = dynamic_cast<TEffetContextParamKardun*>(Context);
            TunitBalise* target = kardun ? kardun->GetCibleUnitBalise() : nullptr;
            if (target && target->IsAlive()) {
                strategie->ShootAtUnit(target);
            } else {
                TD3DVector point{};
                Context->GetCiblePosition(point);
                strategie->ShootAtPosition(point, Context->GetCiblePlancher());
            }
            XalFree(strategie);
        }
    }
    // The order finishes even when nothing was fired. The test comes first because the order may
    // already be gone after the shot.
    if (!IsOrderGone(this)) Finish();
}
