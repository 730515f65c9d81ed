/*
 * Builds lines and segments from two points and answers nearest-point and crossing queries on
 * them. Each level of creation delegates to its base, so a segment carries a line's start and unit
 * direction plus its end. Closest-point queries project onto that line first, then clamp to the
 * ends. Creation must precede any query.
 */
#include "foundation/math/LineEquation3D.h"

#include <algorithm>

XAL_IMPLEMENT_CLASS(TLineEquation3D)
XAL_IMPLEMENT_CLASS(TSegment3D)
XAL_IMPLEMENT_CLASS(TSegment2D)

void TLineEquation3D::SetFromPointDirection(const TD3DVector& p, const TD3DVector& d) {
    FPoint = p;
    VecNormalizeCopy(d, FDirection);
}

void TLineEquation3D::CreateFromPoints(const TD3DVector& p1, const TD3DVector& p2) {
    TD3DVector d;
    VecSub(p2, p1, d);
    SetFromPointDirection(p1, d);
}

TD3DVector TLineEquation3D::ProjectPoint(const TD3DVector& q) const {
    TD3DVector r, out;
    VecSub(q, FPoint, r);
    // The dot product is a distance along the line only because FDirection has unit length.
    VecAddScaledTo(FPoint, FDirection, VecDot(FDirection, r), out);
    return out;
}

void TSegment3D::CreateFromPoints(const TD3DVector& p1, const TD3DVector& p2) {
    // Qualified, since a virtual call would come straight back here.
    TLineEquation3D::CreateFromPoints(p1, p2);
    FEnd = p2;
}

TD3DVector TSegment3D::ClosestPoint(const TD3DVector& q) const {
    const TD3DVector r = ProjectPoint(q);
    TD3DVector d;
    VecSub(r, FPoint, d);
    if (VecDot(d, FDirection) < 0) return FPoint;
    VecSub(r, FEnd, d);
    if (VecDot(d, FDirection) > 0) return FEnd;
    return r;
}

std::pair<float, float> TSegment3D::MiddleTwo(float a, float b, float c, float d) {
    float v[4] = {a, b, c, d};
    std::sort(v, v + 4);
    return {v[1], v[2]};
}

void TSegment2D::CreateFromPoints(const TD3DVector& p1, const TD3DVector& p2) {
    TSegment3D::CreateFromPoints({p1.x, p1.y, 0}, {p2.x, p2.y, 0});
}

TD3DVector TSegment2D::ClosestPoint(const TD3DVector& q) const { return TSegment3D::ClosestPoint({q.x, q.y, 0}); }

bool TSegment2D::Intersects(const TSegment2D& other) const {
    const TD3DVector &s = FPoint, &e = FEnd, &os = other.FPoint, &oe = other.FEnd;
    // Each segment's ends must not lie strictly on one side of the other.
    return Ccw(s, e, os) * Ccw(s, e, oe) <= 0 && Ccw(os, oe, s) * Ccw(os, oe, e) <= 0;
}

TD3DVector TSegment2D::IntersectionPoint(const TSegment2D& other) const {
    const float x1 = FPoint.x, y1 = FPoint.y, x2 = FEnd.x, y2 = FEnd.y;
    const float x3 = other.FPoint.x, y3 = other.FPoint.y, x4 = other.FEnd.x, y4 = other.FEnd.y;
    const float a1 = y1 - y2, b1 = x2 - x1, c1 = x1 * y2 - x2 * y1;
    const float a2 = y3 - y4, b2 = x4 - x3, c2 = x3 * y4 - x4 * y3;
    const float d = a1 * b2 - a2 * b1;
    // Solves a·x + b·y + c = 0 for both lines; the point may lie outside either segment.
    if (d != 0) return {(b1 * c2 - b2 * c1) / d, (c1 * a2 - c2 * a1) / d, 0};
    auto mean = [](std::pair<float, float> p) { return (p.first + p.second) / 2; };
    // Parallel: x spans 0…4 and 2…6 leave 2 and 4, giving 3.
    const float mx = mean(MiddleTwo(x4, x3, x2, x1));
    const float my = mean(MiddleTwo(y4, y3, y2, y1));
    if (x1 == x2) return {x1, my, 0};
    if (y1 == y2) return {mx, y1, 0};
    return {mx, my, 0};
}
