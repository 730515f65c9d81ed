#pragma once
// What floors ask of the units standing on them, of the unit carrying them and of the lifts
// attached to them. The units' and lifts' code answers; an object that does not gets the
// defaults written next to each operation.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TPlancher;
class TPathControlerCaseMacro;

// A unit standing on a floor. Default for a unit that does not answer: footprint 1, needs a floor.
class IIPlancherOccupant : public virtual IIXalUnknown {
public:
    // The unit's footprint in a formation (1 for a foot soldier).
    virtual int32_t GetEncombrementSurPlancher() = 0;
    // False for a unit that always flies: it survives its floor's death.
    virtual bool NeedsPlancher() = 0;
};

// The unit carrying a floor. Default: nothing is told.
class IIPlancherPorteur : public virtual IIXalUnknown {
public:
    virtual void OnPlancherDetruit(TPlancher* floor) = 0;
};

// A lift or passage attached to a floor. Default for an object that does not answer: no users,
// no far ends; it is only killed with the floor.
class IIPlancherPassage : public virtual IIXalUnknown {
public:
    // The load its users put on the floors (10 per foot soldier, 100 per larger unit).
    virtual int32_t GetUsersLoad() = 0;
    // The floor is going: the passage must no longer refer to it.
    virtual void DetachPlancher(TPlancher* floor) = 0;
    // The macro blocks of the path cells at the ends that are not on `floor`.
    virtual void CollectOtherEndMacros(TPlancher* floor, std::vector<TPathControlerCaseMacro*>& out) = 0;
};

// Defaults applied: footprint of a unit on a floor and its need of one.
int32_t PlancherOccupantEncombrement(TSuperXalObject* unit);
bool PlancherOccupantNeedsPlancher(TSuperXalObject* unit);
// 10 for a footprint of 1, 100 for larger.
inline int32_t PlancherLoadOfEncombrement(int32_t footprint) { return footprint > 1 ? 100 : 10; }
