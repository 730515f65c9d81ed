#pragma once
// Turns the field of view, the two clipping distances and the aspect ratio (viewport height over
// width) into the projection matrix, and a screen point back into camera space. The
// perspective form adds a zoom and an offset applied after the projection; the isometric form
// reads the field of view as the half-height of the view volume in world units.

#include "foundation/math/D3DVector.h"

class TXalViewport;

class TMatrixProjectionControler : public TSuperXalObject {
    XAL_CLASS(TMatrixProjectionControler, TSuperXalObject)
public:
    TMatrixProjectionControler() = default;
    // The frustum is checked as SetFrustum checks it; a refused value keeps its default.
    TMatrixProjectionControler(float front, float back, float fieldOfView, float aspect);
    void AfterConstruction() override;

    virtual void ComputeProjectionMatrix() {}
    // The screen point (x, y in pixels of the viewport, nil for a 1 × 1 one; z a depth in front of
    // the front plane) in camera space.
    virtual TD3DVector ScreenToWorld(const TXalViewport* viewport, const TD3DVector& screen);
    virtual float GetScaleAtDepth(float depth) const {
        (void)depth;
        return 1;
    }
    // A field of view the projection can use (finite and above 0 here).
    virtual bool IsFieldOfViewValid(float fieldOfView) const;

    // Refuses, with a debug message and no change, front ≤ 0, front ≥ back, a field of view the
    // projection cannot use, and values that are not finite: data gives them (a vision
    // distance of 0, a record's focal), and a matrix built from them is not finite.
    bool SetFrustum(float front, float back, float fieldOfView);
    bool SetFOV(float fieldOfView) { return SetFrustum(FFront, FBack, fieldOfView); }
    bool SetFrontClipping(float front) { return SetFrustum(front, FBack, FFieldOfView); }
    bool SetBackClipping(float back) { return SetFrustum(FFront, back, FFieldOfView); }
    // Refuses an aspect that is not finite or not above 0.
    bool SetAspect(float aspect);
    void Recompute() { ComputeProjectionMatrix(); }

    const TD3DMatrix& ProjectionMatrix() const { return FProjection; }
    float FieldOfView() const { return FFieldOfView; }
    float FrontClipping() const { return FFront; }
    float BackClipping() const { return FBack; }
    float Aspect() const { return FAspect; }
    float FrontClippingPlus() const { return FFrontPlus; }
    int ChangeCount() const { return FChanges; }

protected:
    TD3DMatrix FProjection = kIdentityMatrix;
    float FFieldOfView = XAL_PI_4, FFront = 1, FBack = 1000, FAspect = 0.75f, FFrontPlus = 1.1f;

private:
    int FChanges = 0, FInvertedAt = -1;
    TD3DMatrix FInverse = kIdentityMatrix;
    float FAskedFront = 1, FAskedBack = 1000, FAskedFieldOfView = XAL_PI_4, FAskedAspect = 0.75f;
};

class TMatrixProjectionControler_Perspective : public TMatrixProjectionControler {
    XAL_CLASS(TMatrixProjectionControler_Perspective, TMatrixProjectionControler)
public:
    TMatrixProjectionControler_Perspective() = default;
    TMatrixProjectionControler_Perspective(float front, float back, float fieldOfView, float aspect)
        : TMatrixProjectionControler(front, back, fieldOfView, aspect) {}

    void ComputeProjectionMatrix() override;
    // Inverts the whole projection, zoom and offset included.
    TD3DVector ScreenToWorld(const TXalViewport* viewport, const TD3DVector& screen) override;
    float GetScaleAtDepth(float depth) const override;
    // Also below π: the vertical field of view of a lens.
    bool IsFieldOfViewValid(float fieldOfView) const override;

    float GetScale() const { return FScale; }
    void SetScale(float v);
    float GetCoinHG_X() const { return FCoinX; }
    void SetCoinHG_X(float v);
    float GetCoinHG_Y() const { return FCoinY; }
    void SetCoinHG_Y(float v);
    float TanHalfFOV() const { return FTanHalf; }

private:
    float FTanHalf = 0, FScale = 1, FCoinX = 0, FCoinY = 0;
};

class TMatrixProjectionControler_IsoMetrique : public TMatrixProjectionControler {
    XAL_CLASS(TMatrixProjectionControler_IsoMetrique, TMatrixProjectionControler)
public:
    TMatrixProjectionControler_IsoMetrique() = default;
    TMatrixProjectionControler_IsoMetrique(float front, float back, float halfHeight, float aspect)
        : TMatrixProjectionControler(front, back, halfHeight, aspect) {}

    void ComputeProjectionMatrix() override;
    // Inverts the projection with its half-height F, so any F maps back (F = 1 as before).
    TD3DVector ScreenToWorld(const TXalViewport* viewport, const TD3DVector& screen) override;
};
