#pragma once
// The volumes a mobile's visibility is judged by: a transformed unit cube whose bounding sphere
// places it in the box tree and whose corners the camera projects.

#include "foundation/math/D3DVector.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/SuperXalObject.h"

class TSuperCameraNavigator;

class TBoundingVolume : public TSuperXalObject {
    XAL_CLASS(TBoundingVolume, TSuperXalObject)
public:
    virtual bool ContainsPoint(const TD3DVector& point) { (void)point; return false; }
    // Whether the volume's bounding sphere meets the box, and whether it is not wholly inside
    // it. The base has no answer and leaves both as they were.
    virtual void TestAgainstBox(const TD3DVector& minimum, const TD3DVector& maximum, bool& intersects,
                                bool& sticksOut) {
        (void)minimum, (void)maximum, (void)intersects, (void)sticksOut;
    }
    // The base has no answer and leaves both as they were.
    virtual void TestVisibility(TSuperCameraNavigator* camera, bool& visible, bool& partial) {
        (void)camera, (void)visible, (void)partial;
    }
    // The sphere whose lying wholly beyond a side of the view makes TestVisibility answer
    // out of view (not visible, partial) without more; false when the volume has none.
    virtual bool GetViewSphere(TD3DVector& centre, float& radius) const {
        (void)centre, (void)radius;
        return false;
    }
    virtual void SetMatrix(const TD3DMatrix& matrix) { FMatrix = matrix; }
    const TD3DMatrix& GetMatrix() const { return FMatrix; }
    // Starts fetching what a visibility test reads: the object's head and the fields that
    // follow it (an oriented box keeps its box matrix right after the world matrix).
    void PrefetchForVisibility() const {
        const char* p = reinterpret_cast<const char*>(this);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        __builtin_prefetch(p + 128);
        __builtin_prefetch(p + kVisibilityBytes - 1);
    }
    static constexpr size_t kVisibilityBytes = 160;

protected:
    TD3DMatrix FMatrix = kIdentityMatrix;
};

// Points given in the unit cube's own coordinates.
class TUnitBoundingBoxTester : public TBoundingVolume {
    XAL_CLASS(TUnitBoundingBoxTester, TBoundingVolume)
public:
    bool ContainsPoint(const TD3DVector& p) override {
        return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1 && p.z >= 0 && p.z <= 1;
    }
};

// The unit cube [0,1]³ mapped by the box matrix B (rows: the three edge vectors, then the
// corner the unit origin maps to). B is the local matrix L placed by the world matrix.
class TOrientedBoundingBox : public TUnitBoundingBoxTester {
    XAL_CLASS(TOrientedBoundingBox, TUnitBoundingBoxTester)
    XAL_CELL_ALLOCATED(TOrientedBoundingBox, TCellPages::Page64K)
public:
    TOrientedBoundingBox() { UpdateViewSphere(); }
    // A zero edge becomes 0.001 long, as drawn boxes make it: a flat box (a floor, a decal)
    // must still have an inverse for point tests.
    TOrientedBoundingBox(const TD3DVector& minimum, const TD3DVector& maximum);
    explicit TOrientedBoundingBox(const TD3DMatrix& m) : FBox(m), FLocal(m) { UpdateViewSphere(); }
    static TOrientedBoundingBox* Create(const TD3DVector& minimum, const TD3DVector& maximum) {
        return XalNew<TOrientedBoundingBox>(minimum, maximum);
    }
    static TOrientedBoundingBox* CreateFromMatrix(const TD3DMatrix& m) { return XalNew<TOrientedBoundingBox>(m); }

    // B := L × W.
    void SetMatrix(const TD3DMatrix& world) override;
    bool ContainsPoint(const TD3DVector& p) override;
    void TestAgainstBox(const TD3DVector& minimum, const TD3DVector& maximum, bool& intersects,
                        bool& sticksOut) override;
    void TestVisibility(TSuperCameraNavigator* camera, bool& visible, bool& partial) override;
    bool GetViewSphere(TD3DVector& centre, float& radius) const override {
        centre = FViewCentre;
        radius = FViewRadius;
        return true;
    }

    TD3DVector GetCorner(int i, int j, int k) const;
    TD3DVector GetCenter() const;
    // Half the diagonal: the radius of the sphere through the corners.
    float GetRadius() const;
    const TD3DMatrix& GetBoxMatrix() const { return FBox; }
    const TD3DMatrix& GetLocalMatrix() const { return FLocal; }

private:
    void UpdateViewSphere();

    // First, what a visibility test reads: the sphere that turns most boxes down (kept with
    // the box, which changes only with the matrix), then the box.
    TD3DVector FViewCentre{};
    float FViewRadius = 0;
    TD3DMatrix FBox = kIdentityMatrix;
    TD3DMatrix FLocal = kIdentityMatrix;
    TD3DMatrix FInverse = kIdentityMatrix;
    bool FInverseValid = false;
    bool FInvertible = false;
};

// A point clamped into a volume (the top-down camera's limiter). The nearest point is kept for
// the last point asked, so a camera standing still costs nothing.
class TPointBoundingVolume : public TSuperXalObject {
    XAL_CLASS(TPointBoundingVolume, TSuperXalObject)
public:
    // The nearest point of the volume to p.
    const TD3DVector& ClampPoint(const TD3DVector& p);
    // The way from p to the volume: the zero vector when p is inside.
    TD3DVector GetOffsetToVolume(const TD3DVector& p);
    const TD3DVector& GetNearest() const { return FNearest; }
    bool IsCached() const { return FCached; }

protected:
    virtual void ComputeNearest() {}
    // Every change of the volume's shape calls it: a cached answer would let a point out.
    void DropCache() { FCached = false; }

    TD3DVector FLastPoint{};
    bool FCached = false;
    TD3DVector FNearest{};
};

// An upright cylinder (z up) standing on its bottom disc.
class TPointBoundingVolumeCylinder : public TPointBoundingVolume {
    XAL_CLASS(TPointBoundingVolumeCylinder, TPointBoundingVolume)
public:
    float GetCenterOfBottomDiscX() const { return FCenter.x; }
    float GetCenterOfBottomDiscY() const { return FCenter.y; }
    float GetCenterOfBottomDiscZ() const { return FCenter.z; }
    float GetRadius() const { return FRadius; }
    float GetHeight() const { return FHeight; }
    void SetCenterOfBottomDiscX(float v) { FCenter.x = v; DropCache(); }
    void SetCenterOfBottomDiscY(float v) { FCenter.y = v; DropCache(); }
    void SetCenterOfBottomDiscZ(float v) { FCenter.z = v; DropCache(); }
    void SetRadius(float v) { FRadius = v; DropCache(); }
    void SetHeight(float v) { FHeight = v; DropCache(); }

protected:
    void ComputeNearest() override;

private:
    TD3DVector FCenter{};
    float FRadius = 0;
    float FHeight = 0;
};

// The whole space: every point is its own nearest.
class TPointBoundingVolumeOmega : public TPointBoundingVolume {
    XAL_CLASS(TPointBoundingVolumeOmega, TPointBoundingVolume)
protected:
    void ComputeNearest() override { FNearest = FLastPoint; }
};
