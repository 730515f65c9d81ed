#pragma once
// What protects a unit: a descriptor read from data makes one armour object per unit.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TArmure;

class TArmureDescriptor : public TSuperXalObject {
    XAL_CLASS(TArmureDescriptor, TSuperXalObject)
public:
    // The armour for this unit (the caller owns it); the base describes none.
    virtual TArmure* CreateArmure(TSuperXalObject* unit);
};

// An armour that absorbs a fixed amount of every hit.
class TArmureDescriptorConstante : public TArmureDescriptor {
    XAL_CLASS(TArmureDescriptorConstante, TArmureDescriptor)
public:
    TArmure* CreateArmure(TSuperXalObject* unit) override;
    int32_t Armure = 0;
};

// The same, of which magic takes a share of what still gets through.
class TArmureDescriptorMagique : public TArmureDescriptorConstante {
    XAL_CLASS(TArmureDescriptorMagique, TArmureDescriptorConstante)
public:
    TArmure* CreateArmure(TSuperXalObject* unit) override;
    float ProportionSplashAbsorbableParMagie = 0;
    float ProportionDirectAbsorbableParMagie = 0;
};
