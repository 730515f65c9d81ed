/*
 * Turns the frames of an animated mesh into packets of vertex records, and the packets back into
 * display meshes. MakeDifferences walks the frames in order: a part that matches no earlier
 * reference gives its mesh to a new key part, and a matching one becomes a compact part pointing
 * at that key. GetXFile later decodes a frame's parts over copies of their reference's vertices,
 * so a key part must have put its texture coordinates back into the reference before a compact
 * part copies from it. The byte counters and the maker's global pointer live in the render scene
 * context.
 */
#include "render/scene/mesh/XalXFileDifference.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/XalTypeInfo.h"
#include "qdl/model/XALBObjects.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/DifferencePacket.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperDifferenceByMesh)
XAL_IMPLEMENT_CLASS(TDifferenceByMeshBits)
XAL_IMPLEMENT_CLASS(TDifferenceByMeshNoDiff)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDifferenceByMeshBitsPasDePerte)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalXFile_Difference)
XAL_IMPLEMENT_CLASS(TXalXFile_DifferenceMaker)

void TSuperDifferenceByMesh::BindProperties(TPropertyBinder<TSuperDifferenceByMesh>& b) {
    // Bound without ownership: after a load OwnsReference stays false, so releasing the part
    // leaves the mesh alone.
    b.prop("MeshReference", &TSuperDifferenceByMesh::MeshReference);
}
void TDifferenceByMeshBitsPasDePerte::BindProperties(TPropertyBinder<TDifferenceByMeshBitsPasDePerte>& b) {
    b.prop("DifferenceByMeshReference", &TDifferenceByMeshBitsPasDePerte::DifferenceByMeshReference);
}
void TXalXFile_Difference::BindProperties(TPropertyBinder<TXalXFile_Difference>& b) {
    // The list and its items are both owned here, which is why ReleaseResources has to take out
    // the parts it frees by hand before the owned properties are released.
    b.prop("DifferenceByMeshList", &TXalXFile_Difference::DifferenceByMeshList).owned().items(TXalItemOwnership::Owns);
}

namespace {

// 1 for the lit vertex type, 0 for the unlit one, -1 for a type no packet holds.
int LitOf(TXalTypeVertex* type) {
    // Vertex types are compared by address, so a part must use the shared instances that
    // TypeVertex returns. A null type gives -1 like an unknown one, which lets callers test both
    // with one comparison.
    if (!type) return -1;
    if (type == TypeVertex(TVertexTypeKind::Vertex)) return 1;
    if (type == TypeVertex(TVertexTypeKind::Small_L_Vertex)) return 0;
    return -1;
}

// The unlit type's colour follows its position.
constexpr size_t kColourOffset = 12;

// Fills only the fields the vertex type has: a lit vertex leaves Colour at its default and an
// unlit one leaves Normal at its default.
TPacketVertex ReadVertex(TSuperMacNewXalD3DVertex* cls, const uint8_t* v, bool lit) {
    TPacketVertex r;
    cls->GetPosition(v, r.Position);
    cls->GetTexCoord(v, r.U, r.V);
    if (lit) {
        // GetNormalPtr wants a writable pointer; the cast is only there to call it, and the vertex
        // is just read.
        const float* n = cls->GetNormalPtr(const_cast<uint8_t*>(v));
        if (n) r.Normal = {n[0], n[1], n[2]};
    } else {
        // Copied as four raw bytes, so neither the alignment nor the type of the source address
        // matters.
        std::memcpy(&r.Colour, v + kColourOffset, 4);
    }
    return r;
}

// With texCoords false the coordinates already in the vertex survive. Compact parts depend on
// this, because theirs were copied from the reference and their own packet has none.
void WriteVertex(TSuperMacNewXalD3DVertex* cls, uint8_t* v, const TPacketVertex& r, bool lit, bool texCoords) {
    if (float* p = cls->GetPositionPtr(v)) {
        p[0] = r.Position.x;
        p[1] = r.Position.y;
        p[2] = r.Position.z;
    }
    if (texCoords) cls->SetTexCoord(v, r.U, r.V);
    if (lit) {
        if (float* n = cls->GetNormalPtr(v)) {
            n[0] = r.Normal.x;
            n[1] = r.Normal.y;
            n[2] = r.Normal.z;
        }
    } else {
        std::memcpy(v + kColourOffset, &r.Colour, 4);
    }
}

// Handles both kinds of frame: one that is reference-counted gives up one reference and may live
// on elsewhere, while one with a count of 0 has no other holder and is freed directly.
void ReleaseFrame(TXalXFile* x) {
    if (!x) return;
    if (x->GetRefCount() > 0) x->ReleaseRef();
    else XalFree(x);
}

}  // namespace

int64_t DifferencePacketBytes() { return RenderScene().DifferencePacketBytes; }
int64_t DecompressedMeshBytes() { return RenderScene().DecompressedMeshBytes; }

// ---- parts ----

void TSuperDifferenceByMesh::ReleaseResources() {
    // The packet goes first, through the virtual call. The mesh is freed only by the part that
    // made it a reference; the others just forget the pointer.
    ReleasePacket();
    if (OwnsReference) XalFree(MeshReference);
    MeshReference = nullptr;
    inherited::ReleaseResources();
}

void TSuperDifferenceByMesh::ApplyToBuffer(TNewXalVertexBuffer*, const TD3DVector&, const TD3DVector&) {}

int32_t TSuperDifferenceByMesh::GetPacketSize(int32_t, TXalTypeVertex*) const { return -1; }

namespace {
class TPacketAccessor : public TXalExtraAccessor {
public:
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    // A copy of the packet, the caller's.
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override {
        const TXALBBytePacket* p = static_cast<const TDifferenceByMeshBits*>(o)->Packet();
        // A part without a packet yields null, which SetObj accepts in turn as "no packet".
        return p ? TXALBBytePacket::CreateFromData(p->Bytes(), p->Size()) : nullptr;
    }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        auto* packet = dynamic_cast<TXALBBytePacket*>(v);
        // The cast gives null both for a null value and for an object of the wrong class, so v is
        // tested too: null clears the packet, a wrong class throws before the present packet is
        // touched.
        if (v && !packet) throw EDifferencePacketError("Published_BytePacket takes a byte packet");
        static_cast<TDifferenceByMeshBits*>(o)->SetPacketBytes(packet ? packet->Bytes() : nullptr, packet ? packet->Size() : 0);
    }
};
}  // namespace

void TDifferenceByMeshBits::RegisterQDLTypeInfo(TXalClassRef) {
    bool created = false;
    TXalTypeInfo& t = XalDeclareTypeInfo(TDifferenceByMeshBits::StaticClass(), created);
    // The type info may already be declared; returning here keeps the field from being added a
    // second time.
    if (!created) return;
    t.AddOwn("Published_BytePacket", TXalExtraKind::BytePacket, std::make_shared<TPacketAccessor>());
}

void TDifferenceByMeshBits::ReleaseResources() {
    ReleasePacket();
    inherited::ReleaseResources();
}

void TDifferenceByMeshBits::ReleasePacket() {
    if (!FPacket) return;
    // The size has to be subtracted while the packet still exists. A second call returns at the
    // null test above, so the total is not reduced twice when the inherited release calls this
    // again.
    RenderScene().DifferencePacketBytes -= FPacket->Size();
    XalFreeAndNil(FPacket);
}

int32_t TDifferenceByMeshBits::PacketSize() const { return FPacket ? FPacket->Size() : 0; }

int32_t TDifferenceByMeshBits::GetPacketSize(int32_t count, TXalTypeVertex* type) const {
    // An unsupported type or a negative count gives -1, while a count of 0 is valid and gives 0
    // bytes.
    const int lit = LitOf(type);
    if (lit < 0 || count < 0) return -1;
    return count * int32_t(DifferenceRecordSize(IsKeyPart(), lit == 1));
}

// The old packet is released before the new bytes are copied, so data must not point into the
// packet this part already holds. Replacing 300 bytes by 200 takes 300 off the shared total and
// then adds 200. Null data or a size of 0 or less just leaves the part without a packet.
void TDifferenceByMeshBits::SetPacketBytes(const uint8_t* data, int32_t size) {
    ReleasePacket();
    if (!data || size <= 0) return;
    auto* p = XalNew<TXALBBytePacket_GlobalAlloc>();
    p->AllocBytes(size);
    std::memcpy(p->Bytes(), data, size_t(size));
    FPacket = p;
    RenderScene().DifferencePacketBytes += size;
}

// A null source ends in the same exception as an unsupported vertex type, because its type is
// taken as null. Whether the records include texture coordinates follows from the virtual
// IsKeyPart, so the object must already be of its final class.
void TDifferenceByMeshBits::Encode(TNewXalVertexBuffer* source, const TD3DVector& centre, const TD3DVector& extent) {
    TXalTypeVertex* type = source ? source->GetTypeVertex() : nullptr;
    const int lit = LitOf(type);
    if (lit < 0) throw EDifferencePacketError("a mesh part of a vertex type no frame packet holds");
    // Must come before GetVertices: the loop steps through the buffer by the type's full vertex
    // size.
    source->Published_System->SetCompressed(false);
    TSuperMacNewXalD3DVertex* cls = type->GetVertexClass();
    const int32_t n = source->GetCount(), size = type->GetVertexSize();
    std::vector<TPacketVertex> vertices;
    vertices.reserve(size_t(n));
    const uint8_t* v = source->GetVertices();
    for (int32_t i = 0; i < n; ++i) vertices.push_back(ReadVertex(cls, v + int64_t(i) * size, lit == 1));
    const std::vector<uint8_t> bytes = EncodeDifferencePacket(vertices, IsKeyPart(), lit == 1, centre, extent);
    SetPacketBytes(bytes.data(), int32_t(bytes.size()));
}

// Runs before each decode, as the reference and the packet can come from a saved file and need not
// agree. A part whose packet was dropped fails here too, unless its reference has no vertices;
// GetXFile avoids that by returning the frame it has already built.
void TDifferenceByMeshBits::CheckShape() const {
    const ZIDMeshForXFile* ref = MeshReference;
    if (!ref) throw EDifferencePacketError("a frame part without its reference mesh");
    const int lit = LitOf(ref->GetTypeVertex());
    if (lit < 0) throw EDifferencePacketError("a frame part whose reference mesh has a vertex type no packet holds");
    // Multiplied in 64 bits, so a large vertex count cannot wrap round to a size that happens to
    // match.
    const int64_t expected = int64_t(ref->GetVertexCount()) * int64_t(DifferenceRecordSize(IsKeyPart(), lit == 1));
    if (int64_t(PacketSize()) != expected)
        throw EDifferencePacketError("a frame packet of " + std::to_string(PacketSize()) + " bytes for " +
                                     std::to_string(ref->GetVertexCount()) + " vertices (" + std::to_string(expected) +
                                     " expected)");
    // A compact part takes its texture coordinates vertex by vertex from the key's mesh, so both
    // must point at the very same mesh object; an equal vertex count would not be enough.
    if (!IsKeyPart()) {
        const auto* self = static_cast<const TDifferenceByMeshBitsPasDePerte*>(this);
        const TDifferenceByMeshNoDiff* key = self->DifferenceByMeshReference;
        if (!key || key->MeshReference != ref || !key->MeshReference ||
            key->MeshReference->GetTypeVertex() != ref->GetTypeVertex())
            throw EDifferencePacketError("a compact frame part whose key part holds another mesh");
    }
}

// Decodes in two layers: the whole reference vertex is copied first, then the packet's fields are
// written over it. What the packet lacks therefore keeps the reference's value. Note the parameter
// order, extent before centre, the reverse of Encode; both have the same type, so the compiler
// will not catch a swap.
void TDifferenceByMeshBits::ApplyToBuffer(TNewXalVertexBuffer* target, const TD3DVector& extent, const TD3DVector& centre) {
    CheckShape();
    ZIDMeshForXFile* ref = MeshReference;
    TXalTypeVertex* type = ref->GetTypeVertex();
    // The copy below moves count times vertex size bytes into target, so the same type and count
    // are what keep it within the buffer.
    if (!target || target->GetTypeVertex() != type || target->GetCount() != ref->GetVertexCount())
        throw EDifferencePacketError("a frame part decoded into a buffer of another shape");
    if (TNewXalVertexBuffer* vb = ref->GetVertexBuffer()) vb->Published_System->SetCompressed(false);
    // Has to precede the copy of the reference vertices, otherwise a compact part would copy
    // coordinates that are not there yet. This works in whatever order frames are built: if frame
    // 5 is asked for first, its compact part makes the key part of frame 0 restore the
    // coordinates.
    if (TDifferenceByMeshNoDiff* key = KeyPart(); key && !key->TexCoordsRestored()) key->RestoreTexCoords();
    const int32_t n = target->GetCount(), size = type->GetVertexSize();
    if (n > 0) std::memcpy(target->GetVertices(), ref->Vertices(), size_t(n) * size_t(size));
    const bool lit = LitOf(type) == 1;
    TSuperMacNewXalD3DVertex* cls = type->GetVertexClass();
    std::vector<TPacketVertex> decoded(static_cast<size_t>(n));
    DecodeDifferencePacket(FPacket ? FPacket->Bytes() : nullptr, size_t(PacketSize()), decoded, IsKeyPart(), lit, centre, extent);
    uint8_t* v = target->GetVertices();
    // Only a key part writes texture coordinates from its packet; for a compact part the copied
    // ones stay.
    for (int32_t i = 0; i < n; ++i) WriteVertex(cls, v + int64_t(i) * size, decoded[size_t(i)], lit, IsKeyPart());
}

TDifferenceByMeshNoDiff* TDifferenceByMeshNoDiff::CreateFromMesh(ZIDMeshForXFile* mesh, const TD3DVector& centre,
                                                                 const TD3DVector& extent) {
    auto* d = XalNew<TDifferenceByMeshNoDiff>();
    try {
        // Encoding comes before the mesh is attached, so if it throws, the new part is freed
        // without taking the mesh along and the caller still owns it.
        d->Encode(mesh ? mesh->GetVertexBuffer() : nullptr, centre, extent);
    } catch (...) {
        XalFree(d);
        throw;
    }
    d->MeshReference = mesh;
    d->OwnsReference = true;
    d->FRestored = true;  // the mesh holds its own coordinates
    return d;
}

// Needs the key's packet, so it must run before that packet is dropped. Decoding the key's own
// frame calls it first, after which FRestored spares later frames from needing the packet at all.
void TDifferenceByMeshNoDiff::RestoreTexCoords() {
    CheckShape();
    ZIDMeshForXFile* ref = MeshReference;
    TXalTypeVertex* type = ref->GetTypeVertex();
    if (TNewXalVertexBuffer* vb = ref->GetVertexBuffer()) vb->Published_System->SetCompressed(false);
    const bool lit = LitOf(type) == 1;
    const int32_t n = ref->GetVertexCount(), size = type->GetVertexSize();
    std::vector<TPacketVertex> decoded(static_cast<size_t>(n));
    // Zero centre and extent are enough here: they serve the positions, which are thrown away, and
    // only U and V are used from the result.
    DecodeDifferencePacket(Packet() ? Packet()->Bytes() : nullptr, size_t(PacketSize()), decoded, true, lit, {0, 0, 0}, {0, 0, 0});
    TSuperMacNewXalD3DVertex* cls = type->GetVertexClass();
    uint8_t* v = ref->Vertices();
    for (int32_t i = 0; i < n; ++i) cls->SetTexCoord(v + int64_t(i) * size, decoded[size_t(i)].U, decoded[size_t(i)].V);
    FRestored = true;
}

TDifferenceByMeshBitsPasDePerte* TDifferenceByMeshBitsPasDePerte::CreateFromMesh(TNewXalVertexBuffer* source,
                                                                               const TD3DVector& centre, const TD3DVector& extent,
                                                                               TDifferenceByMeshNoDiff* key) {
    auto* d = XalNew<TDifferenceByMeshBitsPasDePerte>();
    try {
        d->Encode(source, centre, extent);
    } catch (...) {
        XalFree(d);
        throw;
    }
    // The key and its mesh are borrowed, so OwnsReference stays false and both must outlive the
    // decoding of this part.
    d->DifferenceByMeshReference = key;
    d->MeshReference = key ? key->MeshReference : nullptr;
    return d;
}

// ---- frames ----

void TXalXFile_Difference::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TXalXFile_Difference>()
        .field("Published_BoundingBoxMinPoint", TXalExtraKind::Vector, &TXalXFile_Difference::Published_BoundingBoxMinPoint)
        .field("Published_BoundingBoxMaxPoint", TXalExtraKind::Vector, &TXalXFile_Difference::Published_BoundingBoxMaxPoint)
        .field("Published_RepereLocal", TXalExtraKind::Matrix, &TXalXFile_Difference::Published_RepereLocal);
}

TXalXFile_Difference::TXalXFile_Difference() {
    // During a load the list is left null for the loader to supply, since a list made here would
    // be a second one.
    if (!IsCreatingForLoad()) DifferenceByMeshList = XalNew<TNewList>();
}

void TXalXFile_Difference::ReleaseResources() {
    // The built frame goes before the parts, because its meshes were given the index buffers of
    // the reference meshes.
    ReleaseFrame(FBuilt);
    FBuilt = nullptr;
    // Compact parts first: their key parts own the meshes they borrow.
    if (DifferenceByMeshList) {
        // Pass 0 skips key parts and frees the rest; pass 1 frees the key parts, together with the
        // meshes they own. Each part is taken out of its slot and out of the list's ownership
        // before it is freed, so releasing the list afterwards does not free it again.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < DifferenceByMeshList->GetCount(); ++i) {
                auto* d = dynamic_cast<TSuperDifferenceByMesh*>(DifferenceByMeshList->GetItem(i));
                if (!d || (pass == 0) == (dynamic_cast<TDifferenceByMeshNoDiff*>(d) != nullptr)) continue;
                DifferenceByMeshList->SetItem(i, nullptr);
                DifferenceByMeshList->ForgetOwnedItem(d);
                XalFree(d);
            }
    }
    XalReleaseOwnedProperties(this, StaticClass());
    DifferenceByMeshList = nullptr;
    inherited::ReleaseResources();
}

// Once built, the frame is returned as it is: later calls ignore the extent, centre and
// keepPackets they are given.
TXalXFile* TXalXFile_Difference::GetXFile(const TD3DVector& extent, const TD3DVector& centre, const TD3DVector& uvMin,
                                          const TD3DVector& uvMax, bool keepPackets, bool& created) {
    (void)uvMin;
    (void)uvMax;
    created = false;
    if (FBuilt) return FBuilt;
    auto* x = XalNew<TXalXFile>();
    // This reference is the one held through FBuilt; ReleaseResources gives it back, as does the
    // error path below.
    x->AddRef();
    x->Published_BoundingBoxMinPoint = Published_BoundingBoxMinPoint;
    x->Published_BoundingBoxMaxPoint = Published_BoundingBoxMaxPoint;
    x->SetLocalMatrix(Published_RepereLocal);
    try {
        for (int i = 0; DifferenceByMeshList && i < DifferenceByMeshList->GetCount(); ++i) {
            auto* d = dynamic_cast<TSuperDifferenceByMesh*>(DifferenceByMeshList->GetItem(i));
            ZIDMeshForXFile* ref = d ? d->MeshReference : nullptr;
            if (!ref) throw EDifferencePacketError("a frame part without its reference mesh");
            auto* part = XalNew<ZIDMeshForXFile>();
            // The part joins the frame before it is filled, and the buffer joins the part before
            // it is decoded, so a throw leaves nothing outside the frame being released.
            x->Published_IMMeshForXFileList->Add(part);
            part->Published_TextureName = ref->Published_TextureName;
            part->SetSourceTextureName(ref->GetSourceTextureName());
            part->SemiTransparent = ref->SemiTransparent;
            part->SelfIllum = ref->SelfIllum;
            part->OpaqueSelfIllum = ref->OpaqueSelfIllum;
            part->IsSpecular = ref->IsSpecular;
            part->NoCulling = ref->NoCulling;
            part->RenderStateUseSubMode = ref->RenderStateUseSubMode;
            part->Material = ref->Material;
            // The index buffer is the reference's own, not a new one; only the vertices are made
            // per frame.
            part->SetIndexBuffer(ref->GetIndexBuffer());
            auto* vb = XalNew<TNewXalVertexBuffer>(ref->GetVertexCount(), ref->GetTypeVertex(), ref->GetClipAble());
            part->SetVertexBuffer(vb);
            d->ApplyToBuffer(vb, extent, centre);
            RenderScene().DecompressedMeshBytes += vb->GetByteSize();
        }
    } catch (...) {
        ReleaseFrame(x);
        throw;
    }
    // Waits until every part has decoded, so a failed build keeps its packets. Dropping a key
    // part's packet does not harm later frames, since its texture coordinates are in the reference
    // mesh by now.
    if (!keepPackets)
        for (int i = 0; DifferenceByMeshList && i < DifferenceByMeshList->GetCount(); ++i)
            if (auto* d = dynamic_cast<TSuperDifferenceByMesh*>(DifferenceByMeshList->GetItem(i))) d->ReleasePacket();
    FBuilt = x;
    created = true;
    return x;
}

void TXalXFile_Difference::CollectReferenceMeshes(const TXalXFile_Difference* difference, TNewList* meshes) {
    if (!difference || !difference->DifferenceByMeshList || !meshes) return;
    for (int i = 0; i < difference->DifferenceByMeshList->GetCount(); ++i) {
        auto* d = dynamic_cast<TSuperDifferenceByMesh*>(difference->DifferenceByMeshList->GetItem(i));
        // Compact parts share the mesh of their key, so the same pointer turns up repeatedly; the
        // search keeps one entry, in order of first appearance.
        if (d && d->MeshReference && meshes->IndexOf(d->MeshReference) < 0) meshes->Add(d->MeshReference);
    }
}

// ---- the maker ----

void TXalXFile_DifferenceMaker::RegisterVarGlobal() { RenderScene().DifferenceMaker = this; }

void TXalXFile_DifferenceMaker::ReleaseResources() {
    // Clears the global only if it still points here, so releasing one maker does not unregister
    // another that has taken its place.
    if (RenderScene().DifferenceMaker == this) RenderScene().DifferenceMaker = nullptr;
    inherited::ReleaseResources();
}

TXalXFile_DifferenceMaker* TXalXFile_DifferenceMaker::Global() { return RenderScene().DifferenceMaker; }

void TXalXFile_DifferenceMaker::MakeDifferences(TNewList* frames, TNewList* differences, const TD3DVector& centre,
                                                const TD3DVector& extent) {
    // The list owns the differences it holds: the old ones go, the new ones are its own.
    for (int i = 0; i < differences->GetCount(); ++i) {
        TSuperXalObject* old = differences->GetItem(i);
        differences->ForgetOwnedItem(old);
        XalFree(old);
    }
    differences->Clear();
    struct TPair {
        ZIDMeshForXFile* Mesh;
        TDifferenceByMeshNoDiff* Key;
    };
    // The references found so far, over all frames. Ten frames of two distinct parts that match
    // from frame to frame give 2 key parts and 18 compact ones.
    std::vector<TPair> pairs;
    for (int f = 0; frames && f < frames->GetCount(); ++f) {
        auto* frame = dynamic_cast<TXalXFile*>(frames->GetItem(f));
        if (!frame) continue;
        auto* diff = XalNew<TXalXFile_Difference>();
        differences->Add(diff);
        // The list owns the difference before any part is encoded, so an exception further down
        // does not leak it.
        differences->AdoptItem(diff);
        diff->Published_BoundingBoxMinPoint = frame->Published_BoundingBoxMinPoint;
        diff->Published_BoundingBoxMaxPoint = frame->Published_BoundingBoxMaxPoint;
        diff->Published_RepereLocal = frame->Published_RepereLocal;
        TNewList* parts = frame->Published_IMMeshForXFileList;
        for (int i = 0; parts && i < parts->GetCount(); ++i) {
            auto* part = dynamic_cast<ZIDMeshForXFile*>(parts->GetItem(i));
            if (!part) continue;
            const TPair* found = nullptr;
            // The first match wins, and parts seen earlier in the same frame count too, so a key
            // part can stand in the same frame as a compact part that uses it.
            for (const TPair& p : pairs)
                if (p.Mesh->SameForDifference(*part)) {
                    found = &p;
                    break;
                }
            TSuperDifferenceByMesh* made = nullptr;
            if (found) {
                made = TDifferenceByMeshBitsPasDePerte::CreateFromMesh(part->GetVertexBuffer(), centre, extent, found->Key);
            } else {
                // This part becomes a reference: out of its frame, into its key part.
                parts->SetItem(i, nullptr);
                TDifferenceByMeshNoDiff* key = nullptr;
                try {
                    key = TDifferenceByMeshNoDiff::CreateFromMesh(part, centre, extent);
                } catch (...) {
                    // At this point the mesh is in neither its frame nor a key part, so it has to
                    // be freed here.
                    XalFree(part);
                    throw;
                }
                pairs.push_back({part, key});
                made = key;
            }
            diff->DifferenceByMeshList->Add(made);
            diff->DifferenceByMeshList->AdoptItem(made);
        }
        // The slot is emptied before the frame is released so that the list never holds a dead
        // pointer, and Pack closes the gaps left by parts that became references.
        frames->SetItem(f, nullptr);
        if (parts) parts->Pack();
        ReleaseFrame(frame);
    }
    if (frames) frames->Pack();
}
