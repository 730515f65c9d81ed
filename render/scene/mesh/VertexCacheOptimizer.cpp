#include "render/scene/mesh/VertexCacheOptimizer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/object/XalException.h"

namespace {

constexpr int kMaxCacheSize = 64;
constexpr int kValenceTable = 32;

// The scores of Forsyth's method: the last triangle's three vertices a fixed 0.75 (so the
// next triangle does not simply reuse them all), older entries falling off as a power of
// their age, and a boost for vertices with few triangles left so none is stranded.
struct TScores {
    float Cache[kMaxCacheSize + 3] = {};
    float Valence[kValenceTable] = {};
    explicit TScores(int size) {
        for (int i = 0; i < size + 3; ++i)
            Cache[i] = i < 3 ? 0.75f : std::pow(1.0f - float(i - 3) / float(size), 1.5f);
        for (int n = 1; n < kValenceTable; ++n) Valence[n] = 2.0f / std::sqrt(float(n));
    }
    float Of(int cachePos, int valence) const {
        if (valence == 0) return -1.0f;  // done with: never picked
        const float v = valence < kValenceTable ? Valence[valence] : 2.0f / std::sqrt(float(valence));
        return (cachePos >= 0 ? Cache[cachePos] : 0.0f) + v;
    }
};

void Check(const std::vector<int32_t>& indices, int32_t vertexCount) {
    if (indices.size() % 3 != 0)
        throw EXalError("vertex cache order: " + std::to_string(indices.size()) + " indices are no whole triangles");
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || indices[i] >= vertexCount)
            throw EXalError("vertex cache order: index " + std::to_string(i) + " (" + std::to_string(indices[i]) +
                            ") outside the " + std::to_string(vertexCount) + " vertices");
}

}  // namespace

std::vector<int32_t> OptimizeVertexCache(const std::vector<int32_t>& indices, int32_t vertexCount, int cacheSize) {
    Check(indices, vertexCount);
    cacheSize = std::clamp(cacheSize, 4, kMaxCacheSize);
    const size_t triangles = indices.size() / 3;
    const size_t vertices = size_t(vertexCount);
    const TScores scores(cacheSize);

    // Each vertex's live triangles, packed (the first `live` of its range are the ones left).
    std::vector<uint32_t> first(vertices + 1, 0), live(vertices, 0);
    for (int32_t v : indices) ++first[size_t(v) + 1];
    for (size_t v = 0; v < vertices; ++v) first[v + 1] += first[v];
    std::vector<uint32_t> adjacent(indices.size());
    for (size_t t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            const size_t v = size_t(indices[3 * t + size_t(k)]);
            adjacent[first[v] + live[v]++] = uint32_t(t);
        }

    std::vector<int32_t> cachePos(vertices, -1);
    std::vector<float> vertexScore(vertices);
    for (size_t v = 0; v < vertices; ++v) vertexScore[v] = scores.Of(-1, int(live[v]));
    std::vector<float> triangleScore(triangles);
    for (size_t t = 0; t < triangles; ++t)
        triangleScore[t] = vertexScore[size_t(indices[3 * t])] + vertexScore[size_t(indices[3 * t + 1])] +
                           vertexScore[size_t(indices[3 * t + 2])];
    std::vector<uint8_t> emitted(triangles, 0);

    std::vector<int32_t> out;
    out.reserve(indices.size());
    int32_t cache[kMaxCacheSize + 3], next[kMaxCacheSize + 6];
    int cacheCount = 0;
    size_t cursor = 0;  // where to look for a fresh start when the cache offers nothing
    // Vertices already drawn, latest last: a dead end resumes next to what was drawn lately
    // (the mesh's neighbourhood), not at an arbitrary triangle of the input.
    std::vector<int32_t> drawn;
    drawn.reserve(indices.size());
    int64_t best = triangles ? 0 : -1;
    for (size_t t = 1; t < triangles; ++t)
        if (triangleScore[t] > triangleScore[size_t(best)]) best = int64_t(t);

    for (size_t done = 0; done < triangles; ++done) {
        while (best < 0 && !drawn.empty()) {
            const size_t v = size_t(drawn.back());
            drawn.pop_back();
            if (live[v] > 0) best = int64_t(adjacent[first[v]]);
        }
        if (best < 0) {
            while (emitted[cursor]) ++cursor;
            best = int64_t(cursor);
        }
        const size_t t = size_t(best);
        emitted[t] = 1;
        const int32_t* tri = &indices[3 * t];
        out.insert(out.end(), tri, tri + 3);
        drawn.insert(drawn.end(), tri, tri + 3);

        // The triangle leaves its vertices' live lists.
        for (int k = 0; k < 3; ++k) {
            const size_t v = size_t(tri[k]);
            uint32_t* list = &adjacent[first[v]];
            const uint32_t n = live[v];
            for (uint32_t i = 0; i < n; ++i)
                if (list[i] == t) {
                    list[i] = list[n - 1];
                    list[n - 1] = uint32_t(t);
                    break;
                }
            --live[v];
        }

        // Its vertices go to the front of the LRU cache; the others move down, the oldest out.
        int nextCount = 0;
        for (int k = 0; k < 3; ++k)
            if (std::find(next, next + nextCount, tri[k]) == next + nextCount) next[nextCount++] = tri[k];
        for (int i = 0; i < cacheCount; ++i)
            if (cache[i] != tri[0] && cache[i] != tri[1] && cache[i] != tri[2]) next[nextCount++] = cache[i];
        for (int i = cacheSize; i < nextCount; ++i) cachePos[size_t(next[i])] = -1;
        cacheCount = std::min(nextCount, cacheSize);

        // New scores: the vertices still cached and those just evicted, and their triangles.
        auto rescore = [&](int32_t vi, int pos) {
            const size_t v = size_t(vi);
            cachePos[v] = pos;
            const float s = scores.Of(pos, int(live[v]));
            const float delta = s - vertexScore[v];
            vertexScore[v] = s;
            if (delta == 0) return;
            const uint32_t* list = &adjacent[first[v]];
            for (uint32_t i = 0; i < live[v]; ++i) triangleScore[list[i]] += delta;
        };
        for (int i = cacheCount; i < nextCount; ++i) rescore(next[i], -1);
        for (int i = 0; i < cacheCount; ++i) {
            cache[i] = next[i];
            rescore(cache[i], i);
        }

        // The next triangle: the best of those the cache touches.
        best = -1;
        float bestScore = -1e30f;
        for (int i = 0; i < cacheCount; ++i) {
            const size_t v = size_t(cache[i]);
            const uint32_t* list = &adjacent[first[v]];
            for (uint32_t j = 0; j < live[v]; ++j)
                if (triangleScore[list[j]] > bestScore) {
                    bestScore = triangleScore[list[j]];
                    best = int64_t(list[j]);
                }
        }
    }
    return out;
}

double VertexCacheMissRatio(const std::vector<int32_t>& indices, int32_t vertexCount, int cacheSize) {
    Check(indices, vertexCount);
    if (indices.size() < 3) return 0;
    // The time each vertex entered the FIFO: it is still there while fewer than `cacheSize`
    // entries came after it.
    std::vector<int64_t> entered(size_t(vertexCount), -1);
    int64_t clock = 0;
    size_t misses = 0;
    for (int32_t v : indices) {
        int64_t& e = entered[size_t(v)];
        if (e >= 0 && clock - e < cacheSize) continue;
        e = ++clock;
        ++misses;
    }
    return double(misses) / double(indices.size() / 3);
}
