/*
 * Exercises the triangle clippers and the software vertex shaders of the plates on vertices small
 * enough to check by hand. For a clipper, Feed writes triangles into its source, ClipFrom culls
 * and cuts them against the rectangle set earlier, and Result copies the output back out in index
 * order. The shaders are called directly, one vertex at a time. Vertex types must exist before a
 * clipper or shader is made, which SetUp sees to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/core/geometry/XalTypeVertex.h"
#include "render/world/plates/SoftwareVertexShader.h"
#include "render/world/plates/TriangleClipperRectangle.h"

namespace {

// Mirrors the vertex type used by these tests, so field order matters: Diffuse sits at byte 12,
// Specular at 16, U at 20 and V at 24. Specular is a plain float, used below as a depth or a
// height.
struct TSmallL {
    float X, Y, Z;
    uint32_t Diffuse;
    float Specular, U, V;
};
// The helpers copy 28 bytes as a literal, so a change of layout must stop the build.
static_assert(sizeof(TSmallL) == 28);

// The vertex types are released after each test, so clippers and shaders built on them are freed
// inside the test body.
class PlateClipperTest : public ::testing::Test {
protected:
    void SetUp() override { CreateVertexClassesAndTypes(); }
    void TearDown() override { ReleaseVertexClassesAndTypes(); }
    static TXalTypeVertex* SmallL() { return TypeVertex(TVertexTypeKind::Small_L_Vertex); }

    // Triangles given as (x, y) corners, u = x / 100 and v = y / 100, written into the source.
    static void Feed(TSuperTriangleClipper* c, const std::vector<std::array<float, 6>>& tris) {
        // Begins a new batch, which lets one clipper be fed several times; the rectangle set
        // before stays in force.
        c->StartForTile(nullptr);
        for (const auto& t : tris) {
            int32_t first = 0;
            uint16_t* ix = nullptr;
            uint8_t* vx = nullptr;
            ASSERT_TRUE(c->AllocGeometry(3, 3, first, ix, vx));
            for (int k = 0; k < 3; ++k) {
                const TSmallL v{t[2 * k], t[2 * k + 1], 0, 0xFFFFFFFFu, 0, t[2 * k] / 100, t[2 * k + 1] / 100};
                std::memcpy(vx + 28 * k, &v, 28);
                // Indices count from the start of the source buffer, not of the triangle: the
                // second triangle gets 3, 4 and 5.
                ix[k] = uint16_t(first + k);
            }
        }
    }
    static std::vector<TSmallL> Result(TSuperTriangleClipper* c) {
        std::vector<TSmallL> out;
        const TVertexAndIndexBuffer* r = c->Result();
        // Walks indices, not vertices, so every three entries are one triangle and a shared vertex
        // appears once for each use.
        for (int32_t i = 0; i < r->NbIndexUsed; ++i) {
            TSmallL v;
            std::memcpy(&v, r->GetVertex(r->GetIndices()[i]), 28);
            out.push_back(v);
        }
        return out;
    }
};

}  // namespace

TEST_F(PlateClipperTest, ThePositionClipperCullsByTheMarginAndCutsOnlyCrossedSides) {
    struct TCase {
        const char* Name;
        std::array<float, 6> Tri;
        int32_t Triangles;  // -1: cut (some), else exactly
        int32_t Sides;
    };
    // Rectangle 0..100 × 0..100, margin 1.
    const TCase cases[] = {
        {"inside, whole", {10, 10, 50, 10, 10, 50}, 1, 0},
        {"outside", {200, 200, 300, 200, 200, 300}, 0, 0},
        {"grazing within the margin", {-50, 10, 0.5f, 10, -50, 50}, 0, 0},
        {"crossing the right side", {50, 10, 150, 10, 50, 50}, -1, 1},
        {"crossing two sides", {50, 50, 150, 50, 50, 150}, -1, 2},
    };
    // One clipper serves all the cases, so anything left over from one would show up in the next.
    auto* c = XalNew<TTriangleClipper_Rectangle>(64, 1.0f, SmallL());
    c->SetRectangle(0, 0, 100, 100);
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        Feed(c, {t.Tri});
        c->ClipFrom(0);
        EXPECT_EQ(c->SidesClipped, t.Sides);
        const int32_t tris = c->Result()->NbIndexUsed / 3;
        // How many triangles a cut leaves depends on how the polygon is split, so cut cases only
        // require that something remains.
        if (t.Triangles >= 0) EXPECT_EQ(tris, t.Triangles);
        else EXPECT_GE(tris, 1);
        for (const TSmallL& v : Result(c)) {
            EXPECT_GE(v.X, -1e-3f);
            EXPECT_LE(v.X, 100 + 1e-3f);
            EXPECT_LE(v.Y, 100 + 1e-3f);
        }
        EXPECT_EQ(c->Source()->NbVertexUsed, 0) << "the source is emptied";
    }
    XalFree(c);
}

TEST_F(PlateClipperTest, CullingDropsTheVerticesOfDroppedTrianglesAndKeepsTheOthersInOrder) {
    auto* c = XalNew<TTriangleClipper_Rectangle>(64, 1.0f, SmallL());
    c->SetRectangle(0, 0, 100, 100);
    // The first and third triangles lie outside, the second and fourth inside. Only 2 × 3 vertices
    // may remain, and entry 3 of the result starts the fourth triangle.
    Feed(c, {{300, 300, 310, 300, 300, 310}, {10, 10, 20, 10, 10, 20}, {400, 0, 410, 0, 400, 10}, {30, 30, 40, 30, 30, 40}});
    c->ClipFrom(0);
    const TVertexAndIndexBuffer* r = c->Result();
    ASSERT_EQ(r->NbVertexUsed, 6);
    ASSERT_EQ(r->NbIndexUsed, 6);
    const std::vector<TSmallL> v = Result(c);
    EXPECT_FLOAT_EQ(v[0].X, 10);
    EXPECT_FLOAT_EQ(v[3].X, 30);
    // The kept bounds cover surviving triangles only; the first triangle would have pushed the
    // largest y to 310.
    EXPECT_FLOAT_EQ(c->KeptMinX, 10);
    EXPECT_FLOAT_EQ(c->KeptMaxY, 40);
    XalFree(c);
}

TEST_F(PlateClipperTest, TheMappedClipperKeepsTextureCoordinatesInsideItsRectangle) {
    auto* c = XalNew<TTriangleClipper_Rectangle_BaseSurMapping>(64, 0.001f, SmallL());
    // The sub-rectangle u, v in 0.25..0.75 of the texture.
    c->SetRectangle(0.25f, 0.25f, 0.75f, 0.75f);
    // The first two triangles make a square from 0 to 100, whose mapping of 0..1 overruns all four
    // sides of the rectangle. The third, at 0.3..0.6, lies inside.
    Feed(c, {{0, 0, 100, 0, 100, 100}, {0, 0, 100, 100, 0, 100}, {30, 30, 60, 30, 30, 60}});
    c->ClipFrom(0);
    EXPECT_EQ(c->SidesClipped, 4);
    const std::vector<TSmallL> v = Result(c);
    ASSERT_FALSE(v.empty());
    for (const TSmallL& p : v) {
        EXPECT_GE(p.U, 0.25f - 1e-4f);
        EXPECT_LE(p.U, 0.75f + 1e-4f);
        EXPECT_GE(p.V, 0.25f - 1e-4f);
        EXPECT_LE(p.V, 0.75f + 1e-4f);
        // Cut vertices keep position and mapping together.
        EXPECT_NEAR(p.X / 100, p.U, 1e-4f);
    }
    // A triangle wholly inside needs no cut at all.
    Feed(c, {{30, 30, 60, 30, 30, 60}});
    c->ClipFrom(0);
    EXPECT_EQ(c->SidesClipped, 0);
    EXPECT_EQ(c->Result()->NbIndexUsed, 3);
    XalFree(c);
}

TEST_F(PlateClipperTest, TheFifthRegionCutsAwayWhatLiesBelowItsLimit) {
    auto* c = XalNew<TTriangleClipper_Rectangle_BaseSurMapping>(64, 0.001f, SmallL());
    // The whole texture, and the specular slot kept at 5 or more.
    c->SetRectangleWithExtra(0, 0, 1, 1, 5);
    Feed(c, {{10, 10, 50, 10, 10, 50}});
    TVertexAndIndexBuffer* src = c->Source();
    const float specular[3] = {10, 10, 0};
    // Feed writes 0 into the specular slot, so it is overwritten after feeding and before
    // clipping. The third corner falls below the limit of 5, and the cuts land halfway along its
    // edges, where 10 and 0 average to 5.
    for (int k = 0; k < 3; ++k) std::memcpy(src->GetVertex(k) + 16, &specular[k], 4);
    c->ClipFrom(0);
    // Mapping stays within 0.1..0.5, so the limit is the only side crossed.
    EXPECT_EQ(c->SidesClipped, 1);
    const std::vector<TSmallL> v = Result(c);
    ASSERT_FALSE(v.empty());
    for (const TSmallL& p : v) EXPECT_GE(p.Specular, 5 - 1e-4f);
    XalFree(c);
}

TEST_F(PlateClipperTest, SourceIndicesPastTheVerticesAreDroppedWithTheirTriangle) {
    auto* c = XalNew<TTriangleClipper_Rectangle>(64, 1.0f, SmallL());
    c->SetRectangle(0, 0, 100, 100);
    Feed(c, {{10, 10, 20, 10, 10, 20}});
    // Adds a second triangle of 0, 1 and 40 when only three vertices exist. Its two valid indices
    // do not save it, and the first triangle still passes.
    c->Source()->AddIndex(0);
    c->Source()->AddIndex(1);
    c->Source()->AddIndex(40);
    c->ClipFrom(0);
    EXPECT_EQ(c->Result()->NbIndexUsed, 3);
    XalFree(c);
}

TEST_F(PlateClipperTest, TheFadeShaderKeepsTheColourOfTheGroundNearThePlate) {
    struct TCase {
        float D;
        uint32_t Colour;
    };
    // F = 100, H = 0: d = 30 keeps 70 % (255 × 0.7 floored), 100 or more nothing, above all.
    const TCase cases[] = {{30, 0xB2B2B2B2u}, {100, 0}, {150, 0}, {-20, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}};
    auto* s = XalNew<TSoftwareVertexShaderSingleStreamFadeShadow>(SmallL(), 100.0f, 0.0f);
    for (const TCase& t : cases) {
        // The distance travels in the specular slot. The output starts zeroed, so finding 0.5 in U
        // shows the mapping was copied.
        TSmallL in{1, 2, 3, 0xFFFFFFFFu, t.D, 0.5f, 0.5f}, out{};
        s->ModifyVertex(&in, 0, &out);
        EXPECT_EQ(out.Diffuse, t.Colour) << "d " << t.D;
        EXPECT_FLOAT_EQ(out.U, 0.5f);
    }
    // The reference height moves the start of the fade: H = 10 puts d = 40 where d = 30 was.
    auto* raised = XalNew<TSoftwareVertexShaderSingleStreamFadeShadow>(SmallL(), 100.0f, 10.0f);
    // The fade runs on d − H: 40 − 10 = 30 keeps 70 %, 10 − 10 = 0 keeps all and 110 − 10 = 100
    // keeps nothing.
    for (const TCase& t : {TCase{40, 0xB2B2B2B2u}, TCase{10, 0xFFFFFFFFu}, TCase{110, 0}}) {
        TSmallL in{1, 2, 3, 0xFFFFFFFFu, t.D, 0.5f, 0.5f}, out{};
        raised->ModifyVertex(&in, 0, &out);
        EXPECT_EQ(out.Diffuse, t.Colour) << "H 10, d " << t.D;
    }
    XalFree(raised);
    // A fade distance of 0 is a step, never a colour made of a division by zero.
    s->FadeDistance = 0;
    TSmallL below{0, 0, 0, 0xFF808080u, 5, 0, 0}, level{0, 0, 0, 0xFF808080u, 0, 0, 0};
    // Source and destination are the same vertex here, so the shader must also work in place.
    s->ModifyVertex(&below, 0, &below);
    s->ModifyVertex(&level, 0, &level);
    EXPECT_EQ(below.Diffuse, 0u);
    EXPECT_EQ(level.Diffuse, 0xFF808080u);
    XalFree(s);
}

TEST_F(PlateClipperTest, TheBoxShaderMeasuresMappingAndDepthAndPassesVerticesOn) {
    auto* s = XalNew<TSoftwareVertexShaderSingleStreamComputeBoundingBox>(SmallL());
    // The box takes x from U, y from V and z from Specular, ignoring position. Its minimum mixes
    // both vertices: 0.25 and −4 come from a, 0.125 from b.
    TSmallL a{1, 2, 3, 7, -4, 0.25f, 0.5f}, b{9, 9, 9, 8, 6, 0.75f, 0.125f}, out{};
    s->ModifyVertex(&a, 0, &out);
    EXPECT_EQ(std::memcmp(&a, &out, 28), 0);
    s->ModifyVertex(&b, 0, &out);
    EXPECT_FLOAT_EQ(s->GetMinimum().x, 0.25f);
    EXPECT_FLOAT_EQ(s->GetMinimum().y, 0.125f);
    EXPECT_FLOAT_EQ(s->GetMinimum().z, -4);
    EXPECT_FLOAT_EQ(s->GetMaximum().x, 0.75f);
    EXPECT_FLOAT_EQ(s->GetMaximum().z, 6);
    XalFree(s);
}
