// The box clipper a QDL carac puts under a mobile: what decals write through it reaches their
// object cut to the box of the father's frame, the cut points carrying blended texture
// coordinates and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/memory/XalGC.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/decals/TriangleExportFilterClipper.h"
#include "tests/effects/EffectsQDLFixture.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// The object the clipper writes into: small lit vertices (as decals write), kept for reading back.
class TLitVertexSink : public TSuperXalObject, public IIXalTriangleExportFilter {
public:
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        firstVertex = int32_t(Vertices.size() / kStride);
        Vertices.resize(Vertices.size() + size_t(vertexCount) * kStride);
        Indices.resize(Indices.size() + size_t(indexCount));
        vertices = Vertices.data() + size_t(firstVertex) * kStride;
        indices = Indices.data() + Indices.size() - size_t(indexCount);
        return true;
    }
    void DoneWriting() override { ++Done; }
    TXalTypeVertex* GetExportVertexType() override { return Type ? Type : TypeVertex(TVertexTypeKind::Small_L_Vertex); }
    float F(size_t vertex, size_t offset) const {
        float f;
        std::memcpy(&f, Vertices.data() + vertex * kStride + offset, 4);
        return f;
    }
    size_t VertexCount() const { return Vertices.size() / kStride; }
    static constexpr size_t kStride = 28;
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
    int Done = 0;
    TXalTypeVertex* Type = nullptr;
};

void PutVertex(uint8_t* v, float x, float y, float z, float u, float w) {
    const float xyz[3] = {x, y, z};
    const uint32_t colour = 0xFFFFFFFFu, specular = 0;
    std::memcpy(v, xyz, 12);
    std::memcpy(v + 12, &colour, 4);
    std::memcpy(v + 16, &specular, 4);
    std::memcpy(v + 20, &u, 4);
    std::memcpy(v + 24, &w, 4);
}

class TriangleFilterClipper : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterRenderWorldClasses();
            registered = true;
        }
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        CreateVertexClassesAndTypes();
        Load("object Boite : TTriangleFilterCaracRectangleClipper\n"
             "  MinX = -10.0\n  MinY = 0.0\n  MinZ = -1.0\n  MaxX = 10.0\n  MaxY = 20.0\n  MaxZ = 1.0\nend\n");
    }
    void TearDown() override {
        Sink->Vertices.clear();
        XalFree(Sink);
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseVertexClassesAndTypes();
        ReleaseXalGCSingletons();
        EffectsQDL::TearDown();
    }
    // A world-space square of side 2h at height z around (cx, cy), u and v running 0..1 along x and y.
    void WriteSquare(TMobileSonTriangleExportFilterClipper* clipper, float cx, float cy, float h, float z) {
        clipper->SetTriangleExportOutput(Sink);
        int32_t first = -1;
        uint16_t* ix = nullptr;
        uint8_t* vx = nullptr;
        ASSERT_TRUE(clipper->AllocGeometry(4, 6, first, ix, vx));
        const float xs[4] = {-h, h, -h, h}, ys[4] = {-h, -h, h, h};
        for (int i = 0; i < 4; ++i)
            PutVertex(vx + i * 28, cx + xs[i], cy + ys[i], z, (xs[i] + h) / (2 * h), (ys[i] + h) / (2 * h));
        const uint16_t quad[6] = {0, 1, 3, 0, 3, 2};
        for (int i = 0; i < 6; ++i) ix[i] = uint16_t(first + quad[i]);
        clipper->DoneWriting();
    }
    TLitVertexSink* Sink = XalNew<TLitVertexSink>();
};

TEST_F(TriangleFilterClipper, WhatIsWrittenReachesTheObjectCutToTheBoxOfTheFathersFrame) {
    auto* carac = Find<TTriangleFilterCaracRectangleClipper>("Boite");
    ASSERT_NE(carac, nullptr);
    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {1000, 2000, 0});
    pos->UpdateVisibility();
    pos->SetPositionAndOrientation({1000, 2000, 0}, {0, 1, 0});  // the father faces +y
    auto* clipper = dynamic_cast<TMobileSonTriangleExportFilterClipper*>(carac->BuildMobile(pos));
    ASSERT_NE(clipper, nullptr);
    EXPECT_EQ(clipper->GetFather(), pos);

    // A 100-wide square around the father: what is kept lies in the box turned a quarter, that
    // is world x in [980, 1000] and y in [1990, 2010], and covers all of it (area 400).
    WriteSquare(clipper, 1000, 2000, 50, 0);
    ASSERT_GE(Sink->VertexCount(), 3u);
    EXPECT_EQ(Sink->Done, 1);
    float area = 0;
    for (size_t t = 0; t + 2 < Sink->Indices.size(); t += 3) {
        const uint16_t a = Sink->Indices[t], b = Sink->Indices[t + 1], c = Sink->Indices[t + 2];
        area += 0.5f * std::fabs((Sink->F(b, 0) - Sink->F(a, 0)) * (Sink->F(c, 4) - Sink->F(a, 4)) -
                                 (Sink->F(c, 0) - Sink->F(a, 0)) * (Sink->F(b, 4) - Sink->F(a, 4)));
    }
    EXPECT_NEAR(area, 400, 1e-2);
    for (size_t v = 0; v < Sink->VertexCount(); ++v) {
        const float x = Sink->F(v, 0), y = Sink->F(v, 4);
        EXPECT_GE(x, 980 - 1e-3f);
        EXPECT_LE(x, 1000 + 1e-3f);
        EXPECT_GE(y, 1990 - 1e-3f);
        EXPECT_LE(y, 2010 + 1e-3f);
        // The texture coordinates of a cut point follow its place on the square.
        EXPECT_NEAR(Sink->F(v, 20), (x - 950) / 100, 1e-4f);
        EXPECT_NEAR(Sink->F(v, 24), (y - 1950) / 100, 1e-4f);
    }

    // Beside the box: nothing reaches the object, which is not even asked for room.
    Sink->Vertices.clear();
    Sink->Indices.clear();
    WriteSquare(clipper, 1100, 2000, 4, 0);
    EXPECT_EQ(Sink->VertexCount(), 0u);
    EXPECT_EQ(Sink->Done, 1);
    EXPECT_EQ(clipper->LastKept(), 0);
    // The carac's box does not clip depth: above it is kept; with the depth flag, what lies
    // below the box's floor goes.
    WriteSquare(clipper, 990, 2000, 4, 5);
    EXPECT_EQ(clipper->LastKept(), 2);
    clipper->SetClipBox({-10, 0, -1}, {10, 20, 1}, true);
    Sink->Vertices.clear();
    Sink->Indices.clear();
    WriteSquare(clipper, 990, 2000, 4, -5);
    EXPECT_EQ(Sink->VertexCount(), 0u);
    clipper->SetClipBox({-10, 0, -1}, {10, 20, 1}, false);
    // Wholly inside: the quad as written, its four corners shared by its two triangles.
    Sink->Vertices.clear();
    Sink->Indices.clear();
    WriteSquare(clipper, 990, 2000, 4, 0);
    EXPECT_EQ(clipper->LastKept(), 2);
    ASSERT_EQ(Sink->VertexCount(), 4u);
    const float corners[4][2] = {{986, 1996}, {994, 1996}, {986, 2004}, {994, 2004}};
    for (size_t v = 0; v < 4; ++v) {
        bool found = false;
        for (const auto& c : corners)
            found |= std::fabs(Sink->F(v, 0) - c[0]) < 1e-3f && std::fabs(Sink->F(v, 4) - c[1]) < 1e-3f;
        EXPECT_TRUE(found) << v;
    }
    // A second quad into the same object: its indices name its own vertices, after the first four.
    WriteSquare(clipper, 990, 2000, 4, 0);
    ASSERT_EQ(Sink->VertexCount(), 8u);
    ASSERT_EQ(Sink->Indices.size(), 12u);
    for (size_t i = 6; i < 12; ++i) EXPECT_GE(Sink->Indices[i], 4) << i;

    // No output of a known layout, or indices not in threes: no room is given.
    int32_t first;
    uint16_t* ix;
    uint8_t* vx;
    clipper->SetTriangleExportOutput(nullptr);
    EXPECT_FALSE(clipper->AllocGeometry(4, 6, first, ix, vx));
    clipper->SetTriangleExportOutput(Sink);
    EXPECT_FALSE(clipper->AllocGeometry(4, 5, first, ix, vx));
    // More than the shared clipper holds is refused, not written past its room.
    clipper->SetTriangleExportOutput(Sink);
    EXPECT_FALSE(clipper->AllocGeometry(1501, 3, first, ix, vx));
    clipper->SetTriangleExportOutput(Sink);
    ASSERT_TRUE(clipper->AllocGeometry(1500, 3, first, ix, vx));
    std::memset(vx, 0, 1500 * TLitVertexSink::kStride);
    ix[0] = ix[1] = ix[2] = uint16_t(first);
    clipper->DoneWriting();
    // A write always starts with the redirection: without it nothing is given.
    EXPECT_FALSE(clipper->AllocGeometry(4, 6, first, ix, vx));
    // A vertex type without a shared clipper is refused.
    Sink->Type = TypeVertex(TVertexTypeKind::D3DVector);
    clipper->SetTriangleExportOutput(Sink);
    EXPECT_FALSE(clipper->AllocGeometry(4, 6, first, ix, vx));
    pos->Kill();
}

TEST_F(TriangleFilterClipper, AMovedFatherClipsAtItsNewPlaceFromTheNextWriteOn) {
    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
    pos->UpdateVisibility();
    auto* clipper = dynamic_cast<TMobileSonTriangleExportFilterClipper*>(
        Find<TTriangleFilterCaracRectangleClipper>("Boite")->BuildMobile(pos));
    ASSERT_NE(clipper, nullptr);
    // Box x in [-10, 10], y in [0, 20] of the father.
    WriteSquare(clipper, 0, 10, 4, 0);
    EXPECT_EQ(clipper->LastKept(), 2);
    // The father scrolls 100 along x: the same square now lies beside the box...
    pos->SetPositionAndOrientation({100, 0, 0}, {1, 0, 0});
    WriteSquare(clipper, 0, 10, 4, 0);
    EXPECT_EQ(clipper->LastKept(), 0);
    // ...and one that straddles its new left edge keeps its inner half.
    Sink->Vertices.clear();
    Sink->Indices.clear();
    WriteSquare(clipper, 90, 10, 4, 0);
    EXPECT_GT(clipper->LastKept(), 0);
    for (size_t v = 0; v < Sink->VertexCount(); ++v) {
        EXPECT_GE(Sink->F(v, 0), 90 - 1e-3f);
        EXPECT_LE(Sink->F(v, 0), 94 + 1e-3f);
        EXPECT_NEAR(Sink->F(v, 20), (Sink->F(v, 0) - 86) / 8, 1e-4f);
    }
    pos->Kill();
}

// A clipping control's geometric node is the clipper itself: its own translation places the box.
TEST_F(TriangleFilterClipper, TheBoxFollowsTheClippersOwnTranslation) {
    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
    pos->UpdateVisibility();
    auto* clipper = pos->CreateSon<TMobileSonTriangleExportFilterClipper>();
    clipper->SetClipBox({0, 0, -1}, {50, 20, 1}, false);
    clipper->SetXalPosition({200, 100, 0});
    WriteSquare(clipper, 210, 110, 4, 0);
    EXPECT_EQ(clipper->LastKept(), 2) << "inside";
    WriteSquare(clipper, 10, 10, 4, 0);
    EXPECT_EQ(clipper->LastKept(), 0) << "where the box would be untranslated";
    pos->Kill();
}

}  // namespace
