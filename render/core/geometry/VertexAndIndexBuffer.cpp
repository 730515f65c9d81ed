/*
 * Holds a mesh as one raw block of vertices, sized by its vertex type, and a list of 16-bit
 * indices, each with a capacity and a used count. The bulk copies ask Fits first and leave the
 * buffer alone when the data would not fit; the mesh manipulators get more room by replacing a
 * buffer with a larger copy. Contents leave through a geometry cache, a pooled vertex buffer or
 * byte packets. Loaded bytes are checked against the vertex type and the used counts, so these
 * must be set before the arrays. A bounding box that grows point by point serves the measures.
 */
#include "render/core/geometry/VertexAndIndexBuffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalLogger.h"
#include "qdl/model/XALBObjects.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/geometry/XalVertexBuffer.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperXalObjectWithEntierForAlgorithme)
void TSuperXalObjectWithEntierForAlgorithme::BindProperties(TPropertyBinder<TSuperXalObjectWithEntierForAlgorithme>&) {}
XAL_IMPLEMENT_CLASS(TMachineBoundingBox)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVertexAndIndexBuffer)
void TVertexAndIndexBuffer::BindProperties(TPropertyBinder<TVertexAndIndexBuffer>& b) {
    b.prop("Published_XalTypeVertex", &TVertexAndIndexBuffer::Published_XalTypeVertex);
    b.prop("Published_NbIndexUsed", &TVertexAndIndexBuffer::NbIndexUsed);
    b.prop("Published_NbVertexUsed", &TVertexAndIndexBuffer::NbVertexUsed);
}
XAL_IMPLEMENT_CLASS(TMesh_Manipulator)
XAL_IMPLEMENT_CLASS(TMesh_VertexConvertor)
XAL_IMPLEMENT_CLASS(TMesh_VertexModificator)
XAL_IMPLEMENT_CLASS(TMesh_TriangleModificator)

namespace {
// The two arrays travel as byte packets: nil when empty.
class TArrayAccessor final : public TXalExtraAccessor {
public:
    explicit TArrayAccessor(bool vertices) : FVertices(vertices) {}
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override {
        auto* b = static_cast<const TVertexAndIndexBuffer*>(o);
        std::vector<uint8_t> bytes = FVertices ? b->GetVertexArrayBytes() : b->GetIndexArrayBytes();
        if (bytes.empty()) return nullptr;
        return TXALBBytePacket::CreateFromData(bytes.data(), int32_t(bytes.size()));
    }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        auto* b = static_cast<TVertexAndIndexBuffer*>(o);
        // The cast gives null for a null value and for a wrong type alike, and the test on v tells
        // them apart. Null goes on as an array of zero bytes; a wrong type throws.
        auto* packet = dynamic_cast<TXALBBytePacket*>(v);
        if (v && !packet)
            throw EVertexAndIndexBufferError(std::string(FVertices ? "Published_VertexArray" : "Published_IndexArray") +
                                             " takes a byte packet");
        const uint8_t* bytes = packet ? packet->Bytes() : nullptr;
        const size_t length = packet ? size_t(packet->Size()) : 0;
        if (FVertices) b->SetVertexArrayBytes(bytes, length);
        else b->SetIndexArrayBytes(bytes, length);
    }

private:
    bool FVertices;
};
}  // namespace

void TVertexAndIndexBuffer::RegisterQDLTypeInfo(TXalClassRef) {
    bool created = false;
    TXalTypeInfo& t = XalDeclareTypeInfo(TVertexAndIndexBuffer::StaticClass(), created);
    // A later call finds the type already declared and stops, so the two accessors are not added
    // twice.
    if (!created) return;
    t.AddOwn("Published_VertexArray", TXalExtraKind::BytePacket, std::make_shared<TArrayAccessor>(true));
    t.AddOwn("Published_IndexArray", TXalExtraKind::BytePacket, std::make_shared<TArrayAccessor>(false));
}

// ---- construction and release ----
TVertexAndIndexBuffer::TVertexAndIndexBuffer(TXalTypeVertex* type, int32_t indexCapacity, int32_t vertexCapacity) {
    Create(type, indexCapacity, vertexCapacity);
}

void TVertexAndIndexBuffer::FreeStorage() {
    if (FVertices) GlobalFreeCounted(FVertices);
    // FSpare points into the same block as FVertices, so it is dropped and not freed by itself.
    FVertices = FSpare = nullptr;
    FIndices.clear();
    FIndices.shrink_to_fit();
    FIndexCapacity = FVertexCapacity = 0;
    // A size of -1 marks a buffer without vertex storage; other methods test for a size above 0
    // before they rely on vertices.
    FVertexSize = -1;
}

void TVertexAndIndexBuffer::AllocVertices(int32_t capacity) {
    // FVertexSize must be set before this call, and the old vertices are not carried over to the
    // new block.
    if (FVertices) GlobalFreeCounted(FVertices);
    FVertices = FSpare = nullptr;
    FVertexCapacity = capacity;
    // One vertex more: the spare slot that swaps go through.
    FVertices = static_cast<uint8_t*>(GlobalAllocCounted(size_t(capacity + 1) * size_t(FVertexSize)));
    // For 100 vertices of 32 bytes the block takes 3232 bytes and the spare slot starts at byte
    // 3200.
    FSpare = FVertices + int64_t(capacity) * FVertexSize;
}

void TVertexAndIndexBuffer::ReleaseResources() {
    // The video buffer goes back to the pool it came from and is not freed here.
    if (FVideo && FVideo->Pool) FVideo->Pool->Release(FVideo);
    FVideo = nullptr;
    FreeStorage();
    TSuperXalObjectWithEntierForAlgorithme::ReleaseResources();
}

int64_t TVertexAndIndexBuffer::GetMemorySize() const {
    int64_t n = TSuperXalObjectWithEntierForAlgorithme::GetMemorySize();
    // Counts the capacity and not the use, with the spare slot included: 100 vertices of 32 bytes
    // and 300 indices add 3232 + 600 bytes to the inherited size.
    if (FVertexSize > 0 && FVertices) n += int64_t(FVertexCapacity + 1) * FVertexSize;
    return n + int64_t(FIndexCapacity) * 2;
}

void TVertexAndIndexBuffer::Create(TXalTypeVertex* type, int32_t indexCapacity, int32_t vertexCapacity) {
    FreeStorage();
    Published_XalTypeVertex = type;
    // Without a type of known size the vertex capacity stays 0 whatever was asked, so Fits refuses
    // later vertex writes. The indices do not depend on the type.
    if (vertexCapacity > 0 && type && type->GetVertexSize() > 0) {
        FVertexSize = type->GetVertexSize();
        AllocVertices(vertexCapacity);
    }
    if (indexCapacity > 0) {
        FIndexCapacity = indexCapacity;
        FIndices.assign(size_t(indexCapacity), 0);
    }
    NbIndexUsed = NbVertexUsed = 0;
}

void TVertexAndIndexBuffer::CreateVertices(TXalTypeVertex* type, int32_t count) {
    Create(type, 0, count);
    // The vertices count as used before they hold data, so the caller has to fill them all. The
    // count stays 0 when Create made no vertex storage.
    NbVertexUsed = FVertexSize > 0 ? count : 0;
}

void TVertexAndIndexBuffer::CreateIndices(int32_t count) {
    Create(nullptr, count, 0);
    // All indices count as used at once and read 0 until they are set.
    NbIndexUsed = std::max(count, 0);
}

void TVertexAndIndexBuffer::CreateCopy(const TVertexAndIndexBuffer& other) {
    // The other buffer must not be this one, because Create frees the storage before Assign reads
    // from it.
    Create(other.Published_XalTypeVertex, other.FIndexCapacity, other.FVertexCapacity);
    Assign(other);
}

bool TVertexAndIndexBuffer::Fits(int64_t vertices, int64_t indices, const char* what) const {
    // Takes the totals after the operation, not the increments, and in 64 bits, so callers can add
    // two 32-bit counts without wrapping. A caller that touches only one array passes 0 for the
    // other.
    if (vertices <= FVertexCapacity && indices <= FIndexCapacity && vertices >= 0 && indices >= 0) return true;
    AssertFailed(false, std::string("TVertexAndIndexBuffer.") + what + " beyond the capacity");
    return false;
}

// ---- access ----
TD3DVector TVertexAndIndexBuffer::GetPosition(int32_t i) const {
    // Reads the first three floats of the vertex, so a vertex type used with this method must
    // start with the position.
    const uint8_t* v = GetVertex(i);
    return {ReadF(v, 0), ReadF(v, 4), ReadF(v, 8)};
}

void TVertexAndIndexBuffer::SetVertex(int32_t i, const void* vertex) {
    // The check is against the capacity, and the used count is not raised. A slot past the used
    // ones can thus be written first and counted afterwards, as AddVertex does.
    if (!Fits(int64_t(i) + 1, 0, "SetVertex")) return;
    // Both branches copy the same bytes; the constant length lets the compiler expand the copy in
    // place.
    if (FVertexSize == 32) std::memcpy(GetVertex(i), vertex, 32);
    else std::memcpy(GetVertex(i), vertex, size_t(FVertexSize));
}

void TVertexAndIndexBuffer::AddVertex(const void* vertex) {
    if (!Fits(int64_t(NbVertexUsed) + 1, 0, "AddVertex")) return;
    SetVertex(NbVertexUsed, vertex);
    ++NbVertexUsed;
}

void TVertexAndIndexBuffer::AddIndex(uint16_t index) {
    if (!Fits(0, int64_t(NbIndexUsed) + 1, "AddIndex")) return;
    FIndices[size_t(NbIndexUsed++)] = index;
}

void TVertexAndIndexBuffer::SetTriangle(int32_t t, uint16_t i0, uint16_t i1, uint16_t i2) {
    // Triangle 2 fills indices 6 to 8 and so needs a capacity of 9. NbIndexUsed is left as it is.
    if (!Fits(0, int64_t(t) * 3 + 3, "SetTriangle")) return;
    FIndices[size_t(3 * t)] = i0;
    FIndices[size_t(3 * t + 1)] = i1;
    FIndices[size_t(3 * t + 2)] = i2;
}

// These fixed-length copies check nothing: the slot must lie within the capacity and the vertex
// must have at least 28 or 32 bytes. On 32-byte vertices, WriteVertex28 leaves the last 4 bytes as
// they were.
void TVertexAndIndexBuffer::ReadVertex28(int32_t i, void* out) const { std::memcpy(out, GetVertex(i), 28); }
void TVertexAndIndexBuffer::WriteVertex28(int32_t i, const void* v) { std::memcpy(GetVertex(i), v, 28); }
void TVertexAndIndexBuffer::WriteVertex32(int32_t i, const void* v) { std::memcpy(GetVertex(i), v, 32); }

void TVertexAndIndexBuffer::CopyVertex(int32_t dest, int32_t source) {
    // memcpy must not be given overlapping ranges, which a slot copied onto itself would be.
    if (dest != source) std::memcpy(GetVertex(dest), GetVertex(source), size_t(FVertexSize));
}

void TVertexAndIndexBuffer::CopyVertexFrom(int32_t i, const TVertexAndIndexBuffer& other, int32_t j) {
    // The length is this buffer's vertex size, so both buffers must share one vertex layout.
    std::memcpy(GetVertex(i), other.GetVertex(j), size_t(FVertexSize));
}

void TVertexAndIndexBuffer::SwapVertices(int32_t a, int32_t b) {
    if (a == b) return;
    if (FVertexSize == 32) {
        uint8_t t[32];
        std::memcpy(t, GetVertex(a), 32);
        std::memcpy(GetVertex(a), GetVertex(b), 32);
        std::memcpy(GetVertex(b), t, 32);
        return;
    }
    const size_t n = size_t(FVertexSize);
    // All swaps of longer or shorter vertices go through the one spare slot, so two threads must
    // not swap in the same buffer at once.
    std::memcpy(FSpare, GetVertex(a), n);
    std::memcpy(GetVertex(a), GetVertex(b), n);
    std::memcpy(GetVertex(b), FSpare, n);
}

bool TVertexAndIndexBuffer::Reserve(int32_t vertexCount, int32_t indexCount, uint8_t*& vertices, uint16_t*& indices,
                                    int32_t& firstVertex) {
    vertices = nullptr;
    indices = nullptr;
    firstVertex = NbVertexUsed;
    // Refuses without the assertion that Fits raises, so a caller can use it to ask for room.
    // Nothing is changed on refusal, even if only one of the arrays is too small.
    if (int64_t(NbVertexUsed) + vertexCount > FVertexCapacity || int64_t(NbIndexUsed) + indexCount > FIndexCapacity ||
        vertexCount < 0 || indexCount < 0)
        return false;
    vertices = FVertices ? GetVertex(NbVertexUsed) : nullptr;
    indices = FIndices.data() + NbIndexUsed;
    // With 4 vertices in use, a request for 3 returns firstVertex 4 and a pointer to slot 4, and
    // leaves 7 in use. The new entries count as used before the caller has written them.
    NbVertexUsed += vertexCount;
    NbIndexUsed += indexCount;
    return true;
}

// ---- bulk copies ----
void TVertexAndIndexBuffer::Assign(const TVertexAndIndexBuffer& other) {
    // The type and the capacity of this buffer stay as they are, and the copy length comes from
    // its own vertex size, so both buffers need the same layout. A refusal leaves the old contents
    // whole.
    if (!Fits(other.NbVertexUsed, other.NbIndexUsed, "Assign")) return;
    if (other.NbVertexUsed > 0) std::memcpy(FVertices, other.FVertices, size_t(other.NbVertexUsed) * size_t(FVertexSize));
    if (other.NbIndexUsed > 0) std::memcpy(FIndices.data(), other.FIndices.data(), size_t(other.NbIndexUsed) * 2);
    NbVertexUsed = other.NbVertexUsed;
    NbIndexUsed = other.NbIndexUsed;
}

namespace {
// The other's indices after ours, raised by our previous vertex count when we already have
// indices (an index-less buffer takes them as they are).
void AppendIndices(uint16_t* dest, int32_t usedBefore, const uint16_t* src, int32_t n, int32_t shift) {
    if (usedBefore == 0) {
        std::memcpy(dest, src, size_t(n) * 2);
        return;
    }
    // With 4 vertices in front, indices 0, 1, 2 become 4, 5, 6. The sum is cut to 16 bits, so the
    // raised indices must not pass 65535.
    for (int32_t i = 0; i < n; ++i) dest[i] = uint16_t(src[i] + shift);
}
}  // namespace

void TVertexAndIndexBuffer::Append(const TVertexAndIndexBuffer& other) {
    if (!Fits(int64_t(NbVertexUsed) + other.NbVertexUsed, int64_t(NbIndexUsed) + other.NbIndexUsed, "Append")) return;
    if (other.NbVertexUsed > 0)
        std::memcpy(GetVertex(NbVertexUsed), other.FVertices, size_t(other.NbVertexUsed) * size_t(FVertexSize));
    // Has to run before the counts go up, because both the place to write and the shift come from
    // the old counts.
    AppendIndices(FIndices.data() + NbIndexUsed, NbIndexUsed, other.FIndices.data(), other.NbIndexUsed, NbVertexUsed);
    NbVertexUsed += other.NbVertexUsed;
    NbIndexUsed += other.NbIndexUsed;
}

void TVertexAndIndexBuffer::SetIndices(const uint16_t* indices, int32_t n) {
    // The indices are stored as given, without a shift, and replace the old ones. Fits also
    // refuses a negative n.
    if (!Fits(0, n, "SetIndices")) return;
    if (n > 0) std::memcpy(FIndices.data(), indices, size_t(n) * 2);
    NbIndexUsed = n;
}

void TVertexAndIndexBuffer::CopyIndicesFrom(const TVertexAndIndexBuffer& other) {
    SetIndices(other.FIndices.data(), other.NbIndexUsed);
}

void TVertexAndIndexBuffer::LoadVertices(const TVertexAndIndexBuffer& source, IIXalVertexModifior* modifier,
                                         int32_t argument) {
    if (!Fits(source.NbVertexUsed, 0, "LoadVertices")) return;
    // The modifier reads a vertex from the source and writes one into this buffer, so the two
    // layouts may differ. Without a modifier the bytes are copied, which needs equal layouts.
    if (modifier) {
        for (int32_t i = 0; i < source.NbVertexUsed; ++i) modifier->ModifyVertex(source.GetVertex(i), argument, GetVertex(i));
    } else if (source.NbVertexUsed > 0) {
        std::memcpy(FVertices, source.FVertices, size_t(source.NbVertexUsed) * size_t(FVertexSize));
    }
    NbVertexUsed = source.NbVertexUsed;
}

void TVertexAndIndexBuffer::AssignConverted(const TVertexAndIndexBuffer& source, IIXalVertexModifior* modifier,
                                            int32_t argument) {
    // Both counts are tested up front; otherwise the vertices could be replaced and the indices
    // then refused, leaving a mix of two meshes.
    if (!Fits(source.NbVertexUsed, source.NbIndexUsed, "AssignConverted")) return;
    LoadVertices(source, modifier, argument);
    CopyIndicesFrom(source);
}

void TVertexAndIndexBuffer::AppendConverted(const TVertexAndIndexBuffer& source, IIXalVertexModifior* modifier,
                                            int32_t argument) {
    if (!Fits(int64_t(NbVertexUsed) + source.NbVertexUsed, int64_t(NbIndexUsed) + source.NbIndexUsed, "AppendConverted"))
        return;
    for (int32_t i = 0; i < source.NbVertexUsed; ++i) {
        if (modifier) modifier->ModifyVertex(source.GetVertex(i), argument, GetVertex(NbVertexUsed + i));
        else std::memcpy(GetVertex(NbVertexUsed + i), source.GetVertex(i), size_t(FVertexSize));
    }
    // The shift is this buffer's vertex count before the append, so the counts below must be
    // raised after this call.
    AppendIndices(FIndices.data() + NbIndexUsed, NbIndexUsed, source.FIndices.data(), source.NbIndexUsed, NbVertexUsed);
    NbVertexUsed += source.NbVertexUsed;
    NbIndexUsed += source.NbIndexUsed;
}

void TVertexAndIndexBuffer::ConvertVertices(IIXalVertexModifior* modifier, int32_t argument) {
    if (!modifier) return;
    // Input and output are the same slot, so the modifier must read what it needs before it writes
    // over it.
    for (int32_t i = 0; i < NbVertexUsed; ++i) modifier->ModifyVertex(GetVertex(i), argument, GetVertex(i));
}

void TVertexAndIndexBuffer::TransformPositions(const TD3DMatrix& m) {
    for (int32_t i = 0; i < NbVertexUsed; ++i) {
        // The position is read whole before any coordinate is written back. Whatever else the
        // vertex holds, a normal for instance, is not transformed.
        TD3DVector p = GetPosition(i), out;
        VecTransformPoint(p, m, out);
        uint8_t* v = GetVertex(i);
        WriteF(v, 0, out.x);
        WriteF(v, 4, out.y);
        WriteF(v, 8, out.z);
    }
}

// ---- measures ----
void TVertexAndIndexBuffer::GetBounds(TD3DVector& mini, TD3DVector& maxi) const {
    TMachineBoundingBox box;
    // With no vertices in use, the caller gets the corners of a box that took no points.
    for (int32_t i = 0; i < NbVertexUsed; ++i) box.AddPoint(GetPosition(i));
    mini = box.Min;
    maxi = box.Max;
}

void TVertexAndIndexBuffer::GetTexCoordBounds(TD3DVector& mini, TD3DVector& maxi) const {
    TMachineBoundingBox box;
    TSuperMacNewXalD3DVertex* cls = Published_XalTypeVertex ? Published_XalTypeVertex->GetVertexClass() : nullptr;
    // Without a vertex type or vertex class the loop does not run, and the corners are again those
    // of an unused box.
    for (int32_t i = 0; cls && i < NbVertexUsed; ++i) box.AddPoint(cls->GetVertexTexCoordVector(GetVertex(i)));
    mini = box.Min;
    maxi = box.Max;
}

bool TVertexAndIndexBuffer::SameContent(const TVertexAndIndexBuffer& other) const {
    if (NbVertexUsed != other.NbVertexUsed || NbIndexUsed != other.NbIndexUsed) return false;
    // Vertex sizes matter only when there are vertices. The comparison is by bytes, so 0.0 and
    // -0.0 differ, while capacities and unused slots play no part.
    if (NbVertexUsed > 0 &&
        (FVertexSize != other.FVertexSize || std::memcmp(FVertices, other.FVertices, size_t(NbVertexUsed) * size_t(FVertexSize)) != 0))
        return false;
    return NbIndexUsed == 0 || std::memcmp(FIndices.data(), other.FIndices.data(), size_t(NbIndexUsed) * 2) == 0;
}

// ---- drawing ----
void TVertexAndIndexBuffer::CopyPartsToCache(const TVertexAndIndexBuffer& vb, IIGeometryCache* cache,
                                             const TVertexAndIndexBuffer& ib) {
    int32_t base = 0;
    uint16_t* indices = nullptr;
    uint8_t* vertices = nullptr;
    // Vertices and indices may come from two buffers, so one vertex set can be drawn with another
    // index list. A refused reservation ends the copy before anything is written or committed.
    if (!cache || !cache->ReserveGeometry(vb.Published_XalTypeVertex, vb.NbVertexUsed, ib.NbIndexUsed, base, indices,
                                          vertices))
        return;
    if (vb.NbVertexUsed > 0) std::memcpy(vertices, vb.FVertices, size_t(vb.NbVertexUsed) * size_t(vb.FVertexSize));
    // The indices count from the start of vb, while the cache placed its first vertex at `base`:
    // with a base of 200, index 3 is written as 203.
    for (int32_t i = 0; i < ib.NbIndexUsed; ++i) indices[i] = uint16_t(ib.FIndices[size_t(i)] + base);
    cache->CommitGeometry();
}

void TVertexAndIndexBuffer::CopyToCache(IIGeometryCache* cache) const { CopyPartsToCache(*this, cache, *this); }

void TVertexAndIndexBuffer::CreateOrUpdateXalVertexBuffer() {
    // The video buffer is exchanged only when it is too small: one with a Count of 100 still
    // serves 40 vertices, but goes back to its pool when 120 are in use.
    if (FVideo && FVideo->Count < NbVertexUsed) {
        FVideo->Pool->Release(FVideo);
        FVideo = nullptr;
    }
    // Without a vertex type or a pool FVideo stays null, and the method ends without an upload.
    if (!FVideo && Published_XalTypeVertex && Published_XalTypeVertex->VertexBuffer_Clip_Pool)
        FVideo = Published_XalTypeVertex->VertexBuffer_Clip_Pool->Acquire(NbVertexUsed);
    if (!FVideo) return;
    // A buffer whose device buffer went with a device reset gets a new one.
    if (!FVideo->Recreate()) return;
    FVideo->NbVertexUsed = NbVertexUsed;
    uint8_t* p = FVideo->Lock();
    // FVideo is kept after a failed lock, so a later call can try the upload again.
    if (!p) {
        SendDebugMessage(
            "Buffer = nil in TVertexAndIndexBuffer.CreateOrUpdateXalVertexBuffer. Should restard video soon");
        return;
    }
    if (NbVertexUsed > 0) std::memcpy(p, FVertices, size_t(NbVertexUsed) * size_t(FVertexSize));
    FVideo->Unlock();
}

// ---- data-language form ----
std::vector<uint8_t> TVertexAndIndexBuffer::GetVertexArrayBytes() const {
    // Only the used vertices are given out, without the unused capacity and the spare slot.
    if (NbVertexUsed <= 0 || !FVertices) return {};
    return std::vector<uint8_t>(FVertices, FVertices + int64_t(NbVertexUsed) * FVertexSize);
}

void TVertexAndIndexBuffer::SetVertexArrayBytes(const uint8_t* bytes, size_t length) {
    if (!Published_XalTypeVertex || Published_XalTypeVertex->GetVertexSize() <= 0) {
        // An empty array without a vertex type is accepted, as in a buffer that holds only
        // indices.
        if (length == 0) return;
        throw EVertexAndIndexBufferError("TVertexAndIndexBuffer: Published_VertexArray without a vertex type");
    }
    const int32_t size = Published_XalTypeVertex->GetVertexSize();
    // The length must match exactly: 3 vertices of 32 bytes take 96 bytes. The test comes before
    // AllocVertices, so a mismatch leaves the old vertices in place.
    if (NbVertexUsed < 0 || length != size_t(NbVertexUsed) * size_t(size))
        throw EVertexAndIndexBufferError("TVertexAndIndexBuffer: Published_VertexArray holds " + std::to_string(length) +
                                         " bytes for " + std::to_string(NbVertexUsed) + " vertices of " +
                                         std::to_string(size) + " bytes");
    FVertexSize = size;
    // The capacity becomes exactly the used count, so a loaded buffer has no room for further
    // vertices.
    AllocVertices(NbVertexUsed);
    if (length) std::memcpy(FVertices, bytes, length);
}

std::vector<uint8_t> TVertexAndIndexBuffer::GetIndexArrayBytes() const {
    if (NbIndexUsed <= 0) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(FIndices.data());
    return std::vector<uint8_t>(p, p + int64_t(NbIndexUsed) * 2);
}

void TVertexAndIndexBuffer::SetIndexArrayBytes(const uint8_t* bytes, size_t length) {
    if (NbIndexUsed < 0 || length != size_t(NbIndexUsed) * 2)
        throw EVertexAndIndexBufferError("TVertexAndIndexBuffer: Published_IndexArray holds " + std::to_string(length) +
                                         " bytes for " + std::to_string(NbIndexUsed) + " indices");
    // The vertex array comes first in data: indices must stay within its vertices.
    if (FVertexSize > 0)
        for (size_t i = 0; i < length / 2; ++i) {
            // The low byte comes first: bytes 0x34 and 0x12 make index 0x1234.
            const uint16_t index = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
            if (index >= NbVertexUsed) ThrowIndexBeyond(int32_t(i), index);
        }
    // Storage changes only after the whole list has passed, so a throw leaves the old indices in
    // place.
    FIndexCapacity = NbIndexUsed;
    FIndices.assign(size_t(NbIndexUsed), 0);
    if (length) std::memcpy(FIndices.data(), bytes, length);
}

void TVertexAndIndexBuffer::ThrowIndexBeyond(int32_t i, uint16_t index) const {
    throw EVertexAndIndexBufferError("TVertexAndIndexBuffer: index " + std::to_string(i) + " is " +
                                     std::to_string(index) + ", beyond the " + std::to_string(NbVertexUsed) +
                                     " vertices");
}

void TVertexAndIndexBuffer::XalLoaded() {
    TSuperXalObjectWithEntierForAlgorithme::XalLoaded();
    // Catches a count whose array never came: its capacity is then still 0 while the count is
    // above it.
    if (NbVertexUsed < 0 || NbVertexUsed > FVertexCapacity || NbIndexUsed < 0 || NbIndexUsed > FIndexCapacity)
        throw EVertexAndIndexBufferError("TVertexAndIndexBuffer: used counts " + std::to_string(NbVertexUsed) + " / " +
                                         std::to_string(NbIndexUsed) + " without the arrays that hold them");
    // Repeats the test of the index setter, which is skipped there as long as FVertexSize is not
    // known, that is, when the indices were set before the vertices.
    if (FVertexSize > 0)
        for (int32_t i = 0; i < NbIndexUsed; ++i)
            if (FIndices[size_t(i)] >= NbVertexUsed) ThrowIndexBeyond(i, FIndices[size_t(i)]);
}

// ---- bounding box ----
void TMachineBoundingBox::AddPoint(const TD3DVector& p) {
    // The first point becomes both corners, so the initial Min and Max never mix with real
    // coordinates.
    if (Empty) {
        Min = Max = p;
        Empty = false;
        return;
    }
    // A NaN coordinate is taken as a minimum, as the comparison "not greater or equal" says.
    if (!(p.x >= Min.x)) Min.x = p.x;
    if (!(p.y >= Min.y)) Min.y = p.y;
    if (!(p.z >= Min.z)) Min.z = p.z;
    if (p.x > Max.x) Max.x = p.x;
    if (p.y > Max.y) Max.y = p.y;
    if (p.z > Max.z) Max.z = p.z;
}

void TMachineBoundingBox::AddPoints(const TD3DVector* points, int32_t n) {
    for (int32_t i = n; i >= 0; --i) AddPoint(points[i]);
}

void TMachineBoundingBox::AddBox(const TD3DVector& a, const TD3DVector& b) {
    // All combinations of the coordinates are added, so a and b may be any two opposite corners
    // and need not be sorted.
    AddPoint({a.x, a.y, a.z});
    AddPoint({b.x, a.y, a.z});
    AddPoint({a.x, b.y, a.z});
    AddPoint({b.x, b.y, a.z});
    // Tells how many corners this one box gave; it is set and not summed over calls.
    PointsAdded = 4;
    // In a flat box the other four corners would repeat the first four.
    if (a.z == b.z) return;
    AddPoint({a.x, a.y, b.z});
    AddPoint({b.x, a.y, b.z});
    AddPoint({a.x, b.y, b.z});
    AddPoint({b.x, b.y, b.z});
    PointsAdded = 8;
}

void TMachineBoundingBox::AddTransformedPoint(const TD3DVector& p, const TD3DMatrix& m) {
    TD3DVector out;
    VecTransformPoint(p, m, out);
    AddPoint(out);
}

void TMachineBoundingBox::AddTransformedBox(const TD3DVector& a, const TD3DVector& b, const TD3DMatrix& m) {
    // Every corner is transformed, because a rotation can make any of them the outermost. The flat
    // square from (-1, -1) to (1, 1), turned by 45 degrees, gets its width of 2.83 from the other
    // two corners; a and b alone would give a width of 0. PointsAdded is not touched here.
    AddTransformedPoint({a.x, a.y, a.z}, m);
    AddTransformedPoint({b.x, a.y, a.z}, m);
    AddTransformedPoint({a.x, b.y, a.z}, m);
    AddTransformedPoint({b.x, b.y, a.z}, m);
    if (a.z == b.z) return;
    AddTransformedPoint({a.x, a.y, b.z}, m);
    AddTransformedPoint({b.x, a.y, b.z}, m);
    AddTransformedPoint({a.x, b.y, b.z}, m);
    AddTransformedPoint({b.x, b.y, b.z}, m);
}

// ---- manipulators ----
TVertexAndIndexBuffer* TMesh_Manipulator::CreateBuffer(TXalTypeVertex* type, int32_t indexCapacity,
                                                      int32_t vertexCapacity) {
    return XalNew<TVertexAndIndexBuffer>(type, indexCapacity, vertexCapacity);
}

TVertexAndIndexBuffer* TMesh_Manipulator::Duplicate(const TVertexAndIndexBuffer& buffer, int32_t indexCapacity,
                                                    int32_t vertexCapacity) {
    // The new buffer passes to the caller. Capacities below the used counts of the original make
    // Assign refuse, and the copy then stays empty.
    TVertexAndIndexBuffer* b = CreateBuffer(buffer.GetTypeVertex(), indexCapacity, vertexCapacity);
    b->Assign(buffer);
    return b;
}

namespace {
TVertexAndIndexBuffer* Grow(TMesh_Manipulator& m, TVertexAndIndexBuffer* dest, int64_t vertices, int64_t indices) {
    // Gives dest back when it has room, else a larger copy with the old buffer freed, so the
    // caller must go on with the returned pointer. Each growth hook receives the larger of the
    // need and the present capacity: if 50 vertices are needed and 80 fit, it is asked about 80.
    if (vertices <= dest->GetVertexCapacity() && indices <= dest->GetIndexCapacity()) return dest;
    TVertexAndIndexBuffer* grown = m.Duplicate(*dest, m.GrowIndexCapacity(int32_t(std::max<int64_t>(indices, dest->GetIndexCapacity()))),
                                               m.GrowVertexCapacity(int32_t(std::max<int64_t>(vertices, dest->GetVertexCapacity()))));
    XalFree(dest);
    return grown;
}
}  // namespace

TVertexAndIndexBuffer* TMesh_VertexModificator::Apply(const TVertexAndIndexBuffer& source, TVertexAndIndexBuffer* dest) {
    // A buffer made here has exactly the room needed, so Grow hands it straight back. A dest
    // passed in may be freed by Grow, and the caller has to replace its pointer with the returned
    // one.
    if (!dest) dest = CreateBuffer(TypeVertex, source.NbIndexUsed, source.NbVertexUsed);
    dest = Grow(*this, dest, int64_t(dest->NbVertexUsed) + source.NbVertexUsed,
                int64_t(dest->NbIndexUsed) + source.NbIndexUsed);
    AppendModified(source, dest);
    return dest;
}

TVertexAndIndexBuffer* TMesh_TriangleModificator::Reserve(TVertexAndIndexBuffer* dest, int32_t vertexCount,
                                                          int32_t indexCount) {
    if (!dest) return CreateBuffer(DestType, indexCount, vertexCount);
    // Only makes room: the used counts stay as they are until vertices and indices are really
    // added. As in Apply, the old pointer may be gone afterwards.
    return Grow(*this, dest, int64_t(dest->NbVertexUsed) + vertexCount, int64_t(dest->NbIndexUsed) + indexCount);
}
