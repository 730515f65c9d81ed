/*
 * Runs the triangle clippers over small hand-made triangles and one jittered grid, and judges what
 * is left by index count, vertex count and area. Each test writes its geometry, sets a plane or a
 * rectangle, runs the clip and reads Result(), while the uncut input stays in Source(). Texture
 * coordinates are written equal to x and y, so the area expected from a cut in texture space can
 * be worked out from positions. The last test needs no fixture and checks a dictionary keyed by an
 * ordered pair of integers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "render/core/geometry/TriangleClippers.h"
#include "render/core/geometry/VertexClippingRegionMapping.h"
#include "render/core/geometry/XalTypeVertex.h"

namespace {

// Plain vertices (32 bytes) whose texture coordinates equal their x and y, so the area cut in
// texture space can be measured in positions.
class ClippersTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateVertexClassesAndTypes();
        // The lookup has to follow CreateVertexClassesAndTypes, and the pointer is good only until
        // TearDown releases the types, so each test frees its clippers before it ends.
        Type = TypeVertex(TVertexTypeKind::Vertex);
    }
    void TearDown() override { ReleaseVertexClassesAndTypes(); }

    static void Put(uint8_t* v, float x, float y) {
        // The last two floats, at byte offsets 24 and 28, repeat x and y as texture coordinates;
        // the interpolation check reads offset 24.
        const float f[8] = {x, y, 0, 0, 0, 1, x, y};
        std::memcpy(v, f, 32);
    }
    // Writes the triangles into the clipper as a caller does.
    static void Write(TSuperTriangleClipper* c, const std::vector<std::pair<float, float>>& pts,
                      const std::vector<uint16_t>& tris) {
        int32_t first = 0;
        uint16_t* ix = nullptr;
        uint8_t* vx = nullptr;
        // A failed ASSERT returns from Write alone, not from the calling test, which then goes on
        // with whatever the clipper holds.
        ASSERT_TRUE(c->AllocGeometry(int32_t(pts.size()), int32_t(tris.size()), first, ix, vx));
        for (size_t i = 0; i < pts.size(); ++i) Put(vx + 32 * i, pts[i].first, pts[i].second);
        // Callers number their vertices from 0, so each index moves by the start of the allotted
        // block: with first = 6, index 2 is stored as 8.
        for (size_t i = 0; i < tris.size(); ++i) ix[i] = uint16_t(tris[i] + first);
    }
    // Half the cross product of two edges: positive when the corners run counterclockwise with y
    // up, negative when clockwise. Indices are used as stored, so any offset must be taken off
    // first.
    static float SignedArea(const TVertexAndIndexBuffer* b, int t) {
        const uint16_t* ix = b->GetIndices();
        TD3DVector p = b->GetPosition(ix[3 * t]), q = b->GetPosition(ix[3 * t + 1]), r = b->GetPosition(ix[3 * t + 2]);
        return 0.5f * ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y));
    }
    // Adds unsigned areas, so both windings count in full and overlapping triangles count twice.
    // The offset must be the one given to the clip, since it is subtracted from each index before
    // the vertex is looked up.
    static float Area(const TVertexAndIndexBuffer* b, uint16_t offset = 0) {
        float a = 0;
        for (int t = 0; t < b->NbIndexUsed / 3; ++t) {
            const uint16_t* ix = b->GetIndices();
            TD3DVector p = b->GetPosition(ix[3 * t] - offset), q = b->GetPosition(ix[3 * t + 1] - offset),
                       r = b->GetPosition(ix[3 * t + 2] - offset);
            a += std::fabs(0.5f * ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)));
        }
        return a;
    }
    TXalTypeVertex* Type = nullptr;
};

// Clips against the plane x = 1, where a distance of zero or less is inside. In "one out" the
// triangle of area 2 loses the corner (1, 0), (2, 0), (1, 1) of area 0.5, and the four-sided rest
// becomes two triangles on four vertices with area 1.5. In "on the plane" the distances are -1, 0
// and 0, so nothing is cut.
TEST_F(ClippersTest, OnePlaneCasesKeepWindingAndInterpolate) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> pts;
        int triangles, vertices;
        float area;
    } cases[] = {
        {"inside", {{0, 0}, {1, 0}, {0, 1}}, 1, 3, 0.5f},
        {"outside", {{2, 0}, {3, 0}, {2, 1}}, 0, 0, 0},
        {"one out", {{0, 0}, {2, 0}, {0, 2}}, 2, 4, 2 - 0.5f},     // x ≤ 1 of the triangle
        {"two out", {{0, 0}, {2, 0}, {2, 2}}, 1, 3, 0.5f},
        {"on the plane", {{0, 0}, {1, 0}, {1, 1}}, 1, 3, 0.5f},
    };
    for (const Case& c : cases) {
        for (int rotation = 0; rotation < 3; ++rotation) {  // every mask of the table
            auto* clipper = XalNew<TSuperTriangleClipper>(100, Type);
            std::vector<std::pair<float, float>> pts = c.pts;
            // A cyclic turn changes which corner comes first but not the winding, so the expected
            // counts and area hold for all three rotations.
            std::rotate(pts.begin(), pts.begin() + rotation, pts.end());
            Write(clipper, pts, {0, 1, 2});
            const float before = SignedArea(clipper->Source(), 0);
            clipper->Distance = [](const void* v) { return ReadF(v, 0) - 1; };
            clipper->ClipSide(5);
            TVertexAndIndexBuffer* r = clipper->Result();
            EXPECT_EQ(r->NbIndexUsed, 3 * c.triangles) << c.name;
            EXPECT_EQ(r->NbVertexUsed, c.vertices) << c.name;
            EXPECT_NEAR(Area(r, 5), c.area, 1e-5) << c.name << " " << rotation;
            for (int t = 0; t < c.triangles; ++t) {
                // Indices carry the offset; the winding is the source's.
                auto* shifted = XalNew<TVertexAndIndexBuffer>();
                // The offset comes off a copy: subtracting from r itself would take 5 away again
                // for each further triangle.
                shifted->CreateCopy(*r);
                for (int i = 0; i < shifted->NbIndexUsed; ++i) shifted->GetIndices()[i] -= 5;
                // The product is positive only if both areas have the same sign; a result triangle
                // of zero area fails as well.
                EXPECT_GT(SignedArea(shifted, t) * before, 0) << c.name;
                XalFree(shifted);
            }
            for (int v = 0; v < r->NbVertexUsed; ++v) {
                EXPECT_LE(r->GetPosition(v).x, 1.00001f) << c.name;
                // Interpolated vertices keep u = x.
                EXPECT_FLOAT_EQ(ReadF(r->GetVertex(v), 24), r->GetPosition(v).x) << c.name;
            }
            XalFree(clipper);
        }
    }
}

// The first triangle contains the whole unit square, as its far corner (1, 1) satisfies x + y ≤ 4,
// so the cut area is 1; the second lies outside. Each ClipFrom works from the same source again,
// which lets one clipper run under three settings.
TEST_F(ClippersTest, QuickerKeepWholeAndFourPlaneMode) {
    auto* q = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(100, 0.001f, Type);
    Write(q, {{0, 0}, {4, 0}, {0, 4}, {10, 10}, {11, 10}, {10, 11}}, {0, 1, 2, 3, 4, 5});
    q->SetRectangle(0, 0, 1, 1);
    q->ClipFrom(0);
    EXPECT_NEAR(Area(q->Result()), 1.f, 1e-5);
    EXPECT_EQ(q->DistancesAsked[0], 0) << "four-plane mode never asks plane 0";
    EXPECT_GT(q->DistancesAsked[1], 0);
    EXPECT_EQ(q->Source()->NbVertexUsed, 6) << "the scratch slots are dropped";
    // Nothing is cut in this setting, so the crossing triangle keeps its full area of 4 × 4 / 2 =
    // 8.
    q->KeepWhole = true;
    q->ClipFrom(0);
    EXPECT_EQ(q->Result()->NbIndexUsed, 3) << "the crossing triangle whole, the outside one dropped";
    EXPECT_NEAR(Area(q->Result()), 8.f, 1e-5);
    // Five-plane mode asks the limit first (Vertex's mapping gives 0 there: inside).
    q->KeepWhole = false;
    q->SetRectangleWithExtra(0, 0, 1, 1, 0);
    q->ClipFrom(0);
    EXPECT_GT(q->DistancesAsked[0], 0);
    EXPECT_NEAR(Area(q->Result()), 1.f, 1e-5);
    XalFree(q);
}

// Of the nine indices written, the last names vertex 9 while only six exist, so its triangle is
// left out. The other two keep their areas of 8 and 0.5.
TEST_F(ClippersTest, NullClipperPassesTheMeshThroughUncut) {
    auto* n = XalNew<TNullTriangleClipper_Rectangle_BaseSurMapping>(100, 0.001f, Type);
    // A triangle across the rectangle, one far outside it, and one naming a vertex it lacks.
    Write(n, {{0, 0}, {4, 0}, {0, 4}, {10, 10}, {11, 10}, {10, 11}}, {0, 1, 2, 3, 4, 5, 0, 1, 9});
    n->SetRectangle(0, 0, 1, 1);
    n->ClipFrom(0);
    EXPECT_EQ(n->Result()->NbVertexUsed, 6);
    EXPECT_EQ(n->Result()->NbIndexUsed, 6) << "the triangle with a missing corner is dropped";
    EXPECT_NEAR(Area(n->Result()), 8.5f, 1e-5) << "nothing cut: both whole";
    // The argument counts indices, not triangles: 3 skips the first triangle, and the incomplete
    // one is dropped again.
    n->ClipFrom(3);
    EXPECT_EQ(n->Result()->NbIndexUsed, 3) << "from the second triangle on";
    EXPECT_FALSE(n->Overflowed());
    XalFree(n);
}

// Both clippers must leave exactly the rectangle's own area, 6.4 × 6.35 = 40.64, however the
// grid's triangles cross its edges.
TEST_F(ClippersTest, BothClippersCoverTheSameAreaOnARandomMesh) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    const int n = 12;
    std::vector<std::pair<float, float>> pts;
    std::vector<uint16_t> tris;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            // Border points stay put, so the grid's outline remains the 12 × 12 square around the
            // rectangle.
            const bool border = x == 0 || y == 0 || x == n || y == n;
            pts.push_back({x + (border ? 0 : jitter(rng)), y + (border ? 0 : jitter(rng))});
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // A row holds n + 1 = 13 points, so the first cell has a = 0, b = 1, c = 13 and d =
            // 14. Its two triangles share the diagonal from a to d.
            const uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    const float rect[4] = {2.3f, 3.1f, 8.7f, 9.45f};
    const float expected = (rect[2] - rect[0]) * (rect[3] - rect[1]);

    auto* planes = XalNew<TSuperTriangleClipper_Rectangle_BaseSurMapping>(2000, 0.001f, Type);
    Write(planes, pts, tris);
    planes->SetRectangle(rect[0], rect[1], rect[2], rect[3]);
    planes->ClipPlaneByPlane(0);
    EXPECT_NEAR(Area(planes->Result()), expected, 1e-3);
    XalFree(planes);

    // The two bits of mode switch Split and Pairing independently: 0 is neither, 1 Split, 2
    // Pairing, 3 both. None of them may change the area.
    for (int mode = 0; mode < 4; ++mode) {
        auto* q = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(2000, 0.001f, Type);
        q->Split = mode & 1;
        q->Pairing = mode & 2;
        Write(q, pts, tris);
        q->SetRectangle(rect[0], rect[1], rect[2], rect[3]);
        q->ClipFrom(0);
        EXPECT_FALSE(q->Overflowed());
        EXPECT_NEAR(Area(q->Result()), expected, 1e-3) << "split " << q->Split << " pairing " << q->Pairing;
        XalFree(q);
    }
}

TEST_F(ClippersTest, ExcessGeometryAndResultsBeyondTheCapacityAreRefused) {
    auto* q = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(6, 0.001f, Type);
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    EXPECT_FALSE(q->AllocGeometry(7, 3, first, ix, vx));
    EXPECT_TRUE(q->Overflowed());
    // Without this, the check after ClipFrom could not tell an overflow of the clip from the
    // refused allocation above.
    q->ClearOverflow();
    // Two triangles cut into two hexagons need more than 6 result vertices.
    Write(q, {{0, 0}, {4, 0}, {0, 4}, {0, 0.5f}, {4, 0.5f}, {0, 4.5f}}, {0, 1, 2, 3, 4, 5});
    q->SetRectangle(0.5f, 0.5f, 1.5f, 1.5f);
    q->ClipFrom(0);
    EXPECT_TRUE(q->Overflowed());
    EXPECT_LE(q->Result()->NbVertexUsed, 6);
    EXPECT_LE(q->Result()->NbIndexUsed, 6);
    XalFree(q);

    // An offset that would pass 16 bits.
    auto* c = XalNew<TSuperTriangleClipper>(10, Type);
    Write(c, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    c->Distance = [](const void*) { return -1.f; };
    // Vertices 0, 1 and 2 would become 65534, 65535 and 65536, and the last does not fit an index.
    // The constant distance of -1 puts all corners inside, so only the offset can cause the
    // refusal.
    c->ClipSide(65534);
    EXPECT_TRUE(c->Overflowed());
    EXPECT_EQ(c->Result()->NbIndexUsed, 0) << "no part of a triangle";
    XalFree(c);
}

// The keys (1, 2) and (2, 1) must stay apart, so the order of the two integers counts. The values
// live on the stack and b is still stored when the dictionary is freed, so the test relies on the
// dictionary not owning them.
TEST(XalDicoDoubleInteger, KeysByTwoIntegers) {
    auto* d = XalNew<TXalDico_DoubleInteger>(7);
    TSuperXalObject a, b;
    d->Add(1, 2, &a);
    d->Add(2, 1, &b);
    EXPECT_EQ(d->Find(1, 2), &a);
    EXPECT_EQ(d->Find(2, 1), &b);
    EXPECT_EQ(d->Find(12, 0), nullptr);
    d->Delete(1, 2);
    EXPECT_EQ(d->Find(1, 2), nullptr);
    XalFree(d);
}

}  // namespace
