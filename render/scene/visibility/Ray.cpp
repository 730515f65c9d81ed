/*
 * Picks points in space with a ray, by testing it against axis-aligned boxes and against
 * triangles. The box test takes its ray first through SetRay and then one box per Intersect call.
 * The triangle test works the other way round: SetTriangle prepares the edges, unit normal and
 * projection axes once, and rays are then tried against them. A triangle query goes in two stages,
 * first the hit with the triangle's plane, then whether that point lies within the outline; the
 * terrain variant puts a bounds check before the second.
 */
#include "render/scene/visibility/Ray.h"

#include <algorithm>
#include <cmath>

XAL_IMPLEMENT_CLASS(TRay)
XAL_MARK_INTERNAL(TRay)
XAL_IMPLEMENT_CLASS(TMachineBoundingBoxRayIntersection)
XAL_MARK_INTERNAL(TMachineBoundingBoxRayIntersection)
XAL_IMPLEMENT_CLASS(TMachineTriangle)
XAL_MARK_INTERNAL(TMachineTriangle)
XAL_IMPLEMENT_CLASS(TMachineTriangleTerrain)
XAL_MARK_INTERNAL(TMachineTriangleTerrain)

namespace {
float Axis(const TD3DVector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
}  // namespace

TRay* TRay::CreateFromTo(const TD3DVector& origin, const TD3DVector& target) {
    TD3DVector d;
    VecSub(target, origin, d);
    return Create(origin, d);
}

// The parameter counts in lengths of Direction, not in world units, unless Direction has length 1.
TD3DVector TRay::PointAt(float t) const {
    TD3DVector p;
    VecAddScaledTo(Origin, Direction, t, p);
    return p;
}

// ---- ray against an axis-aligned box ----

void TMachineBoundingBoxRayIntersection::SetRay(const TRay& ray) {
    FRay.Set(ray.Origin, ray.Direction);
    FRaySet = true;
}

// The smallest signed distance to the six faces of the box widened by the margin, negative when
// the point is outside. For a box from 0 to 10 on each axis and no margin, (3, 5, 12) gives 10 -
// 12 = -2.
float TMachineBoundingBoxRayIntersection::Slack(const TD3DVector& p, const TD3DVector& minimum,
                                                const TD3DVector& maximum, float margin) {
    float s = p.x - minimum.x + margin;
    s = std::min(s, maximum.x + margin - p.x);
    s = std::min(s, p.y - minimum.y + margin);
    s = std::min(s, maximum.y + margin - p.y);
    s = std::min(s, p.z - minimum.z + margin);
    s = std::min(s, maximum.z + margin - p.z);
    return s;
}

bool TMachineBoundingBoxRayIntersection::Intersect(const TD3DVector& minimum, const TD3DVector& maximum,
                                                   TD3DVector& point) {
    FMinimum = minimum;
    FMaximum = maximum;
    FWorkRay.Set(FRay.Origin, FRay.Direction);
    const TD3DVector& o = FWorkRay.Origin;
    const TD3DVector& d = FWorkRay.Direction;
    if (Slack(o, minimum, maximum, 0) >= 0) {
        point = o;
        return true;
    }
    // The entry distance is the largest of the three slabs' entries; the hit point is then
    // checked against the box with a little slack for the rounding of that division.
    float t = -1;
    // An axis the ray does not move along has no entry and would divide by zero; the final check
    // of the point still turns down a ray running outside that slab.
    if (d.x != 0) {
        const float tx = ((d.x > 0 ? minimum.x : maximum.x) - o.x) / d.x;
        if (tx > -1) t = tx;
    }
    if (d.y != 0) {
        const float ty = ((d.y > 0 ? minimum.y : maximum.y) - o.y) / d.y;
        if (ty > t) t = ty;
    }
    if (d.z != 0) {
        const float tz = ((d.z > 0 ? minimum.z : maximum.z) - o.z) / d.z;
        if (tz > t) t = tz;
    }
    // The faces to enter by lie behind the origin, or the direction is zero and t kept its start
    // value.
    if (t < 0) return false;
    VecAddScaledTo(o, d, t, point);
    return Slack(point, minimum, maximum, 0.01f) >= 0;
}

// ---- ray against a triangle ----

void TMachineTriangle::SetTriangle(const TD3DVector& a, const TD3DVector& b, const TD3DVector& c) {
    FCorner[0] = a;
    FCorner[1] = b;
    FCorner[2] = c;
    VecSub(b, a, FEdge1);
    VecSub(c, a, FEdge2);
    VecCross(FEdge1, FEdge2, FNormal);
    FDegenerate = VecIsZero(FNormal) || !std::isfinite(VecLengthSquared(FNormal));
    // At unit length, the parallel threshold in IntersectPlane does not depend on the triangle's
    // size.
    if (!FDegenerate) {
        const float len = VecLength(FNormal);
        if (len > 0) VecScale(FNormal, 1.0f / len);
    }
    // Needs the normal computed above. Dropping its largest component leaves the projection with
    // the most area.
    switch (GetDominantAxis()) {
        case AxisX: FFirstAxis = 1, FSecondAxis = 2; break;
        case AxisY: FFirstAxis = 0, FSecondAxis = 2; break;
        default: FFirstAxis = 0, FSecondAxis = 1; break;
    }
    FSet = true;
}

bool TMachineTriangle::SetTriangleChecked(const TD3DVector& a, const TD3DVector& b, const TD3DVector& c) {
    // A refusal leaves the previous triangle in place.
    if (VecEquals(a, b) || VecEquals(b, c) || VecEquals(a, c)) return false;
    SetTriangle(a, b, c);
    return true;
}

TMachineTriangle::TAxis TMachineTriangle::GetDominantAxis() const {
    const float x = std::fabs(FNormal.x), y = std::fabs(FNormal.y), z = std::fabs(FNormal.z);
    if (x > y && x > z) return AxisX;
    if (y > z) return AxisY;
    return AxisZ;
}

bool TMachineTriangle::IntersectPlane(const TRay& ray, TD3DVector& point, float& t) const {
    const float a = VecDot(FNormal, ray.Direction);
    if (a > -0.0001f && a < 0.0001f) return false;
    // With the plane z = 0, origin (0, 0, 10) and direction (0, 0, -2), a is -2 and t is 5.
    t = -(VecDot(FNormal, ray.Origin) - VecDot(FNormal, FCorner[0])) / a;
    VecAddScaledTo(ray.Origin, ray.Direction, t, point);
    return true;
}

bool TMachineTriangle::IntersectRay(const TRay& ray, TD3DVector& point) {
    if (!FSet || FDegenerate) return false;
    float t = 0;
    // The small negative bound keeps a hit when rounding puts an origin on the surface just behind
    // it.
    return IntersectPlane(ray, point, t) && t > -0.001f && ContainsPoint(point);
}

bool TMachineTriangle::IntersectLine(const TRay& ray, TD3DVector& point) {
    if (!FSet || FDegenerate) return false;
    float t = 0;
    return IntersectPlane(ray, point, t) && ContainsPoint(point);
}

bool TMachineTriangle::ContainsPoint(const TD3DVector& p) {
    if (!FSet || FDegenerate) return false;
    const int i = FFirstAxis, j = FSecondAxis;
    TD3DVector b;
    // Solves b = u * edge1 + v * edge2 on the two kept axes. Edges (4, 0) and (0, 4) with b = (1,
    // 2) give v = 0.5 and u = 0.25, inside since the sum is 0.75.
    VecSub(p, FCorner[0], b);
    const float bi = Axis(b, i), bj = Axis(b, j);
    const float ci = Axis(FEdge1, i), cj = Axis(FEdge1, j);
    const float di = Axis(FEdge2, i), dj = Axis(FEdge2, j);
    float u, v;
    if (ci != 0) {
        // A triangle seen edge-on in this projection (only the terrain's fixed axis allows
        // it) has no barycentric coordinates: nothing lies inside it.
        const float den = ci * dj - cj * di;
        if (den == 0) return false;
        v = (ci * bj - bi * cj) / den;
        u = (bi - di * v) / ci;
    } else {
        // With ci zero, the first axis alone yields v, so di must not be zero.
        if (di == 0 || cj == 0) return false;
        v = bi / di;
        u = (bj - dj * v) / cj;
    }
    return v >= ToleranceMin && v <= ToleranceMax && u >= ToleranceMin && u + v <= ToleranceMax;
}

bool TMachineTriangleTerrain::ContainsPoint(const TD3DVector& p) {
    // Points on the bounds pass, and height is not looked at.
    if (p.x < MinX || p.x > MaxX || p.y < MinY || p.y > MaxY) return false;
    return inherited::ContainsPoint(p);
}
