#pragma once
// A model that wants a real-time shadow: its mesh seen from the sun, fitted into a block of a
// shared render target. The requester keeps the chain of matrices from the model to its block;
// the model matrix carries no translation, so a unit that only moves keeps its block drawing.
// Matrices use row vectors: "A then B" is A × B.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewXalXFile_LodContainer;
class TShadowSceneBasicBlockAllocator;
class TShadowSceneBlockAlloc;

// "A then B" for row-vector matrices.
TD3DMatrix ShadowMatrixThen(const TD3DMatrix& a, const TD3DMatrix& b);
// The box-to-unit-cube matrix; a flat side keeps its extent 1 so the matrix stays invertible.
TD3DMatrix ShadowBoxToUnit(const TD3DVector& min, const TD3DVector& max);

class TRealTimeShadowRequester : public TSuperXalObject {
    XAL_CLASS(TRealTimeShadowRequester, TSuperXalObject)
public:
    TRealTimeShadowRequester() = default;
    // Takes a reference on the mesh (nil: a requester with a box of its own, SetModelBox).
    explicit TRealTimeShadowRequester(TNewXalXFile_LodContainer* mesh) : FMesh(mesh) {}
    void AfterConstruction() override;
    // Gives back the block, leaves the allocator, drops the mesh.
    void ReleaseResources() override;

    void SetMesh(TNewXalXFile_LodContainer* mesh);
    TNewXalXFile_LodContainer* GetMesh() const { return FMesh; }
    // The model's box when no mesh gives one.
    void SetModelBox(const TD3DVector& min, const TD3DVector& max);
    void SetMatrix(const TD3DMatrix& m);
    void SetPhase(float phase);
    float GetPhase() const { return FPhase; }
    int32_t GetFrameIndex() const { return FFrameIndex; }
    void SetLightDirection(const TD3DVector& d);
    TD3DVector GetLightDirection() const { return FLight; }
    void Update();

    TShadowSceneBlockAlloc* GetBlock() const { return FBlock; }
    TShadowSceneBasicBlockAllocator* GetAllocator() const { return FAllocator; }
    const TD3DMatrix& GetModelMatrix() const { return FModel; }
    const TD3DMatrix& MatrixL() const { return FL; }
    const TD3DMatrix& MatrixB() const { return FB; }
    const TD3DMatrix& MatrixC() const { return FC; }
    const TD3DMatrix& MatrixD() const { return FD; }
    const TD3DMatrix& MatrixE() const { return FE; }
    float GetBaseDepth() const { return FBaseDepth; }
    TD3DVector GetBlockMin() const { return FBlockMin; }
    TD3DVector GetBlockMax() const { return FBlockMax; }
    bool IsProjectionUpToDate() const { return FProjectionUpToDate; }
    bool IsBlockMatrixUpToDate() const { return FBlockMatrixUpToDate; }

private:
    friend class TRenderTargetAllocator;
    friend class TShadowSceneBasicBlockAllocator;
    friend class TShadowSceneBlockAlloc;
    void ReadBox();
    void ComputeProjection();

    TNewXalXFile_LodContainer* FMesh = nullptr;  // one reference
    TShadowSceneBasicBlockAllocator* FAllocator = nullptr;
    TShadowSceneBlockAlloc* FBlock = nullptr;  // the allocator's
    bool FBoxRead = false, FLightSet = false;
    TD3DVector FBoxMin{}, FBoxMax{};
    TD3DVector FLightBoxMin{}, FLightBoxMax{};
    TD3DVector FLight{0, 0, -1};
    TD3DVector FBlockMin{0, 0, 0}, FBlockMax{1, 1, 1};
    float FBaseDepth = 0;
    TD3DMatrix FModel = kIdentityMatrix;
    TD3DMatrix FL = kIdentityMatrix, FB = kIdentityMatrix, FC = kIdentityMatrix, FD = kIdentityMatrix,
               FE = kIdentityMatrix;
    bool FProjectionUpToDate = false, FBlockMatrixUpToDate = false;
    float FPhase = 0;
    int32_t FFrameIndex = 0;
};
