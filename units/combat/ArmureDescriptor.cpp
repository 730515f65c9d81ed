/*
 * Turns armour settings read from data into armour objects, a new one for each call on the
 * constant and magic descriptors. The settings are copied into the armour, so later changes to a
 * descriptor do not reach armours already made.
 */
#include "units/combat/ArmureDescriptor.h"

#include "units/combat/Armure.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TArmureDescriptor)

TArmure* TArmureDescriptor::CreateArmure(TSuperXalObject*) { return nullptr; }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TArmureDescriptorConstante)
void TArmureDescriptorConstante::BindProperties(TPropertyBinder<TArmureDescriptorConstante>& b) {
    b.prop("Armure", &TArmureDescriptorConstante::Armure);
}

TArmure* TArmureDescriptorConstante::CreateArmure(TSuperXalObject*) {
    auto* a = XalNew<TArmureConstante>();
    a->Absorption = float(Armure);
    return a;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TArmureDescriptorMagique)
void TArmureDescriptorMagique::BindProperties(TPropertyBinder<TArmureDescriptorMagique>& b) {
    b.prop("ProportionSplashAbsorbableParMagie", &TArmureDescriptorMagique::ProportionSplashAbsorbableParMagie);
    b.prop("ProportionDirectAbsorbableParMagie", &TArmureDescriptorMagique::ProportionDirectAbsorbableParMagie);
}

TArmure* TArmureDescriptorMagique::CreateArmure(TSuperXalObject* unit) {
    auto* a = XalNew<TArmureMagique>();
    // The base's CreateArmure would make a plain TArmureConstante, so the inherited absorption is
    // copied here again.
    a->Absorption = float(Armure);
    a->ProportionSplash = ProportionSplashAbsorbableParMagie;
    a->ProportionDirect = ProportionDirectAbsorbableParMagie;
    // The armour looks up this unit's fight rules on each hit; an object that is not a unit is
    // passed on as nil.
    a->SetUnit(dynamic_cast<TunitBalise*>(unit));
    return a;
}
