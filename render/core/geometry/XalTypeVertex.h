#pragma once
// Vertex types: the device-side description of one flexible vertex format (its code, its
// vertex class, the type of the same vertices after transformation, interpolation for the
// clippers), with the pools and the dynamic buffer of that format and the frame's statistics.

#include <cstdint>
#include <string>

#include "render/core/DirectXGraphicDependantObject.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"

namespace platform { class TDeviceVertexBuffer; }
class TXalTypeVertex;
class TXalVertexBufferPool;
class TXalDynamicVertexBuffer;
class TIndexAndVertexArrayContainerPool;
class TVertexClippingRegionMapping;
class TTriangleClipperRectangleBaseSurMappingQuicker;

// Flexible-vertex-format bits the types are built of.
constexpr uint32_t kFVF_XYZ = 0x002, kFVF_XYZRHW = 0x004, kFVF_Normal = 0x010, kFVF_Diffuse = 0x040,
                   kFVF_Specular = 0x080, kFVF_Tex1 = 0x100, kFVF_Tex2 = 0x200, kFVF_TexCountMask = 0xF00;

// The types, in their creation order (the slots of the library context).
enum class TVertexTypeKind : int {
    D3DRWHVector, D3DVector, T_L_Vertex, T_L_LineList_Vertex, T_Tex2_Vertex, Vertex, L_Vertex, Tex2_Vertex,
    Small_L_Vertex, Count
};

// A per-vertex operation from one vertex type to another. A caller that passes the same
// address twice changes a vertex in place.
class IIXalVertexModifior : public virtual IIXalUnknown {
public:
    virtual void ModifyVertex(const void* source, int32_t argument, void* dest) = 0;
    virtual TXalTypeVertex* GetInputTypeVertex() = 0;
    virtual TXalTypeVertex* GetOutputTypeVertex() = 0;
};

class IIXalVertexColorModifior : public virtual IIXalVertexModifior {
public:
    virtual void SetColor(uint32_t argb) = 0;
    virtual TXalTypeVertex* GetTypeVertex() = 0;
};

class TXalTypeVertex : public TDirectXGraphicDependantObject {
    XAL_CLASS(TXalTypeVertex, TDirectXGraphicDependantObject)
public:
    static constexpr int32_t kDefaultTrianglesPerDynamicVB = 3000;

    TXalTypeVertex() = default;
    TXalTypeVertex(std::string name, TSuperMacNewXalD3DVertex* vertexClass, TXalTypeVertex* transformed);
    void AfterConstruction() override;
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;

    virtual TVertexTypeKind Kind() const { return TVertexTypeKind::Count; }
    virtual uint32_t GetFVF() const { return 0; }
    // result = A + t × (B − A) per field of the layout.
    virtual void LerpVertex(const void* a, const void* b, float t, void* result) const;
    virtual bool IsAvailable() const { return true; }
    virtual int GetMappingOrientation(const void*, const void*, const void*) const { return 0; }
    // The caller owns what it gets (XalFree through GetXalObject).
    virtual IIXalVertexColorModifior* CreateColorModifior() { return nullptr; }
    virtual TVertexClippingRegionMapping* CreateClippingRegionMapping() { return nullptr; }
    // The box clipper that the triangle export filters writing this type share, made on first
    // use and released with the type: only the pre-transformed lit and the small lit types,
    // which letters and interface looks are written in, have one (nil for the others).
    static constexpr int32_t kSharedFilterClipperCapacity = 1500;
    TTriangleClipperRectangleBaseSurMappingQuicker* GetSharedFilterClipper();

    const std::string& Name() const { return FName; }
    TSuperMacNewXalD3DVertex* GetVertexClass() const { return FVertexClass; }
    int32_t GetVertexSize() const { return FVertexClass ? FVertexClass->RecordSize() : -1; }
    TXalDynamicVertexBuffer* GetDynamicVertexBuffer();
    // Count × vertex size bytes in the default pool; the buffer is nil unless the call succeeds.
    bool CreateVertexBuffer(int32_t count, bool mayClip, bool dynamic, platform::TDeviceVertexBuffer*& out);
    void CountVBDraw(int32_t vertices, int32_t triangles) {
        FRunVBVertices += vertices;
        FRunVBTriangles += triangles;
    }
    void CountNoVBDraw(int32_t vertices, int32_t triangles) {
        FRunNoVBVertices += vertices;
        FRunNoVBTriangles += triangles;
    }
    void CountProcessed(int32_t vertices) { FRunProcessed += vertices; }
    void EndFrameStatistics();
    // The sums the wrapper takes at the end of a scene (the drawing types only); each restarts.
    static void CollectFrameStatistics(int32_t& processed, int32_t& noVB, int32_t& vb);
    // The dynamic buffer goes without telling the type twice.
    void ForgetDynamicVertexBuffer(TXalDynamicVertexBuffer* b) {
        if (DynamicVertexBuffer == b) DynamicVertexBuffer = nullptr;
    }

    int32_t NbVertexVBDrawed = 0, NbTriangleVBDrawed = 0, NbVertexNoVBDrawed = 0, NbTriangleNoVBDrawed = 0,
            NbVertexProcessed = 0;
    int32_t NbTrianglePerDynamicVB = kDefaultTrianglesPerDynamicVB;
    uint32_t VertexDesc = 0;
    TXalTypeVertex* Transformed_XalTypeVertex = nullptr;
    TIndexAndVertexArrayContainerPool* ContainerPool = nullptr;
    TIndexAndVertexArrayContainerPool* IndexAndVertexArrayContainerWithCopyPool = nullptr;
    TXalVertexBufferPool* VertexBuffer_Clip_Pool = nullptr;
    TXalVertexBufferPool* VertexBuffer_NoClip_Pool = nullptr;
    uint32_t ProcessVertices_Flags_Clip = 0, ProcessVertices_Flags_NoClip = 0;
    TXalDynamicVertexBuffer* DynamicVertexBuffer = nullptr;
    bool TransformedVertex = false, ContainNormal = false, ContainDiffuse = false, ContainSpecular = false;
    int32_t NbTextureCoord = 0;

private:
    std::string FName;
    TSuperMacNewXalD3DVertex* FVertexClass = nullptr;
    TTriangleClipperRectangleBaseSurMappingQuicker* FSharedFilterClipper = nullptr;  // owned
    int32_t FRunVBVertices = 0, FRunVBTriangles = 0, FRunNoVBVertices = 0, FRunNoVBTriangles = 0, FRunProcessed = 0;
};

#define XAL_VERTEX_TYPE(Cls, Base, KindName, Fvf)                                          \
    class Cls : public Base {                                                              \
        XAL_CLASS(Cls, Base)                                                               \
    public:                                                                                \
        Cls() = default;                                                                   \
        Cls(std::string n, TSuperMacNewXalD3DVertex* c, TXalTypeVertex* t) : Base(std::move(n), c, t) {} \
        TVertexTypeKind Kind() const override { return TVertexTypeKind::KindName; }        \
        uint32_t GetFVF() const override { return Fvf; }                                   \
        void LerpVertex(const void* a, const void* b, float t, void* r) const override;

class TXalTypeVertex_Vertex_SameSizeD3DVertex : public TXalTypeVertex {
    XAL_CLASS(TXalTypeVertex_Vertex_SameSizeD3DVertex, TXalTypeVertex)
public:
    TXalTypeVertex_Vertex_SameSizeD3DVertex() = default;
    TXalTypeVertex_Vertex_SameSizeD3DVertex(std::string n, TSuperMacNewXalD3DVertex* c, TXalTypeVertex* t)
        : TXalTypeVertex(std::move(n), c, t) {}
};

XAL_VERTEX_TYPE(TXalTypeVertex_D3DRWHVector, TXalTypeVertex, D3DRWHVector, kFVF_XYZRHW)
};
XAL_VERTEX_TYPE(TXalTypeVertex_D3DVector, TXalTypeVertex, D3DVector, kFVF_XYZ)
};
XAL_VERTEX_TYPE(TXalTypeVertex_T_L_Vertex, TXalTypeVertex_Vertex_SameSizeD3DVertex, T_L_Vertex,
                kFVF_XYZRHW | kFVF_Diffuse | kFVF_Specular | kFVF_Tex1)
    TVertexClippingRegionMapping* CreateClippingRegionMapping() override;
};
// Line lists of transformed vertices: the same format, apart only for its statistics.
class TXalTypeVertex_T_L_LineList_Vertex : public TXalTypeVertex_T_L_Vertex {
    XAL_CLASS(TXalTypeVertex_T_L_LineList_Vertex, TXalTypeVertex_T_L_Vertex)
public:
    TXalTypeVertex_T_L_LineList_Vertex() = default;
    TXalTypeVertex_T_L_LineList_Vertex(std::string n, TSuperMacNewXalD3DVertex* c, TXalTypeVertex* t)
        : TXalTypeVertex_T_L_Vertex(std::move(n), c, t) {}
    TVertexTypeKind Kind() const override { return TVertexTypeKind::T_L_LineList_Vertex; }
};
XAL_VERTEX_TYPE(TXalTypeVertex_T_Tex2_Vertex, TXalTypeVertex, T_Tex2_Vertex, kFVF_XYZRHW | kFVF_Diffuse | kFVF_Tex2)
    // Settable from data; nothing in the engine reads them.
    bool UsePerspectiveCorrection = false, UseHackTex2 = false;
};
XAL_VERTEX_TYPE(TXalTypeVertex_Vertex, TXalTypeVertex_Vertex_SameSizeD3DVertex, Vertex,
                kFVF_XYZ | kFVF_Normal | kFVF_Tex1)
    TVertexClippingRegionMapping* CreateClippingRegionMapping() override;
};
// The device receives L vertices under the plain vertex's code: a 32-byte stride with the words
// at 12 to 20 read as a normal. Its caches never reach the device.
XAL_VERTEX_TYPE(TXalTypeVertex_L_Vertex, TXalTypeVertex_Vertex_SameSizeD3DVertex, L_Vertex,
                kFVF_XYZ | kFVF_Normal | kFVF_Tex1)
    IIXalVertexColorModifior* CreateColorModifior() override;
};
XAL_VERTEX_TYPE(TXalTypeVertex_Tex2_Vertex, TXalTypeVertex_Vertex_SameSizeD3DVertex, Tex2_Vertex,
                kFVF_XYZ | kFVF_Diffuse | kFVF_Tex2)
};
XAL_VERTEX_TYPE(TXalTypeVertex_Small_L_Vertex, TXalTypeVertex, Small_L_Vertex,
                kFVF_XYZ | kFVF_Diffuse | kFVF_Specular | kFVF_Tex1)
    int GetMappingOrientation(const void* a, const void* b, const void* c) const override;
    IIXalVertexColorModifior* CreateColorModifior() override;
    TVertexClippingRegionMapping* CreateClippingRegionMapping() override;
};
#undef XAL_VERTEX_TYPE

// Writes one colour into the diffuse word of its type's vertices, ignoring the source.
class TXalTypeVertex_L_Vertex_ColorModifior : public TSuperXalObject, public IIXalVertexColorModifior {
    XAL_CLASS(TXalTypeVertex_L_Vertex_ColorModifior, TSuperXalObject)
public:
    void ModifyVertex(const void*, int32_t, void* dest) override { WriteU(dest, DiffuseOffset(), FColour); }
    TXalTypeVertex* GetInputTypeVertex() override { return GetTypeVertex(); }
    TXalTypeVertex* GetOutputTypeVertex() override { return GetTypeVertex(); }
    void SetColor(uint32_t argb) override { FColour = argb; }
    TXalTypeVertex* GetTypeVertex() override;
    uint32_t Colour() const { return FColour; }

protected:
    virtual int DiffuseOffset() const { return 16; }
    uint32_t FColour = 0;
};
class TXalTypeVertex_Small_L_Vertex_ColorModifior : public TXalTypeVertex_L_Vertex_ColorModifior {
    XAL_CLASS(TXalTypeVertex_Small_L_Vertex_ColorModifior, TXalTypeVertex_L_Vertex_ColorModifior)
public:
    TXalTypeVertex* GetTypeVertex() override;

protected:
    int DiffuseOffset() const override { return 12; }
};

// The instance of a type (nil until the 3D base start-up makes them).
TXalTypeVertex* TypeVertex(TVertexTypeKind kind);
// The sums the device wrapper takes at the end of a scene (its vertex-statistics hook).
void CollectVertexStatistics(int32_t& processed, int32_t& noVB, int32_t& vb);
// The vertex classes and the nine types, in the start-up order, registered under
// "M3D/SYSTEM/VERTEXTYPE/"; the release frees them newest first. The running wrapper's
// vertex-statistics hook is filled here.
void CreateVertexClassesAndTypes();
void ReleaseVertexClassesAndTypes();
