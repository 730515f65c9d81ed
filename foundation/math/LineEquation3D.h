#pragma once
// Lines and segments: projection, closest point, and in the horizontal plane an intersection
// test and the intersection point.

#include <utility>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

// A point and a unit direction.
class TLineEquation3D : public TSuperXalObject {
    XAL_CLASS(TLineEquation3D, TSuperXalObject)
public:
    void SetFromPointDirection(const TD3DVector& p, const TD3DVector& d);
    // The line through p1 toward p2.
    virtual void CreateFromPoints(const TD3DVector& p1, const TD3DVector& p2);
    TD3DVector ProjectPoint(const TD3DVector& q) const;

    const TD3DVector& GetPoint() const { return FPoint; }
    const TD3DVector& GetDirection() const { return FDirection; }

protected:
    TD3DVector FPoint;
    TD3DVector FDirection;
};

// The line's point is the start; adds the end.
class TSegment3D : public TLineEquation3D {
    XAL_CLASS(TSegment3D, TLineEquation3D)
public:
    void CreateFromPoints(const TD3DVector& p1, const TD3DVector& p2) override;
    virtual TD3DVector ClosestPoint(const TD3DVector& q) const;
    const TD3DVector& GetStart() const { return FPoint; }
    const TD3DVector& GetEnd() const { return FEnd; }

    // The two middle values of four numbers (the largest and the smallest removed).
    static std::pair<float, float> MiddleTwo(float a, float b, float c, float d);

protected:
    TD3DVector FEnd;
};

// A segment in the horizontal plane (heights 0).
class TSegment2D : public TSegment3D {
    XAL_CLASS(TSegment2D, TSegment3D)
public:
    void CreateFromPoints(const TD3DVector& p1, const TD3DVector& p2) override;
    TD3DVector ClosestPoint(const TD3DVector& q) const override;
    // Touching counts as intersecting.
    bool Intersects(const TSegment2D& other) const;
    // Where the two lines cross; for parallel segments the middle of their overlap.
    TD3DVector IntersectionPoint(const TSegment2D& other) const;
};
