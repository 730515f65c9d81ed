#pragma once
// The root of everything that owns an order tree: unit markers and the objects that stand for
// units. Its one operation enters the unit wherever units are listed; the ordinary construction
// runs it, a load leaves it to the object's own set-up.

#include "foundation/object/KillableXalObject.h"

class TUnit : public TKillableXalObject {
    XAL_CLASS(TUnit, TKillableXalObject)
public:
    void AfterConstruction() override;
    virtual void RegisterUnit() {}

protected:
    // Set by constructions that must not list the unit yet (made from a type, then listed).
    bool FSkipRegisterUnit = false;
};
