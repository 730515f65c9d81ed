#pragma once
// The memory of one launcher's particles: fixed blocks, each big enough for the largest particle
// class the launcher makes, cut out of chunks taken in bulk and kept on a free list. A particle
// that dies gives its block back to the list, so a launch whose particles come and go takes
// memory only while its count of live particles passes what it had before.
//
// Each block starts with a header naming its pool, which a particle's release reads to find
// where its block goes back (see TParticule_Classique's allocation). The launcher owns the pool
// until it is released; particles still alive then (in a son that outlives the descriptor) keep
// it, and the last of them frees it.

#include <cstddef>
#include <vector>

#include "foundation/memory/MemoryPoison.h"

class TParticulePool {
public:
    // Before each object: the pool while the block is taken, the next free block while it is not.
    // 16 keeps the object on the arenas' alignment.
    static constexpr size_t kHeader = 16;
    static constexpr int kBlocksPerChunk = 64;

    // A pool of blocks for objects of up to `objectSize` bytes.
    static TParticulePool* Create(size_t objectSize) { return new TParticulePool(objectSize); }
    TParticulePool(const TParticulePool&) = delete;
    TParticulePool& operator=(const TParticulePool&) = delete;

    // Memory for an object of up to ObjectSize() bytes, the header in front of it filled. Inline,
    // as the release below: a launch makes and ends particles by the thousand per turn.
    void* Take() {
        if (!FFree) Grow();
        void* block = FFree;
        xal_mem::Unpoison(block, FBlockSize);
        FFree = *static_cast<void**>(block);
        ++FLive;
        void* object = static_cast<char*>(block) + kHeader;
        *HeaderOf(object) = this;
        return object;
    }
    // The block of an object from Take, back on the free list; frees the pool when it was
    // abandoned and this was its last block.
    void Give(void* object) {
        void* block = HeaderOf(object);
        *static_cast<void**>(block) = FFree;
        FFree = block;
        xal_mem::Poison(block, FBlockSize);
        if (--FLive == 0 && FAbandoned) Free();
    }
    // The owner lets go: the pool goes now when no block is taken, else with the last one.
    void Abandon();

    // The pool a taken object's block belongs to (nil when the header says none).
    static TParticulePool* OwnerOf(void* object) { return *HeaderOf(object); }
    static TParticulePool** HeaderOf(void* object) {
        return reinterpret_cast<TParticulePool**>(static_cast<char*>(object) - kHeader);
    }

    size_t ObjectSize() const { return FObjectSize; }
    int ChunkCount() const { return int(FChunks.size()); }
    int LiveCount() const { return FLive; }

private:
    explicit TParticulePool(size_t objectSize);
    ~TParticulePool();
    void Grow();
    void Free();
    size_t ChunkBytes() const { return FBlockSize * size_t(kBlocksPerChunk); }

    size_t FObjectSize;
    size_t FBlockSize;
    std::vector<void*> FChunks;
    void* FFree = nullptr;  // the first free block (its header holds the next)
    int FLive = 0;
    bool FAbandoned = false;
};
