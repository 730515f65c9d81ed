#pragma once
// Turns a camera position, viewing direction and up vector into the camera's world matrix
// (rows right, up, direction, position) and the view matrix, its inverse.

#include "foundation/math/D3DVector.h"

class TMatrixViewControler : public TSuperXalObject {
    XAL_CLASS(TMatrixViewControler, TSuperXalObject)
public:
    // Up z, at the origin, looking along +x.
    TMatrixViewControler();
    TMatrixViewControler(const TD3DVector& up, const TD3DVector& position, const TD3DVector& direction);

    void SetUp(const TD3DVector& up);
    void SetPosition(const TD3DVector& position);
    void SetDirection(const TD3DVector& direction);
    void SetPositionAndDirection(const TD3DVector& position, const TD3DVector& direction);
    // Recomputes only when the flag changes: the right vector changes side.
    void SetMirror(bool mirror);
    void Recompute();

    TD3DVector CameraToWorld(const TD3DVector& p) const;

    const TD3DMatrix& ViewMatrix() const { return FView; }
    const TD3DMatrix& CameraMatrix() const { return FCamera; }
    const TD3DVector& Up() const { return FUp; }
    const TD3DVector& Position() const { return FPosition; }
    const TD3DVector& Direction() const { return FDirection; }
    bool Mirror() const { return FMirror; }
    // How many times the matrices were computed (tests read it).
    int RecomputeCount() const { return FRecomputes; }

private:
    TD3DMatrix FView = kIdentityMatrix, FCamera = kIdentityMatrix;
    TD3DVector FUp = kVecZ, FPosition = kVecZero, FDirection = kVecX;
    // The last right vector of a well-formed pair: an up vector parallel to the direction has no
    // perpendicular, and the image keeps its last orientation about the direction instead.
    TD3DVector FLastRight{0, 0, 0};
    bool FMirror = false;
    int FRecomputes = 0;
};
