/*
 * Places ground plates under a father mobile and computes the vertices that map a texture onto the
 * terrain they cover. For the oriented plate, BeforeRebuild prepares a world-to-texture matrix
 * that MakeVertex then applies to each point, so it has to run before the vertices are made. The
 * scaled plate needs no matrix and works from its own position and the father's scale. The shadow
 * plate adds a measuring pass: BeforeRebuild creates the measuring shader, RebuildRecorder fills
 * through it, and AfterRebuild keeps the height found and asks for the normal fill.
 */
#include "render/world/groundtex/GroundTexturePlates.h"

#include <algorithm>
#include <cstring>

#include "render/core/geometry/TriangleClippers.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/plates/SoftwareVertexShader.h"
#include "render/world/shadows/RealTimeShadowRequester.h"

XAL_IMPLEMENT_CLASS(TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix)
XAL_IMPLEMENT_CLASS(TMobileSonRectanglePlaqueSurTerrain_UsePereScale)
XAL_MARK_INTERNAL(TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix)
XAL_MARK_INTERNAL(TMobileSonRectanglePlaqueSurTerrain_UsePereScale)
XAL_IMPLEMENT_CLASS(TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific)
XAL_MARK_INTERNAL(TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific)

// ---- oriented plate ----

TD3DMatrix TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::PlacementMatrix() {
    // Without a father the identity stays, so the plate lies at its offset from the world origin.
    // The offset is added to the translation row after the father's matrix is read, so it runs
    // along the world axes and does not turn with the father.
    TD3DMatrix m = kIdentityMatrix;
    if (TMobile* father = GetFather()) father->GetMatrix(m);
    m.m[3][0] += OffsetX;
    m.m[3][1] += OffsetY;
    return m;
}

// The result is the world-aligned rectangle around the turned box. Note the order of the outputs:
// maxY comes before maxX.
void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::ComputeRectangle(float& minX, float& minY, float& maxY,
                                                                         float& maxX) {
    const TD3DMatrix m = PlacementMatrix();
    // The centre proportion says where the father's origin falls inside the rectangle: with SizeX
    // 10 and PropCentreX 0.5, x runs from -5 to 5.
    const TD3DVector lo{-SizeX * PropCentreX, -SizeY * PropCentreY, 0};
    const TD3DVector hi{SizeX - SizeX * PropCentreX, SizeY - SizeY * PropCentreY, HeightRange};
    minX = minY = XAL_VERY_LARGE;
    maxX = maxY = -XAL_VERY_LARGE;
    // The three bits of k pick low or high on x, y and z, which visits the eight corners. The
    // height corners count too, because a tilted father moves them sideways.
    for (int k = 0; k < 8; ++k) {
        TD3DVector w;
        VecTransformPoint({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z}, m, w);
        minX = std::min(minX, w.x), minY = std::min(minY, w.y);
        maxX = std::max(maxX, w.x), maxY = std::max(maxY, w.y);
    }
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::BeforeRebuild() {
    TMobileSonRectanglePlaqueSurTerrain::BeforeRebuild();
    // World → the rectangle's own frame → the level's part of the texture.
    TD3DMatrix inverse;
    MatrixInverse(PlacementMatrix(), inverse);
    const float minU = Lod ? Lod->minU : 0.0f, minV = Lod ? Lod->minV : 0.0f;
    const float maxU = Lod ? Lod->maxU : 1.0f, maxV = Lod ? Lod->maxV : 1.0f;
    // A zero size gives a zero scale instead of a division by zero, so the whole plate then reads
    // the texture at minU or minV.
    const float sx = SizeX != 0 ? (maxU - minU) / SizeX : 0.0f, sy = SizeY != 0 ? (maxV - minV) / SizeY : 0.0f;
    const float sz = HeightRange != 0 ? 1 / HeightRange : 0.0f;
    // The first translation brings the rectangle's low corner to 0, the scaling turns its size
    // into the level's share of the texture, and the last one adds where that share starts. With
    // SizeX 10, PropCentreX 0.5 and U from 0 to 1, local x -5 gives 0 and 5 gives 1; heights from
    // 0 to HeightRange become 0 to 1.
    const TD3DMatrix toTexture = ShadowMatrixThen(
        MatrixTranslation(SizeX * PropCentreX, SizeY * PropCentreY, 0),
        ShadowMatrixThen(MatrixScaling(sx, sy, sz), MatrixTranslation(minU, minV, 0)));
    FWorldToTexture = ShadowMatrixThen(inverse, toTexture);
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::MakeVertex(const TD3DVector& q, void* vertex) {
    const TD3DVector pos{q.x, q.y, q.z + kLift};
    TD3DVector t;
    // Uses the point before its lift, so kLift changes neither the texture coordinates nor the
    // height used for the fade.
    VecTransformPoint(q, FWorldToTexture, t);
    // The height inside the range, for the fade; only kept with the third clipping value.
    const float w = UseWClipping ? t.z : 0.0f;
    uint8_t* d = static_cast<uint8_t*>(vertex);
    // Vertex layout, 28 bytes: position at 0, colour at 12, w at 16, u at 20 and v at 24. The
    // shadow plate's MakeVertex rewrites the z at byte 8 and depends on this order.
    std::memcpy(d, &pos, 12);
    std::memcpy(d + 12, &Colour, 4);
    std::memcpy(d + 16, &w, 4);
    std::memcpy(d + 20, &t.x, 4);
    std::memcpy(d + 24, &t.y, 4);
}

// ---- scaled plate ----

TD3DVector TMobileSonRectanglePlaqueSurTerrain_UsePereScale::FatherScale() {
    TMobile* father = GetFather();
    return father ? father->GetScale() : kVecOne;
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereScale::ComputeRectangle(float& minX, float& minY, float& maxY,
                                                                        float& maxX) {
    const TD3DVector s = FatherScale();
    TD3DVector p;
    GetPosition(p);
    // Size and offset both grow with the father's scale. At x 100 with SizeX 10, scale 2,
    // PropCentreX 0.5 and OffsetX 1, minX is 100 - 10 + 2 = 92 and maxX is 112.
    minX = p.x - SizeX * s.x * PropCentreX + OffsetX * s.x;
    minY = p.y - SizeY * s.y * PropCentreY + OffsetY * s.y;
    maxX = minX + SizeX * s.x;
    maxY = minY + SizeY * s.y;
}

float TMobileSonRectanglePlaqueSurTerrain_UsePereScale::GetScaleU(float a, float b) {
    // The same scaled width as in ComputeRectangle, so a distance across the whole plate gives 1;
    // the two must change together.
    const float size = SizeX * FatherScale().x;
    return size != 0 ? (a - b) / size : 0.0f;
}

float TMobileSonRectanglePlaqueSurTerrain_UsePereScale::GetScaleV(float a, float b) {
    const float size = SizeY * FatherScale().y;
    return size != 0 ? (a - b) / size : 0.0f;
}

// ---- a static shadow's plate ----

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::MeasureAgain() {
    // The rectangle's own box in the texture's frame: its part of the texture, the whole height.
    FBoxMin = {Lod ? Lod->minU : 0.0f, Lod ? Lod->minV : 0.0f, 0};
    FBoxMax = {Lod ? Lod->maxU : 1.0f, Lod ? Lod->maxV : 1.0f, 1};
    // Cleared before the rebuild is asked for, since BeforeRebuild looks at it to decide whether
    // this fill measures.
    FMeasured = false;
    SetGeometryAndRebuild();
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::OnPlateMoved() {
    TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::OnPlateMoved();
    MeasureAgain();
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::BeforeRebuild() {
    // Faded only when it clips its height range, and only over a range.
    const bool fade = UseFade;
    // The setting is masked only while the inherited step runs and is put back after it, so
    // turning ClipShadows on later brings the fade back.
    UseFade = fade && ClipShadows && HeightRange != 0;
    TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::BeforeRebuild();
    UseFade = fade;
    XalFreeAndNil(FMeasure);
    if (!FMeasured) FMeasure = XalNew<TSoftwareVertexShaderSingleStreamComputeBoundingBox>(GetMadeTypeVertex());
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::RebuildRecorder(
    TGraphicCaseRecorderForSticker* recorder) {
    if (!FMeasure) {
        TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::RebuildRecorder(recorder);
        return;
    }
    // The measuring fill passes its vertices through the box shader instead of the fade.
    TSoftwareVertexShaderSingleStreamFadeShadow* fade = Shader;
    // Taken away for the length of this fill and restored at the end; AfterRebuild relies on
    // finding it again to know that a second, faded fill is due.
    Shader = nullptr;
    CreatePlateGlobals();
    TSuperTriangleClipper_Rectangle_BaseSurMapping* clipper = RenderWorldContext().PlateClipper;
    if (clipper && recorder) {
        clipper->SetRectangle(Lod ? Lod->minU : 0.0f, Lod ? Lod->minV : 0.0f, Lod ? Lod->maxU : 1.0f,
                              Lod ? Lod->maxV : 1.0f);
        clipper->StartForTile(nullptr);
        recorder->RecordCase(this, clipper, FMeasure);
    }
    Shader = fade;
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::AfterRebuild() {
    TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::AfterRebuild();
    if (!FMeasure) return;
    if (FMeasure->Box && !FMeasure->Box->Empty) {
        // Intersects the measured heights with the current range: a measure of 0.2 to 1.4 leaves
        // 0.2 to 1. When nothing was measured the box keeps its full height.
        FBoxMin.z = std::max(FBoxMin.z, FMeasure->GetMinimum().z);
        FBoxMax.z = std::min(FBoxMax.z, FMeasure->GetMaximum().z);
    }
    // Must be set before the rebuild below, otherwise BeforeRebuild would create a new measuring
    // shader and every fill would ask for another without end.
    FMeasured = true;
    XalFreeAndNil(FMeasure);
    // Filled once more with the fade the measuring fill went without.
    if (Shader) SetGeometryAndRebuild();
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::MakeVertex(const TD3DVector& q, void* vertex) {
    TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::MakeVertex(q, vertex);
    // Lifted only when it clips its height range.
    if (!ClipShadows) {
        // Puts the unlifted height back over the z the inherited method wrote at byte 8; the other
        // fields stay as they are.
        const float z = q.z;
        std::memcpy(static_cast<uint8_t*>(vertex) + 8, &z, 4);
    }
}

void TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific::ReleaseResources() {
    XalFreeAndNil(FMeasure);
    TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix::ReleaseResources();
}
