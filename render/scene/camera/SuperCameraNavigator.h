#pragma once
// A 3D scene's camera: owns a view controller and a projection controller, keeps their product,
// hands the matrices to the device, projects world points to the screen and back, and carries
// the camera box tester that visibility asks. Camera movers derive from it or drive it.

#include <string>

#include "foundation/math/D3DVector.h"

class TXalViewport;
class TMatrixViewControler;
class TMatrixProjectionControler;
class TCameraBoundingBoxTesteur;
class TOrientedBoundingBox;

class TSuperCameraNavigator : public TSuperXalObject {
    XAL_CLASS(TSuperCameraNavigator, TSuperXalObject)
public:
    // At the origin looking along +x, z up, clipping 1 to 1000, a quarter turn of field of
    // view, no viewport (aspect 0.75).
    TSuperCameraNavigator();
    TSuperCameraNavigator(const TD3DVector& position, const TD3DVector& direction, const TD3DVector& up,
                          float frontClipping, float backClipping, float fieldOfView, TXalViewport* viewport);
    // Builds the controllers (the projection through the overridable CreateProjectionControler).
    void AfterConstruction() override;
    // Leaves the current-camera and main-navigator slots when they name it.
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    virtual void ViewChanged();
    virtual void ProjectionChanged();
    virtual TMatrixProjectionControler* CreateProjectionControler(float front, float back, float fieldOfView,
                                                                  float aspect);
    virtual TD3DVector GetTargetPosition() const;
    // Once per turn, before the scene draws; mirror and moving cameras override it.
    virtual void BeforeRender() {}

    // ---- reading ----
    TD3DMatrix GetViewMatrix() const;
    TD3DMatrix GetCameraMatrix() const;
    TD3DMatrix GetProjectionMatrix() const;
    const TD3DMatrix& GetCombinedMatrix() const { return FCombined; }
    TD3DVector GetPosition() const;
    TD3DVector GetDirection() const;
    TD3DVector GetUp() const;
    TXalViewport* GetViewport() const { return FViewport; }
    void SetViewport(TXalViewport* viewport) { FViewport = viewport; }
    TMatrixViewControler* GetViewControler() const { return FView; }
    TMatrixProjectionControler* GetProjectionControler() const { return FProjection; }
    TCameraBoundingBoxTesteur* GetBoxTesteur() const { return FBoxTesteur; }

    // ---- the view ----
    void SetPosition(const TD3DVector& p);
    void SetDirection(const TD3DVector& d);
    void SetUp(const TD3DVector& u);
    void SetPositionAndDirection(const TD3DVector& p, const TD3DVector& d);
    bool GetCameraMiroir() const;
    void SetCameraMiroir(bool mirror);
    float GetDebugX() const { return GetPosition().x; }
    void SetDebugX(float v);
    float GetDebugY() const { return GetPosition().y; }
    void SetDebugY(float v);
    float GetDebugZ() const { return GetPosition().z; }
    void SetDebugZ(float v);
    std::string GetInfo_Position() const;
    std::string GetInfo_Direction() const;

    // ---- the projection (a refused value changes nothing) ----
    float GetFrontClipping() const;
    void SetFrontClipping(float v);
    float GetBackClipping() const;
    void SetBackClipping(float v);
    float GetDirectXFOV() const;
    void SetDirectXFOV(float v);
    float GetAspect() const;
    void SetAspect(float v);
    void SetClippingPlanes(float front, float back);

    // ---- the device ----
    // Recomputes first when Force_EveryTurnMatrixRecompute is set; makes this the current camera.
    void ApplyToDevice();
    void MakeMainNavigator();
    // Projection, view, then their product.
    void RecomputeAll();
    static float DivideSingle(float a, float b) { return float(a / b); }

    // ---- projections (screen x, y in pixels of the viewport; z the depth) ----
    // False for a point less than 0.001 in front of the eye; w is given back in every case.
    bool ProjectToScreen(const TD3DVector& p, TD3DVector& screen, float& w) const;
    // With a depth bias: false when w ≤ 0.001 − bias, and also when the unbiased w is not
    // above 0 (a bias above 0.001 would let the division by it through).
    bool ProjectToScreenWithBias(const TD3DVector& p, TD3DVector& screen, float& w, float bias) const;
    void ClipToScreen(const TD3DVector& clip, float w, TD3DVector& screen) const;
    float GetProjectedW(const TD3DVector& p) const;
    void TransformHomogeneous(const TD3DVector& p, TD3DVector& xyz, float& w) const;
    // The screen point (z: the depth in front of the front plane) in world space.
    TD3DVector ScreenToWorld(const TD3DVector& screen) const;
    // Pixels per world unit at that depth.
    float GetScreenScaleAtDepth(float depth) const;

    // ---- box tests, answered by the camera box tester ----
    void TestBox(const TD3DVector& minimum, const TD3DVector& maximum, float margin, bool& visible,
                 bool& partial);
    void TestBoxWithScreenRect(const TD3DVector& minimum, const TD3DVector& maximum, const TD3DVector& windowMin,
                               const TD3DVector& windowMax, float margin, bool& visible, bool& partial);
    void TestOrientedBox(TOrientedBoundingBox* box, float margin, bool& visible, bool& partial);

    float LodFactor = 1;
    bool Force_EveryTurnMatrixRecompute = false;

private:
    void ComputeCombined();
    // The box tester's life, in the tester's own file.
    void CreateBoxTesteur();
    void ReleaseBoxTesteur();
    void BoxTesteurProjectionChanged();

    TD3DMatrix FCombined = kIdentityMatrix;
    TMatrixViewControler* FView = nullptr;
    TMatrixProjectionControler* FProjection = nullptr;
    TCameraBoundingBoxTesteur* FBoxTesteur = nullptr;
    TXalViewport* FViewport = nullptr;
    // What construction was asked, for the set-up step.
    TD3DVector FAskedPosition = kVecZero, FAskedDirection = kVecX, FAskedUp = kVecZ;
    float FAskedFront = 1, FAskedBack = 1000, FAskedFieldOfView = XAL_PI_4;
};

// The camera that last went to the device, and the main navigator (nil when none).
TSuperCameraNavigator* CurrentCamera();
TSuperCameraNavigator* MainCameraNavigator();
