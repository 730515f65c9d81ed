#pragma once
// Per-frame geometry collected in containers, copied each frame into the type's dynamic vertex
// buffer and the shared dynamic index buffer.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalTypeVertex;
class TVertexAndIndexBuffer;
class TIndexAndVertexArrayContainerPool;
class TXalDynamicIndexBuffer;

// What a container draws through once its geometry sits in the dynamic buffers.
class IIDynamicGeometryDrawer {
public:
    virtual ~IIDynamicGeometryDrawer() = default;
    virtual void DrawDynamic(TXalTypeVertex* type, int32_t indexCount, int32_t firstIndex, int32_t vertexCount,
                             int32_t baseVertex) = 0;
};

class TIndexAndVertexArrayContainer : public TSuperXalObject {
    XAL_CLASS(TIndexAndVertexArrayContainer, TSuperXalObject)
public:
    static constexpr int32_t kVertices = 1000, kIndices = 3000;
    TIndexAndVertexArrayContainer() = default;
    explicit TIndexAndVertexArrayContainer(TXalTypeVertex* type);
    void ReleaseResources() override;

    static TIndexAndVertexArrayContainer* AcquireContainer(TXalTypeVertex* type);
    void ReleaseContainer();
    // False (nothing reserved) when the container has no room.
    bool Reserve(int32_t vertexCount, int32_t indexCount, uint8_t*& vertices, uint16_t*& indices, int32_t& firstVertex);
    bool CanHold(int32_t vertexCount, int32_t indexCount) const;
    // Copies into the dynamic buffers and draws; skips the draw when a lock fails.
    bool DrawToCache(IIDynamicGeometryDrawer* drawer, TXalDynamicIndexBuffer* indexBuffer);

    TVertexAndIndexBuffer* Buffer = nullptr;
    bool Prepared = false;
    TIndexAndVertexArrayContainerPool* Pool = nullptr;
};

class TIndexAndVertexArrayContainerPool : public TSuperXalObject {
    XAL_CLASS(TIndexAndVertexArrayContainerPool, TSuperXalObject)
public:
    void ReleaseResources() override;
    TIndexAndVertexArrayContainer* TakeFirst();
    void PushFront(TIndexAndVertexArrayContainer* c);
    int32_t Count() const { return int32_t(FFree.size()); }
    // Every container made for this pool, so that the pool frees them at the end.
    std::vector<TIndexAndVertexArrayContainer*> All;

private:
    std::vector<TIndexAndVertexArrayContainer*> FFree;  // head first
};
