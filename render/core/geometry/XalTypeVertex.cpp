/*
 * Describes the vertex layouts the renderer draws with, one running object per kind, and gives
 * each its device buffers, pools and interpolation. CreateVertexClassesAndTypes builds the vertex
 * classes, then the types that point at them; each type enters itself in the RenderCore table that
 * TypeVertex reads. Draw counts build up in running fields, and are published and cleared when
 * CollectVertexStatistics is called through the device hook. Device buffers are dropped with the
 * device and made again on demand, while ReleaseVertexClassesAndTypes takes everything down, types
 * before classes.
 */
#include "render/core/geometry/XalTypeVertex.h"

#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/geometry/IndexAndVertexArrayContainer.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/core/geometry/VertexClippingRegionMapping.h"
#include "render/core/geometry/XalVertexBuffer.h"
#include "render/core/images/Colours.h"

using namespace platform;

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalTypeVertex)
void TXalTypeVertex::BindProperties(TPropertyBinder<TXalTypeVertex>& b) {
    b.prop("NbVertexVBDrawed", &TXalTypeVertex::NbVertexVBDrawed);
    b.prop("NbTriangleVBDrawed", &TXalTypeVertex::NbTriangleVBDrawed);
    b.prop("NbVertexNoVBDrawed", &TXalTypeVertex::NbVertexNoVBDrawed);
    b.prop("NbTriangleNoVBDrawed", &TXalTypeVertex::NbTriangleNoVBDrawed);
    b.prop("NbVertexProcessed", &TXalTypeVertex::NbVertexProcessed);
    b.prop("NbTrianglePerDynamicVB", &TXalTypeVertex::NbTrianglePerDynamicVB);
    b.prop("VertexDesc", &TXalTypeVertex::VertexDesc);
    b.prop("ProcessVertices_Flags_Clip", &TXalTypeVertex::ProcessVertices_Flags_Clip);
    b.prop("ProcessVertices_Flags_NoClip", &TXalTypeVertex::ProcessVertices_Flags_NoClip);
    b.prop("TransformedVertex", &TXalTypeVertex::TransformedVertex);
    b.prop("ContainNormal", &TXalTypeVertex::ContainNormal);
    b.prop("ContainDiffuse", &TXalTypeVertex::ContainDiffuse);
    b.prop("ContainSpecular", &TXalTypeVertex::ContainSpecular);
    b.prop("NbTextureCoord", &TXalTypeVertex::NbTextureCoord);
}
XAL_IMPLEMENT_CLASS(TXalTypeVertex_Vertex_SameSizeD3DVertex)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_D3DRWHVector)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_D3DVector)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_T_L_Vertex)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_T_L_LineList_Vertex)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalTypeVertex_T_Tex2_Vertex)
void TXalTypeVertex_T_Tex2_Vertex::BindProperties(TPropertyBinder<TXalTypeVertex_T_Tex2_Vertex>& b) {
    b.prop("UsePerspectiveCorrection", &TXalTypeVertex_T_Tex2_Vertex::UsePerspectiveCorrection);
    b.prop("UseHackTex2", &TXalTypeVertex_T_Tex2_Vertex::UseHackTex2);
}
XAL_IMPLEMENT_CLASS(TXalTypeVertex_Vertex)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_L_Vertex)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_Tex2_Vertex)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_Small_L_Vertex)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_L_Vertex_ColorModifior)
XAL_IMPLEMENT_CLASS(TXalTypeVertex_Small_L_Vertex_ColorModifior)
XAL_MARK_INTERNAL(TXalTypeVertex_L_Vertex_ColorModifior)
XAL_MARK_INTERNAL(TXalTypeVertex_Small_L_Vertex_ColorModifior)

namespace {
const char kTypePrefix[] = "M3D/SYSTEM/VERTEXTYPE/";
// Vertices that never need clipping (D3DUSAGE_DONOTCLIP).
constexpr uint32_t kUsageDoNotClip = 0x20;

// Offsets are in bytes. Both inputs are read before the write, so r may be the same vertex as a or
// b; t is not clamped. With 2 in a, 10 in b and t at 0.25 the result is 4.
void LerpFloats(const void* a, const void* b, float t, void* r, std::initializer_list<int> offsets) {
    for (int o : offsets) WriteF(r, o, ReadF(a, o) + t * (ReadF(b, o) - ReadF(a, o)));
}
void LerpColours(const void* a, const void* b, float t, void* r, std::initializer_list<int> offsets) {
    for (int o : offsets) {
        const uint32_t ca = ReadU(a, o), cb = ReadU(b, o);
        // Colours are packed in one 32-bit word, so they cannot be lerped as floats. Equal ones
        // are copied as they are, which skips the work and any rounding.
        WriteU(r, o, ca == cb ? ca : LerpARGB(ca, cb, t));
    }
}
}  // namespace

TXalTypeVertex::TXalTypeVertex(std::string name, TSuperMacNewXalD3DVertex* vertexClass, TXalTypeVertex* transformed)
    : Transformed_XalTypeVertex(transformed), FName(std::move(name)), FVertexClass(vertexClass) {}

void TXalTypeVertex::AfterConstruction() {
    TDirectXGraphicDependantObject::AfterConstruction();
    if (FName.empty()) return;  // built for loading: not a running type
    // Kind Count stands for no slot in the table. A second type of the same kind takes the slot
    // over, which is why release checks who holds it.
    if (Kind() != TVertexTypeKind::Count) RenderCore().VertexTypes[int(Kind())] = this;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kTypePrefix + FName, this);
    ContainerPool = XalNew<TIndexAndVertexArrayContainerPool>();
    VertexDesc = GetFVF();
    TransformedVertex = (VertexDesc & kFVF_XYZRHW) != 0;
    ContainNormal = (VertexDesc & kFVF_Normal) != 0;
    ContainDiffuse = (VertexDesc & kFVF_Diffuse) != 0;
    ContainSpecular = (VertexDesc & kFVF_Specular) != 0;
    // The texture-coordinate count sits in bits 8 to 11 of an FVF code, so a masked value of 0x200
    // gives 2.
    NbTextureCoord = int32_t((VertexDesc & kFVF_TexCountMask) >> 8);
    NbTrianglePerDynamicVB = kDefaultTrianglesPerDynamicVB;
    const std::string cls = ClassName();
    VertexBuffer_Clip_Pool = XalNew<TXalVertexBufferPool>(cls + "_Clip_Pool", this, true);
    VertexBuffer_NoClip_Pool = XalNew<TXalVertexBufferPool>(cls + "_NoClip_Pool", this, false);
    IndexAndVertexArrayContainerWithCopyPool = XalNew<TIndexAndVertexArrayContainerPool>();
}

TTriangleClipperRectangleBaseSurMappingQuicker* TXalTypeVertex::GetSharedFilterClipper() {
    // Built at the first call and then shared by later ones; the type owns it. Kinds other than
    // these two get null, so callers must be ready for it.
    if (!FSharedFilterClipper && (Kind() == TVertexTypeKind::T_L_Vertex || Kind() == TVertexTypeKind::Small_L_Vertex))
        FSharedFilterClipper =
            XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(kSharedFilterClipperCapacity, 0.001f, this);
    return FSharedFilterClipper;
}

void TXalTypeVertex::ReleaseResources() {
    XalFreeAndNil(FSharedFilterClipper);
    XalFreeAndNil(DynamicVertexBuffer);
    XalFreeAndNil(IndexAndVertexArrayContainerWithCopyPool);
    XalFreeAndNil(ContainerPool);
    XalFreeAndNil(VertexBuffer_Clip_Pool);
    XalFreeAndNil(VertexBuffer_NoClip_Pool);
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && !FName.empty()) db->ForgetObject(this);
    // Clears the slot only if it still holds this type, so a later one of the same kind stays
    // registered.
    if (Kind() != TVertexTypeKind::Count && RenderCore().VertexTypes[int(Kind())] == this)
        RenderCore().VertexTypes[int(Kind())] = nullptr;
    TDirectXGraphicDependantObject::ReleaseResources();
}

void TXalTypeVertex::ReleaseDeviceObjects() {
    TDirectXGraphicDependantObject::ReleaseDeviceObjects();
    // Buffers in the default pool must be gone before Direct3D can reset the device;
    // GetDynamicVertexBuffer makes a new one at its next call.
    XalFreeAndNil(DynamicVertexBuffer);
    // The pools are not dependants of their own: their buffers go with the device here and are
    // made again when next acquired.
    if (VertexBuffer_Clip_Pool) VertexBuffer_Clip_Pool->ReleaseDeviceObjects();
    if (VertexBuffer_NoClip_Pool) VertexBuffer_NoClip_Pool->ReleaseDeviceObjects();
}

// A layout with no version of its own leaves r as it was.
void TXalTypeVertex::LerpVertex(const void*, const void*, float, void*) const {}

TXalDynamicVertexBuffer* TXalTypeVertex::GetDynamicVertexBuffer() {
    // NbTrianglePerDynamicVB is read when the buffer is made, so a later change to it has no
    // effect here until the next one is made, such as after a device release.
    if (!DynamicVertexBuffer) DynamicVertexBuffer = XalNew<TXalDynamicVertexBuffer>(NbTrianglePerDynamicVB, this, true);
    return DynamicVertexBuffer;
}

bool TXalTypeVertex::CreateVertexBuffer(int32_t count, bool mayClip, bool dynamic, TDeviceVertexBuffer*& out) {
    // Every failure leaves out null, so callers may test either the result or the pointer.
    out = nullptr;
    IDevice* d = RunningDevice();
    if (!d || count <= 0 || GetVertexSize() <= 0) return false;
    // Write-only memory is not meant to be read back, so whoever fills the buffer must keep its
    // own copy if it needs the data later.
    uint32_t usage = kUsageWriteOnly;
    if (!mayClip) usage |= kUsageDoNotClip;
    if (dynamic) usage |= kUsageDynamic;
    if (d->CreateVertexBuffer(uint32_t(count) * uint32_t(GetVertexSize()), usage, VertexDesc, kPoolDefault, out) !=
        kDeviceOk) {
        out = nullptr;
        return false;
    }
    return true;
}

void TXalTypeVertex::EndFrameStatistics() {
    NbVertexVBDrawed = FRunVBVertices;
    NbTriangleVBDrawed = FRunVBTriangles;
    NbVertexNoVBDrawed = FRunNoVBVertices;
    NbTriangleNoVBDrawed = FRunNoVBTriangles;
    NbVertexProcessed = FRunProcessed;
    FRunVBVertices = FRunVBTriangles = FRunNoVBVertices = FRunNoVBTriangles = FRunProcessed = 0;
}

void TXalTypeVertex::CollectFrameStatistics(int32_t& processed, int32_t& noVB, int32_t& vb) {
    processed = noVB = vb = 0;
    for (TVertexTypeKind k : {TVertexTypeKind::Vertex, TVertexTypeKind::Small_L_Vertex, TVertexTypeKind::T_L_Vertex,
                              TVertexTypeKind::T_L_LineList_Vertex, TVertexTypeKind::Tex2_Vertex,
                              TVertexTypeKind::T_Tex2_Vertex}) {
        TXalTypeVertex* t = TypeVertex(k);
        if (!t) continue;
        // The running counts are read before EndFrameStatistics sets them to 0, so a vertex is not
        // added to two frames' totals.
        processed += t->FRunProcessed;
        noVB += t->FRunNoVBVertices;
        vb += t->FRunVBVertices;
        t->EndFrameStatistics();
    }
}

// ---- interpolation per layout ----
void TXalTypeVertex_Vertex::LerpVertex(const void* a, const void* b, float t, void* r) const {
    LerpFloats(a, b, t, r, {0, 4, 8, 12, 16, 20, 24, 28});
}
void TXalTypeVertex_L_Vertex::LerpVertex(const void* a, const void* b, float t, void* r) const {
    // Bytes 12 to 15 are not written, so r keeps whatever it had there.
    LerpFloats(a, b, t, r, {0, 4, 8, 24, 28});
    LerpColours(a, b, t, r, {16, 20});
}
void TXalTypeVertex_T_L_Vertex::LerpVertex(const void* a, const void* b, float t, void* r) const {
    LerpFloats(a, b, t, r, {0, 4, 8, 12, 24, 28});
    LerpColours(a, b, t, r, {16, 20});
}
void TXalTypeVertex_Tex2_Vertex::LerpVertex(const void* a, const void* b, float t, void* r) const {
    LerpFloats(a, b, t, r, {0, 4, 8, 16, 20, 24, 28});
    LerpColours(a, b, t, r, {12});
}
void TXalTypeVertex_T_Tex2_Vertex::LerpVertex(const void* a, const void* b, float t, void* r) const {
    // One float more than Tex2_Vertex before the colour, so the colour and the floats after it sit
    // 4 bytes further on.
    LerpFloats(a, b, t, r, {0, 4, 8, 12, 20, 24, 28, 32});
    LerpColours(a, b, t, r, {16});
}
void TXalTypeVertex_Small_L_Vertex::LerpVertex(const void* a, const void* b, float t, void* r) const {
    // The floats at 20 and 24 are the u and v that GetMappingOrientation reads.
    LerpFloats(a, b, t, r, {0, 4, 8, 16, 20, 24});
    LerpColours(a, b, t, r, {12});
}
void TXalTypeVertex_D3DVector::LerpVertex(const void* a, const void* b, float t, void* r) const {
    LerpFloats(a, b, t, r, {0, 4, 8});
}
void TXalTypeVertex_D3DRWHVector::LerpVertex(const void* a, const void* b, float t, void* r) const {
    LerpFloats(a, b, t, r, {0, 4, 8, 12});
}

// Pairs the u and v differences of the same vertex, as the mapping code has always done; it is
// not the cross product of the two edges.
int TXalTypeVertex_Small_L_Vertex::GetMappingOrientation(const void* a, const void* b, const void* c) const {
    const float ua = ReadF(a, 20), va = ReadF(a, 24);
    // With a at (0, 0), b at (1, 1) and c at (1, 0) give 1 - 0 = 1, so the answer is 1; b at (1,
    // 0) and c at (0, 1) give 0, which falls to -1 like a negative value.
    const float s = (ReadF(b, 20) - ua) * (ReadF(b, 24) - va) - (ReadF(c, 20) - ua) * (ReadF(c, 24) - va);
    return s > 0 ? 1 : -1;
}

IIXalVertexColorModifior* TXalTypeVertex_L_Vertex::CreateColorModifior() {
    return XalNew<TXalTypeVertex_L_Vertex_ColorModifior>();
}
IIXalVertexColorModifior* TXalTypeVertex_Small_L_Vertex::CreateColorModifior() {
    return XalNew<TXalTypeVertex_Small_L_Vertex_ColorModifior>();
}
// Looked up at each call, not stored, so the answer follows the table and is null once the type is
// released.
TXalTypeVertex* TXalTypeVertex_L_Vertex_ColorModifior::GetTypeVertex() { return TypeVertex(TVertexTypeKind::L_Vertex); }
TXalTypeVertex* TXalTypeVertex_Small_L_Vertex_ColorModifior::GetTypeVertex() {
    return TypeVertex(TVertexTypeKind::Small_L_Vertex);
}

TVertexClippingRegionMapping* TXalTypeVertex_Vertex::CreateClippingRegionMapping() {
    return XalNew<TVertexClippingRegionMapping_D3DVertex>();
}
TVertexClippingRegionMapping* TXalTypeVertex_T_L_Vertex::CreateClippingRegionMapping() {
    return XalNew<TVertexClippingRegionMapping_T_L_Vertex>();
}
TVertexClippingRegionMapping* TXalTypeVertex_Small_L_Vertex::CreateClippingRegionMapping() {
    return XalNew<TVertexClippingRegionMapping_Small_L_Vertex>();
}

// Gives null for a kind whose type has been released. Count is not a valid argument, being one
// past the last kind.
TXalTypeVertex* TypeVertex(TVertexTypeKind kind) { return RenderCore().VertexTypes[int(kind)]; }

void CollectVertexStatistics(int32_t& processed, int32_t& noVB, int32_t& vb) {
    TXalTypeVertex::CollectFrameStatistics(processed, noVB, vb);
}

// ---- start-up and release ----
void CreateVertexClassesAndTypes() {
    static const char kClassPrefix[] = "M3D/SYSTEM/VERTEXTYPE/MACNEWXALD3DVERTEX/";
    TQDLDatabase* db = TQDLDatabase::Global();
    // Without a database the class is still made and handed on, only not entered by name.
    auto cls = [&](TSuperMacNewXalD3DVertex* c, const char* name) {
        if (db) db->AddObject(std::string(kClassPrefix) + name, c);
        return c;
    };
    auto* vertex = cls(XalNew<TMacNewXalD3DVertex>(), "MacNewXalD3DVertex");
    auto* lVertex = cls(XalNew<TMacNewXalLVertex>(), "MacNewXalLVertex");
    auto* tlVertex = cls(XalNew<TMacNewXalTLVertex>(), "MacNewXalTLVertex");
    auto* terrain = cls(XalNew<TMacNewXalVertexTerrain>(), "MacNewXalVertexTerrain");
    auto* tTex2 = cls(XalNew<TMacNewXalVertex_T_Tex2>(), "MacNewXalVertex_T_Tex2");
    auto* smallL = cls(XalNew<TMacNewXalVertex_Small_L>(), "MacNewXalVertex_Small_L");
    auto* vector = cls(XalNew<TMacNewXalVertex_D3DVector>(), "MacNewXalVertex_D3DVector");
    auto* rhwVector = cls(XalNew<TMacNewXalVertex_D3DRWHVector>(), "MacNewXalVertex_D3DRWHVector");

    // Types that serve as another's transformed form are made first, since their pointers are
    // passed on: rhw for D3DVector, tl for three types, tt2 for Tex2_Vertex.
    auto* rhw = XalNew<TXalTypeVertex_D3DRWHVector>("XalTypeVertex_D3DRWHVector", rhwVector, nullptr);
    // The result can be dropped because AfterConstruction has put the type in the table, from
    // which release frees it.
    XalNew<TXalTypeVertex_D3DVector>("XalTypeVertex_D3DVector", vector, rhw);
    auto* tl = XalNew<TXalTypeVertex_T_L_Vertex>("XalTypeVertex_T_L_Vertex", tlVertex, nullptr);
    XalNew<TXalTypeVertex_T_L_LineList_Vertex>("XalTypeVertex_T_L_LineList_Vertex", tlVertex, nullptr);
    auto* tt2 = XalNew<TXalTypeVertex_T_Tex2_Vertex>("XalTypeVertex_T_Tex2_Vertex", tTex2, nullptr);
    XalNew<TXalTypeVertex_Vertex>("XalTypeVertex_Vertex", vertex, tl);
    XalNew<TXalTypeVertex_L_Vertex>("XalTypeVertex_L_Vertex", lVertex, tl);
    XalNew<TXalTypeVertex_Tex2_Vertex>("XalTypeVertex_Tex2_Vertex", terrain, tt2);
    XalNew<TXalTypeVertex_Small_L_Vertex>("XalTypeVertex_Small_L_Vertex", smallL, tl);
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) w->Hooks.TakeVertexStatistics = &CollectVertexStatistics;
}

void ReleaseVertexClassesAndTypes() {
    TRenderCoreContext& rc = RenderCore();
    // Taken off first, so that no statistics call can walk types that are being freed.
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) w->Hooks.TakeVertexStatistics = nullptr;
    // Types go before the classes they point to. Each clears its own slot as it goes, so
    // TypeVertex answers null for it from then on.
    for (int i = int(TVertexTypeKind::Count) - 1; i >= 0; --i) XalFree(rc.VertexTypes[i]);
    TQDLDatabase* db = TQDLDatabase::Global();
    for (int i = int(TVertexClassKind::Count) - 1; i >= 0; --i) {
        if (TSuperMacNewXalD3DVertex* c = rc.VertexClasses[i]) {
            // Forgotten before it is freed, so the database is not left with a dead pointer.
            if (db) db->ForgetObject(c);
            XalFree(c);
        }
    }
}
