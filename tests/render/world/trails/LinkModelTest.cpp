// Link models turn a curve into a wire (line list) or a flat ribbon.
#include <gtest/gtest.h>

#include <vector>

#include "../../core/NullDeviceWrapper.h"
#include "foundation/memory/XalGC.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/world/trails/LinkModels.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// A straight curve from (0, 0, 5) along x, `n` points long.
class TLinkTestCurve : public IILinkCurve {
public:
    explicit TLinkTestCurve(int32_t n) : N(n) {}
    int32_t GetPointCount() override { return N; }
    // The curve is 100 long for any N: the wire test finds the second of two points at x = 100, so
    // a fill runs t from 0 to 1 over the points.
    TD3DVector GetPoint(float t) override { return {100 * t, 0, 5}; }
    // One tangent serves the whole curve, so a test can change the field between two fills and see
    // the same points with another orientation.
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
    // Each call replaces both arrays with zeroed ones of exactly the sizes asked for, so the
    // vectors' sizes afterwards show what the model requested. The pointers handed out hold until
    // the next call.
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        Vertices.assign(size_t(vertexCount), TTraineVertex{});
        Indices.assign(size_t(indexCount), 0);
        // The model must add this to its indices, while it writes its vertices from slot 0 of the
        // block it got.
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
    // With 7 vertices already there, the segment joins 7 + 0 and 7 + 1.
    EXPECT_EQ(sink->Indices, (std::vector<uint16_t>{7, 8}));
    EXPECT_FLOAT_EQ(sink->Vertices[1].X, 100);
    EXPECT_FLOAT_EQ(sink->Vertices[1].U, 1);
    EXPECT_EQ(sink->Vertices[0].Diffuse, 0xFF102030u);
    TLinkTestCurve one(1);
    // One point leaves no segment to draw, and Fill reports that by returning false.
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
    // A pair of vertices per point gives 3 * 2 = 6; the two gaps between points take two triangles
    // each, 2 * 2 * 3 = 12 indices.
    ASSERT_EQ(sink->Vertices.size(), 6u);
    ASSERT_EQ(sink->Indices.size(), 12u);
    // The first gap lies between the pairs (0, 1) and (2, 3). Its triangles share the diagonal 0-3
    // and wind the same way.
    EXPECT_EQ(std::vector<uint16_t>(sink->Indices.begin(), sink->Indices.begin() + 6),
              (std::vector<uint16_t>{0, 3, 2, 0, 1, 3}));
    // Tangent along x: the sides lie at y = −10 and y = +10, the curve's height kept.
    EXPECT_FLOAT_EQ(sink->Vertices[2].Y, -10);
    EXPECT_FLOAT_EQ(sink->Vertices[3].Y, 10);
    EXPECT_FLOAT_EQ(sink->Vertices[3].Z, 5);
    // Vertices 2 and 3 belong to the middle point: U runs along the curve, 1 / 2 here, and V
    // across it, 1 on the second side.
    EXPECT_FLOAT_EQ(sink->Vertices[2].U, 0.5f);
    EXPECT_FLOAT_EQ(sink->Vertices[3].V, 1);
    curve.Tangent = {0, 0, 1};  // vertical: nothing to turn in the plane
    ASSERT_TRUE(ribbon->Fill(sink, &curve));
    // The side falls back to the x axis, so the first point, at x = 0, gets its edges at +10 and
    // −10 instead of a ribbon without width.
    EXPECT_FLOAT_EQ(sink->Vertices[0].X, 10);
    EXPECT_FLOAT_EQ(sink->Vertices[1].X, -10);
    XalFree(sink);
    XalFree(ribbon);
}

// Long links and trails drawn through an object to render on the null device: a request larger
// than one geometry container still reaches the device whole.
class LinkModelOnTheNullDevice : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        CreateVertexClassesAndTypes();
        IB = XalNew<TIBVideoManagor>();
        Dico = XalNew<TObjetARendreCacheDico>();
        Layer = XalNew<TCalqueIMTerminal>(nullptr, "Links");
        WireLayer = XalNew<TCalqueIMTerminal>(nullptr, "Wires");
        State = XalNew<ZIDGroupRenderState>();
    }
    void TearDown() override {
        XalFree(Dico);
        XalFree(Layer);
        XalFree(WireLayer);
        XalFree(State);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(IB);
        ReleaseVertexClassesAndTypes();
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    // Each kind in a layer of its own, drawn alone.
    TObjetARendreCache* Cache(TXalClassRef cls, TObjetARendreCacheDico::TFactory make, TCalqueIMTerminal* layer) {
        TTSEncaps* group = nullptr;
        return Dico->GetByTextureName(cls, make, layer, "", nullptr, State, group);
    }
    // Ends the frame's collection and draws the layer: the vertices and triangles drawn.
    void Draw(TObjetARendreCache* cache, TCalqueIMTerminal* layer, int32_t& vertices, int32_t& triangles) {
        // The counters belong to the vertex type, not to the layer or the cache, so they are
        // zeroed to leave out what earlier draws added.
        TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Small_L_Vertex);
        type->NbVertexVBDrawed = type->NbTriangleVBDrawed = 0;
        // The caller has opened the frame with BeginFrame and filled the cache; the frame is
        // closed before the layer renders it.
        cache->EndFrame();
        D.System->ClearCalls();
        layer->Render();
        vertices = type->NbVertexVBDrawed;
        triangles = type->NbTriangleVBDrawed;
    }

    TNullDeviceWrapper D;
    TIBVideoManagor* IB = nullptr;
    TObjetARendreCacheDico* Dico = nullptr;
    TCalqueIMTerminal* Layer = nullptr;
    TCalqueIMTerminal* WireLayer = nullptr;
    ZIDGroupRenderState* State = nullptr;
};

TEST_F(LinkModelOnTheNullDevice, LongRibbonsAndWiresAreDrawnWholeInPieces) {
    auto* ribbon = XalNew<TModelForSupport3DForLien_Ruban>();
    ribbon->Largeur = 4;
    TObjetARendreCache* strip = Cache(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                                      &TObjetARendreWithoutRepere_Small_L_Vertex::Make, Layer);
    TObjetARendreCache* lines = Cache(TObjetARendreWithoutRepere_Small_L_Vertex_LineList::StaticClass(),
                                      &TObjetARendreWithoutRepere_Small_L_Vertex_LineList::Make, WireLayer);
    auto* wire = XalNew<TModelForSupport3DForLien_Fil>();
    // Around one container's worth, and several.
    for (int32_t n : {400, 600, 2000, 5000}) {
        SCOPED_TRACE(n);
        TLinkTestCurve curve(n);
        strip->BeginFrame();
        ASSERT_TRUE(ribbon->Fill(strip, &curve));
        int32_t vertices = 0, triangles = 0;
        Draw(strip, Layer, vertices, triangles);
        // The count is exact, 798 for 400 points: a gap lost or drawn twice where two pieces meet
        // would change it. The vertices have just a lower bound, since a join may repeat some.
        EXPECT_EQ(triangles, 2 * (n - 1));
        EXPECT_GE(vertices, 2 * n);
        lines->BeginFrame();
        ASSERT_TRUE(wire->Fill(lines, &curve));
        Draw(lines, WireLayer, vertices, triangles);
        EXPECT_GT(triangles, 0);
        // Each point once, and once more where a piece starts on the last of the one before.
        EXPECT_GE(vertices, n);
        // The allowance is one repeat per hundred points and one more: 405 vertices for 400
        // points, 5051 for 5000.
        EXPECT_LE(vertices, n + n / 100 + 1);
    }
    XalFree(wire);
    XalFree(ribbon);
}

TEST_F(LinkModelOnTheNullDevice, ATrailLongerThanAContainerIsDrawnWhole) {
    TObjetARendreCache* strip = Cache(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                                      &TObjetARendreWithoutRepere_Small_L_Vertex::Make, Layer);
    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
    pos->UpdateVisibility();
    auto* trail = pos->CreateSonQuiet<TMobileSonTraine>();
    const int32_t n = 1201;
    // Drawn here into the object, not by the layer's drawers.
    trail->Init(nullptr, nullptr, 1000.0f, n);
    trail->SetEnds({0, 0, 0}, {0, 0, 10});
    // The father moves every turn, since a still one adds no section, and there are ten turns more
    // than sections so that the strip fills up.
    for (int i = 1; i <= n + 10; ++i) {
        pos->SetPosition({float(i), 0, 0});
        trail->Update(0.01f);
    }
    ASSERT_GT(trail->GetUsed(), 1000);
    const int32_t used = trail->GetUsed();
    strip->BeginFrame();
    ASSERT_TRUE(trail->DrawInto(strip));
    int32_t vertices = 0, triangles = 0;
    Draw(strip, Layer, vertices, triangles);
    // Two neighbouring sections are joined by two triangles, so a gap missing between pieces would
    // lower this count.
    EXPECT_EQ(triangles, 2 * (used - 1));
    pos->Kill();
}
