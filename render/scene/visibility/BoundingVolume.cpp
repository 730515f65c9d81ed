/*
 * Tests points, boxes and camera views against bounding volumes. An oriented box is the unit cube
 * carried into the world by the matrix FBox; its corners, centre, spheres and point test all
 * derive from that matrix. The point volumes instead find the place in themselves nearest to a
 * given point, and remember the last answer.
 */
#include "render/scene/visibility/BoundingVolume.h"

#include <algorithm>
#include <cmath>

#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

XAL_IMPLEMENT_CLASS(TBoundingVolume)
XAL_MARK_INTERNAL(TBoundingVolume)
XAL_IMPLEMENT_CLASS(TUnitBoundingBoxTester)
XAL_MARK_INTERNAL(TUnitBoundingBoxTester)
XAL_IMPLEMENT_CLASS(TOrientedBoundingBox)
XAL_MARK_INTERNAL(TOrientedBoundingBox)
XAL_IMPLEMENT_CLASS(TPointBoundingVolume)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPointBoundingVolumeCylinder)
void TPointBoundingVolumeCylinder::BindProperties(TPropertyBinder<TPointBoundingVolumeCylinder>& b) {
    using C = TPointBoundingVolumeCylinder;
    b.prop("CenterOfBottomDiscX", &C::GetCenterOfBottomDiscX, &C::SetCenterOfBottomDiscX);
    b.prop("CenterOfBottomDiscY", &C::GetCenterOfBottomDiscY, &C::SetCenterOfBottomDiscY);
    b.prop("CenterOfBottomDiscZ", &C::GetCenterOfBottomDiscZ, &C::SetCenterOfBottomDiscZ);
    b.prop("Radius", &C::GetRadius, &C::SetRadius);
    b.prop("Height", &C::GetHeight, &C::SetHeight);
}
XAL_IMPLEMENT_CLASS(TPointBoundingVolumeOmega)

namespace {
// A box with no thickness on an axis gets this one, because a zero scale would leave its matrix
// without an inverse and ContainsPoint would refuse every point.
constexpr float kFlatEdge = 0.001f;
float EdgeOrFlat(float e) { return e == 0 ? kFlatEdge : e; }
// Each of the first three rows is one edge of the box as a vector, so this is that edge's squared
// length.
float RowLengthSquared(const TD3DMatrix& m, int r) {
    return m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2];
}
bool MatrixFinite(const TD3DMatrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

// ---- oriented box ----

TOrientedBoundingBox::TOrientedBoundingBox(const TD3DVector& minimum, const TD3DVector& maximum) {
    // FLocal takes (0, 0, 0) to the minimum and, flat axes aside, (1, 1, 1) to the maximum. For x
    // from 2 to 6 the scale is 4 and the offset 2, so 0.5 lands on 4.
    FLocal = MatrixScaling(EdgeOrFlat(maximum.x - minimum.x), EdgeOrFlat(maximum.y - minimum.y),
                           EdgeOrFlat(maximum.z - minimum.z));
    FLocal.m[3][0] = minimum.x;
    FLocal.m[3][1] = minimum.y;
    FLocal.m[3][2] = minimum.z;
    FBox = FLocal;
    UpdateViewSphere();
}

void TOrientedBoundingBox::SetMatrix(const TD3DMatrix& world) {
    inherited::SetMatrix(world);
    // Built from FLocal each time, not from the last FBox, so world matrices replace one another
    // and do not pile up. The inverse waits until a point is tested, but the view sphere is
    // refreshed at once.
    MatrixMultiply(world, FLocal, FBox);  // L, then W
    FInverseValid = false;
    UpdateViewSphere();
}

void TOrientedBoundingBox::UpdateViewSphere() {
    // Its radius bounds every corner's distance even for a sheared box.
    const TD3DMatrix& b = FBox;
    // The centre is the box's origin corner plus half of each edge. The radius is half the sum of
    // the edge lengths, which no shear can exceed: edges of 2, 3 and 6 give 5.5, where GetRadius
    // gives 3.5.
    FViewCentre = {b.m[3][0] + 0.5f * (b.m[0][0] + b.m[1][0] + b.m[2][0]),
                   b.m[3][1] + 0.5f * (b.m[0][1] + b.m[1][1] + b.m[2][1]),
                   b.m[3][2] + 0.5f * (b.m[0][2] + b.m[1][2] + b.m[2][2])};
    FViewRadius = 0.5f * (std::sqrt(RowLengthSquared(b, 0)) + std::sqrt(RowLengthSquared(b, 1)) +
                          std::sqrt(RowLengthSquared(b, 2)));
}

bool TOrientedBoundingBox::ContainsPoint(const TD3DVector& p) {
    if (!FInverseValid) {
        // A world matrix that flattens the box leaves it without an inverse: no point is in it.
        FInvertible = MatrixDeterminant3(FBox) != 0;
        if (FInvertible) {
            MatrixInverse(FBox, FInverse);
            // A determinant that is tiny but not zero can still overflow the inverse, and such a
            // box counts as flat too.
            FInvertible = MatrixFinite(FInverse);
        }
        // Set for a flat box as well, so that the failed attempt is not repeated for every point.
        FInverseValid = true;
    }
    if (!FInvertible) return false;
    TD3DVector u;
    VecTransformPoint(p, FInverse, u);
    return inherited::ContainsPoint(u);
}

// Each index is 0 or 1 and picks an end of the box along its own edge.
TD3DVector TOrientedBoundingBox::GetCorner(int i, int j, int k) const {
    TD3DVector p;
    VecTransformPoint(Vec3Set(float(i), float(j), float(k)), FBox, p);
    return p;
}

TD3DVector TOrientedBoundingBox::GetCenter() const {
    TD3DVector p;
    VecTransformPoint(Vec3Set(0.5f, 0.5f, 0.5f), FBox, p);
    return p;
}

// Half the diagonal, which reaches the corners exactly when the edges are at right angles.
float TOrientedBoundingBox::GetRadius() const {
    return 0.5f * std::sqrt(RowLengthSquared(FBox, 0) + RowLengthSquared(FBox, 1) + RowLengthSquared(FBox, 2));
}

// Works on the centre and radius, not on the corners. For x from 0 to 10 and a radius of 2, a
// centre at 5 intersects and stays inside, one at 11 intersects and sticks out, and one at 13 only
// sticks out. The low bound is included and the high one is not.
void TOrientedBoundingBox::TestAgainstBox(const TD3DVector& minimum, const TD3DVector& maximum, bool& intersects,
                                          bool& sticksOut) {
    const TD3DVector c = GetCenter();
    const float r = GetRadius();
    intersects = minimum.x - r <= c.x && c.x < maximum.x + r && minimum.y - r <= c.y && c.y < maximum.y + r &&
                 minimum.z - r <= c.z && c.z < maximum.z + r;
    sticksOut = c.x < minimum.x + r || c.x >= maximum.x - r || c.y < minimum.y + r || c.y >= maximum.y - r ||
                c.z < minimum.z + r || c.z >= maximum.z - r;
}

void TOrientedBoundingBox::TestVisibility(TSuperCameraNavigator* camera, bool& visible, bool& partial) {
    TCameraBoundingBoxTesteur* tester = CameraBoxTesterOf(camera);
    // Both results keep the values the caller gave them when there is no tester.
    if (!tester) return;
    // Most boxes tested lie in leaves across the edge of the view, and most of those are well
    // off it: a sphere round the corners rejects them at a fraction of the corners' projection.
    if (tester->PrepareSides(0)) {
        if (tester->SphereBeyondSides(FViewCentre, FViewRadius)) {
            visible = false;
            partial = true;
            return;
        }
        // And those well inside it, each time its own test comes due, need no projection either.
        if (tester->SphereWithinSides(FViewCentre, FViewRadius)) {
            visible = true;
            partial = false;
            return;
        }
    }
    // Reached when the sphere settles nothing or the sides could not be prepared.
    tester->TestOrientedBox(*this, 0, visible, partial);
}

// ---- point volumes ----

const TD3DVector& TPointBoundingVolume::ClampPoint(const TD3DVector& p) {
    // The match is exact, so only a repeat of the very same point is saved the work. The reference
    // returned is to FNearest, which the next different point overwrites.
    if (FCached && p.x == FLastPoint.x && p.y == FLastPoint.y && p.z == FLastPoint.z) return FNearest;
    // Has to be stored before ComputeNearest, which reads the point from here.
    FLastPoint = p;
    FCached = true;
    ComputeNearest();
    return FNearest;
}

// Leads from p to the volume, and is zero when p is its own nearest point.
TD3DVector TPointBoundingVolume::GetOffsetToVolume(const TD3DVector& p) {
    ClampPoint(p);
    TD3DVector d;
    VecSub(FNearest, p, d);
    return d;
}

// The cylinder stands along z on the disc round FCenter. With its centre at the origin, a radius
// of 2 and a height of 5, the point (3, 4, 7) has r = 5, cut to 2, and z = 7, cut to 5, which
// gives (1.2, 1.6, 5).
void TPointBoundingVolumeCylinder::ComputeNearest() {
    const TD3DVector& p = FLastPoint;
    TD3DVector d;
    VecSub(p, FCenter, d);
    const float r = std::sqrt(d.x * d.x + d.y * d.y);
    const float angle = std::atan2(d.y, d.x);
    const float z = std::min(std::max(d.z, 0.0f), FHeight);
    const float r2 = std::min(r, FRadius);
    // A point inside is returned as it is, since going through the angle would add rounding and
    // make its offset not quite zero.
    if (r2 == r && z == d.z) {
        FNearest = p;
        return;
    }
    FNearest = Vec3Set(FCenter.x + r2 * std::cos(angle), FCenter.y + r2 * std::sin(angle), FCenter.z + z);
}
