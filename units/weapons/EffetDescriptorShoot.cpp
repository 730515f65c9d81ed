#include "units/weapons/EffetDescriptorShoot.h"

#include "effects/context/EffetContextParamKardun.h"
#include "units/weapons/WeaponDescriptor.h"
#include "units/weapons/WeaponStrategie.h"
#include "world/mobiles/Mobile.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorShoot)
void TEffetDescriptorShoot::BindProperties(TPropertyBinder<TEffetDescriptorShoot>& b) {
    b.prop("WeaponDescriptor", &TEffetDescriptorShoot::WeaponDescriptor);
}
XAL_IMPLEMENT_CLASS(TOrderEffetShoot)
XAL_MARK_INTERNAL(TOrderEffetShoot)

void TEffetDescriptorShoot::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                         TSuperXalObject* param) {
    (void)owner, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TOrderEffetShoot>(order);
    o->Descriptor = this;
    o->Context = context;
}

void TEffetDescriptorShoot::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (!WeaponDescriptor) ReportLoadError(GetErrorPrefix() + " n'a pas defini WeaponDescriptor");
}

void TEffetDescriptorShoot::EnumerateRessources(TNewList* list) {
    if (WeaponDescriptor) WeaponDescriptor->EnumerateRessources(list);
}

void TOrderEffetShoot::Start() {
    TWeaponDescriptor* weapon = Descriptor ? Descriptor->WeaponDescriptor : nullptr;
    TMobile* mobile = Context ? Context->GetOwnerMobile() : nullptr;
    TunitBalise* shooter = Context ? Context->GetSourceUnitBalise() : nullptr;
    if (weapon && mobile && !mobile->IsXalDead() && shooter && shooter->IsAlive()) {
        if (TWeaponStrategie* strategie = weapon->CreateStrategie(mobile)) {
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
    if (!IsOrderGone(this)) Finish();
}
