/*
 * Registers a unit once constructed, unless loading or told to skip.
 */
#include "world/units/Unit.h"

XAL_IMPLEMENT_CLASS(TUnit)

void TUnit::AfterConstruction() {
    TKillableXalObject::AfterConstruction();
    if (!IsCreatingForLoad() && !FSkipRegisterUnit) RegisterUnit();
}
