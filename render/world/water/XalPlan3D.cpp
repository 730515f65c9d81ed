/*
 * Keeps a plane as a point and a normal and computes mirror images and distances, which come out
 * right only because SetPlane stores the normal at length 1.
 */
#include "render/world/water/XalPlan3D.h"

#include <cmath>

XAL_IMPLEMENT_CLASS(TXalPlan3D)
XAL_MARK_INTERNAL(TXalPlan3D)

void TXalPlan3D::SetPlane(const TD3DVector& point, const TD3DVector& normal) {
    FPoint = point;
    const float length = VecLength(normal);
    // An infinite or NaN length also keeps the old normal, though the point has already moved.
    if (length > 0 && std::isfinite(length)) FNormal = {normal.x / length, normal.y / length, normal.z / length};
}

TD3DVector TXalPlan3D::ReflectVector(const TD3DVector& v) const {
    const float d = 2.0f * VecDot(v, FNormal);
    // With normal (0, 0, 1), v = (1, 2, 3) gives d = 6 and the result (1, 2, -3).
    return {v.x - d * FNormal.x, v.y - d * FNormal.y, v.z - d * FNormal.z};
}

TD3DVector TXalPlan3D::ReflectPoint(const TD3DVector& p) const {
    const TD3DVector r = ReflectVector({p.x - FPoint.x, p.y - FPoint.y, p.z - FPoint.z});
    return {FPoint.x + r.x, FPoint.y + r.y, FPoint.z + r.z};
}

float TXalPlan3D::SignedDistance(const TD3DVector& p) const {
    return VecDot({p.x - FPoint.x, p.y - FPoint.y, p.z - FPoint.z}, FNormal);
}
