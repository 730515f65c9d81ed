/*
 * Computes the matrices that carry a model, turned into the light's frame, into the block of a
 * shared render target. Setters store their input and mark results stale; Update compares the
 * block's light and bounds with its copies and rebuilds what is needed. Two flags split the work:
 * the projection depends on box, model matrix and light, the block matrix on the projection and
 * block bounds.
 */
#include "render/world/shadows/RealTimeShadowRequester.h"

#include <algorithm>
#include <cmath>

#include "render/scene/meshcache/LodContainer.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/shadows/RenderTargetAllocator.h"

XAL_IMPLEMENT_CLASS(TRealTimeShadowRequester)
XAL_MARK_INTERNAL(TRealTimeShadowRequester)

TD3DMatrix ShadowMatrixThen(const TD3DMatrix& a, const TD3DMatrix& b) {
    TD3DMatrix out;
    // MatrixMultiply(x, y) applies y first.
    MatrixMultiply(b, a, out);
    return out;
}

TD3DMatrix ShadowBoxToUnit(const TD3DVector& min, const TD3DVector& max) {
    // An axis thinner than 1e-6 is divided by 1 instead, avoiding a division by zero. Otherwise,
    // from 2 to 6, a coordinate of 3 becomes 0.25.
    auto extent = [](float lo, float hi) { return std::fabs(hi - lo) > 1e-6f ? hi - lo : 1.0f; };
    return ShadowMatrixThen(MatrixTranslation(-min.x, -min.y, -min.z),
                            MatrixScaling(1 / extent(min.x, max.x), 1 / extent(min.y, max.y), 1 / extent(min.z, max.z)));
}

void TRealTimeShadowRequester::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    ++RenderWorldContext().RealTimeShadowRequesterCount;
    if (FMesh) FMesh->AddRef();
    FBlockMin = {0, 0, 0};
    FBlockMax = {1, 1, 1};
    FModel = kIdentityMatrix;
    SetLightDirection({0, 0, -1});
    FProjectionUpToDate = false;
}

void TRealTimeShadowRequester::ReleaseResources() {
    if (FAllocator) FAllocator->RemoveRequester(this);
    if (FMesh) FMesh->ReleaseRef();
    FMesh = nullptr;
    --RenderWorldContext().RealTimeShadowRequesterCount;
    TSuperXalObject::ReleaseResources();
}

void TRealTimeShadowRequester::SetMesh(TNewXalXFile_LodContainer* mesh) {
    if (mesh == FMesh) return;
    // The new mesh is referenced before the old one is released, in case the old one held the last
    // reference to it.
    if (mesh) mesh->AddRef();
    if (FMesh) FMesh->ReleaseRef();
    FMesh = mesh;
    FBoxRead = false;
    FProjectionUpToDate = false;
}

void TRealTimeShadowRequester::SetModelBox(const TD3DVector& min, const TD3DVector& max) {
    FBoxMin = min;
    FBoxMax = max;
    // Marks the box as read so ReadBox does not replace it with the mesh's; changing the mesh
    // drops it again.
    FBoxRead = true;
    FProjectionUpToDate = false;
}

void TRealTimeShadowRequester::SetMatrix(const TD3DMatrix& m) {
    FModel = m;
    // Moving without turning must not redraw the block.
    FModel.m[3][0] = FModel.m[3][1] = FModel.m[3][2] = 0;
    FProjectionUpToDate = false;
}

void TRealTimeShadowRequester::SetPhase(float phase) {
    FPhase = phase;
    const int32_t frames = FMesh ? FMesh->GetFrameCount() : 1;
    // Rounds to the nearest frame, halves going to even by default: 10 frames at phase 0.25 give
    // 2.5, hence frame 2.
    FFrameIndex = int32_t(std::nearbyint(float(frames) * phase));
}

void TRealTimeShadowRequester::SetLightDirection(const TD3DVector& d) {
    // FLightSet lets the first call through whatever FLight holds, so the basis gets built.
    if (FLightSet && VecEquals(d, FLight)) return;
    FLight = d;
    FLightSet = true;
    TD3DVector third = d;
    VecNormalizeSafe(third);
    TD3DVector reference{0, 0, -1}, first;
    VecCross(reference, third, first);
    if (VecLengthSquared(first) < 1e-12f) {
        // Straight down: the reference is nudged so the basis still has a first axis.
        reference.x += 1;
        // For a light of (0, 0, -1) the reference is now (1, 0, -1), the first axis (0, 1, 0) and
        // the second (1, 0, 0).
        VecCross(reference, third, first);
    }
    VecNormalizeSafe(first);
    TD3DVector second;
    VecCross(third, first, second);
    TD3DMatrix basis = kIdentityMatrix;
    const TD3DVector rows[3] = {first, second, third};
    for (int r = 0; r < 3; ++r) {
        basis.m[r][0] = rows[r].x;
        basis.m[r][1] = rows[r].y;
        basis.m[r][2] = rows[r].z;
    }
    // The rows are the light's axes, so the basis leads out of the light's frame and its inverse
    // leads into it, with depth growing along the light.
    MatrixInverse(basis, FL);
    FProjectionUpToDate = false;
}

void TRealTimeShadowRequester::ReadBox() {
    if (FBoxRead) return;
    if (FMesh) {
        FBoxMin = FMesh->GetBoundingBoxMin();
        FBoxMax = FMesh->GetBoundingBoxMax();
    }
    FBoxRead = true;
}

void TRealTimeShadowRequester::ComputeProjection() {
    ReadBox();
    FB = ShadowMatrixThen(FModel, FL);
    const bool flat = FBoxMin.z == FBoxMax.z;
    TD3DVector lo{XAL_VERY_LARGE, XAL_VERY_LARGE, XAL_VERY_LARGE}, hi{-XAL_VERY_LARGE, -XAL_VERY_LARGE, -XAL_VERY_LARGE};
    // The bits of k choose min or max per axis: 5 is max x, min y, max z. A flat box needs only
    // the first four corners.
    for (int k = 0; k < (flat ? 4 : 8); ++k) {
        const TD3DVector corner{k & 1 ? FBoxMax.x : FBoxMin.x, k & 2 ? FBoxMax.y : FBoxMin.y,
                                k & 4 ? FBoxMax.z : FBoxMin.z};
        TD3DVector p;
        VecTransformPoint(corner, FB, p);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    FLightBoxMin = lo;
    FLightBoxMax = hi;
    const TD3DMatrix u = ShadowBoxToUnit(lo, hi);
    FC = ShadowMatrixThen(FL, u);
    FD = ShadowMatrixThen(FB, u);
    // The smallest depth among the bottom corners. With the light straight down on an unturned box
    // of height 10, the top is at 0 and this is 1.
    float base = XAL_VERY_LARGE;
    for (int k = 0; k < 4; ++k) {
        TD3DVector p;
        VecTransformPoint({k & 1 ? FBoxMax.x : FBoxMin.x, k & 2 ? FBoxMax.y : FBoxMin.y, FBoxMin.z}, FD, p);
        base = std::min(base, p.z);
    }
    FBaseDepth = base;
    FProjectionUpToDate = true;
    // The block matrix is built from FD, so it is stale now; Update therefore tests the projection
    // first.
    FBlockMatrixUpToDate = false;
}

void TRealTimeShadowRequester::Update() {
    if (FBlock) {
        const TD3DVector light = FBlock->GetLightDirection();
        if (!VecEquals(light, FLight)) SetLightDirection(light);
        if (!VecEquals(FBlock->Min, FBlockMin) || !VecEquals(FBlock->Max, FBlockMax)) {
            FBlockMin = FBlock->Min;
            FBlockMax = FBlock->Max;
            // A block that moved or changed size needs only FE rebuilt; the projection still
            // holds.
            FBlockMatrixUpToDate = false;
        }
    }
    if (!FProjectionUpToDate) ComputeProjection();
    if (!FBlockMatrixUpToDate) {
        TD3DMatrix toBlock;
        MatrixUnitToBox(FBlockMin, FBlockMax, toBlock);
        FE = ShadowMatrixThen(FD, toBlock);
        FBlockMatrixUpToDate = true;
    }
}
