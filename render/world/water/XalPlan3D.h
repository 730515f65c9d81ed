#pragma once
// A plane through a point with a unit normal, and the mirror images it gives: the water surface
// that the reflection camera and the reflected terrain are built on.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TXalPlan3D : public TSuperXalObject {
    XAL_CLASS(TXalPlan3D, TSuperXalObject)
public:
    TXalPlan3D() = default;
    TXalPlan3D(const TD3DVector& point, const TD3DVector& normal) { SetPlane(point, normal); }
    // The normal is normalised; a null one keeps the previous normal (a plane needs a direction).
    void SetPlane(const TD3DVector& point, const TD3DVector& normal);
    // v − 2 (v·n) n.
    TD3DVector ReflectVector(const TD3DVector& v) const;
    // o + ReflectVector(p − o).
    TD3DVector ReflectPoint(const TD3DVector& p) const;
    // Positive on the side the normal points to.
    float SignedDistance(const TD3DVector& p) const;

    const TD3DVector& Point() const { return FPoint; }
    const TD3DVector& Normal() const { return FNormal; }

private:
    TD3DVector FPoint = kVecZero;
    TD3DVector FNormal = kVecZ;
};
