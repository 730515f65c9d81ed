#pragma once
// The rally point of a producing building's machine: the order its new units take on leaving.

#include "foundation/object/SuperXalObject.h"

class TOrderInterfaceParam;
class TunitBalise;

class IIRallyPoint : public virtual IIXalUnknown {
public:
    // The current rally order (nil without one), kept by the machine.
    virtual TOrderInterfaceParam* GetRallyPoint() = 0;
    // Frees the previous rally order and keeps this one.
    virtual void SetRallyPoint(TOrderInterfaceParam* order) = 0;
};

// The unit's animation-state machine when it offers interface I (nil otherwise).
TSuperXalObject* UnitAnimStateMachine(TunitBalise* unit);
template <class I> I* UnitMachineOffers(TunitBalise* unit) { return dynamic_cast<I*>(UnitAnimStateMachine(unit)); }
// The rally-point interface of the unit's machine, nil when it offers none.
inline IIRallyPoint* RallyPointOf(TunitBalise* unit) { return UnitMachineOffers<IIRallyPoint>(unit); }
