#include "render/world/shadows/ShadowPlate.h"

#include <algorithm>
#include <cstring>

#include "render/world/plates/SoftwareVertexShader.h"
#include "render/world/shadows/RealTimeShadowRequester.h"

XAL_IMPLEMENT_CLASS(TMobileSonRectanglePlaqueSurTerrain_ShadowNew)
XAL_MARK_INTERNAL(TMobileSonRectanglePlaqueSurTerrain_ShadowNew)

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::SetRequester(TRealTimeShadowRequester* requester) {
    FRequester = requester;
    SetGeometryAndRebuild();
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::UpdateFromRequester() {
    if (!FRequester) return;
    FRequester->Update();
    MinZ = FRequester->GetBaseDepth();
    MaxZ = kTopDepth;
    bool changed = false;
    if (!MatrixEquals(FRequester->MatrixC(), FC)) {
        FC = FRequester->MatrixC();
        changed = true;
    }
    TD3DVector p;
    GetPosition(p);
    const TD3DMatrix worldToUnit = ShadowMatrixThen(MatrixTranslation(-p.x, -p.y, -p.z), FC);
    if (!MatrixEquals(worldToUnit, FWorldToUnit)) {
        FWorldToUnit = worldToUnit;
        changed = true;
    }
    const TD3DVector bmin = FRequester->GetBlockMin(), bmax = FRequester->GetBlockMax();
    if (bmin.x != FBlockMin.x || bmin.y != FBlockMin.y || bmax.x != FBlockMax.x || bmax.y != FBlockMax.y) {
        FBlockMin = bmin;
        FBlockMax = bmax;
        changed = true;
    }
    TD3DMatrix toBlock;
    MatrixUnitToBox({FBlockMin.x, FBlockMin.y, 0}, {FBlockMax.x, FBlockMax.y, 1}, toBlock);
    FTexture = ShadowMatrixThen(FWorldToUnit, toBlock);
    if (changed) SetGeometryAndRebuild();
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::Draw() {
    if (IsVisible()) UpdateFromRequester();
    TMobileSonRectanglePlaqueSurTerrain::Draw();
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::ComputeRectangle(float& minX, float& minY, float& maxY,
                                                                      float& maxX) {
    // The shadow's box in unit space, back in the world.
    TD3DMatrix unitToWorld;
    MatrixInverse(FWorldToUnit, unitToWorld);
    minX = minY = XAL_VERY_LARGE;
    maxX = maxY = -XAL_VERY_LARGE;
    for (int k = 0; k < 8; ++k) {
        TD3DVector w;
        VecTransformPoint({k & 1 ? 1.0f : 0.0f, k & 2 ? 1.0f : 0.0f, k & 4 ? MaxZ : MinZ}, unitToWorld, w);
        minX = std::min(minX, w.x);
        minY = std::min(minY, w.y);
        maxX = std::max(maxX, w.x);
        maxY = std::max(maxY, w.y);
    }
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::BeforeRebuild() {
    TMobileSonRectanglePlaqueSurTerrain::BeforeRebuild();
    // The clipper keeps what falls inside the block.
    if (Lod) {
        Lod->minU = FBlockMin.x, Lod->minV = FBlockMin.y;
        Lod->maxU = FBlockMax.x, Lod->maxV = FBlockMax.y;
    }
}

void TMobileSonRectanglePlaqueSurTerrain_ShadowNew::MakeVertex(const TD3DVector& q, void* vertex) {
    const TD3DVector pos{q.x, q.y, q.z + (FRaised ? kLift : 0.0f)};
    TD3DVector t;
    VecTransformPoint(q, FTexture, t);
    // The depth along the light, kept for the fade.
    const float depth = t.z;
    uint8_t* d = static_cast<uint8_t*>(vertex);
    std::memcpy(d, &pos, 12);
    std::memcpy(d + 12, &Colour, 4);
    std::memcpy(d + 16, &depth, 4);
    std::memcpy(d + 20, &t.x, 4);
    std::memcpy(d + 24, &t.y, 4);
}
