#pragma once
// How much a weapon hurts: a descriptor read from data makes the damage object the weapon keeps.

#include "foundation/object/SuperXalObject.h"

class TunitBalise;

// The damage a hit deals; the base knows none.
class TDamage : public TSuperXalObject {
    XAL_CLASS(TDamage, TSuperXalObject)
public:
    virtual float GetDamage(TunitBalise* attacker, bool splash) {
        (void)attacker, (void)splash;
        return -1;
    }
};

// The same damage whoever shoots and however the hit lands.
class TDamageConstante : public TDamage {
    XAL_CLASS(TDamageConstante, TDamage)
public:
    float GetDamage(TunitBalise*, bool) override { return Value; }
    float Value = 0;
};

class TDamageDescriptor : public TSuperXalObject {
    XAL_CLASS(TDamageDescriptor, TSuperXalObject)
public:
    // A new damage object (the caller owns it); the base describes none.
    virtual TDamage* CreateDamage() { return nullptr; }
};

class TDamageDescriptorConstante : public TDamageDescriptor {
    XAL_CLASS(TDamageDescriptorConstante, TDamageDescriptor)
public:
    TDamage* CreateDamage() override;
    float Damage = 0;
};
