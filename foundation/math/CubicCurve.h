#pragma once
// Cubic curves over control points: the four-point machines evaluate one segment from a 4×4
// basis (Bezier, uniform B-spline and their derivatives); the curves load the machines
// segment by segment. The camera's curve mover follows a B-spline.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewD3DVectorList;

// Evaluates (t³, t², t, 1) × B × G, G holding the four control points as rows.
class TMachineFourPointCurve : public TSuperXalObject {
    XAL_CLASS(TMachineFourPointCurve, TSuperXalObject)
public:
    void SetPoints(const TD3DVector& p0, const TD3DVector& p1, const TD3DVector& p2, const TD3DVector& p3);
    TD3DVector Evaluate(float t) const;
    const TD3DMatrix& GetBasis() const { return FB; }

protected:
    void SetBasis(std::initializer_list<float> rowsTopToBottom);

    TD3DMatrix FG;
    TD3DMatrix FC;
    TD3DMatrix FB;
};

class TMachineBezierCurve : public TMachineFourPointCurve {
    XAL_CLASS(TMachineBezierCurve, TMachineFourPointCurve)
public:
    TMachineBezierCurve();
};

class TMachineBezierDeriveCurve : public TMachineFourPointCurve {
    XAL_CLASS(TMachineBezierDeriveCurve, TMachineFourPointCurve)
public:
    TMachineBezierDeriveCurve();
};

class TMachineBSplineCurve : public TMachineFourPointCurve {
    XAL_CLASS(TMachineBSplineCurve, TMachineFourPointCurve)
public:
    TMachineBSplineCurve();
};

class TMachineBSplineDeriveCurve : public TMachineFourPointCurve {
    XAL_CLASS(TMachineBSplineDeriveCurve, TMachineFourPointCurve)
public:
    TMachineBSplineDeriveCurve();
};

class TVirtualCurve : public TSuperXalObject {
    XAL_CLASS(TVirtualCurve, TSuperXalObject)
public:
    virtual void SetChanged() { FChanged = 1; }
    // The zero vector here.
    virtual TD3DVector GetPoint(float t) { (void)t; return kVecZero; }
    virtual TD3DVector GetDerivative(float t) { (void)t; return kVecZero; }

    bool IsClosed() const { return FClosed != 0; }
    void SetClosed(bool closed) { FClosed = closed ? 1 : 0; SetChanged(); }
    bool IsChanged() const { return FChanged != 0; }

protected:
    uint8_t FChanged = 0;
    uint8_t FClosed = 0;
};

class TCubicCurve : public TVirtualCurve {
    XAL_CLASS(TCubicCurve, TVirtualCurve)
public:
    TCubicCurve();
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Creates the point and derivative machines; none here, so only subclasses evaluate.
    virtual void CreateMachines() {}

    // ---- control points ----
    int GetControlPointCount() const;
    // Any index: a closed curve wraps round, an open one holds its end points.
    TD3DVector GetControlPoint(int i) const;
    void AddControlPoint(const TD3DVector& p);
    void ClearControlPoints();
    // The control points (owned); call SetChanged after changing them directly.
    TNewD3DVectorList* ControlPoints() const { return FControlPoints; }

    // The curve parameter is multiplied by it before a segment is chosen (normally the number of segments).
    float GetScale() const { return FScale; }
    void SetScale(float s) { FScale = s; }

    virtual void SelectPointSegment(float x);
    virtual void SelectDerivativeSegment(float x);
    // The zero vector for a curve without control points or machines.
    TD3DVector GetPoint(float t) override;
    TD3DVector GetDerivative(float t) override;
    // Loaded segments are read again after the control points change.
    void SetChanged() override;

protected:
    TNewD3DVectorList* FControlPoints = nullptr;
    float FPointStart = 0, FPointEnd = 0;
    float FDeriveStart = 0, FDeriveEnd = 0;
    float FScale = 1;
    TMachineFourPointCurve* FPointMachine = nullptr;
    TMachineFourPointCurve* FDeriveMachine = nullptr;
    uint8_t FReady = 0;

private:
    void LoadSegment(TMachineFourPointCurve* m, float x, float& start, float& end);
    bool FPointLoaded = false;
    bool FDeriveLoaded = false;
};

// The uniform cubic B-spline.
class TBSplineCurve : public TCubicCurve {
    XAL_CLASS(TBSplineCurve, TCubicCurve)
public:
    void CreateMachines() override;
};
