/*
 * Collects geometry in memory and copies it into the dynamic vertex and index buffers to be drawn.
 * AcquireContainer takes a container from the pool of its vertex type or makes one, Reserve hands
 * out room in its buffer, DrawToCache sends the collected content out, and ReleaseContainer
 * returns it to the pool. The pool's All list owns the containers, in use or not, while FFree only
 * tells which ones can be taken.
 */
#include "render/core/geometry/IndexAndVertexArrayContainer.h"

#include <algorithm>
#include <cstring>

#include "render/core/D3DEngine_Option.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/geometry/XalVertexBuffer.h"

XAL_IMPLEMENT_CLASS(TIndexAndVertexArrayContainer)
XAL_IMPLEMENT_CLASS(TIndexAndVertexArrayContainerPool)
XAL_MARK_INTERNAL(TIndexAndVertexArrayContainer)
XAL_MARK_INTERNAL(TIndexAndVertexArrayContainerPool)

TIndexAndVertexArrayContainer::TIndexAndVertexArrayContainer(TXalTypeVertex* type)
    : Buffer(XalNew<TVertexAndIndexBuffer>(type, kIndices, kVertices)) {}

void TIndexAndVertexArrayContainer::ReleaseResources() {
    XalFreeAndNil(Buffer);
    TSuperXalObject::ReleaseResources();
}

TIndexAndVertexArrayContainer* TIndexAndVertexArrayContainer::AcquireContainer(TXalTypeVertex* type) {
    // The type must not be null. Without a pool a new container is made, and ReleaseContainer then
    // does nothing with it.
    TIndexAndVertexArrayContainerPool* pool = type->IndexAndVertexArrayContainerWithCopyPool;
    TIndexAndVertexArrayContainer* c = pool ? pool->TakeFirst() : nullptr;
    if (!c) {
        c = XalNew<TIndexAndVertexArrayContainer>(type);
        if (pool) pool->All.push_back(c);
    }
    c->Pool = pool;
    c->Prepared = false;
    return c;
}

void TIndexAndVertexArrayContainer::ReleaseContainer() {
    if (Pool) Pool->PushFront(this);
}

bool TIndexAndVertexArrayContainer::Reserve(int32_t vertexCount, int32_t indexCount, uint8_t*& vertices,
                                            uint16_t*& indices, int32_t& firstVertex) {
    if (!Prepared) {
        // The buffer is emptied by the first Reserve after an acquire, not by the acquire itself;
        // later calls append.
        Prepared = true;
        Buffer->Clear();
    }
    return Buffer->Reserve(vertexCount, indexCount, vertices, indices, firstVertex);
}

bool TIndexAndVertexArrayContainer::CanHold(int32_t vertexCount, int32_t indexCount) const {
    // The comparison is strict: with a capacity of 1000 and 996 vertices used, 3 more fit but 4 do
    // not.
    return Buffer->NbVertexUsed + vertexCount < Buffer->GetVertexCapacity() &&
           Buffer->NbIndexUsed + indexCount < Buffer->GetIndexCapacity();
}

bool TIndexAndVertexArrayContainer::DrawToCache(IIDynamicGeometryDrawer* drawer, TXalDynamicIndexBuffer* indexBuffer) {
    if (TD3DEngine_Option* o = D3DEngineOption(); o && o->DoNotAffichDynamicVB) return false;
    TXalTypeVertex* type = Buffer->GetTypeVertex();
    TXalDynamicVertexBuffer* vb = type ? type->GetDynamicVertexBuffer() : nullptr;
    if (!vb || !vb->Valid || !indexBuffer || !indexBuffer->Valid) return false;
    int32_t firstVertex = 0, firstIndex = 0;
    uint8_t* v = vb->LockAppend(Buffer->NbVertexUsed, firstVertex);
    // A refused or failed lock: nothing of this container is drawn this frame.
    if (!v) return false;
    std::memcpy(v, Buffer->GetVertex(0), size_t(Buffer->NbVertexUsed) * size_t(Buffer->GetVertexSize()));
    vb->Unlock();
    uint16_t* i = indexBuffer->LockAppend(Buffer->NbIndexUsed, firstIndex);
    if (!i) return false;
    std::memcpy(i, Buffer->GetIndices(), size_t(Buffer->NbIndexUsed) * 2);
    indexBuffer->Unlock();
    // The indices were copied unchanged, so the drawer needs firstVertex as the base to add to
    // them. A null drawer still leaves the copied data and a true result.
    if (drawer) drawer->DrawDynamic(type, Buffer->NbIndexUsed, firstIndex, Buffer->NbVertexUsed, firstVertex);
    return true;
}

void TIndexAndVertexArrayContainerPool::ReleaseResources() {
    for (TIndexAndVertexArrayContainer* c : All) XalFree(c);
    All.clear();
    FFree.clear();
    TSuperXalObject::ReleaseResources();
}

TIndexAndVertexArrayContainer* TIndexAndVertexArrayContainerPool::TakeFirst() {
    if (FFree.empty()) return nullptr;
    TIndexAndVertexArrayContainer* c = FFree.front();
    FFree.erase(FFree.begin());
    return c;
}

void TIndexAndVertexArrayContainerPool::PushFront(TIndexAndVertexArrayContainer* c) {
    // The search keeps a container released twice from being listed twice, which would hand it to
    // two users.
    if (std::find(FFree.begin(), FFree.end(), c) == FFree.end()) FFree.insert(FFree.begin(), c);
}
