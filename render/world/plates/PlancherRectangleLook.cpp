/*
 * Offers a rectangle floor as a single case and gives each recorder its own copy of the floor's
 * quad. The aspect turns two corners and a matrix into world corners, a box and a quad, and raises
 * its stamp on every rebuild. A recorder passes the quad's vertices through the caller's maker,
 * remembers the stamp it copied from, and later compares stamps to tell whether its copy is stale.
 * Drawing only appends that copy, so it needs an earlier successful recording.
 */
#include "render/world/plates/PlancherRectangleLook.h"

#include <algorithm>
#include <cstring>

#include "render/core/geometry/VertexAndIndexBuffer.h"

XAL_IMPLEMENT_CLASS(TPlancher_GraphicCaseAspect_Rectangle)
XAL_IMPLEMENT_CLASS(TGraphicCaseRecorderForSticker_Rectangle)
XAL_MARK_INTERNAL(TGraphicCaseRecorderForSticker_Rectangle)

void AppendPlancherRectangleAspectClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TPlancher_GraphicCaseAspect_Rectangle::StaticClass());
}

namespace {
constexpr uint16_t kRectangleQuadIndices[6] = {0, 1, 3, 0, 3, 2};
}  // namespace

// ---- the aspect ----
void TPlancher_GraphicCaseAspect_Rectangle::ReleaseResources() {
    XalFreeAndNil(FQuad);
    inherited::ReleaseResources();
}

void TPlancher_GraphicCaseAspect_Rectangle::SetRectangle(const TD3DMatrix& matrix, const TD3DVector& corner1,
                                                         const TD3DVector& corner2) {
    FMatrix = matrix;
    FCorner1 = corner1;
    FCorner2 = corner2;
    RebuildAspect();
}

void TPlancher_GraphicCaseAspect_Rectangle::RebuildAspect() {
    const TD3DVector local[4] = {FCorner1, Vec3Set(FCorner2.x, FCorner1.y, FCorner1.z),
                                 Vec3Set(FCorner2.x, FCorner2.y, FCorner1.z),
                                 Vec3Set(FCorner1.x, FCorner2.y, FCorner1.z)};
    for (int i = 0; i < 4; ++i) VecTransformPoint(local[i], FMatrix, FWorld[i]);
    // The box is taken from the transformed corners, not from corners 1 and 2 alone: once the
    // matrix rotates the floor, any of the four may hold an extreme.
    FBoxMin = FBoxMax = FWorld[0];
    for (const TD3DVector& c : FWorld) {
        FBoxMin = Vec3Set(std::min(FBoxMin.x, c.x), std::min(FBoxMin.y, c.y), std::min(FBoxMin.z, c.z));
        FBoxMax = Vec3Set(std::max(FBoxMax.x, c.x), std::max(FBoxMax.y, c.y), std::max(FBoxMax.z, c.z));
    }
    // Raised before the early return below, so recorders learn of the change even when no quad can
    // be built.
    ++FStamp;
    TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Small_L_Vertex);
    if (!type) {
        // No vertex types yet (the device is not up): the quad comes with the next rebuild.
        XalFreeAndNil(FQuad);
        // Leaving here skips the inherited call, so this pass does not set UpToDate.
        return;
    }
    if (!FQuad) FQuad = XalNew<TVertexAndIndexBuffer>(type, 6, 4);
    FQuad->Clear();
    // Only the position at the start of the vertex is written; the other bytes stay zero, since
    // each recorder's maker writes its own vertices.
    std::vector<uint8_t> vertex(size_t(type->GetVertexSize()), 0);
    for (const TD3DVector& c : FWorld) {
        std::memcpy(vertex.data(), &c, sizeof c);
        FQuad->AddVertex(vertex.data());
    }
    for (uint16_t i : kRectangleQuadIndices) FQuad->AddIndex(i);
    inherited::RebuildAspect();
}

void TPlancher_GraphicCaseAspect_Rectangle::GetCaseRange(int32_t& firstI, int32_t& firstJ, float minX, float minY,
                                                         float maxY, float maxX, int32_t& lastI, int32_t& lastJ) {
    // Touching counts as meeting: with a box from x = 0 to 10, a rectangle starting at minX = 10
    // still gets the case. Height is not tested. Without a quad there is nothing to offer.
    if (!FQuad || maxX < FBoxMin.x || minX > FBoxMax.x || maxY < FBoxMin.y || minY > FBoxMax.y) return;
    firstI = firstJ = lastI = lastJ = 0;
}

TGraphicCaseRecorderForSticker* TPlancher_GraphicCaseAspect_Rectangle::CreateCaseRecorder() {
    return XalNew<TGraphicCaseRecorderForSticker_Rectangle>(this);
}

// ---- the recorder ----
TGraphicCaseRecorderForSticker_Rectangle::TGraphicCaseRecorderForSticker_Rectangle(
    TPlancher_GraphicCaseAspect_Rectangle* aspect)
    : TGraphicCaseRecorderForSticker(TypeVertex(TVertexTypeKind::Small_L_Vertex)), FAspect(aspect) {}

void TGraphicCaseRecorderForSticker_Rectangle::ReleaseResources() {
    XalFreeAndNil(FCopy);
    inherited::ReleaseResources();
}

void TGraphicCaseRecorderForSticker_Rectangle::Record(IIStickerVertexMaker* maker, const TD3DMatrix* transform) {
    // Cleared even if the recording fails below. FRecordedStamp is not updated in that case, so a
    // recorder that has never succeeded still holds -1 and goes on reporting itself outdated.
    FMustRecord = false;
    const TVertexAndIndexBuffer* quad = FAspect ? FAspect->GetQuad() : nullptr;
    // The maker writes straight into a vertex sized by VertexType, so its type must be the very
    // same object. On a mismatch the old copy is dropped, and DrawCase then draws nothing.
    if (!quad || !maker || !VertexType || maker->GetMadeTypeVertex() != VertexType) {
        XalFreeAndNil(FCopy);
        return;
    }
    FRecordedStamp = FAspect->GetStamp();
    const int32_t n = quad->NbVertexUsed, m = quad->NbIndexUsed;
    // A copy that is large enough is reused; the constructor takes the index capacity before the
    // vertex capacity.
    if (!FCopy || FCopy->GetVertexCapacity() < n || FCopy->GetIndexCapacity() < m) {
        XalFreeAndNil(FCopy);
        FCopy = XalNew<TVertexAndIndexBuffer>(VertexType, m, n);
    }
    FCopy->Clear();
    std::vector<uint8_t> vertex(size_t(VertexType->GetVertexSize()), 0);
    for (int32_t i = 0; i < n; ++i) {
        TD3DVector p = quad->GetPosition(i);
        if (transform) {
            TD3DVector moved;
            VecTransformPoint(p, *transform, moved);
            p = moved;
        }
        maker->MakeVertex(p, vertex.data());
        FCopy->AddVertex(vertex.data());
    }
    for (int32_t k = 0; k < m; ++k) FCopy->AddIndex(quad->GetIndices()[k]);
}

void TGraphicCaseRecorderForSticker_Rectangle::RecordCase(IIStickerVertexMaker* maker, TSuperTriangleClipper* clipper,
                                                          IIXalVertexModifior* shader) {
    (void)clipper;
    Record(maker, nullptr);
    // The shader works on the recorder's copy, so the aspect's quad stays unshaded for other
    // recorders.
    if (FCopy && shader) ModifyBufferInPlace(*FCopy, shader);
}

void TGraphicCaseRecorderForSticker_Rectangle::RecolourCase(IIXalVertexColorModifior* setter, uint32_t colour,
                                                            IIXalVertexModifior* shader) {
    if (!FCopy) return;
    // The colour goes in before the shader runs, so the shader starts from the new colour and not
    // from a colour it has already altered. Positions and texture coordinates are not made again
    // here; that takes a new recording.
    if (setter) {
        setter->SetColor(colour);
        ModifyBufferInPlace(*FCopy, setter);
    }
    if (shader) ModifyBufferInPlace(*FCopy, shader);
}

bool TGraphicCaseRecorderForSticker_Rectangle::IsOutdated() {
    return FMustRecord || (FAspect && FAspect->GetStamp() != FRecordedStamp);
}

void TGraphicCaseRecorderForSticker_Rectangle::DrawCase(IIXalTriangleExportFilter* target) {
    if (FCopy && FCopy->NbIndexUsed > 0) AppendToExportFilter(*FCopy, target);
}

void TGraphicCaseRecorderForSticker_Rectangle::GetBoundingBox(TD3DVector& minimum, TD3DVector& maximum) {
    // The box comes from the aspect and not from the copy, so it can be asked for before anything
    // is recorded. Without an aspect it is the inherited zero box.
    if (!FAspect) return inherited::GetBoundingBox(minimum, maximum);
    minimum = FAspect->GetBoxMin();
    maximum = FAspect->GetBoxMax();
}
