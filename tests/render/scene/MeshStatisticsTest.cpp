/*
 * Checks triangle area statistics, mesh joining, texture tile correction and list clean-up on
 * small hand-built inputs whose results can be worked out on paper. The statistics tests build a
 * list of area pairs, from a part or directly from ratios, and pass it to the report or to the
 * trimming step. The mesh tests fill a mesh, run one operation, then compare counts, indices and
 * texture bounds. Objects handed to Keep are not freed in the test bodies, while other heap
 * objects are released there explicitly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/MeshFixture.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/Mesh2.h"
#include "render/scene/mesh/MeshStatistics.h"

using MeshStatistics = MeshFixture;

namespace {
TSurfaceTextureSurfaceTriangleObjList* RatioList(const std::vector<double>& ratios) {
    auto* l = XalNew<TSurfaceTextureSurfaceTriangleObjList>();
    // With 1.0 as the first argument, each entry's ratio is exactly r, so the expected means and
    // maxima can be read straight from the input.
    for (double r : ratios) l->Add(XalNew<TSurfaceTextureSurfaceTriangleObj>(1.0, r));
    return l;
}
void FreeRatioList(TSurfaceTextureSurfaceTriangleObjList* l) {
    // The entries are separate heap objects, so they go first, while the list can still reach
    // them.
    l->FreeEntries();
    XalFree(l);
}
}  // namespace

TEST_F(MeshStatistics, TrianglesWithoutTextureSurfaceAreLeftOut) {
    // A right triangle of area 2 mapped onto half the texture, and one with one texture point.
    ZIDMeshForXFile* p = Keep(Part({{0, 0, 0, 0, 0}, {2, 0, 0, 1, 0}, {0, 2, 0, 0, 1}, {5, 5, 5, 0.5f, 0.5f}},
                                   {0, 1, 2, 3, 1, 2, 0, 0, 3}));
    p->Indices()[3] = 0;
    // The index triples are now (0,1,2), (0,0,2) and (0,0,3). The last two repeat a corner and
    // have no area, so one entry is expected from three triangles.
    p->Indices()[4] = 0;  // keeps the second triangle flat in texture space
    std::vector<TTestVertex> same = {{0, 0, 0, 0.3f, 0.3f}, {1, 0, 0, 0.3f, 0.3f}, {0, 1, 0, 0.3f, 0.3f}};
    ZIDMeshForXFile* flat = Keep(Part(same, {0, 1, 2}));
    auto* maker = ZIDMeshForXFile_StatisticMaker::Global();
    TSurfaceTextureSurfaceTriangleObjList* l = maker->MakeTriangleList(flat);
    // This triangle has area in space but none in the texture, so its ratio would divide by zero.
    // The result is an empty list, not null, and still has to be freed.
    EXPECT_EQ(l->GetCount(), 0);
    FreeRatioList(l);
    l = maker->MakeTriangleList(p);
    ASSERT_EQ(l->GetCount(), 1);
    EXPECT_DOUBLE_EQ(l->Get(0)->S, 2);
    EXPECT_DOUBLE_EQ(l->Get(0)->T, 0.5);
    // Area 2 over texture area 0.5 gives 4.
    EXPECT_DOUBLE_EQ(l->Get(0)->Ratio(), 4);
    FreeRatioList(l);
    XalFree(maker);
}

TEST_F(MeshStatistics, ReportsUseThePopulationDeviationAndSumTheSurfaces) {
    TSurfaceTextureSurfaceTriangleObjList* l = RatioList({2, 4, 4, 4, 5, 5, 7, 9});
    TXalRapportSurfaces r(l);
    EXPECT_DOUBLE_EQ(r.Moyenne, 5);
    EXPECT_DOUBLE_EQ(r.Min, 2);
    EXPECT_DOUBLE_EQ(r.Max, 9);
    // The squared distances from the mean 5 are 9, 1, 1, 1, 0, 0, 4 and 16, which add up to 32.
    EXPECT_DOUBLE_EQ(r.EcartType, 2) << "sqrt(32 / 8), not sqrt(32) / 8";
    EXPECT_DOUBLE_EQ(r.EcartTypePourcent, 40);
    EXPECT_DOUBLE_EQ(r.TotalSurfaceTriangles, 40) << "the sum of the triangles' surfaces";
    // The factor applies to lengths, so areas grow by its square: the mean goes from 5 to 20 and
    // the total from 40 to 160. The percentage stays at 2 / 5 = 40 because deviation and mean grow
    // alike.
    r.Scale(2);
    EXPECT_DOUBLE_EQ(r.Moyenne, 20);
    EXPECT_DOUBLE_EQ(r.TotalSurfaceTriangles, 160);
    EXPECT_DOUBLE_EQ(r.EcartTypePourcent, 40);
    FreeRatioList(l);
    // A null list is valid input and gives zeros, with no division by an empty count.
    TXalRapportSurfaces empty(nullptr);
    EXPECT_EQ(empty.Moyenne, 0);
    EXPECT_EQ(empty.EcartTypePourcent, 0);
}

TEST_F(MeshStatistics, RemovingTheHighestRatiosTruncates) {
    auto* maker = ZIDMeshForXFile_StatisticMaker::Global();
    // The number removed is rounded down: 5% of 19 is 0.95, so none go, 5% of 20 is one, and 10%
    // of 40 is four.
    for (const auto& [count, kept] : std::vector<std::pair<int, int>>{{19, 19}, {20, 19}, {40, 36}}) {
        std::vector<double> ratios;
        for (int i = count; i > 0; --i) ratios.push_back(i);
        TSurfaceTextureSurfaceTriangleObjList* l = RatioList(ratios);
        maker->RemoveHighestRatios(l, count == 40 ? 10 : 5);
        EXPECT_EQ(l->GetCount(), kept) << count;
        // Ratios go in from highest to lowest, yet the last one left must be the largest. The call
        // therefore leaves the list in ascending order, even for 19 entries where nothing is
        // removed.
        EXPECT_DOUBLE_EQ(l->Get(l->GetCount() - 1)->Ratio(), kept) << "the highest went";
        FreeRatioList(l);
    }
    XalFree(maker);
}

TEST_F(MeshStatistics, AnInfoEntryDescribesItsPart) {
    ZIDMeshForXFile* p = Keep(Grid(5, 5));
    p->SelfIllum = true;
    auto* e = Keep(XalNew<TXalXFileQDLInfoMeshList>(p));
    EXPECT_EQ(e->NbVertex, 25);
    // A 5 by 5 grid of points has 4 x 4 cells of two triangles each: 32 triangles and 96 indices.
    EXPECT_EQ(e->NbTriangle, 32);
    EXPECT_EQ(e->NbIndex, 96);
    EXPECT_EQ(e->Texture, "t.tga");
    EXPECT_TRUE(e->SelfIllum);
    EXPECT_FLOAT_EQ(e->maxU, 0.8f);
    EXPECT_NEAR(e->XalRapportSurfaces->Moyenne, 25, 1e-3);
    EXPECT_NE(e->XalRapportSurfacesFiltre2, nullptr);
    if (auto* m = ZIDMeshForXFile_StatisticMaker::Global()) XalFree(m);
}

// ---- plain meshes and tiles ----
using PlainMeshes = MeshFixture;

namespace {
void Fill(TMesh2* m, const std::vector<TTestVertex>& v, const std::vector<uint16_t>& ix) {
    // Vertices are written in place, so the mesh must already have been created with room for all
    // of v.
    for (size_t i = 0; i < v.size(); ++i) MeshFixture::WriteVertex(m->VertexBuffer->GetVertex(int32_t(i)), v[i]);
    m->IndexBuffer->SetIndices(ix.data(), int32_t(ix.size()));
}
void FreeMesh(TMesh2* m) {
    // Null is accepted, so a result can be passed on without a check. The buffers are freed before
    // the mesh because their pointers are read from it.
    if (!m) return;
    XalFree(m->VertexBuffer);
    XalFree(m->IndexBuffer);
    XalFree(m);
}
}  // namespace

TEST_F(PlainMeshes, AppendShiftsIndicesAndStopsAt16Bits) {
    auto* a = XalNew<TMesh2>(3, Type, 3);
    auto* b = XalNew<TMesh2>(3, Type, 3);
    Fill(a, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Fill(b, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {2, 1, 0});
    TNewList* discarded = XalNew<TNewList>();
    ASSERT_TRUE(a->Append(*b, discarded));
    EXPECT_EQ(a->GetVertexCount(), 6);
    // The second mesh's indices 2, 1, 0 move up by the first mesh's 3 vertices and become 5, 4, 3.
    EXPECT_EQ(a->IndexBuffer->GetIndices()[3], 5);
    EXPECT_EQ(discarded->GetCount(), 1) << "the old index buffer";
    // Append replaces the index buffer and hands the old one over through the list, so FreeMesh(a)
    // will not reach it and it is freed here.
    XalFree(static_cast<TSuperXalObject*>(discarded->GetItem(0)));
    XalFree(discarded);
    auto* big = XalNew<TMesh2>(60000, Type, 3);
    auto* more = XalNew<TMesh2>(5537, Type, 3);
    // 16-bit indices can address 65,536 vertices, so this is one too many. The refusal must leave
    // the target mesh unchanged.
    EXPECT_FALSE(big->Append(*more)) << "65,537 vertices";
    EXPECT_EQ(big->GetVertexCount(), 60000);
    FreeMesh(a);
    FreeMesh(b);
    FreeMesh(big);
    FreeMesh(more);
    if (auto* k = RenderScene().IndexBufferKeeper) XalFree(k);
}

TEST_F(PlainMeshes, CoordinatesJustOverTheEdgeAreLeftAndBeyondItSplitPerTile) {
    auto* c = Keep(XalNew<TMesh2_TileCorrector_Brutal>());
    struct Case {
        float maxU;
        bool corrected;
    };
    // The two values lie on either side of the tolerance: 0.00005 past the edge is ignored, 0.0002
    // is not.
    for (const Case k : {Case{1.00005f, false}, Case{1.0002f, true}}) {
        auto* m = XalNew<TMesh2>(3, Type, 3);
        Fill(m, {{0, 0, 0, 0.2f, 0.2f}, {1, 0, 0, k.maxU, 0.2f}, {0, 1, 0, 0.2f, 0.8f}}, {0, 1, 2});
        TMesh2* result = nullptr;
        bool corrected = false;
        c->CorrectIfNeeded(m, result, corrected);
        EXPECT_EQ(corrected, k.corrected) << k.maxU;
        if (corrected) {
            ASSERT_NE(result, nullptr);
            ASSERT_NE(result, m);
            TD3DVector a, b;
            result->GetTexCoordBox(a, b);
            EXPECT_GE(a.x, -1e-4f);
            EXPECT_LE(b.x, 1.0001f);
            EXPECT_GT(result->GetVertexCount(), 3) << "a piece in tile 0 and a sliver in tile 1";
            FreeMesh(result);
        } else {
            // An uncorrected mesh comes back as the same pointer, so only the corrected branch
            // frees the result; doing it here as well would free m twice.
            EXPECT_EQ(result, m);
        }
        FreeMesh(m);
    }
}

TEST_F(PlainMeshes, GeometryInOneFarTileMovesAsOnePiece) {
    auto* c = Keep(XalNew<TMesh2_TileCorrector_Brutal>());
    auto* m = XalNew<TMesh2>(3, Type, 3);
    Fill(m, {{0, 0, 0, 3.2f, 0.1f}, {1, 0, 0, 3.7f, 0.1f}, {0, 1, 0, 3.2f, 0.4f}}, {0, 1, 2});
    TMesh2* result = c->Correct(m);
    ASSERT_NE(result, nullptr);
    // The whole triangle lies between U 3 and 4, so nothing is cut: 3 is subtracted from U, 3.2 to
    // 3.7 becomes 0.2 to 0.7, and V stays as it was.
    EXPECT_EQ(result->GetVertexCount(), 3);
    EXPECT_EQ(result->GetIndexCount(), 3);
    TD3DVector a, b;
    result->GetTexCoordBox(a, b);
    EXPECT_NEAR(a.x, 0.2f, 1e-5);
    EXPECT_NEAR(b.x, 0.7f, 1e-5);
    EXPECT_NEAR(b.y, 0.4f, 1e-5);
    EXPECT_EQ(c->OffsetU, 3);
    FreeMesh(result);
    FreeMesh(m);
}

TEST_F(PlainMeshes, WildCoordinatesDoNotLoopOverEveryTile) {
    int32_t low = 0, high = 0;
    TileRange(-1e9f, 1e9f, low, high);
    // The upper bound is exclusive, so 0 to 1 means a single tile, the fallback for a range too
    // wide to walk.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1);
    TileRange(std::nanf(""), 2.5f, low, high);
    // A NaN bound falls back to 0 while the valid one is still rounded up, from 2.5 to 3.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);
    TileRange(-2.5f, 49.5f, low, high);
    // The low end rounds down, also below zero, and the high end rounds up.
    EXPECT_EQ(low, -3);
    EXPECT_EQ(high, 50);
    TileRange(2, 2, low, high);
    EXPECT_EQ(high, 3) << "a flat interval is one tile";
    auto* c = Keep(XalNew<TMesh2_TileCorrector_Brutal>());
    auto* m = XalNew<TMesh2>(3, Type, 3);
    Fill(m, {{0, 0, 0, -1e9f, 0.1f}, {1, 0, 0, 1e9f, 0.1f}, {0, 1, 0, std::nanf(""), 0.4f}}, {0, 1, 2});
    TMesh2* result = c->Correct(m);  // one tile: returns at once
    FreeMesh(result);
    FreeMesh(m);
}

TEST_F(PlainMeshes, ListOperationsKeepFirstOccurrencesAndRemoveOthers) {
    auto* a = Keep(XalNew<TSuperXalObjectWithEntierForAlgorithme>());
    auto* b = Keep(XalNew<TSuperXalObjectWithEntierForAlgorithme>());
    auto* c = Keep(XalNew<TSuperXalObjectWithEntierForAlgorithme>());
    auto* l = Keep(XalNew<TNewList>());
    for (auto* o : {a, b, a, c, a}) l->Add(o);
    // The list holds a three times, and a is used again below, so removal may only drop list
    // entries and not free the objects.
    RemoveDuplicates(l);
    ASSERT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->GetItem(0), a);
    EXPECT_EQ(l->GetItem(2), c);
    auto* other = Keep(XalNew<TNewList>());
    other->Add(c);
    other->Add(a);
    // The order of the second list does not matter: c and a both go, and b remains.
    RemoveItemsOf(l, other);
    ASSERT_EQ(l->GetCount(), 1);
    EXPECT_EQ(l->GetItem(0), b);
}
