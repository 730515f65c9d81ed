#include "render/world/particles/ParticulePool.h"

#include "foundation/memory/ObjectMemory.h"

namespace {
void*& ParticulePoolNext(void* block) { return *static_cast<void**>(block); }
}  // namespace

TParticulePool::TParticulePool(size_t objectSize)
    : FObjectSize((objectSize + 15) & ~size_t(15)), FBlockSize(kHeader + FObjectSize) {}

TParticulePool::~TParticulePool() {
    for (void* chunk : FChunks) {
        // The arena writes its own links into what it gets back.
        xal_mem::Unpoison(chunk, ChunkBytes());
        XalHeapFree(chunk, ChunkBytes());
    }
}

void TParticulePool::Grow() {
    char* chunk = static_cast<char*>(XalHeapAlloc(ChunkBytes()));
    FChunks.push_back(chunk);
    // Threaded from the end so that blocks are taken in address order.
    for (int i = kBlocksPerChunk - 1; i >= 0; --i) {
        void* block = chunk + size_t(i) * FBlockSize;
        ParticulePoolNext(block) = FFree;
        FFree = block;
        xal_mem::Poison(block, FBlockSize);
    }
}

void TParticulePool::Free() { delete this; }

void TParticulePool::Abandon() {
    FAbandoned = true;
    if (FLive == 0) delete this;
}
