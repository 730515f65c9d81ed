#pragma once
// The minimal positions: a unit's world matrix from its position and heading, optionally laid
// on the floor's slope, or a full 3D orientation, or a stored matrix.

#include <cstdint>

#include "world/mobiles/MobilePositionGW.h"

class TMobilePositionMinimal : public TMobilePositionGW {
    XAL_CLASS(TMobilePositionMinimal, TMobilePositionGW)
public:
    // The rotation about Z toward the heading, times the floor's frame when following the
    // slope; the position as translation.
    void ComputeMatrix(TD3DMatrix& out) override;
    // On a change the matrix goes out of date, and a visible position moves at once.
    void SetFollowSlope(bool v);
    bool GetFollowSlope() const { return FFollowSlope; }

protected:
    bool FFollowSlope = false;
};

class TMobilePositionMinimal3D_Orientation3D : public TMobilePositionMinimal {
    XAL_CLASS(TMobilePositionMinimal3D_Orientation3D, TMobilePositionMinimal)
public:
    void AfterCreate() override;
    void ComputeMatrix(TD3DMatrix& out) override { ComputeFrame(out); }
    // X along the orientation; a vertical orientation keeps the last horizontal heading for Y.
    void ComputeFrame(TD3DMatrix& out);
    const TD3DVector& GetLastHorizontalHeading() const { return FLastHeading; }

protected:
    TD3DVector FLastHeading{1, 0, 0};
};

class TMobilePositionMinimal3D_Matrix3D : public TMobilePositionMinimal {
    XAL_CLASS(TMobilePositionMinimal3D_Matrix3D, TMobilePositionMinimal)
public:
    void AfterCreate() override;
    // The stored matrix with the position as translation.
    void ComputeMatrix(TD3DMatrix& out) override;
    // Stores it; the orientation follows its first row, the position its translation.
    void SetMatrix(const TD3DMatrix& m);

protected:
    TD3DMatrix FRotation = kIdentityMatrix;
};

// 0 zero, 1 normal, 2 denormal, 3 infinity, 4 NaN, 5 unsupported, 6 empty.
int ClassifySingle(float x);
bool IsNaNSingle(float x);
