#pragma once
// Reorders a triangle list for the graphics card's post-transform vertex cache by Forsyth's
// linear-speed method: each vertex scores by its place in a simulated LRU cache and by how
// many triangles still need it, and the next triangle is the best-scoring one among those
// touching the cache. Every triangle keeps its own vertex order (no face turns over); only the
// order of triangles changes. Linear in the triangles, the cache size a constant factor.

#include <cstdint>
#include <vector>

// The reordered list (same length, the same triangles); the indices must lie in
// [0, vertexCount) and the count be a multiple of 3 (EXalError otherwise, naming the fault).
std::vector<int32_t> OptimizeVertexCache(const std::vector<int32_t>& indices, int32_t vertexCount, int cacheSize = 32);

// Cache misses per triangle of an order through a FIFO cache of `cacheSize` entries (the
// usual ACMR: 3 at worst, about 0.5 at best on a regular mesh).
double VertexCacheMissRatio(const std::vector<int32_t>& indices, int32_t vertexCount, int cacheSize = 16);
