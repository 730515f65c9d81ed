/*
 * Holds the geometry, material record and display resources of one mesh part, with the operations
 * that load, copy, merge, clip, scale and compare parts. Loading checks the published shape and
 * indices, may swap the texture name for a grouped one, and then allocates a vertex buffer of that
 * shape. Code that touches geometry goes through Vertices and Indices, which uncompress the system
 * copy first, while the display criterion makes both buffers resident and sets them on the device.
 * Buffers and textures are reference-counted and can be shared between parts. Texture rectangles
 * sit in a dictionary of the render scene context, loaded on first need, and the vertex
 * modificators rewrite coordinates or positions vertex by vertex.
 */
#include "render/scene/mesh/MeshForXFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/containers/XalDico.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/loading/XalRessource.h"
#include "qdl/model/XALBObjects.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"

XAL_IMPLEMENT_CLASS(TDisplayCritereIMMeshForXFile)
XAL_MARK_INTERNAL(TDisplayCritereIMMeshForXFile)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(ZIDMeshForXFile)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXFileMaterial)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureInfo_MinUV)
XAL_IMPLEMENT_CLASS(TMesh_VertexModificator_IIXalVertexModifior)
XAL_IMPLEMENT_CLASS(TVIBModifior_ZIDMeshForXfile)
XAL_IMPLEMENT_CLASS(TMesh_VertexModificator_ScaleVertex)

void ZIDMeshForXFile::BindProperties(TPropertyBinder<ZIDMeshForXFile>& b) {
    // The index buffer goes through its setter so that a loaded buffer gains a reference like any
    // other. Of the vertex buffer only the count, type and clip flag are published; XalLoaded
    // builds the buffer from them.
    b.prop("Published_XalIndexBuffer", &ZIDMeshForXFile::GetPublishedIndexBuffer, &ZIDMeshForXFile::SetIndexBuffer);
    b.prop("Published_TextureName", &ZIDMeshForXFile::Published_TextureName);
    b.prop("SemiTransparent", &ZIDMeshForXFile::SemiTransparent);
    b.prop("SelfIllum", &ZIDMeshForXFile::SelfIllum);
    b.prop("OpaqueSelfIllum", &ZIDMeshForXFile::OpaqueSelfIllum);
    b.prop("IsSpecular", &ZIDMeshForXFile::IsSpecular);
    b.prop("NoCulling", &ZIDMeshForXFile::NoCulling);
    b.prop("RenderStateUseSubMode", &ZIDMeshForXFile::RenderStateUseSubMode);
    b.prop("Published_XalVertexBuffer_NBVertex", &ZIDMeshForXFile::Published_XalVertexBuffer_NBVertex);
    b.prop("Published_XalVertexBuffer_XalTypeVertex", &ZIDMeshForXFile::Published_XalVertexBuffer_XalTypeVertex);
    b.prop("Published_XalVertexBuffer_ClipAble", &ZIDMeshForXFile::Published_XalVertexBuffer_ClipAble);
}
void TXFileMaterial::BindProperties(TPropertyBinder<TXFileMaterial>& b) {
    b.prop("Published_Material", &TXFileMaterial::Published_Material).owned();
    b.prop("Diffuse", &TXFileMaterial::Diffuse);
    b.prop("Specular", &TXFileMaterial::Specular);
    b.prop("SelfIllum", &TXFileMaterial::SelfIllum);
    b.prop("NoCulling", &TXFileMaterial::NoCulling);
    b.prop("XalIgnoreMaterial", &TXFileMaterial::XalIgnoreMaterial);
    b.prop("OpaqueSelfIllum", &TXFileMaterial::OpaqueSelfIllum);
}
void TTextureInfo_MinUV::BindProperties(TPropertyBinder<TTextureInfo_MinUV>& b) {
    b.prop("FileName", &TTextureInfo_MinUV::FileName);
    b.prop("minU", &TTextureInfo_MinUV::minU);
    b.prop("minV", &TTextureInfo_MinUV::minV);
    b.prop("maxU", &TTextureInfo_MinUV::maxU);
    b.prop("maxV", &TTextureInfo_MinUV::maxV);
}

namespace {
constexpr size_t kMaterialBytes = sizeof(platform::TDeviceMaterial);

// The device material travels as a raw 68-byte block.
class TMaterialAccessor final : public TXalExtraAccessor {
public:
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override {
        auto* p = static_cast<const ZIDMeshForXFile*>(o);
        return TXALBBytePacket::CreateFromData(reinterpret_cast<const uint8_t*>(&p->Material), int32_t(kMaterialBytes));
    }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        auto* p = static_cast<ZIDMeshForXFile*>(o);
        auto* packet = dynamic_cast<TXALBBytePacket*>(v);
        // A null value, an object of another class and a packet of another size all throw, so the
        // copy below cannot read past the packet.
        if (!packet || size_t(packet->Size()) != kMaterialBytes)
            throw EMeshForXFileLoadError("Published_Material takes a block of " + std::to_string(kMaterialBytes) +
                                         " bytes");
        std::memcpy(&p->Material, packet->Bytes(), kMaterialBytes);
    }
};

bool ColoursNear(const platform::TColorValue& a, const platform::TColorValue& b) { return SameColorValue(a, b); }

// Only the four colours count, each compared by SameColorValue; a difference elsewhere in the
// block does not separate two materials.
bool SameRecordColours(const platform::TDeviceMaterial& a, const platform::TDeviceMaterial& b) {
    return ColoursNear(a.Diffuse, b.Diffuse) && ColoursNear(a.Specular, b.Specular) &&
           ColoursNear(a.Ambient, b.Ambient) && ColoursNear(a.Emissive, b.Emissive);
}

// Folds ASCII letters only ('a', 97, becomes 'A', 65). Other bytes, such as accented letters, must
// match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Gives load errors something to print for a part without a database name.
std::string PartName(const ZIDMeshForXFile* p) {
    const std::string n = GetQDLName(p);
    return n.empty() ? std::string("mesh part") : n;
}
}  // namespace

void ZIDMeshForXFile::RegisterQDLTypeInfo(TXalClassRef) {
    bool created = false;
    TXalTypeInfo& t = XalDeclareTypeInfo(ZIDMeshForXFile::StaticClass(), created);
    // The accessor is added only by the call that created the type info, so repeated registration
    // does not add it twice.
    if (!created) return;
    t.AddOwn("Published_Material", TXalExtraKind::BytePacket, std::make_shared<TMaterialAccessor>());
}

// ---- the display criterion ----
void TDisplayCritereIMMeshForXFile::Apply() {
    if (!FPart) return;
    TNewXalIndexBuffer* ib = FPart->GetIndexBuffer();
    TNewXalVertexBuffer* vb = FPart->GetVertexBuffer();
    // A part lacking either buffer changes nothing on the device.
    if (!ib || !vb) return;
    TIBVideoManagor* im = IBVideoManagor();
    TVBVideoManagor* vm = VBVideoManagor();
    if (!im || !vm) return;
    // A copy that cannot be made skips this draw; the managers report it.
    if (!im->MakeResident(ib) || !vm->MakeResident(vb)) return;
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) {
        // Both copies are resident by now, so this never sets the vertices of one part beside the
        // indices of another.
        w->SetVertexSource(vb->Video);
        w->SetIndexSource(ib->Video, 0);
    }
}

// ---- the part ----
ZIDMeshForXFile::ZIDMeshForXFile() { FCritere = XalNew<TDisplayCritereIMMeshForXFile>(this); }

// Delegates to the default constructor first, so a part built this way has its criterion too.
ZIDMeshForXFile::ZIDMeshForXFile(int32_t vertexCount, TXalTypeVertex* type, int32_t indexCount) : ZIDMeshForXFile() {
    SetVertexBuffer(XalNew<TNewXalVertexBuffer>(vertexCount, type, true));
    SetIndexBuffer(XalNew<TNewXalIndexBuffer>(indexCount));
}

ZIDMeshForXFile* ZIDMeshForXFile::CreateCopy(const ZIDMeshForXFile& other) {
    auto* p = XalNew<ZIDMeshForXFile>();
    if (other.FVertexBuffer) {
        // This uncompresses the source's own system copy, so the source buffer changes state
        // although the part is passed as const. The index buffer below is treated the same way.
        other.FVertexBuffer->Published_System->SetCompressed(false);
        p->SetVertexBuffer(TNewXalVertexBuffer::CreateCopy(*other.FVertexBuffer));
    }
    if (other.Published_XalIndexBuffer) {
        other.Published_XalIndexBuffer->Published_System->SetCompressed(false);
        p->SetIndexBuffer(TNewXalIndexBuffer::CreateCopy(*other.Published_XalIndexBuffer));
    }
    // Texture references, the render state and the ZIDMaterial are not carried over. GetMaterial
    // rebuilds the material from the copied record on first use, and SetDisplayResources has to
    // supply the others.
    p->Published_TextureName = other.Published_TextureName;
    p->FSourceTextureName = other.FSourceTextureName;
    p->Material = other.Material;
    p->SemiTransparent = other.SemiTransparent;
    p->SelfIllum = other.SelfIllum;
    p->OpaqueSelfIllum = other.OpaqueSelfIllum;
    p->IsSpecular = other.IsSpecular;
    p->NoCulling = other.NoCulling;
    return p;
}

void ZIDMeshForXFile::ReleaseResources() {
    ReleaseBuffers();
    MeshReleaseRef(FTexture);
    MeshReleaseRef(FEnvTexture);
    // The render state is a borrowed pointer and is only dropped, whereas the material and the
    // criterion belong to the part and are freed.
    FRenderState = nullptr;
    XalFreeAndNil(FMaterial);
    XalFreeAndNil(FCritere);
    inherited::ReleaseResources();
}

// A bad shape throws EMeshForXFileLoadError before the texture name or the vertex buffer is
// touched. The vertex buffer made at the end has the published count and type; no vertex data is
// read here.
void ZIDMeshForXFile::XalLoaded() {
    inherited::XalLoaded();
    // The shape comes from a file: check it before anything trusts it.
    const int32_t n = Published_XalVertexBuffer_NBVertex;
    TXalTypeVertex* type = Published_XalVertexBuffer_XalTypeVertex;
    if (n < 0 || n > kMaxMeshVertices)
        throw EMeshForXFileLoadError(PartName(this) + ": vertex count " + std::to_string(n) + " outside 0.." +
                                     std::to_string(kMaxMeshVertices));
    // Zero vertices may come without a type, in which case no vertex buffer is made below.
    if (n > 0 && (!type || type->GetVertexSize() <= 0))
        throw EMeshForXFileLoadError(PartName(this) + ": " + std::to_string(n) + " vertices of no vertex type");
    if (TNewXalIndexBuffer* ib = Published_XalIndexBuffer) {
        // The indices must be uncompressed before the checks below read them.
        if (ib->Published_System) ib->Published_System->SetCompressed(false);
        const uint16_t* ix = ib->GetIndices();
        const int32_t count = ib->GetCount();
        if (count % 3 != 0)
            throw EMeshForXFileLoadError(PartName(this) + ": " + std::to_string(count) +
                                         " indices do not make whole triangles");
        // With 4 vertices, indices 0 to 3 pass and 4 throws; with no vertices, a single index is
        // already an error. Later code uses the indices without checking them again.
        for (int32_t i = 0; i < count; ++i)
            if (ix[i] >= n)
                throw EMeshForXFileLoadError(PartName(this) + ": index " + std::to_string(ix[i]) + " at " +
                                             std::to_string(i) + " beyond its " + std::to_string(n) + " vertices");
    }
    if (TCompTextureGrouperHandler* h = TextureGrouperHandler(); h && !Published_TextureName.empty()) {
        const std::string grouped =
            TTSEncaps::GetBitmapFile(h->FindTextureSmall(Published_TextureName), Published_TextureName);
        // The grouped name is taken only if it differs and its file exists; otherwise the part
        // keeps its own texture. The original name is saved because RefreshTextureReference looks
        // the texture up by it again.
        if (grouped != Published_TextureName && platform::FileExists(grouped)) {
            FSourceTextureName = Published_TextureName;
            Published_TextureName = grouped;
        }
    }
    // A part that already holds vertices of that shape keeps them.
    if (type && !(FVertexBuffer && FVertexBuffer->GetCount() == n && FVertexBuffer->GetTypeVertex() == type))
        SetVertexBuffer(XalNew<TNewXalVertexBuffer>(n, type, Published_XalVertexBuffer_ClipAble));
}

void ZIDMeshForXFile::EnumerateRessources(TNewList* list) {
    if (Published_TextureName.empty() || !list) return;
    // The cast is unchecked, so the caller must pass a TRessourceList even though the parameter is
    // a plain TNewList.
    TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), static_cast<TRessourceList*>(list),
                             Published_TextureName);
}

// Without a buffer only the count falls to 0. The type and clip flag keep their last values, and
// GetTypeVertex and GetClipAble fall back on them.
void ZIDMeshForXFile::RefreshShape() {
    Published_XalVertexBuffer_NBVertex = FVertexBuffer ? FVertexBuffer->GetCount() : 0;
    if (FVertexBuffer) {
        Published_XalVertexBuffer_XalTypeVertex = FVertexBuffer->GetTypeVertex();
        Published_XalVertexBuffer_ClipAble = FVertexBuffer->GetClipAble();
    }
}

void ZIDMeshForXFile::SetVertexBuffer(TNewXalVertexBuffer* buffer) {
    if (buffer != FVertexBuffer) {
        // The new buffer gains its reference before the old one loses its own, and setting the
        // same buffer again moves no count.
        MeshAddRef(buffer);
        MeshReleaseRef(FVertexBuffer);
        FVertexBuffer = buffer;
    }
    // Runs even for the same buffer, so the published fields are brought up to date if its count
    // or type has changed meanwhile.
    RefreshShape();
}

void ZIDMeshForXFile::SetIndexBuffer(TNewXalIndexBuffer* buffer) {
    if (buffer == Published_XalIndexBuffer) return;
    MeshAddRef(buffer);
    MeshReleaseRef(Published_XalIndexBuffer);
    Published_XalIndexBuffer = buffer;
}

// Unlike SetVertexBuffer with null, this does not refresh the published shape, so the count, type
// and clip flag stay at their last values.
void ZIDMeshForXFile::ReleaseBuffers() {
    MeshReleaseRef(FVertexBuffer);
    MeshReleaseRef(Published_XalIndexBuffer);
}

int32_t ZIDMeshForXFile::GetVertexCount() const { return FVertexBuffer ? FVertexBuffer->GetCount() : 0; }
int32_t ZIDMeshForXFile::GetIndexCount() const {
    return Published_XalIndexBuffer ? Published_XalIndexBuffer->GetCount() : 0;
}
// The published type answers for a part that has no vertex buffer, for example one emptied by
// Clip.
TXalTypeVertex* ZIDMeshForXFile::GetTypeVertex() const {
    return FVertexBuffer ? FVertexBuffer->GetTypeVertex() : Published_XalVertexBuffer_XalTypeVertex;
}
bool ZIDMeshForXFile::GetClipAble() const {
    return FVertexBuffer ? FVertexBuffer->GetClipAble() : Published_XalVertexBuffer_ClipAble;
}

// The const covers the part only: the call may uncompress the shared buffer, and the memory
// returned is writable. It gives null when there is no buffer or no system copy, so callers test
// the count or the pointer first.
uint8_t* ZIDMeshForXFile::Vertices() const {
    if (!FVertexBuffer || !FVertexBuffer->Published_System) return nullptr;
    FVertexBuffer->Published_System->SetCompressed(false);
    return FVertexBuffer->GetVertices();
}
uint16_t* ZIDMeshForXFile::Indices() const {
    if (!Published_XalIndexBuffer || !Published_XalIndexBuffer->Published_System) return nullptr;
    Published_XalIndexBuffer->Published_System->SetCompressed(false);
    return Published_XalIndexBuffer->GetIndices();
}
// The index is not range-checked. The offset is computed in 64 bits: vertex 100 of a 32-byte
// layout lies at byte 3200.
uint8_t* ZIDMeshForXFile::Vertex(int32_t i) const {
    uint8_t* v = Vertices();
    TXalTypeVertex* t = GetTypeVertex();
    return v && t ? v + int64_t(i) * t->GetVertexSize() : nullptr;
}

namespace {
// The box of one point read from each vertex of the part (none: a zero box).
template <class FRead>
void VertexBox(const ZIDMeshForXFile& part, TD3DVector& mini, TD3DVector& maxi, FRead read) {
    // The outputs are cleared first, so the early return below cannot leave old values in them.
    mini = maxi = TD3DVector{};
    const int32_t n = part.GetVertexCount();
    TXalTypeVertex* t = part.GetTypeVertex();
    if (n <= 0 || !t || !t->GetVertexClass()) return;
    // The vertex class knows where each field lies in the raw bytes, which lets positions and
    // texture coordinates share this loop through `read`.
    TSuperMacNewXalD3DVertex* c = t->GetVertexClass();
    const uint8_t* v = part.Vertices();
    const int32_t size = t->GetVertexSize();
    TMachineBoundingBox box;
    for (int32_t i = 0; i < n; ++i) box.AddPoint(read(c, v + int64_t(i) * size));
    mini = box.Min;
    maxi = box.Max;
}
}  // namespace

void ZIDMeshForXFile::GetPositionBox(TD3DVector& mini, TD3DVector& maxi) const {
    VertexBox(*this, mini, maxi, [](TSuperMacNewXalD3DVertex* c, const uint8_t* vertex) {
        TD3DVector p;
        c->GetPosition(vertex, p);
        return p;
    });
}

// Texture coordinates as (u, v, 0).
void ZIDMeshForXFile::GetTexCoordBox(TD3DVector& mini, TD3DVector& maxi) const {
    VertexBox(*this, mini, maxi, [](TSuperMacNewXalD3DVertex* c, const uint8_t* vertex) {
        float u = 0, w = 0;
        c->GetTexCoord(vertex, u, w);
        return TD3DVector{u, w, 0};
    });
}

// Box x is u and box y is v; a part without vertices gives four zeros.
void ZIDMeshForXFile::GetTexCoordRect(float& minU, float& minV, float& maxU, float& maxV) const {
    TD3DVector a, b;
    GetTexCoordBox(a, b);
    minU = a.x;
    minV = a.y;
    maxU = b.x;
    maxV = b.y;
}

bool ZIDMeshForXFile::CanMerge(const ZIDMeshForXFile& other) const {
    // Vertices of another layout cannot share one buffer.
    if (GetVertexCount() > 0 && other.GetVertexCount() > 0 && GetTypeVertex() != other.GetTypeVertex()) return false;
    // The sum is made in 64 bits so that it cannot wrap before the comparison. An empty part
    // passes the type test above with a partner of another type.
    return int64_t(GetVertexCount()) + other.GetVertexCount() <= kMaxMeshVertices;
}

// Builds new buffers instead of growing the old ones, so parts that share the old ones are
// unaffected. When CanMerge refuses, this part is unchanged. Materials are not compared; a caller
// that cares must test SameMaterial first.
bool ZIDMeshForXFile::Merge(const ZIDMeshForXFile& other) {
    if (!CanMerge(other)) return false;
    const int32_t n0 = GetVertexCount(), n1 = other.GetVertexCount();
    const int32_t i0 = GetIndexCount(), i1 = other.GetIndexCount();
    // An empty part takes the other's type: merging 10 vertices of some type into it gives a part
    // of that type. In the remaining cases this part's own type is kept.
    TXalTypeVertex* type = n0 > 0 || !other.GetTypeVertex() ? GetTypeVertex() : other.GetTypeVertex();
    auto* vb = XalNew<TNewXalVertexBuffer>(n0 + n1, type, GetClipAble());
    const int32_t size = type ? type->GetVertexSize() : 0;
    if (n0 > 0) std::memcpy(vb->GetVertices(), Vertices(), size_t(n0) * size_t(size));
    // The other's vertices follow directly after this part's n0 vertices, which is why its indices
    // are shifted by n0 below.
    if (n1 > 0) std::memcpy(vb->GetVertices() + int64_t(n0) * size, other.Vertices(), size_t(n1) * size_t(size));
    auto* ib = XalNew<TNewXalIndexBuffer>(i0 + i1);
    uint16_t* out = ib->GetIndices();
    if (i0 > 0) std::memcpy(out, Indices(), size_t(i0) * 2);
    const uint16_t* src = other.Indices();
    // With n0 = 100, the other's index 5 becomes 105. The vertex limit in CanMerge is what bounds
    // this sum.
    for (int32_t i = 0; i < i1; ++i) out[i0 + i] = uint16_t(src[i] + n0);
    // The old buffers are let go only after all copying is done, so the sources stay valid even
    // when `other` is this same part.
    SetVertexBuffer(vb);
    SetIndexBuffer(ib);
    return true;
}

// Runs the part's triangles through the clipper and replaces both buffers with copies of the
// result. The clipper must already be made for this part's vertex type and keeps ownership of its
// own buffers.
void ZIDMeshForXFile::Clip(TSuperTriangleClipper* clipper) {
    if (!clipper) return;
    TXalTypeVertex* type = GetTypeVertex();
    const int32_t n = GetVertexCount(), m = GetIndexCount();
    const int32_t size = type ? type->GetVertexSize() : 0;
    // A clipper made for another vertex layout would read and write past its vertices.
    if (n > 0 && (!clipper->Source() || clipper->Source()->GetTypeVertex() != type)) {
        SendDebugMessage("ZIDMeshForXFile.Clip: a clipper of another vertex type; the part is left as it is");
        return;
    }
    // Pass and source are emptied first, so geometry left from an earlier use of the clipper
    // cannot mix with this part's.
    clipper->ResetPass();
    clipper->ClearSource();
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    if (n > 0 && clipper->AllocGeometry(n, m, first, ix, vx)) {
        std::memcpy(vx, Vertices(), size_t(n) * size_t(size));
        const uint16_t* src = Indices();
        // The clipper numbers the vertices from `first` in its own source, so each index moves by
        // that amount: with first = 10, index 3 becomes 13.
        for (int32_t i = 0; i < m; ++i) ix[i] = uint16_t(src[i] + first);
    }
    clipper->ClipFrom(0);
    TVertexAndIndexBuffer* r = clipper->Result();
    const bool clip = GetClipAble();
    // These stay null when nothing is left after clipping, and the part then ends with no buffers
    // and a vertex count of 0.
    TNewXalVertexBuffer* vb = nullptr;
    TNewXalIndexBuffer* ib = nullptr;
    if (r && r->NbVertexUsed > 0) {
        vb = XalNew<TNewXalVertexBuffer>(r->NbVertexUsed, type, clip);
        // The vertices are copied out, so the part keeps no pointer into the clipper's result and
        // the clipper can be used again.
        std::memcpy(vb->GetVertices(), r->GetVertex(0), size_t(r->NbVertexUsed) * size_t(size));
    }
    if (r && r->NbIndexUsed > 0) {
        ib = XalNew<TNewXalIndexBuffer>(r->NbIndexUsed);
        std::memcpy(ib->GetIndices(), r->GetIndices(), size_t(r->NbIndexUsed) * 2);
    }
    SetVertexBuffer(vb);
    SetIndexBuffer(ib);
    if (!vb) {
        // Keep the shape of an emptied part: a later frame rebuild still knows its kind.
        Published_XalVertexBuffer_XalTypeVertex = type;
        Published_XalVertexBuffer_ClipAble = clip;
    }
}

// Changes the vertices in place, so every part sharing this vertex buffer is scaled with it.
// Without a type or vertex class nothing happens.
void ZIDMeshForXFile::Scale(float x, float y, float z) {
    TXalTypeVertex* t = GetTypeVertex();
    if (!t || !t->GetVertexClass()) return;
    TSuperMacNewXalD3DVertex* c = t->GetVertexClass();
    uint8_t* v = Vertices();
    const int32_t n = GetVertexCount(), size = t->GetVertexSize();
    for (int32_t i = 0; i < n; ++i) c->ScalePosition(v + int64_t(i) * size, x, y, z);
}

void ZIDMeshForXFile::ApplyVertexModifior(IIXalVertexModifior* modifier, int32_t flag) {
    TXalTypeVertex* t = GetTypeVertex();
    if (!modifier || !t) return;
    uint8_t* v = Vertices();
    const int32_t n = GetVertexCount(), size = t->GetVertexSize();
    // Source and destination are the same address, so a modifior used here must read what it needs
    // from the vertex before overwriting it.
    for (int32_t i = 0; i < n; ++i) modifier->ModifyVertex(v + int64_t(i) * size, flag, v + int64_t(i) * size);
}

void ZIDMeshForXFile::RemapToGroupedTexture(TTextureSmall* grouped) {
    if (!grouped) return;
    // A temporary modificator squeezes the coordinates from [0, 1] into the rectangle of
    // `grouped`. The mapping must be applied once only: a second call would squeeze the already
    // mapped coordinates again.
    auto* m = XalNew<TVIBModifior_ZIDMeshForXfile>();
    m->TypeVertex = GetTypeVertex();
    m->Grouped = grouped;
    TTextureInfo_MinUV::LoadDico_FromFile_IFN();
    if (TXalTypeVertex* t = GetTypeVertex()) m->ModifyVertices(Vertices(), GetVertexCount(), t->GetVertexSize());
    XalFree(m);
}

// Both textures are counted references and may be null; the render state is stored as a plain
// pointer.
void ZIDMeshForXFile::SetDisplayResources(TDXSurfaceForTextureIm* texture, TDXSurfaceForTextureIm* envTexture,
                                          ZIDGroupRenderState* renderState) {
    if (texture != FTexture) {
        MeshAddRef(texture);
        MeshReleaseRef(FTexture);
        FTexture = texture;
    }
    if (envTexture != FEnvTexture) {
        MeshAddRef(envTexture);
        MeshReleaseRef(FEnvTexture);
        FEnvTexture = envTexture;
    }
    FRenderState = renderState;
}

bool ZIDMeshForXFile::RefreshTextureReference(TDXSurfaceForTextureImDico* textures) {
    // A part that holds no texture yet is not given one here.
    if (!FTexture || !textures) return false;
    // The source name, when there is one, is the key for the lookup. Since `name` then refers to
    // FSourceTextureName, rewriting Published_TextureName below does not alter it.
    const std::string& name = FSourceTextureName.empty() ? Published_TextureName : FSourceTextureName;
    if (name.empty()) return false;
    if (!FSourceTextureName.empty())
        if (TCompTextureGrouperHandler* h = TextureGrouperHandler())
            Published_TextureName = TTSEncaps::GetBitmapFile(h->FindTextureSmall(name), name);
    TDXSurfaceForTextureIm* texture = textures->GetGroupedTexture(name);
    // False means that the texture object is the same, although the published name may have been
    // rewritten above.
    if (texture == FTexture) return false;
    SetDisplayResources(texture, FEnvTexture, FRenderState);
    return true;
}

ZIDMaterial* ZIDMeshForXFile::GetMaterial() {
    if (!FMaterial) {
        // Built once from the record and then kept, so later changes to Material do not reach it.
        // The part owns it; callers must not free it.
        FMaterial = XalNew<ZIDMaterial>();
        FMaterial->SetD3DMaterial(Material);
        // Must follow SetD3DMaterial, which would otherwise put the record's ambient back over
        // this white one.
        FMaterial->SetAmbient(1, 1, 1, 1);
    }
    return FMaterial;
}

// Names compare without ASCII case, flags exactly and colours by SameColorValue. The published
// name is the one compared, so parts whose names were both swapped for the same grouped file can
// match.
bool ZIDMeshForXFile::SameMaterial(const ZIDMeshForXFile& o) const {
    return EqualNoCase(Published_TextureName, o.Published_TextureName) && SemiTransparent == o.SemiTransparent &&
           IsSpecular == o.IsSpecular && SelfIllum == o.SelfIllum && OpaqueSelfIllum == o.OpaqueSelfIllum &&
           NoCulling == o.NoCulling && SameRecordColours(Material, o.Material);
}

// The index buffer is compared by identity: two buffers with equal contents still count as
// different.
bool ZIDMeshForXFile::SameForDifference(const ZIDMeshForXFile& o) const {
    return SameMaterial(o) && Published_XalIndexBuffer == o.Published_XalIndexBuffer &&
           GetTypeVertex() == o.GetTypeVertex();
}

// ---- the material record of a source material ----
TXFileMaterial::TXFileMaterial() {
    // During a load the material arrives through the owned Published_Material property, so one
    // made here would be replaced.
    if (!IsCreatingForLoad()) Published_Material = XalNew<ZIDMaterial>();
}
void TXFileMaterial::ReleaseResources() {
    MeshReleaseRef(FTexture);
    XalFreeAndNil(Published_Material);
    inherited::ReleaseResources();
}
void TXFileMaterial::SetTexture(TDXSurfaceForTextureIm* texture) {
    if (texture == FTexture) return;
    MeshAddRef(texture);
    MeshReleaseRef(FTexture);
    FTexture = texture;
}
bool TXFileMaterial::SameAs(const TXFileMaterial& o) const {
    if (Diffuse != o.Diffuse || Specular != o.Specular || SelfIllum != o.SelfIllum || NoCulling != o.NoCulling)
        return false;
    // If either material is missing, the pointers are equal only when both are null, which also
    // keeps the dereferences below from meeting a null.
    if (!Published_Material || !o.Published_Material) return Published_Material == o.Published_Material;
    return ::SameMaterial(*Published_Material, *o.Published_Material);
}

// ---- texture-coordinate rectangles ----
int32_t TTextureInfo_MinUV::NewWidth(int32_t w) const {
    // Rounds to the nearest pixel, never giving 0. A span from 0.25 to 0.5 of 256 pixels gives 64,
    // while 0.01 of 20 pixels rounds to 0 and becomes 1.
    const auto r = int32_t(std::nearbyint(double(maxU - minU) * w));
    return r == 0 ? 1 : r;
}
int32_t TTextureInfo_MinUV::NewHeight(int32_t h) const {
    const auto r = int32_t(std::nearbyint(double(maxV - minV) * h));
    return r == 0 ? 1 : r;
}

void TTextureInfo_MinUV::LoadDico_FromFile_IFN() {
    TRenderSceneContext& ctx = RenderScene();
    if (ctx.TextureMinUVDico) return;
    // The dictionary is stored before loading starts, so a missing loader or a failed load leaves
    // it empty but present. Lookups then find nothing, and no new attempt is made until FreeDico.
    ctx.TextureMinUVDico = XalNew<TXalDico>(1024);
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) return;
    TObjectVector loaded;
    try {
        loader->LoadFile(kFile, &loaded);
    } catch (const std::exception& e) {
        // A failure is only reported; whatever objects were delivered before it are still sorted
        // below.
        SendDebugMessage(std::string("TTextureInfo_MinUV: ") + kFile + ": " + e.what());
    }
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TSuperXalObject* o : loaded) {
        // The entries are found by file name; their database names serve nothing.
        if (db)
            if (const std::string name = db->GetObjectName(o); !name.empty()) db->RemoveName(name);
        // Rectangle entries pass to the dictionary, which holds them until FreeDico; objects of
        // another class are freed at once.
        if (auto* e = dynamic_cast<TTextureInfo_MinUV*>(o))
            ctx.TextureMinUVDico->Add(e->FileName, e);
        else
            XalFree(o);
    }
}

// The entry returned stays the dictionary's, so it must be neither freed by the caller nor kept
// past FreeDico.
TTextureInfo_MinUV* TTextureInfo_MinUV::GetByDico(const std::string& name) {
    LoadDico_FromFile_IFN();
    return dynamic_cast<TTextureInfo_MinUV*>(RenderScene().TextureMinUVDico->Find(name));
}

void TTextureInfo_MinUV::FreeDico() {
    TRenderSceneContext& ctx = RenderScene();
    if (!ctx.TextureMinUVDico) return;
    // The entries are freed before their dictionary. Setting the pointer to nil then lets the next
    // lookup load the file again.
    ctx.TextureMinUVDico->ClearAndFree();
    XalFreeAndNil(ctx.TextureMinUVDico);
}

// ---- vertex modificators ----
void TMesh_VertexModificator_IIXalVertexModifior::ModifyInPlace(TVertexAndIndexBuffer* buffer) {
    if (buffer && Modifior) buffer->ConvertVertices(Modifior, 0);
}
void TMesh_VertexModificator_IIXalVertexModifior::ModifyRange(TVertexAndIndexBuffer* buffer, int32_t first,
                                                             int32_t count) {
    if (!buffer || !Modifior) return;
    // The range is held to the used vertices: first = -2 and count = 5 end at 3, so vertices 0 to
    // 2 are changed.
    const int32_t end = std::min(first + count, buffer->NbVertexUsed);
    for (int32_t i = std::max(first, 0); i < end; ++i) Modifior->ModifyVertex(buffer->GetVertex(i), 0, buffer->GetVertex(i));
}
// Works on raw memory with no buffer to check against, so the caller must guarantee count times
// vertexSize bytes.
void TMesh_VertexModificator_IIXalVertexModifior::ModifyVertices(uint8_t* vertices, int32_t count, int32_t vertexSize) {
    if (!vertices || !Modifior) return;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* v = vertices + int64_t(i) * vertexSize;
        Modifior->ModifyVertex(v, 0, v);
    }
}

void TVIBModifior_ZIDMeshForXfile::ModifyVertex(const void* source, int32_t, void* dest) {
    TSuperMacNewXalD3DVertex* c = TypeVertex ? TypeVertex->GetVertexClass() : nullptr;
    // Without a vertex class or a rectangle nothing is written, not even the plain copy, so a
    // separate destination keeps its old contents.
    if (!c || !Grouped) return;
    // A separate destination first receives the whole vertex, because only the texture coordinates
    // are written below.
    if (dest != source) c->CopyVertexBySize(dest, source);
    float u = 0, v = 0;
    c->GetTexCoord(source, u, v);
    // Clamping keeps the result inside the rectangle, away from its neighbours in the grouped
    // texture. With minU 0.25 and maxU 0.5, u = 0.5 maps to 0.375, and u = 1.2 is held to 1 and
    // maps to 0.5.
    u = std::clamp(u, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    c->SetTexCoord(dest, Grouped->minU + (Grouped->maxU - Grouped->minU) * u,
                   Grouped->minV + (Grouped->maxV - Grouped->minV) * v);
}

void TMesh_VertexModificator_ScaleVertex::ModifyVertex(const void* source, int32_t, void* dest) {
    TSuperMacNewXalD3DVertex* c = TypeVertex ? TypeVertex->GetVertexClass() : nullptr;
    if (!c) return;
    // The copy has to come before scaling, since ScalePosition works on the destination alone.
    if (dest != source) c->CopyVertexBySize(dest, source);
    c->ScalePosition(dest, FX, FY, FZ);
}

void TMesh_VertexModificator_ScaleVertex::Scale(TVertexAndIndexBuffer* buffer, float x, float y, float z) {
    SetScale(x, y, z);
    if (!buffer) return;
    // The type is taken from the buffer only when none is set, and it then stays for later calls.
    // Reusing the modificator on another layout requires setting TypeVertex first.
    if (!TypeVertex) TypeVertex = buffer->GetTypeVertex();
    ModifyInPlace(buffer);
}
