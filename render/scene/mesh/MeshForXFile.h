#pragma once
// One part of a drawable mesh: a vertex buffer, an index buffer that other parts (of other
// animation frames) may share, one texture, one device material and the drawing flags; its
// display criterion, the material record of a source material, the texture-coordinate rectangles
// of textures, and the vertex passes that move texture coordinates into a grouped texture or
// scale positions.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/XalException.h"
#include "platform/device/Device.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/DisplayCritere.h"

class TNewXalVertexBuffer;
class TNewXalIndexBuffer;
class TDXSurfaceForTextureIm;
class ZIDMaterial;
class ZIDGroupRenderState;
class TTextureSmall;
class TSuperTriangleClipper;
class ZIDMeshForXFile;

// A loaded part whose shape does not hold together (count, vertex type, indices beyond the
// vertices): the mesh file is to be regenerated.
class EMeshForXFileLoadError : public EXalReadError {
public:
    using EXalReadError::EXalReadError;
};

// The largest vertex count a part may have: indices are 16-bit.
inline constexpr int32_t kMaxMeshVertices = 65536;

// The state consecutive draws of one part share: its buffers on the device.
class TDisplayCritereIMMeshForXFile : public TDisplayCritere {
    XAL_CLASS(TDisplayCritereIMMeshForXFile, TDisplayCritere)
public:
    explicit TDisplayCritereIMMeshForXFile(ZIDMeshForXFile* part = nullptr) : FPart(part) {}
    void Apply() override;
    ZIDMeshForXFile* Part() const { return FPart; }

private:
    ZIDMeshForXFile* FPart;
};

class ZIDMeshForXFile : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(ZIDMeshForXFile, TSuperXalObject)
public:
    // The loader's form: only the display criterion; the loader fills the rest.
    ZIDMeshForXFile();
    // A clip-able vertex buffer and an index buffer of those sizes.
    ZIDMeshForXFile(int32_t vertexCount, TXalTypeVertex* type, int32_t indexCount);
    // New copies of the other's buffers; texture names, material and flags copied.
    static ZIDMeshForXFile* CreateCopy(const ZIDMeshForXFile& other);
    void ReleaseResources() override;
    // Adopts the grouped texture, then makes the empty vertex buffer of the published shape.
    // A shape that does not hold together raises EMeshForXFileLoadError.
    void XalLoaded() override;
    static void RegisterQDLTypeInfo(TXalClassRef self);
    void EnumerateRessources(TNewList* list) override;

    // ---- buffers ----
    TNewXalVertexBuffer* GetVertexBuffer() const { return FVertexBuffer; }
    TNewXalIndexBuffer* GetIndexBuffer() const { return Published_XalIndexBuffer; }
    // Counted replacement; the published shape follows the buffer.
    void SetVertexBuffer(TNewXalVertexBuffer* buffer);
    void SetIndexBuffer(TNewXalIndexBuffer* buffer);
    void ReleaseBuffers();
    int32_t GetVertexCount() const;
    int32_t GetIndexCount() const;
    int32_t GetTriangleCount() const { return GetIndexCount() / 3; }
    TXalTypeVertex* GetTypeVertex() const;
    bool GetClipAble() const;
    // Uncompressed vertex and index memory (nil without buffer).
    uint8_t* Vertices() const;
    uint16_t* Indices() const;
    uint8_t* Vertex(int32_t i) const;

    // ---- measures ----
    void GetPositionBox(TD3DVector& mini, TD3DVector& maxi) const;
    void GetTexCoordBox(TD3DVector& mini, TD3DVector& maxi) const;
    void GetTexCoordRect(float& minU, float& minV, float& maxU, float& maxV) const;

    // ---- geometry ----
    // Appends the other part's geometry. False, and nothing changed, when the sum would pass the
    // 16-bit indices or the vertex layouts differ: the parts stay apart.
    bool Merge(const ZIDMeshForXFile& other);
    bool CanMerge(const ZIDMeshForXFile& other) const;
    void Clip(TSuperTriangleClipper* clipper);
    void Scale(float x, float y, float z);
    void ApplyVertexModifior(IIXalVertexModifior* modifier, int32_t flag);

    // ---- texture and display ----
    void SetTextureName(const std::string& name) { Published_TextureName = name; }
    void SetSourceTextureName(const std::string& name) { FSourceTextureName = name; }
    const std::string& GetSourceTextureName() const { return FSourceTextureName; }
    void RemapToGroupedTexture(TTextureSmall* grouped);
    // Both textures counted; the render state kept.
    void SetDisplayResources(TDXSurfaceForTextureIm* texture, TDXSurfaceForTextureIm* envTexture,
                             ZIDGroupRenderState* renderState);
    TDXSurfaceForTextureIm* GetTexture() const { return FTexture; }
    // A part that holds a texture takes it from the dictionary again, by the name the source
    // gave when the texture was grouped, so that a texture moved to another group follows it;
    // true when the texture changed. A part without texture is not prepared and stays so.
    bool RefreshTextureReference(class TDXSurfaceForTextureImDico* textures);
    TDXSurfaceForTextureIm* GetEnvTexture() const { return FEnvTexture; }
    ZIDGroupRenderState* GetRenderState() const { return FRenderState; }
    // The lighting material, made on first request with a white ambient colour.
    ZIDMaterial* GetMaterial();
    TDisplayCritereIMMeshForXFile* GetCritere() const { return FCritere; }

    // Texture names without regard to case, the five flags, the four colours within 0.1.
    bool SameMaterial(const ZIDMeshForXFile& other) const;
    // SameMaterial, the very same index buffer and the same vertex type.
    bool SameForDifference(const ZIDMeshForXFile& other) const;

    // ---- published ----
    TNewXalIndexBuffer* GetPublishedIndexBuffer() const { return Published_XalIndexBuffer; }
    platform::TDeviceMaterial Material;
    TNewXalIndexBuffer* Published_XalIndexBuffer = nullptr;
    std::string Published_TextureName;
    bool SemiTransparent = false, SelfIllum = false, OpaqueSelfIllum = false, IsSpecular = false, NoCulling = false;
    ZIDGroupRenderState* RenderStateUseSubMode = nullptr;
    int32_t Published_XalVertexBuffer_NBVertex = 0;
    TXalTypeVertex* Published_XalVertexBuffer_XalTypeVertex = nullptr;
    bool Published_XalVertexBuffer_ClipAble = false;

private:
    void RefreshShape();
    TNewXalVertexBuffer* FVertexBuffer = nullptr;
    std::string FSourceTextureName;
    TDisplayCritereIMMeshForXFile* FCritere = nullptr;
    ZIDMaterial* FMaterial = nullptr;
    TDXSurfaceForTextureIm* FTexture = nullptr;
    TDXSurfaceForTextureIm* FEnvTexture = nullptr;
    ZIDGroupRenderState* FRenderState = nullptr;
};

// The material of a source material, as mesh generation and the Max files record it.
class TXFileMaterial : public TSuperXalObject {
    XAL_CLASS(TXFileMaterial, TSuperXalObject)
public:
    TXFileMaterial();
    void ReleaseResources() override;
    // Counted replacement.
    void SetTexture(TDXSurfaceForTextureIm* texture);
    TDXSurfaceForTextureIm* GetTexture() const { return FTexture; }
    // The Diffuse, Specular, SelfIllum and NoCulling flags and the four colours within 0.1.
    bool SameAs(const TXFileMaterial& other) const;

    ZIDMaterial* Published_Material = nullptr;  // owned
    bool Diffuse = false, Specular = false, SelfIllum = false, NoCulling = false, XalIgnoreMaterial = false,
         OpaqueSelfIllum = false;

private:
    TDXSurfaceForTextureIm* FTexture = nullptr;
};

// The used texture-coordinate rectangle of a texture, by file name.
class TTextureInfo_MinUV : public TSuperXalObject {
    XAL_CLASS(TTextureInfo_MinUV, TSuperXalObject)
public:
    static constexpr const char* kFile = "Data\\IMTexture\\NewGT_RMTexture\\XalTextureGrouperData\\TextureMinUV.qdl";
    // The used width of a texture `w` wide (halves to even), at least 1.
    int32_t NewWidth(int32_t w) const;
    int32_t NewHeight(int32_t h) const;
    // The entry of a file name, nil when none (the dictionary loaded first when needed).
    static TTextureInfo_MinUV* GetByDico(const std::string& name);
    // Loads the dictionary once; a missing or bad file leaves it empty, reported.
    static void LoadDico_FromFile_IFN();
    // Releases the dictionary and its entries (the next look-up loads again).
    static void FreeDico();

    std::string FileName;
    float minU = 0, minV = 0, maxU = 0, maxV = 0;
};

// Passes whole buffers, or ranges of their vertices, through a vertex-modifier interface.
class TMesh_VertexModificator_IIXalVertexModifior : public TMesh_VertexModificator {
    XAL_CLASS(TMesh_VertexModificator_IIXalVertexModifior, TMesh_VertexModificator)
public:
    void ModifyInPlace(TVertexAndIndexBuffer* buffer) override;
    void ModifyRange(TVertexAndIndexBuffer* buffer, int32_t first, int32_t count);
    // Raw vertices of a system vertex buffer, in place.
    void ModifyVertices(uint8_t* vertices, int32_t count, int32_t vertexSize);
    IIXalVertexModifior* Modifior = nullptr;
};

// Moves texture coordinates, clamped to [0, 1], into a grouped texture's rectangle.
class TVIBModifior_ZIDMeshForXfile : public TMesh_VertexModificator_IIXalVertexModifior, public IIXalVertexModifior {
    XAL_CLASS(TVIBModifior_ZIDMeshForXfile, TMesh_VertexModificator_IIXalVertexModifior)
public:
    TVIBModifior_ZIDMeshForXfile() { Modifior = this; }
    void ModifyVertex(const void* source, int32_t argument, void* dest) override;
    TXalTypeVertex* GetInputTypeVertex() override { return TypeVertex; }
    TXalTypeVertex* GetOutputTypeVertex() override { return TypeVertex; }
    TTextureSmall* Grouped = nullptr;  // not owned
};

// Multiplies positions component-wise.
class TMesh_VertexModificator_ScaleVertex : public TMesh_VertexModificator_IIXalVertexModifior,
                                            public IIXalVertexModifior {
    XAL_CLASS(TMesh_VertexModificator_ScaleVertex, TMesh_VertexModificator_IIXalVertexModifior)
public:
    TMesh_VertexModificator_ScaleVertex() { Modifior = this; }
    void SetScale(float x, float y, float z) {
        FX = x;
        FY = y;
        FZ = z;
    }
    void ModifyVertex(const void* source, int32_t argument, void* dest) override;
    TXalTypeVertex* GetInputTypeVertex() override { return TypeVertex; }
    TXalTypeVertex* GetOutputTypeVertex() override { return TypeVertex; }
    void Scale(TVertexAndIndexBuffer* buffer, float x, float y, float z);

private:
    float FX = 1, FY = 1, FZ = 1;
};

// Counted references: one more, one less (nil-safe).
template <class T> T* MeshAddRef(T* o) {
    if (o) o->AddRef();
    return o;
}
template <class T> void MeshReleaseRef(T*& o) {
    T* p = o;
    o = nullptr;
    if (p) p->ReleaseRef();
}
