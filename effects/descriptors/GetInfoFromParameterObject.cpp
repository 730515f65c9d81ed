/*
 * Finds the unit or mobile behind a loosely typed parameter by trying casts in turn and stopping
 * at the first that fits. Orders are tried last, and only if the caller allows it, through the
 * mobile their effect runs on. An object of no known kind gives nil.
 */
#include "effects/descriptors/GetInfoFromParameterObject.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {
// Takes nil, so the one-unit reference below can pass its unit on untested, even when it names
// none.
TMobile* ModelMobileOf(TunitBalise* u) {
    TMobilePosition* p = u ? u->GetMobilePosition() : nullptr;
    return p ? p->GetModelMobile() : nullptr;
}
}  // namespace

TunitBalise* TGetInfoFromParameterObject::GetUnitBalise(TSuperXalObject* o, bool skipOrders) {
    if (!o) return nullptr;
    if (auto* u = dynamic_cast<TunitBalise*>(o)) return u;
    if (auto* m = dynamic_cast<TMobile*>(o)) return m->GetUnitBalise();
    if (auto* one = dynamic_cast<TFormationList_OneUnitBalise*>(o)) return one->GetUnitBalise();
    if (skipOrders) return nullptr;
    if (auto* order = dynamic_cast<TContainerOrder*>(o)) {
        // The search starts at the order's parent, so an effect order handed in here is not asked
        // for its own mobile.
        TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(order);
        return m ? m->GetUnitBalise() : nullptr;
    }
    return nullptr;
}

TMobile* TGetInfoFromParameterObject::GetMobilePosition(TSuperXalObject* o, bool skipOrders) {
    if (!o) return nullptr;
    if (auto* u = dynamic_cast<TunitBalise*>(o)) return ModelMobileOf(u);
    if (auto* m = dynamic_cast<TMobile*>(o)) return m;
    if (auto* one = dynamic_cast<TFormationList_OneUnitBalise*>(o)) return ModelMobileOf(one->GetUnitBalise());
    if (skipOrders) return nullptr;
    if (auto* order = dynamic_cast<TContainerOrder*>(o)) return TSuperOrder_NewEffet::FindEffetSupport(order);
    return nullptr;
}
