#pragma once
// What protects a unit: a descriptor read from data makes one armour object per unit.

#include "foundation/object/SuperXalObject.h"

class TArmure;

class TArmureDescriptor : public TSuperXalObject {
    XAL_CLASS(TArmureDescriptor, TSuperXalObject)
public:
    // The armour for this unit; the base describes none.
    virtual TArmure* CreateArmure(TSuperXalObject* unit);
};
