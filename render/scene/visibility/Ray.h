#pragma once
// Picking rays: the ray itself, the ray/box test that prunes the box tree and the ray/triangle
// tests that pickable objects run on their geometry.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TRay : public TSuperXalObject {
    XAL_CLASS(TRay, TSuperXalObject)
public:
    TRay() = default;
    // The direction need not be unit length; distances along it are in its own units.
    TRay(const TD3DVector& origin, const TD3DVector& direction) : Origin(origin), Direction(direction) {}
    static TRay* Create(const TD3DVector& origin, const TD3DVector& direction) {
        return XalNew<TRay>(origin, direction);
    }
    static TRay* CreateFromTo(const TD3DVector& origin, const TD3DVector& target);
    void Set(const TD3DVector& origin, const TD3DVector& direction) {
        Origin = origin;
        Direction = direction;
    }
    void NormalizeDirection() { VecNormalize(Direction); }
    // origin + direction × t.
    TD3DVector PointAt(float t) const;

    TD3DVector Origin{};
    TD3DVector Direction{0, 0, 1};
};

// The ray against axis-aligned boxes. The box tree keeps one for node boxes and one for
// pickable boxes; each test copies the ray in first, so one ray serves a whole walk.
class TMachineBoundingBoxRayIntersection : public TSuperXalObject {
    XAL_CLASS(TMachineBoundingBoxRayIntersection, TSuperXalObject)
public:
    void SetRay(const TRay& ray);
    // The entry point of the ray into the box (its origin when it starts inside).
    bool Intersect(const TD3DVector& minimum, const TD3DVector& maximum, TD3DVector& point);
    bool IsRaySet() const { return FRaySet; }

    // How far p lies inside the box widened by `margin` (negative outside).
    static float Slack(const TD3DVector& p, const TD3DVector& minimum, const TD3DVector& maximum, float margin);

private:
    TD3DVector FMinimum{}, FMaximum{};
    TRay FRay;
    TRay FWorkRay;
    bool FRaySet = false;
};

class TMachineTriangle : public TSuperXalObject {
    XAL_CLASS(TMachineTriangle, TSuperXalObject)
public:
    enum TAxis : int { AxisX = 0, AxisY = 1, AxisZ = 2 };

    void SetTriangle(const TD3DVector& a, const TD3DVector& b, const TD3DVector& c);
    // False, and nothing changed, when two corners are equal.
    bool SetTriangleChecked(const TD3DVector& a, const TD3DVector& b, const TD3DVector& c);
    const TD3DVector& GetCorner(int i) const { return FCorner[i < 0 ? 0 : (i > 2 ? 2 : i)]; }
    const TD3DVector& GetNormal() const { return FNormal; }
    bool IsDegenerate() const { return FDegenerate; }
    bool IsSet() const { return FSet; }

    // The point of the triangle's plane on the ray's line, at origin + direction × t.
    bool IntersectPlane(const TRay& ray, TD3DVector& point, float& t) const;
    // In front of the origin (t > −0.001) and inside the triangle.
    bool IntersectRay(const TRay& ray, TD3DVector& point);
    // On the whole line, behind the origin too.
    bool IntersectLine(const TRay& ray, TD3DVector& point);

    virtual TAxis GetDominantAxis() const;
    // Inside the triangle (within its tolerance) once projected along the dominant axis.
    virtual bool ContainsPoint(const TD3DVector& p);

    float ToleranceMin = -0.001f;
    float ToleranceMax = 1.001f;

protected:
    bool FSet = false;
    bool FDegenerate = true;
    TD3DVector FCorner[3]{};
    TD3DVector FEdge1{}, FEdge2{};
    TD3DVector FNormal{};
    int FFirstAxis = 0, FSecondAxis = 1;
};

// The terrain's tester: every tile is seen from above, and a hit must lie over the tile being
// tested (its x/y rectangle), so neighbouring tiles never answer for each other.
class TMachineTriangleTerrain : public TMachineTriangle {
    XAL_CLASS(TMachineTriangleTerrain, TMachineTriangle)
public:
    void SetRectangle(float minX, float maxX, float minY, float maxY) {
        MinX = minX;
        MaxX = maxX;
        MinY = minY;
        MaxY = maxY;
    }
    TAxis GetDominantAxis() const override { return AxisZ; }
    bool ContainsPoint(const TD3DVector& p) override;

    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};
