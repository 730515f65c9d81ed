/*
 * Builds, clips, joins and tile-corrects plain meshes, and holds the helpers that decide when
 * index buffers can be freed. A mesh here does not own its buffers: vertex buffers are freed as
 * soon as they are replaced, while an index buffer that others may share goes to a caller's list
 * or to a global keeper, which frees it later. Tile correction clips a mesh against each unit
 * square of texture space, shifts the pieces back to the first square and appends them into one
 * mesh. The list helpers mark objects with fresh sequence numbers in a field that other algorithms
 * share, so marks mean nothing after the call.
 */
#include "render/scene/mesh/Mesh2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/MeshForXFile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMesh2)
XAL_IMPLEMENT_CLASS(TGCForIIEntierForAlgorithme)
XAL_MARK_INTERNAL(TGCForIIEntierForAlgorithme)
XAL_IMPLEMENT_CLASS(ZIDMeshForXFile_TileCorrector)
XAL_IMPLEMENT_CLASS(TMesh2_TileCorrector)
XAL_IMPLEMENT_CLASS(TMesh2_TileCorrector_Brutal)

void TMesh2::BindProperties(TPropertyBinder<TMesh2>& b) {
    // Neither property is declared as owned, unlike the lists and materials of the Max-file
    // classes; whoever holds the mesh decides who frees its buffers.
    b.prop("VertexBuffer", &TMesh2::VertexBuffer);
    b.prop("IndexBuffer", &TMesh2::IndexBuffer);
}

// ---- plain meshes ----
TMesh2::TMesh2(int32_t vertexCount, TXalTypeVertex* type, int32_t indexCount) {
    VertexBuffer = XalNew<TVertexAndIndexBuffer>();
    VertexBuffer->CreateVertices(type, vertexCount);
    IndexBuffer = XalNew<TVertexAndIndexBuffer>();
    IndexBuffer->CreateIndices(indexCount);
}

// Takes the pointers as they are, without copying, and either may be null. CreateCopy is the one
// that duplicates the contents.
TMesh2* TMesh2::CreateWith(TVertexAndIndexBuffer* vertexBuffer, TVertexAndIndexBuffer* indexBuffer) {
    auto* m = XalNew<TMesh2>();
    m->VertexBuffer = vertexBuffer;
    m->IndexBuffer = indexBuffer;
    return m;
}

TMesh2* TMesh2::CreateCopy(const TMesh2& mesh) {
    auto* m = XalNew<TMesh2>();
    if (mesh.VertexBuffer) {
        m->VertexBuffer = XalNew<TVertexAndIndexBuffer>();
        m->VertexBuffer->CreateCopy(*mesh.VertexBuffer);
    }
    if (mesh.IndexBuffer) {
        m->IndexBuffer = XalNew<TVertexAndIndexBuffer>();
        m->IndexBuffer->CreateCopy(*mesh.IndexBuffer);
    }
    return m;
}

void TMesh2::GetTexCoordBox(TD3DVector& mini, TD3DVector& maxi) const {
    // An empty mesh reports a zero box, which TexCoordBoxNeedsCorrection accepts as needing
    // nothing.
    mini = maxi = TD3DVector{};
    if (GetVertexCount() > 0) VertexBuffer->GetTexCoordBounds(mini, maxi);
}

namespace {
// Copies of the geometry as the clipper's source; false when it does not fit.
bool FeedClipper(TSuperTriangleClipper* clipper, const TVertexAndIndexBuffer* vb, const TVertexAndIndexBuffer* ib) {
    // Clippers are reused from one tile or mesh to the next, so what the last pass left must go
    // first.
    clipper->ResetPass();
    clipper->ClearSource();
    const int32_t n = vb ? vb->NbVertexUsed : 0, m = ib ? ib->NbIndexUsed : 0;
    // A clipper made for another vertex layout would read and write past its vertices.
    if (n <= 0 || !clipper->Source() || clipper->Source()->GetTypeVertex() != vb->GetTypeVertex()) return false;
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    if (!clipper->AllocGeometry(n, m, first, ix, vx)) return false;
    // Whole vertices can be copied as raw bytes because the layouts were found to be the same
    // above.
    std::memcpy(vx, vb->GetVertex(0), size_t(n) * size_t(vb->GetVertexSize()));
    const uint16_t* src = ib->GetIndices();
    // Indices are moved to where the clipper placed the vertices: with `first` at 4, index 2
    // becomes 6.
    for (int32_t i = 0; i < m; ++i) ix[i] = uint16_t(src[i] + first);
    return true;
}

// The clipper's result as new vertex-only and index-only buffers (nil when empty).
void TakeResult(TSuperTriangleClipper* clipper, TXalTypeVertex* type, TVertexAndIndexBuffer*& vb,
                TVertexAndIndexBuffer*& ib) {
    // Vertices and indices are tested separately, so a caller may get one buffer without the
    // other. Both are copies, which leaves the clipper free for its next pass.
    vb = ib = nullptr;
    TVertexAndIndexBuffer* r = clipper->Result();
    if (r && r->NbVertexUsed > 0) {
        vb = XalNew<TVertexAndIndexBuffer>();
        vb->CreateVertices(type, r->NbVertexUsed);
        std::memcpy(vb->GetVertex(0), r->GetVertex(0), size_t(r->NbVertexUsed) * size_t(r->GetVertexSize()));
    }
    if (r && r->NbIndexUsed > 0) {
        ib = XalNew<TVertexAndIndexBuffer>();
        ib->CreateIndices(r->NbIndexUsed);
        std::memcpy(ib->GetIndices(), r->GetIndices(), size_t(r->NbIndexUsed) * 2);
    }
}
}  // namespace

void TMesh2::Clip(TSuperTriangleClipper* clipper) {
    if (!clipper) return;
    // Read before the vertex buffer is freed below, since the type comes from it.
    TXalTypeVertex* type = GetTypeVertex();
    if (FeedClipper(clipper, VertexBuffer, IndexBuffer)) clipper->ClipFrom(0);
    TVertexAndIndexBuffer *vb = nullptr, *ib = nullptr;
    TakeResult(clipper, type, vb, ib);
    XalFree(VertexBuffer);
    // Another mesh may still point to this index buffer, so the keeper holds it until FreeKept.
    // The vertex buffer has no other user and goes at once.
    if (IndexBuffer) TGCForIIEntierForAlgorithme::Global()->Keep(IndexBuffer);
    VertexBuffer = vb;
    IndexBuffer = ib;
}

bool TMesh2::CanAppend(const TMesh2& other) const {
    // Types are compared only when both sides have vertices; an empty mesh can be joined to any
    // layout. The sum is taken in 64 bits so that it cannot overflow before the test.
    if (GetVertexCount() > 0 && other.GetVertexCount() > 0 && GetTypeVertex() != other.GetTypeVertex()) return false;
    return int64_t(GetVertexCount()) + other.GetVertexCount() <= kMaxMeshVertices;
}

// Joins `other` behind this mesh and leaves `other` unchanged, so its buffers remain the caller's
// to free. On false neither mesh has been touched.
bool TMesh2::Append(const TMesh2& other, TNewList* discarded) {
    if (!CanAppend(other)) return false;
    const int32_t n0 = GetVertexCount(), n1 = other.GetVertexCount();
    // An empty mesh takes the other's vertex type when there is one.
    TXalTypeVertex* type = n0 > 0 || !other.GetTypeVertex() ? GetTypeVertex() : other.GetTypeVertex();
    const int32_t i0 = GetIndexCount(), i1 = other.GetIndexCount();
    auto* vb = XalNew<TVertexAndIndexBuffer>();
    vb->CreateVertices(type, n0 + n1);
    const size_t size = size_t(vb->GetVertexSize() > 0 ? vb->GetVertexSize() : 0);
    if (n0 > 0) std::memcpy(vb->GetVertex(0), VertexBuffer->GetVertex(0), size_t(n0) * size);
    if (n1 > 0) std::memcpy(vb->GetVertex(n0), other.VertexBuffer->GetVertex(0), size_t(n1) * size);
    auto* ib = XalNew<TVertexAndIndexBuffer>();
    ib->CreateIndices(i0 + i1);
    uint16_t* out = ib->GetIndices();
    if (i0 > 0) std::memcpy(out, IndexBuffer->GetIndices(), size_t(i0) * 2);
    // The appended vertices start at n0, so their indices move up by it: behind 100 vertices,
    // index 5 becomes 105. The limit in CanAppend keeps the sum within 16 bits.
    for (int32_t i = 0; i < i1; ++i) out[i0 + i] = uint16_t(other.IndexBuffer->GetIndices()[i] + n0);
    // The old buffers may go only now, after their contents have been copied.
    XalFree(VertexBuffer);
    if (IndexBuffer) {
        // A caller that passes a list takes over the old index buffer and decides when it is
        // freed; without one it goes to the keeper.
        if (discarded) discarded->Add(IndexBuffer);
        else TGCForIIEntierForAlgorithme::Global()->Keep(IndexBuffer);
    }
    VertexBuffer = vb;
    IndexBuffer = ib;
    return true;
}

// ---- the keeper ----
void TGCForIIEntierForAlgorithme::RegisterVarGlobal() { RenderScene().IndexBufferKeeper = this; }
void TGCForIIEntierForAlgorithme::ReleaseResources() {
    // Cleared only if it still points here, so that another registered keeper is not lost.
    if (RenderScene().IndexBufferKeeper == this) RenderScene().IndexBufferKeeper = nullptr;
    // The run ends with the keeper: nothing can point at what it kept any more.
    FreeKept();
    inherited::ReleaseResources();
}
TGCForIIEntierForAlgorithme* TGCForIIEntierForAlgorithme::Global() {
    // The new object is not stored here: RegisterVarGlobal puts it into the scene context, where
    // the next line reads it.
    if (!RenderScene().IndexBufferKeeper) XalNew<TGCForIIEntierForAlgorithme>();
    return RenderScene().IndexBufferKeeper;
}
void TGCForIIEntierForAlgorithme::Keep(TSuperXalObjectWithEntierForAlgorithme* object) {
    // From here on the keeper frees the object, and the caller must not.
    if (object) FKept.push_back(object);
}
void TGCForIIEntierForAlgorithme::FreeKept() {
    std::vector<TSuperXalObjectWithEntierForAlgorithme*> kept;
    // The list is emptied before anything is freed, so an object handed over during the frees
    // lands in a fresh list and does not disturb this loop.
    kept.swap(FKept);
    // An object handed over twice goes once.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    for (TSuperXalObjectWithEntierForAlgorithme* o : kept) XalFree(o);
}

// ---- list operations over marks ----
namespace {
TSuperXalObjectWithEntierForAlgorithme* Marked(void* item) {
    // Gives null for an object that carries no mark field; the helpers below skip such items and
    // leave them in the list.
    return dynamic_cast<TSuperXalObjectWithEntierForAlgorithme*>(static_cast<TSuperXalObject*>(item));
}
}  // namespace

// Removes from `list` what also stands in `other`, in two passes of marking instead of comparing
// each pair. For [A, B, C] and [B, D], B is first marked `first`, then `second`, and is cleared,
// leaving [A, C].
void RemoveItemsOf(TNewList* list, TNewList* other) {
    if (!list || !other) return;
    const int32_t first = NextSequenceNumber(), second = NextSequenceNumber();
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* o = Marked(list->GetItem(i))) o->EntierForAlgorithme = first;
    for (int i = 0; i < other->GetCount(); ++i)
        if (auto* o = Marked(other->GetItem(i))) o->EntierForAlgorithme = second;
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* o = Marked(list->GetItem(i)); o && o->EntierForAlgorithme == second) list->Put(i, nullptr);
    // Cleared places are closed up in one go at the end; deleting inside the loop would shift the
    // items still to be visited.
    list->Pack();
}

void RemoveDuplicates(TNewList* list) {
    if (!list) return;
    const int32_t first = NextSequenceNumber(), second = NextSequenceNumber();
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* o = Marked(list->GetItem(i))) o->EntierForAlgorithme = first;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* o = Marked(list->GetItem(i));
        if (!o) continue;
        // The first sight of an object changes its mark, and a later sight finds it changed: [A,
        // B, A] becomes [A, B], with the order kept.
        if (o->EntierForAlgorithme == second) list->Put(i, nullptr);
        else o->EntierForAlgorithme = second;
    }
    list->Pack();
}

// ---- tile correction ----
bool TexCoordBoxNeedsCorrection(const TD3DVector& mini, const TD3DVector& maxi) {
    // The small tolerance lets rounding noise pass: a maximum of 1.00005 needs no correction,
    // 1.001 does.
    return mini.x < -0.0001f || mini.y < -0.0001f || maxi.x > 1.0001f || maxi.y > 1.0001f;
}

void TileRange(float mini, float maxi, int32_t& low, int32_t& high) {
    // Coordinates a file got wrong (huge or not numbers) would loop over every tile between.
    auto sane = [](float f) { return std::isfinite(f) && std::fabs(f) <= 50.0f ? f : 0.0f; };
    // Yields the half-open tile range low to high - 1. Coordinates from -0.2 to 1.3 give -1 and 2,
    // so tiles -1, 0 and 1 are visited.
    low = int32_t(std::floor(sane(mini)));
    high = int32_t(std::ceil(sane(maxi)));
    // A flat box on a whole number, say 2 to 2, would give no tile; it gets the single tile 2.
    if (high <= low) high = low + 1;
}

// Takes over the part: it comes back unchanged, or it is freed and a corrected one is returned.
// The caller must go on with the returned pointer.
ZIDMeshForXFile* ZIDMeshForXFile_TileCorrector::CorrectIfNeeded(ZIDMeshForXFile* part) {
    if (!part || part->GetVertexCount() <= 0) return part;
    TD3DVector a, b;
    part->GetTexCoordBox(a, b);
    if (!TexCoordBoxNeedsCorrection(a, b)) return part;
    ZIDMeshForXFile* r = Correct(part);
    XalFree(part);
    return r;
}

// Never frees `mesh`, unlike the version for parts. `result` is the input itself when `corrected`
// is false, and otherwise whatever Correct made, which may be null.
void TMesh2_TileCorrector::CorrectIfNeeded(TMesh2* mesh, TMesh2*& result, bool& corrected) {
    result = mesh;
    corrected = false;
    if (!mesh || mesh->GetVertexCount() <= 0) return;
    TD3DVector a, b;
    mesh->GetTexCoordBox(a, b);
    corrected = TexCoordBoxNeedsCorrection(a, b);
    if (corrected) result = Correct(mesh);
}

// Keeps one clipper per vertex type, as FeedClipper refuses a clipper of another layout.
// `splitAndPair` counts only when the clipper is made; a later call with another value gets the
// existing one unchanged.
TTriangleClipperRectangleBaseSurMappingQuicker* TTileClippers::For(TXalTypeVertex* type, bool splitAndPair) {
    for (auto& c : FClippers)
        if (c.first == type) return c.second;
    auto* c = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(kCapacity, -0.00001f, type);
    c->Split = splitAndPair;
    c->Pairing = splitAndPair;
    FClippers.emplace_back(type, c);
    return c;
}

void TTileClippers::Clear() {
    for (auto& c : FClippers) XalFree(c.second);
    FClippers.clear();
}

void TMesh2_TileCorrector_Brutal::ReleaseResources() {
    FClippers.Clear();
    inherited::ReleaseResources();
}

TTriangleClipperRectangleBaseSurMappingQuicker* TMesh2_TileCorrector_Brutal::ClipperFor(TXalTypeVertex* type) {
    return FClippers.For(type, Flag);
}

// Returns a new mesh and leaves the input as it was. The result is null when there are no
// vertices, no vertex class, or nothing left in any tile.
TMesh2* TMesh2_TileCorrector_Brutal::Correct(TMesh2* mesh) {
    if (!mesh || mesh->GetVertexCount() <= 0) return nullptr;
    TD3DVector a, b;
    mesh->GetTexCoordBox(a, b);
    int32_t uLow = 0, uHigh = 0, vLow = 0, vHigh = 0;
    TileRange(a.x, b.x, uLow, uHigh);
    TileRange(a.y, b.y, vLow, vHigh);
    TXalTypeVertex* type = mesh->GetTypeVertex();
    TSuperMacNewXalD3DVertex* cls = type ? type->GetVertexClass() : nullptr;
    if (!cls) return nullptr;
    TMesh2* result = nullptr;
    // The pieces' own index buffers belong to nobody else.
    TNewList* discarded = XalNew<TNewList>();
    for (int32_t u = uLow; u < uHigh; ++u)
        for (int32_t v = vLow; v < vHigh; ++v) {
            TTriangleClipperRectangleBaseSurMappingQuicker* c = ClipperFor(type);
            c->SetRectangle(float(u), float(v), float(u + 1), float(v + 1));
            if (FeedClipper(c, mesh->VertexBuffer, mesh->IndexBuffer)) c->ClipFrom(0);
            TVertexAndIndexBuffer *vb = nullptr, *ib = nullptr;
            TakeResult(c, type, vb, ib);
            // Nothing of the mesh lies in this tile; indices without vertices would be of no use.
            if (!vb) {
                XalFree(ib);
                continue;
            }
            OffsetU = float(u);
            OffsetV = float(v);
            CurrentType = type;
            for (int32_t i = 0; i < vb->NbVertexUsed; ++i) {
                float tu = 0, tv = 0;
                // Moves the piece back to the first square: in tile u = 2, a coordinate of 2.25
                // becomes 0.25.
                cls->GetTexCoord(vb->GetVertex(i), tu, tv);
                cls->SetTexCoord(vb->GetVertex(i), tu - OffsetU, tv - OffsetV);
            }
            TMesh2* piece = TMesh2::CreateWith(vb, ib);
            // The first piece becomes the result and keeps its buffers, so it must skip the frees
            // at the end of the loop.
            if (!result) {
                result = piece;
                continue;
            }
            if (!result->Append(*piece, discarded))
                SendDebugMessage("TMesh2_TileCorrector_Brutal: a tile piece past 65536 vertices is left out");
            // Append copied the data or refused it, so the piece goes in both cases. Its buffers
            // are freed by hand because freeing the mesh does not release them.
            XalFree(piece->VertexBuffer);
            XalFree(piece->IndexBuffer);
            XalFree(piece);
        }
    // Each Append left the result's previous index buffer in this list. They were made in this
    // call and no other mesh has seen them, so they can be freed directly without the keeper.
    for (int i = 0; i < discarded->GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(discarded->GetItem(i)));
    XalFree(discarded);
    return result;
}
