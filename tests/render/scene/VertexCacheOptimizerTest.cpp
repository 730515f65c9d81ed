#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/object/XalException.h"
#include "render/scene/mesh/VertexCacheOptimizer.h"

namespace {

// An n x n grid's triangles, row by row or shuffled as an editor may leave them.
std::vector<int32_t> Grid(int n, bool shuffled) {
    std::vector<std::array<int32_t, 3>> tris;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            tris.push_back({a, b, d});
            tris.push_back({a, d, c});
        }
    if (shuffled) {
        uint32_t seed = 7;
        for (size_t i = tris.size(); i > 1; --i) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(tris[i - 1], tris[seed % i]);
        }
    }
    std::vector<int32_t> out;
    for (const auto& t : tris) out.insert(out.end(), t.begin(), t.end());
    return out;
}

// Each triangle turned to start at its smallest index (keeping its winding), sorted: two
// lists of the same triangles facing the same way give the same answer.
std::vector<std::array<int32_t, 3>> Faces(const std::vector<int32_t>& idx) {
    std::vector<std::array<int32_t, 3>> f;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        std::array<int32_t, 3> t{idx[i], idx[i + 1], idx[i + 2]};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        f.push_back(t);
    }
    std::sort(f.begin(), f.end());
    return f;
}

}  // namespace

TEST(VertexCacheOptimizer, GridOrderMissesLessAndKeepsEveryFace) {
    for (const bool shuffled : {false, true}) {
        const int n = 24;
        const int32_t vertices = (n + 1) * (n + 1);
        const std::vector<int32_t> in = Grid(n, shuffled);
        const std::vector<int32_t> out = OptimizeVertexCache(in, vertices);
        EXPECT_EQ(Faces(out), Faces(in)) << shuffled;
        const double before = VertexCacheMissRatio(in, vertices), after = VertexCacheMissRatio(out, vertices);
        EXPECT_LE(after, before) << shuffled;
        // A regular grid's order can come near 0.5 misses per triangle; shuffled it is near 3.
        EXPECT_LT(after, 0.8) << shuffled;
    }
}

TEST(VertexCacheOptimizer, MissRatioAndSmallInputs) {
    // Two triangles sharing an edge: four misses; the same triangle twice: three.
    EXPECT_DOUBLE_EQ(VertexCacheMissRatio({0, 1, 2, 2, 1, 3}, 4), 2.0);
    EXPECT_DOUBLE_EQ(VertexCacheMissRatio({0, 1, 2, 0, 1, 2}, 3), 1.5);
    // A FIFO of 3 has lost vertex 0 after 3, 4, 5 came in.
    EXPECT_DOUBLE_EQ(VertexCacheMissRatio({0, 1, 2, 3, 4, 5, 0, 1, 2}, 6, 3), 3.0);
    EXPECT_TRUE(OptimizeVertexCache({}, 0).empty());
    EXPECT_EQ(OptimizeVertexCache({2, 0, 1}, 3), (std::vector<int32_t>{2, 0, 1}));
    // Degenerate and repeated triangles are kept as they are.
    const std::vector<int32_t> odd{0, 0, 1, 1, 2, 3, 1, 2, 3, 3, 3, 3};
    EXPECT_EQ(Faces(OptimizeVertexCache(odd, 4)), Faces(odd));
}

TEST(VertexCacheOptimizer, BadIndicesAreRefused) {
    EXPECT_THROW(OptimizeVertexCache({0, 1}, 3), EXalError);
    EXPECT_THROW(OptimizeVertexCache({0, 1, 3}, 3), EXalError);
    EXPECT_THROW(OptimizeVertexCache({0, -1, 2}, 3), EXalError);
    EXPECT_THROW(VertexCacheMissRatio({0, 1, 5}, 3), EXalError);
}
