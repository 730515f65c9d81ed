#include "units/combat/ArmureDescriptor.h"

XAL_IMPLEMENT_CLASS(TArmureDescriptor)

TArmure* TArmureDescriptor::CreateArmure(TSuperXalObject*) { return nullptr; }
