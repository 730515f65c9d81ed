/*
 * Runs TNVStripifier over small hand-written index lists, a regular grid and seeded random meshes,
 * and checks that regrouping triangles into strips loses none of them. Stripify rewrites the list
 * in place and returns a result code; a refused list must come back unchanged. Results are
 * compared through Triangles, which ignores the order of the triangles. The tests that take the
 * strip list call ReleaseRun once they have finished reading it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "render/scene/mesh/NVStripifier.h"

namespace {

using TTri = std::tuple<int32_t, int32_t, int32_t>;

// The multiset keeps repeats, so a dropped or doubled triangle shows. Vertex order counts: (0,1,2)
// and (1,2,0) are different entries.
std::multiset<TTri> Triangles(const std::vector<int32_t>& idx) {
    std::multiset<TTri> s;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) s.insert({idx[i], idx[i + 1], idx[i + 2]});
    return s;
}

// The stride is the number of vertices in a row, so it must be n + 1 for rows to join without
// overlapping. Grid(20, 21) gives 800 triangles; its cell x=1, y=1 has a=22, b=23, c=43, d=44.
std::vector<int32_t> Grid(int n, int stride) {
    std::vector<int32_t> idx;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int32_t a = y * stride + x, b = a + 1, c = a + stride, d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    return idx;
}

}  // namespace

TEST(NVStripifier, TwoTrianglesAreLeftovers) {
    TNVStripifier s;
    TXalIndiceSwaper sw;
    // Two faces sharing edge 1-2 fall short of the three that a strip needs, so both are left
    // over.
    std::vector<int32_t> idx = {0, 1, 2, 2, 1, 3};
    int leftover = -1;
    TNvStripInfoList strips;
    ASSERT_EQ(s.Stripify(idx, sw, leftover, &strips), TNVStripifier::kOk);
    EXPECT_EQ(leftover, 2);
    EXPECT_TRUE(strips.empty());
    EXPECT_EQ(Triangles(idx), Triangles({0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(sw.GetNewIndex(idx[0]), 0);
    s.ReleaseRun();
}

TEST(NVStripifier, GridKeepsEveryTriangleInPiecesOfTwelve) {
    TNVStripifier s;
    TXalIndiceSwaper sw;
    const std::vector<int32_t> input = Grid(20, 21);
    std::vector<int32_t> idx = input;
    int leftover = 0;
    TNvStripInfoList strips;
    ASSERT_EQ(s.Stripify(idx, sw, leftover, &strips), TNVStripifier::kOk);
    EXPECT_EQ(Triangles(idx), Triangles(input));  // each once, its vertex order kept
    size_t inStrips = 0;
    for (const TNvStripInfo* st : strips) {
        EXPECT_LE(st->Published_NbFaces(), 12);
        EXPECT_GE(st->Published_NbFaces(), 3);
        inStrips += st->Faces.size();
    }
    EXPECT_EQ(inStrips + size_t(leftover), input.size() / 3);
    EXPECT_FALSE(strips.empty());
    // Each vertex numbered once, in order of first use.
    const std::vector<int32_t> mapped = sw.MapList(idx);
    EXPECT_EQ(mapped[0], 0);
    int32_t next = 0;
    std::set<int32_t> met;
    // The counter moves only when a number is new, so first appearances must read 0, 1, 2 and so
    // on without a gap.
    for (int32_t v : mapped)
        if (met.insert(v).second) EXPECT_EQ(v, next++);
    EXPECT_EQ(sw.Swaps().size(), size_t(21 * 21));
    s.ReleaseRun();
}

TEST(NVStripifier, DuplicatesNonManifoldAndDegenerate) {
    TNVStripifier s;
    TXalIndiceSwaper sw;
    int leftover = 0;
    // The first two triangles are identical; one is dropped and nine indices become six.
    std::vector<int32_t> twice = {0, 1, 2, 0, 1, 2, 2, 1, 3};
    ASSERT_EQ(s.Stripify(twice, sw, leftover), TNVStripifier::kOk);
    EXPECT_EQ(twice.size(), 6u);

    // Edge 0-1 belongs to three triangles, one more than a manifold edge may have.
    const std::vector<int32_t> fan = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    std::vector<int32_t> idx = fan;
    EXPECT_EQ(s.Stripify(idx, sw, leftover), TNVStripifier::kNonManifold);
    EXPECT_EQ(idx, fan);

    const std::vector<int32_t> flat = {0, 0, 1, 1, 2, 3};
    idx = flat;
    EXPECT_EQ(s.Stripify(idx, sw, leftover), TNVStripifier::kDegenerate);
    EXPECT_EQ(idx, flat);

    // An index beyond a 16-bit buffer is refused before any table is sized by it.
    for (int32_t far : {65536, 1000000000, 2147483647}) {
        const std::vector<int32_t> wide = {0, 1, far};
        idx = wide;
        EXPECT_EQ(s.Stripify(idx, sw, leftover), TNVStripifier::kIndexTooLarge) << far;
        EXPECT_EQ(idx, wide);
    }
}

// Seeded meshes: a grid with holes and its triangles shuffled keeps every triangle and its
// vertex order.
TEST(NVStripifier, SeededMeshesKeepEveryTriangle) {
    for (unsigned seed : {1u, 7u, 42u}) {
        // The standard fixes this generator's numbers, so a seed removes the same triangles
        // everywhere; std::shuffle's order may differ between libraries.
        std::mt19937 rng(seed);
        std::vector<int32_t> grid = Grid(12, 13);
        std::vector<std::array<int32_t, 3>> tris;
        for (size_t i = 0; i < grid.size(); i += 3)
            if (rng() % 5) tris.push_back({grid[i], grid[i + 1], grid[i + 2]});
        std::shuffle(tris.begin(), tris.end(), rng);
        std::vector<int32_t> input;
        for (const auto& t : tris) input.insert(input.end(), t.begin(), t.end());
        std::vector<int32_t> idx = input;
        TNVStripifier s;
        TXalIndiceSwaper sw;
        int leftover = 0;
        ASSERT_EQ(s.Stripify(idx, sw, leftover), TNVStripifier::kOk) << seed;
        EXPECT_EQ(Triangles(idx), Triangles(input)) << seed;
    }
}
