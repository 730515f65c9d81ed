#pragma once
// The plain mesh of one vertex-only and one index-only buffer that the Max-file objects and mesh
// generation work on, the keeper of index buffers that may still be shared, the two list
// operations over integer marks, and the texture-tile correctors: geometry whose texture
// coordinates leave the unit square is cut into one piece per tile, each moved back into [0, 1]
// (a texture inside an atlas cannot repeat).

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"

class TSuperTriangleClipper;
class TTriangleClipperRectangleBaseSurMappingQuicker;
class ZIDMeshForXFile;

class TMesh2 : public TSuperXalObject {
    XAL_CLASS(TMesh2, TSuperXalObject)
public:
    TMesh2() = default;
    // A vertex-only buffer of `vertexCount` vertices and an index-only buffer of `indexCount`.
    TMesh2(int32_t vertexCount, TXalTypeVertex* type, int32_t indexCount);
    // Wraps the buffers (they stay the caller's: the mesh never releases them).
    static TMesh2* CreateWith(TVertexAndIndexBuffer* vertexBuffer, TVertexAndIndexBuffer* indexBuffer);
    // New copies of both buffers.
    static TMesh2* CreateCopy(const TMesh2& mesh);

    int32_t GetVertexCount() const { return VertexBuffer ? VertexBuffer->NbVertexUsed : 0; }
    int32_t GetIndexCount() const { return IndexBuffer ? IndexBuffer->NbIndexUsed : 0; }
    TXalTypeVertex* GetTypeVertex() const { return VertexBuffer ? VertexBuffer->GetTypeVertex() : nullptr; }
    void GetTexCoordBox(TD3DVector& mini, TD3DVector& maxi) const;
    // The old vertex buffer is released and the old index buffer goes to the keeper.
    void Clip(TSuperTriangleClipper* clipper);
    // Appends the other's geometry. False, and nothing changed, past 65,536 vertices: the
    // meshes stay apart. The old index buffer goes to `discarded` when given, else to the keeper.
    bool Append(const TMesh2& other, TNewList* discarded = nullptr);
    bool CanAppend(const TMesh2& other) const;

    TVertexAndIndexBuffer* VertexBuffer = nullptr;
    TVertexAndIndexBuffer* IndexBuffer = nullptr;
};

// Keeps index buffers that other objects may still point at, for the rest of the run.
class TGCForIIEntierForAlgorithme : public TSuperXalObjectSingleton {
    XAL_CLASS(TGCForIIEntierForAlgorithme, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TGCForIIEntierForAlgorithme* Global();  // made on first use
    void Keep(TSuperXalObjectWithEntierForAlgorithme* object);
    // Releases what it keeps (end of the run, and tests).
    void FreeKept();
    const std::vector<TSuperXalObjectWithEntierForAlgorithme*>& Kept() const { return FKept; }

private:
    std::vector<TSuperXalObjectWithEntierForAlgorithme*> FKept;
};

// Sets to nil every item of `list` that is also in `other`, then packs the list.
void RemoveItemsOf(TNewList* list, TNewList* other);
// Keeps the first occurrence of every item; packs the list.
void RemoveDuplicates(TNewList* list);

// ---- tile correctors ----
// Geometry with at least one vertex needs correction when its texture coordinates leave
// [0, 1] by more than 0.0001.
bool TexCoordBoxNeedsCorrection(const TD3DVector& mini, const TD3DVector& maxi);
// The tile range [low, high) of a texture-coordinate interval: non-finite bounds or bounds
// beyond ±50 give the single tile 0, a flat interval one tile.
void TileRange(float mini, float maxi, int32_t& low, int32_t& high);

class ZIDMeshForXFile_TileCorrector : public TSuperXalObject {
    XAL_CLASS(ZIDMeshForXFile_TileCorrector, TSuperXalObject)
public:
    // The part as it is when it needs no correction; else the corrected one (the given part
    // is then released; nil when nothing remained).
    ZIDMeshForXFile* CorrectIfNeeded(ZIDMeshForXFile* part);
    virtual ZIDMeshForXFile* Correct(ZIDMeshForXFile* part) {
        (void)part;
        return nullptr;
    }
    bool Flag = false;
};

class TMesh2_TileCorrector : public TSuperXalObject {
    XAL_CLASS(TMesh2_TileCorrector, TSuperXalObject)
public:
    // `corrected` tells whether it needed correction; `result` is the corrected mesh (the
    // caller's) or the mesh itself. The given mesh is not released.
    void CorrectIfNeeded(TMesh2* mesh, TMesh2*& result, bool& corrected);
    virtual TMesh2* Correct(TMesh2* mesh) {
        (void)mesh;
        return nullptr;
    }
    bool Flag = false;
};

// The rectangle clippers of a tile corrector, one per vertex type, made on first use and freed
// with the corrector. `splitAndPair` sets both options of a new clipper.
class TTileClippers {
public:
    static constexpr int32_t kCapacity = 65000;
    TTileClippers() = default;
    TTileClippers(const TTileClippers&) = delete;
    TTileClippers& operator=(const TTileClippers&) = delete;
    ~TTileClippers() { Clear(); }
    TTriangleClipperRectangleBaseSurMappingQuicker* For(TXalTypeVertex* type, bool splitAndPair);
    void Clear();

private:
    std::vector<std::pair<TXalTypeVertex*, TTriangleClipperRectangleBaseSurMappingQuicker*>> FClippers;
};

// Cuts a copy of the geometry per unit tile with rectangle clippers, one per vertex type.
class TMesh2_TileCorrector_Brutal : public TMesh2_TileCorrector {
    XAL_CLASS(TMesh2_TileCorrector_Brutal, TMesh2_TileCorrector)
public:
    static constexpr int32_t kClipperCapacity = TTileClippers::kCapacity;
    void ReleaseResources() override;
    TMesh2* Correct(TMesh2* mesh) override;
    TTriangleClipperRectangleBaseSurMappingQuicker* ClipperFor(TXalTypeVertex* type);

    float OffsetU = 0, OffsetV = 0;
    TXalTypeVertex* CurrentType = nullptr;

private:
    TTileClippers FClippers;
};
