#pragma once
// The unit marker: the common base of every game object with a place in the world. It ties the
// unit's root mobile, its camp, its identifier and save record together; selections, targets,
// orders and effects refer to it.

#include "world/units/Unit.h"

#include "foundation/math/D3DVector.h"

class TMobilePosition;

class TunitBalise : public TUnit {
    XAL_CLASS(TunitBalise, TUnit)
public:
    virtual bool IsShown() const { return !FNotShown; }
    TMobilePosition* GetMobilePosition() const { return FMobilePosition; }
    void GetPosition(TD3DVector& out) const;
    void SetMobilePosition(TMobilePosition* position) { FMobilePosition = position; }
    void SetNotShown(bool v) { FNotShown = v; }

protected:
    TMobilePosition* FMobilePosition = nullptr;
    bool FNotShown = false;
};
