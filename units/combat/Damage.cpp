/*
 * Makes a constant damage object from a figure in the data. The figure is copied, so changing the
 * descriptor afterwards leaves damage objects already made as they were.
 */
#include "units/combat/Damage.h"

XAL_IMPLEMENT_CLASS(TDamage)
XAL_MARK_INTERNAL(TDamage)
XAL_IMPLEMENT_CLASS(TDamageConstante)
XAL_MARK_INTERNAL(TDamageConstante)
XAL_IMPLEMENT_CLASS(TDamageDescriptor)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDamageDescriptorConstante)
void TDamageDescriptorConstante::BindProperties(TPropertyBinder<TDamageDescriptorConstante>& b) {
    b.prop("Damage", &TDamageDescriptorConstante::Damage);
}

TDamage* TDamageDescriptorConstante::CreateDamage() {
    auto* d = XalNew<TDamageConstante>();
    d->Value = Damage;
    return d;
}
