// Link models turn a curve into a wire (line list) or a flat ribbon.
#include <gtest/gtest.h>

#include <vector>

#include "render/world/trails/LinkModels.h"

namespace {

// A straight curve from (0, 0, 5) along x, `n` points long.
class TLinkTestCurve : public IILinkCurve {
public:
    explicit TLinkTestCurve(int32_t n) : N(n) {}
    int32_t GetPointCount() override { return N; }
    TD3DVector GetPoint(float t) override { return {100 * t, 0, 5}; }
    TD3DVector GetTangent(float t) override {
        (void)t;
        return Tangent;
    }
    uint32_t GetColour() override { return 0xFF102030u; }
    int32_t N;
    TD3DVector Tangent{1, 0, 0};
};

// Keeps what is written into it, after `first` vertices already there.
class TLinkTestSink : public TSuperXalObject, public IIXalTriangleExportFilter {
    XAL_CLASS(TLinkTestSink, TSuperXalObject)
public:
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        Vertices.assign(size_t(vertexCount), TTraineVertex{});
        Indices.assign(size_t(indexCount), 0);
        firstVertex = First;
        indices = Indices.data();
        vertices = reinterpret_cast<uint8_t*>(Vertices.data());
        return true;
    }
    int32_t First = 0;
    std::vector<TTraineVertex> Vertices;
    std::vector<uint16_t> Indices;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TLinkTestSink)
XAL_MARK_INTERNAL(TLinkTestSink)

TEST(LinkModel, AWireOverTwoPointsIsOneSegmentAndFewerPointsDrawNothing) {
    auto* wire = XalNew<TModelForSupport3DForLien_Fil>();
    auto* sink = XalNew<TLinkTestSink>();
    sink->First = 7;
    TLinkTestCurve two(2);
    ASSERT_TRUE(wire->Fill(sink, &two));
    ASSERT_EQ(sink->Vertices.size(), 2u);
    EXPECT_EQ(sink->Indices, (std::vector<uint16_t>{7, 8}));
    EXPECT_FLOAT_EQ(sink->Vertices[1].X, 100);
    EXPECT_FLOAT_EQ(sink->Vertices[1].U, 1);
    EXPECT_EQ(sink->Vertices[0].Diffuse, 0xFF102030u);
    TLinkTestCurve one(1);
    EXPECT_FALSE(wire->Fill(sink, &one));
    XalFree(sink);
    XalFree(wire);
}

TEST(LinkModel, ARibbonStandsAcrossItsTangentAndAZeroTangentLiesAlongX) {
    auto* ribbon = XalNew<TModelForSupport3DForLien_Ruban>();
    ribbon->Largeur = 20;
    ribbon->XalLoaded();
    EXPECT_FLOAT_EQ(ribbon->GetHalfWidth(), 10);
    auto* sink = XalNew<TLinkTestSink>();
    TLinkTestCurve curve(3);
    ASSERT_TRUE(ribbon->Fill(sink, &curve));
    ASSERT_EQ(sink->Vertices.size(), 6u);
    ASSERT_EQ(sink->Indices.size(), 12u);
    EXPECT_EQ(std::vector<uint16_t>(sink->Indices.begin(), sink->Indices.begin() + 6),
              (std::vector<uint16_t>{0, 3, 2, 0, 1, 3}));
    // Tangent along x: the sides lie at y = −10 and y = +10, the curve's height kept.
    EXPECT_FLOAT_EQ(sink->Vertices[2].Y, -10);
    EXPECT_FLOAT_EQ(sink->Vertices[3].Y, 10);
    EXPECT_FLOAT_EQ(sink->Vertices[3].Z, 5);
    EXPECT_FLOAT_EQ(sink->Vertices[2].U, 0.5f);
    EXPECT_FLOAT_EQ(sink->Vertices[3].V, 1);
    curve.Tangent = {0, 0, 1};  // vertical: nothing to turn in the plane
    ASSERT_TRUE(ribbon->Fill(sink, &curve));
    EXPECT_FLOAT_EQ(sink->Vertices[0].X, 10);
    EXPECT_FLOAT_EQ(sink->Vertices[1].X, -10);
    XalFree(sink);
    XalFree(ribbon);
}
