#pragma once
// Lines along which things travel by curvilinear distance: a polyline (loadable from data) and
// four-point curves. The path cleaner rounds big units' corners with the Bezier curve; missiles
// fly along it.

#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewD3DVectorList;
class TMachineFourPointCurve;

class IITrajectoire : public virtual IIXalUnknown {
public:
    // The distance along the trajectory of the point's nearest point.
    virtual float ProjectPoint(const TD3DVector& point) = 0;
    virtual void GetPointAt(float distance, TD3DVector& point, TD3DVector& direction, float& slope) = 0;
    virtual void GetPointAndTangentAt(float distance, TD3DVector& point, TD3DVector& tangent) = 0;
    virtual float GetLength() = 0;
};

class TLigneBrisee3D : public TSuperXalObject, public virtual IITrajectoire {
    XAL_CLASS(TLigneBrisee3D, TSuperXalObject)
public:
    TLigneBrisee3D();
    void ReleaseResources() override;

    // The points (owned); call Build after changing them.
    TNewD3DVectorList* Points() const { return FPoints; }
    void Build();

    float ProjectPoint(const TD3DVector& point) override;
    void GetPointAt(float distance, TD3DVector& point, TD3DVector& direction, float& slope) override;
    void GetPointAndTangentAt(float distance, TD3DVector& point, TD3DVector& tangent) override;
    float GetLength() override { return FTotal; }

    int SegmentCount() const { return int(FLengths.size()); }
    float SegmentSlope(int i) const { return FSlopes[size_t(i)]; }
    const TD3DVector& SegmentDirectionXY(int i) const { return FDirectionsXY[size_t(i)]; }

protected:
    TNewD3DVectorList* FPoints = nullptr;
    std::vector<float> FLengths;
    std::vector<TD3DVector> FDirectionsXY;
    std::vector<TD3DVector> FDirections;
    std::vector<float> FSlopes;
    float FTotal = 0;
};

// The polyline as data write it: its points in the vector-list text form.
class TLigneBrisee3D_Streamable : public TLigneBrisee3D {
    XAL_CLASS(TLigneBrisee3D_Streamable, TLigneBrisee3D)
public:
    // A text that is no vector list is reported and leaves the line empty; loading goes on.
    void XalLoaded() override;

    std::string VectorListAsAString;
};

class TFourPointCurve : public TSuperXalObject, public virtual IITrajectoire {
    XAL_CLASS(TFourPointCurve, TSuperXalObject)
public:
    // Makes the two machines through the virtual operations below.
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Nil in this class.
    virtual TMachineFourPointCurve* CreatePositionCurve() { return nullptr; }
    virtual TMachineFourPointCurve* CreateDerivativeCurve() { return nullptr; }

    void SetPoints(const TD3DVector& p0, const TD3DVector& p1, const TD3DVector& p2, const TD3DVector& p3);
    // The i-th point last set (0 to 3), for a save to set them again.
    const TD3DVector& GetControlPoint(int i) const { return FPoints[i & 3]; }
    // t in [0, 1]; the zero vector without a position machine.
    TD3DVector PointAt(float t) const;
    // The sum of the chords between the curve points at t = 0, 1/n, …, 1.
    float ApproxLength(int n) const;

    // Curves are not projected onto: 0.
    float ProjectPoint(const TD3DVector& point) override;
    // Curves give nothing here: the outputs are left as they are.
    void GetPointAt(float distance, TD3DVector& point, TD3DVector& direction, float& slope) override;
    void GetPointAndTangentAt(float distance, TD3DVector& point, TD3DVector& tangent) override;
    float GetLength() override { return FLength; }

protected:
    TMachineFourPointCurve* FPosition = nullptr;
    TMachineFourPointCurve* FDerivative = nullptr;
    float FLength = 0;
    TD3DVector FPoints[4]{};
};

// B(t) = (1 − t)³ P0 + 3 (1 − t)² t P1 + 3 (1 − t) t² P2 + t³ P3 and its derivative.
class TFourPointBezierCurve : public TFourPointCurve {
    XAL_CLASS(TFourPointBezierCurve, TFourPointCurve)
public:
    TMachineFourPointCurve* CreatePositionCurve() override;
    TMachineFourPointCurve* CreateDerivativeCurve() override;
};
