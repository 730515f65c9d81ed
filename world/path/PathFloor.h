#pragma once
// What the path controller asks of a floor: the path cell under a point, and whether a point
// lies on it. Floors answer it.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TPathControlerCase;

class IIPathFloor : public virtual IIXalUnknown {
public:
    // Nil when the point is on no cell of the floor.
    virtual TPathControlerCase* GetPathCaseAt(const TD3DVector& point) = 0;
    virtual bool IsPathPointInside(const TD3DVector& point) = 0;
};
