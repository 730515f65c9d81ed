#pragma once
// What a cell occupation needs to know of the unit that owns a mark: whether it moves on paths
// (and how much its marks weigh in its current state) and its camp. Units answer it; an owner
// that does not is a static occupant whose marks always count in full.

#include "foundation/object/SuperXalObject.h"

class IIPathCaseOccupant : public virtual IIXalUnknown {
public:
    // True for a unit with a way-path handler; `factor` is then the weight of its marks
    // (0 while it walks).
    virtual bool IsPathMover(float& factor) = 0;
    // Compared by identity only; nil when the unit has no camp.
    virtual const void* GetPathCamp() = 0;
};
