#pragma once
// The engine's common currency for geometry: system-memory vertices of one vertex type plus
// 16-bit indices, with used counts and fixed capacities. Meshes, terrain, decals, trails, the
// clippers and the per-frame containers build, copy, convert, append and draw them; data saves
// them as two byte arrays.

#include <cstdint>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"

class TXalTypeVertex;
class TXalVertexBufferP;
class IIXalVertexModifior;

// A loaded vertex or index array that does not agree with the buffer's counts.
class EVertexAndIndexBufferError : public EXalReadError {
public:
    using EXalReadError::EXalReadError;
};

// What geometry needs of a per-frame cache of objects to render: room for vertices and
// indices (the base vertex number, the index and vertex write addresses), then a commit.
class IIGeometryCache {
public:
    virtual ~IIGeometryCache() = default;
    // False when the cache has no room: nothing is written.
    virtual bool ReserveGeometry(TXalTypeVertex* type, int32_t vertexCount, int32_t indexCount, int32_t& baseVertex,
                                 uint16_t*& indices, uint8_t*& vertices) = 0;
    virtual void CommitGeometry() = 0;
};

class IIXalDrawable : public virtual IIXalUnknown {
public:
    virtual void Draw(IIGeometryCache* cache) = 0;
};

// The sink into which callers write geometry (the clippers are one).
class IIXalTriangleExportFilter : public virtual IIXalUnknown {
public:
    // Room for the vertices and indices; false when refused (nothing reserved).
    virtual bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                               uint8_t*& vertices) = 0;
    // The caller has written what it was given room for (a filter passes it on now).
    virtual void DoneWriting() {}
    // The layout of the vertices it takes; nil when it does not say.
    virtual TXalTypeVertex* GetExportVertexType() { return nullptr; }
};

// A filter that passes what it keeps on to an output it is told before each write (a clipper
// that cuts decals to a box, for instance).
class IIXalTriangleExportFilterWithOutput : public virtual IIXalTriangleExportFilter {
public:
    virtual void SetTriangleExportOutput(IIXalTriangleExportFilter* output) = 0;
};

class TSuperXalObjectWithEntierForAlgorithme : public TSuperXalObject {
    XAL_CLASS(TSuperXalObjectWithEntierForAlgorithme, TSuperXalObject)
public:
    int32_t EntierForAlgorithme = 0;
};

class TMachineBoundingBox : public TSuperXalObject {
    XAL_CLASS(TMachineBoundingBox, TSuperXalObject)
public:
    void Reset() { Empty = true; }
    void AddPoint(const TD3DVector& p);
    // Points n down to 0.
    void AddPoints(const TD3DVector* points, int32_t n);
    void AddBox(const TD3DVector& mini, const TD3DVector& maxi);
    void AddTransformedPoint(const TD3DVector& p, const TD3DMatrix& m);
    void AddTransformedBox(const TD3DVector& mini, const TD3DVector& maxi, const TD3DMatrix& m);
    TD3DVector Min, Max;
    bool Empty = true;
    int32_t PointsAdded = 0;
};

class TVertexAndIndexBuffer : public TSuperXalObjectWithEntierForAlgorithme, public IIXalDrawable {
    XAL_CLASS(TVertexAndIndexBuffer, TSuperXalObjectWithEntierForAlgorithme)
public:
    TVertexAndIndexBuffer() = default;
    TVertexAndIndexBuffer(TXalTypeVertex* type, int32_t indexCapacity, int32_t vertexCapacity);
    // The vertex memory is counted global memory: a buffer that never went through its release
    // (one on the stack) still gives it back.
    ~TVertexAndIndexBuffer() override { FreeStorage(); }
    void ReleaseResources() override;
    int64_t GetMemorySize() const override;
    static void RegisterQDLTypeInfo(TXalClassRef self);
    // A loaded buffer whose arrays disagree with its counts raises EVertexAndIndexBufferError.
    void XalLoaded() override;

    // ---- construction ----
    virtual void Create(TXalTypeVertex* type, int32_t indexCapacity, int32_t vertexCapacity);
    virtual void CreateVertices(TXalTypeVertex* type, int32_t count);
    virtual void CreateIndices(int32_t count);
    void CreateCopy(const TVertexAndIndexBuffer& other);

    // ---- access ----
    uint8_t* GetVertex(int32_t i) const { return FVertices + int64_t(i) * FVertexSize; }
    TD3DVector GetPosition(int32_t i) const;
    void SetVertex(int32_t i, const void* vertex);
    void AddVertex(const void* vertex);
    void AddIndex(uint16_t index);
    void SetTriangle(int32_t t, uint16_t i0, uint16_t i1, uint16_t i2);
    void ReadVertex28(int32_t i, void* out) const;
    void WriteVertex28(int32_t i, const void* vertex);
    void WriteVertex32(int32_t i, const void* vertex);
    uint16_t* GetIndices() { return FIndices.data(); }
    const uint16_t* GetIndices() const { return FIndices.data(); }
    void CopyVertex(int32_t dest, int32_t source);
    void CopyVertexFrom(int32_t i, const TVertexAndIndexBuffer& other, int32_t j);
    virtual void SwapVertices(int32_t a, int32_t b);
    virtual void Clear() { NbIndexUsed = NbVertexUsed = 0; }
    // The space after the used parts; both used counts advance. False (nothing reserved) when
    // it would pass a capacity.
    bool Reserve(int32_t vertexCount, int32_t indexCount, uint8_t*& vertices, uint16_t*& indices, int32_t& firstVertex);

    // ---- bulk ----
    void Assign(const TVertexAndIndexBuffer& other);
    void Append(const TVertexAndIndexBuffer& other);
    void SetIndices(const uint16_t* indices, int32_t n);
    void CopyIndicesFrom(const TVertexAndIndexBuffer& other);
    void LoadVertices(const TVertexAndIndexBuffer& source, IIXalVertexModifior* modifier, int32_t argument);
    void AssignConverted(const TVertexAndIndexBuffer& source, IIXalVertexModifior* modifier, int32_t argument);
    void AppendConverted(const TVertexAndIndexBuffer& source, IIXalVertexModifior* modifier, int32_t argument);
    void ConvertVertices(IIXalVertexModifior* modifier, int32_t argument);
    void TransformPositions(const TD3DMatrix& m);

    // ---- measures ----
    void GetBounds(TD3DVector& mini, TD3DVector& maxi) const;
    void GetTexCoordBounds(TD3DVector& mini, TD3DVector& maxi) const;
    bool SameContent(const TVertexAndIndexBuffer& other) const;

    // ---- drawing ----
    virtual void AddToCache(IIGeometryCache* cache) { CopyToCache(cache); }
    void Draw(IIGeometryCache* cache) override { AddToCache(cache); }
    void CopyToCache(IIGeometryCache* cache) const;
    static void CopyPartsToCache(const TVertexAndIndexBuffer& vertices, IIGeometryCache* cache,
                                 const TVertexAndIndexBuffer& indices);
    // Copies the used vertices into a pooled video buffer of the type's clip pool.
    void CreateOrUpdateXalVertexBuffer();
    TXalVertexBufferP* GetXalVertexBuffer() const { return FVideo; }

    int32_t GetIndexCapacity() const { return FIndexCapacity; }
    int32_t GetVertexCapacity() const { return FVertexCapacity; }
    int32_t GetVertexSize() const { return FVertexSize; }
    uint8_t* GetSpareSlot() const { return FSpare; }
    TXalTypeVertex* GetTypeVertex() const { return Published_XalTypeVertex; }

    // ---- data-language form ----
    std::vector<uint8_t> GetVertexArrayBytes() const;
    void SetVertexArrayBytes(const uint8_t* bytes, size_t length);
    std::vector<uint8_t> GetIndexArrayBytes() const;
    void SetIndexArrayBytes(const uint8_t* bytes, size_t length);

    TXalTypeVertex* Published_XalTypeVertex = nullptr;
    int32_t NbIndexUsed = 0, NbVertexUsed = 0;

private:
    void FreeStorage();
    [[noreturn]] void ThrowIndexBeyond(int32_t i, uint16_t index) const;
    void AllocVertices(int32_t capacity);
    // Refuses (after an assertion) an operation that would pass a capacity.
    bool Fits(int64_t vertices, int64_t indices, const char* what) const;

    int32_t FIndexCapacity = 0, FVertexCapacity = 0;
    std::vector<uint16_t> FIndices;
    uint8_t* FVertices = nullptr;
    uint8_t* FSpare = nullptr;
    int32_t FVertexSize = -1;
    TXalVertexBufferP* FVideo = nullptr;
};

// ---- mesh manipulators: operations that turn one buffer into another ----
class TMesh_Manipulator : public TSuperXalObject {
    XAL_CLASS(TMesh_Manipulator, TSuperXalObject)
public:
    virtual TVertexAndIndexBuffer* CreateBuffer(TXalTypeVertex* type, int32_t indexCapacity, int32_t vertexCapacity);
    virtual int32_t GrowVertexCapacity(int32_t count) { return count; }
    virtual int32_t GrowIndexCapacity(int32_t count) { return count; }
    TVertexAndIndexBuffer* Duplicate(const TVertexAndIndexBuffer& buffer, int32_t indexCapacity, int32_t vertexCapacity);
};

class TMesh_VertexConvertor : public TMesh_Manipulator {
    XAL_CLASS(TMesh_VertexConvertor, TMesh_Manipulator)
public:
    virtual void Convert(const void*, void*) {}
    TXalTypeVertex* SourceType = nullptr;
    TXalTypeVertex* DestType = nullptr;
};

class TMesh_VertexModificator : public TMesh_Manipulator {
    XAL_CLASS(TMesh_VertexModificator, TMesh_Manipulator)
public:
    TMesh_VertexModificator() = default;
    explicit TMesh_VertexModificator(TXalTypeVertex* type) : TypeVertex(type) {}
    virtual void ModifyInPlace(TVertexAndIndexBuffer*) {}
    virtual void AppendModified(const TVertexAndIndexBuffer&, TVertexAndIndexBuffer*) {}
    // Appends the modified source to the destination (made or grown as needed); gives it.
    TVertexAndIndexBuffer* Apply(const TVertexAndIndexBuffer& source, TVertexAndIndexBuffer* dest);
    TXalTypeVertex* TypeVertex = nullptr;
};

class TMesh_TriangleModificator : public TMesh_Manipulator {
    XAL_CLASS(TMesh_TriangleModificator, TMesh_Manipulator)
public:
    TMesh_TriangleModificator() = default;
    TMesh_TriangleModificator(TXalTypeVertex* source, TXalTypeVertex* dest) : SourceType(source), DestType(dest) {}
    virtual int32_t ModifyInPlace(TVertexAndIndexBuffer*) { return 0; }
    virtual int32_t AppendModified(const TVertexAndIndexBuffer&, TVertexAndIndexBuffer*) { return 0; }
    // A destination with room for the counts more (made or grown as needed).
    TVertexAndIndexBuffer* Reserve(TVertexAndIndexBuffer* dest, int32_t vertexCount, int32_t indexCount);
    TXalTypeVertex* SourceType = nullptr;
    TXalTypeVertex* DestType = nullptr;
};
