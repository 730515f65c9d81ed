/*
 * Clips triangles to a box in a mobile's own frame on their way to an output. A producer sets the
 * output, asks for pointers, writes world-space vertices and indices into the shared clipper's
 * buffer, then reports that it is done; the triangles are then moved to the local frame, clipped,
 * moved back and appended to the output. That order must be followed for every write, because
 * finishing one drops the clipper and the next needs a new redirection.
 */
#include "render/world/decals/TriangleExportFilterClipper.h"

#include <cstring>

#include "render/core/geometry/TriangleClippers.h"
#include "render/core/geometry/XalTypeVertex.h"

XAL_IMPLEMENT_CLASS(TMobileSonTriangleExportFilter)
XAL_IMPLEMENT_CLASS(TMobileSonTriangleExportFilterClipper)
XAL_MARK_INTERNAL(TMobileSonTriangleExportFilter)
XAL_MARK_INTERNAL(TMobileSonTriangleExportFilterClipper)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTriangleFilterCaracRectangleClipper)

void TTriangleFilterCaracRectangleClipper::BindProperties(TPropertyBinder<TTriangleFilterCaracRectangleClipper>& b) {
    using C = TTriangleFilterCaracRectangleClipper;
    b.prop("MinX", &C::MinX);
    b.prop("MinY", &C::MinY);
    b.prop("MinZ", &C::MinZ);
    b.prop("MaxX", &C::MaxX);
    b.prop("MaxY", &C::MaxY);
    b.prop("MaxZ", &C::MaxZ);
}

void AppendTriangleFilterClipperClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TTriangleFilterCaracRectangleClipper::StaticClass());
}

TMobile* TTriangleFilterCaracRectangleClipper::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    // Left where its father is: the box is in the father's frame.
    auto* clipper = parent->CreateSonQuiet<TMobileSonTriangleExportFilterClipper>();
    // With false as the last argument, clipping uses the x and y bounds alone.
    clipper->SetClipBox({MinX, MinY, MinZ}, {MaxX, MaxY, MaxZ}, false);
    clipper->UpdateVisibility();
    return clipper;
}

// ---- the filter ----

bool TMobileSonTriangleExportFilter::IGetPointersForWriting(int32_t vertexCount, int32_t indexCount,
                                                            uint8_t*& vertices, uint16_t*& indices,
                                                            int32_t& firstIndex) {
    (void)vertexCount, (void)indexCount;
    // The plain filter accepts no geometry; the outputs are still cleared so that a caller never
    // sees stale pointers.
    vertices = nullptr, indices = nullptr, firstIndex = 0;
    return false;
}

// ---- the clipper ----

void TMobileSonTriangleExportFilterClipper::SetClipBox(const TD3DVector& minimum, const TD3DVector& maximum,
                                                       bool depthClip) {
    // The box is just stored: IDoneWriting hands it to the clipper, so a change between writes
    // applies to the next one finished.
    FMin = minimum;
    FMax = maximum;
    FDepthClip = depthClip;
}

void TMobileSonTriangleExportFilterClipper::ISetOutputRedirect(IIXalTriangleExportFilter* target) {
    FOutput = target;
    // The clipper is chosen by the output's vertex type, so both sides use the same layout. A nil
    // target or type leaves no clipper, and the next write is refused.
    TXalTypeVertex* type = target ? target->GetExportVertexType() : nullptr;
    FClipper = type ? type->GetSharedFilterClipper() : nullptr;
}

TXalTypeVertex* TMobileSonTriangleExportFilterClipper::IVertexType() {
    return FOutput ? FOutput->GetExportVertexType() : nullptr;
}

bool TMobileSonTriangleExportFilterClipper::IGetPointersForWriting(int32_t vertexCount, int32_t indexCount,
                                                                   uint8_t*& vertices, uint16_t*& indices,
                                                                   int32_t& firstIndex) {
    vertices = nullptr, indices = nullptr, firstIndex = 0;
    FWriting = false;
    // A type without a shared clipper is refused rather than passed through unclipped: the
    // producer must not be redirected here at all.
    if (!FClipper || !FOutput || vertexCount <= 0 || indexCount <= 0 || indexCount % 3 != 0 ||
        vertexCount > FClipper->Capacity() || indexCount > FClipper->Capacity())
        return false;
    // The clipper is shared, so its state from an earlier user is reset first; an old overflow
    // mark would otherwise make IDoneWriting discard this write.
    FClipper->StartForTile(nullptr);
    FClipper->ClearOverflow();
    // AllocGeometry takes the first index, then indices, then vertices, the reverse of this
    // method's own order. FWriting is set only once this succeeds, so a refused write can't be
    // finished.
    if (!FClipper->AllocGeometry(vertexCount, indexCount, firstIndex, indices, vertices)) return false;
    FWriting = true;
    return true;
}

const TD3DMatrix& TMobileSonTriangleExportFilterClipper::InverseWorld() {
    const TD3DMatrix& world = GetMatrixRef();
    // The recompute count moves whenever the world matrix is computed again: this mobile moved,
    // or an ancestor did (a scrolled parent), which OnMoved alone would not tell.
    const uint32_t stamp = GetRecomputeCount();
    if (!FInverseValid || stamp != FInverseStamp) {
        MatrixInverse(world, FInverseWorld);
        FInverseStamp = stamp;
        FInverseValid = true;
    }
    return FInverseWorld;
}

void TMobileSonTriangleExportFilterClipper::IDoneWriting() {
    // Zeroed first so that each early return below reports no kept triangles.
    FLastKept = 0;
    // Taken into locals because the fields are cleared before the work starts.
    TTriangleClipperRectangleBaseSurMappingQuicker* clipper = FClipper;
    IIXalTriangleExportFilter* output = FOutput;
    const bool wrote = FWriting;
    FWriting = false;
    // Every write starts with the redirection.
    FClipper = nullptr;
    if (!wrote || !clipper || !output) return;
    if (FDepthClip)
        clipper->SetRectangleWithExtraAlt(FMin.x, FMin.y, FMax.x, FMax.y, FMin.z);
    else
        clipper->SetRectangleAlt(FMin.x, FMin.y, FMax.x, FMax.y);
    TVertexAndIndexBuffer* source = clipper->Source();
    const TD3DMatrix& toLocal = InverseWorld();
    const TD3DMatrix& world = GetMatrixRef();
    // Positions lead every vertex layout.
    auto transform = [](TVertexAndIndexBuffer* buffer, const TD3DMatrix& m) {
        // Rewrites just the position at the start of each vertex; colours and texture coordinates
        // stay as they are. The copies through p and q avoid reading floats straight from a byte
        // buffer.
        for (int32_t i = 0; i < buffer->NbVertexUsed; ++i) {
            uint8_t* v = buffer->GetVertex(i);
            TD3DVector p, q;
            std::memcpy(&p, v, sizeof p);
            VecTransformPoint(p, m, q);
            std::memcpy(v, &q, sizeof q);
        }
    };
    transform(source, toLocal);
    clipper->ClipFrom(0);
    TVertexAndIndexBuffer* result = clipper->Result();
    // An overflowed result may be incomplete, so the whole write is dropped rather than drawn in
    // part.
    if (clipper->Overflowed() || result->NbVertexUsed <= 0 || result->NbIndexUsed <= 0) return;
    transform(result, world);
    const int32_t count = result->NbVertexUsed, indexCount = result->NbIndexUsed;
    const size_t stride = size_t(result->GetVertexSize());
    // The result lives in a shared clipper, which the output's AllocGeometry might itself reuse,
    // so it is copied out before the output is asked for room.
    FKeptVertices.assign(result->GetVertex(0), result->GetVertex(0) + size_t(count) * stride);
    FKeptIndices.assign(result->GetIndices(), result->GetIndices() + indexCount);
    TXalTypeVertex* type = output->GetExportVertexType();
    // The vertices are copied as one block, which works only when both strides match.
    if (!type || size_t(type->GetVertexSize()) != stride) return;
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    // Indices have 16 bits, so the last vertex may be at most 65535: first = 65530 with 6 vertices
    // fits, with 7 it is refused.
    if (!output->AllocGeometry(count, indexCount, first, ix, vx) || !ix || !vx || first < 0 || first + count > 65536)
        return;
    std::memcpy(vx, FKeptVertices.data(), FKeptVertices.size());
    // Kept indices count from 0 in the clipped result and are shifted to where the output placed
    // the vertices: with first = 100, index 2 becomes 102.
    for (int32_t k = 0; k < indexCount; ++k) ix[k] = uint16_t(first + FKeptIndices[size_t(k)]);
    FLastKept = indexCount / 3;
    output->DoneWriting();
}

void TMobileSonTriangleExportFilterClipper::OnMoved() {
    TMobileSonTriangleExportFilter::OnMoved();
    // Marks the inverse stale without computing it; InverseWorld rebuilds it on the next write, so
    // several moves in between cost one inversion.
    FInverseValid = false;
}
