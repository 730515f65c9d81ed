/*
 * Lays rectangular plates over a small tiled terrain and checks the triangles they produce. A test
 * first lets the terrain write its tiles' vertices into their recorders. A plate then finds the
 * tiles under its rectangle, records triangles from them and sends these to a capture object that
 * the tests read back. The terrain's render counter is the stamp that tells a plate its records
 * may be stale, so drawing the terrain and then the plate is the order that matters. Killed
 * objects still point at the capture and the terrain, so garbage collection steps run before those
 * are freed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/memory/XalGC.h"
#include "render/world/groundtex/GroundTexturePlates.h"
#include "render/world/plates/GraphicCaseAspectNewDalle3D.h"
#include "render/world/plates/RectanglePlaqueSurTerrain.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/TerrainFixture.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// Layout in which the captured bytes are read back: three position floats, a packed colour and
// three more floats, 4 bytes each, so 28 bytes. It has to agree with the vertices the plate
// writes, because the capture casts the raw memory without converting it.
struct TPlateVertex {
    float X, Y, Z;
    uint32_t Diffuse;
    float Specular, U, V;
};

// What a frame's object to render receives.
class TCaptureFilter : public TSuperXalObject, public IIXalTriangleExportFilter {
    XAL_CLASS(TCaptureFilter, TSuperXalObject)
public:
    // Appends room for one batch and hands out pointers into the two vectors. The next call may
    // reallocate them, so a caller has to finish writing before it asks again. The indices are
    // later looked up in the whole vertex vector, so the writer must add firstVertex to each of
    // them.
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        firstVertex = int32_t(Vertices.size());
        // Vertices of other types (the terrain's) only need room.
        const size_t units = (size_t(VertexSize) * size_t(vertexCount) + sizeof(TPlateVertex) - 1) / sizeof(TPlateVertex);
        // The byte count is rounded up to whole elements: 3 vertices of 32 bytes need 96 bytes,
        // (96 + 27) / 28 gives 4 elements, or 112 bytes.
        Vertices.resize(Vertices.size() + units);
        Indices.resize(Indices.size() + size_t(indexCount));
        // Start of the block just added, behind the indices of earlier batches.
        indices = Indices.data() + Indices.size() - indexCount;
        vertices = reinterpret_cast<uint8_t*>(Vertices.data() + firstVertex);
        return true;
    }
    // Bytes per vertex of the incoming batches. The default equals sizeof(TPlateVertex); terrain
    // sinks overwrite it, and their contents can't be read as TPlateVertex.
    int32_t VertexSize = 28;
    void Clear() {
        Vertices.clear();
        Indices.clear();
    }
    std::vector<TPlateVertex> Vertices;
    std::vector<uint16_t> Indices;
};

// The plate as the program makes it, drawing into the capture and counting its re-records.
class TPlateProbe : public TMobileSonRectanglePlaqueSurTerrain {
    XAL_CLASS(TPlateProbe, TMobileSonRectanglePlaqueSurTerrain)
public:
    IIXalTriangleExportFilter* GetTarget() override { return Target; }
    // Called for one case's recorder at a time, so Rebuilds counts recorded cases, not draws. The
    // base class still does the work.
    void RebuildRecorder(TGraphicCaseRecorderForSticker* r) override {
        ++Rebuilds;
        TMobileSonRectanglePlaqueSurTerrain::RebuildRecorder(r);
    }
    // Counts the cheaper path, where a recorder keeps its triangles and just gets new colours.
    void RefreshRecorder(TGraphicCaseRecorderForSticker* r) override {
        ++Refreshes;
        TMobileSonRectanglePlaqueSurTerrain::RefreshRecorder(r);
    }
    // Not owned: the fixture frees the capture after the plate has been killed and collected.
    IIXalTriangleExportFilter* Target = nullptr;
    int32_t Rebuilds = 0, Refreshes = 0;
};

// A static shadow's plate drawing into the capture.
class TShadowPlateProbe : public TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific {
    XAL_CLASS(TShadowPlateProbe, TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific)
public:
    IIXalTriangleExportFilter* GetTarget() override { return Target; }
    IIXalTriangleExportFilter* Target = nullptr;
};

// A flat floor whose cases are the terrain's tiles.
class TTerrainFloorProbe : public TPlancher {
    XAL_CLASS(TTerrainFloorProbe, TPlancher)
public:
    // Agrees with the flat height field of the fixture; the ground heights in the captured
    // vertices come from the terrain's tiles, not from here.
    float GetAltitudeXY(float, float) const override { return 0; }
};

class PlateOnTerrainTest : public TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        // Default collector modes before the singletons exist, and again after their release, so
        // no test inherits another's settings.
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        // 4 × 4 tiles of 1000 units over a flat field at height 0, finest level 2.
        Heights = Field(4 * 8 + 1, [](int32_t, int32_t) { return 0.0f; });
        World = Build(*Heights, 4, 2);
        Set = XalNew<TNewDalle3DAffichorContainer_Set_CalculError>(TypeVertex(TVertexTypeKind::Tex2_Vertex), World);
        Floor = XalNew<TTerrainFloorProbe>();
        Floor->SetGraphicCaseAspect(XalNew<TPlancher_GraphicCaseAspect_NewDalle3D>(World));
        Capture = XalNew<TCaptureFilter>();
        // The plates clip vertices that the terrain has already computed, so the tiles must be
        // drawn once before a test draws a plate.
        DrawTerrain();
    }
    void TearDown() override {
        // Tests that kill these objects themselves set the pointer to null, which keeps this from
        // killing them twice.
        if (Position) Position->Kill();
        if (Floor) Floor->Kill();
        // Collection has to run while Capture, Set and World still exist: a killed plate points to
        // the capture, and the floor's aspect was built on the world.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleasePlateGlobals();
        XalFree(Capture);
        XalFree(Set);
        XalFree(World);
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        TerrainFixture::TearDown();
    }
    // The terrain's drawing: every tile's vertices computed into its recorder, the counter up.
    void DrawTerrain() {
        // A throwaway sink: the vertices that matter stay in the tiles' recorders, and Capture
        // remains free of terrain geometry.
        auto* sink = XalNew<TCaptureFilter>();
        sink->VertexSize = World->GetRecorderPool()->VertexType->GetVertexSize();
        for (TSuperNewDalle3D* t : World->Dalles())
            AddToObjetARendre(GetAffichor(t, Set), t, World->GetRecorderPool(), sink, nullptr, nullptr);
        // Raised after the tiles are written. Plates compare this stamp and look at the tiles
        // again when it has moved.
        ++World->RenderCounter;
        XalFree(sink);
    }
    // Centres an sx by sy rectangle on the given point, since both anchor fractions are 0.5: x
    // 1500 with sx 400 spans 1500 - 0.5 * 400 = 1300 to 1700. Position is overwritten, so a test
    // that calls this twice must kill the previous one first; TearDown sees just the last.
    TPlateProbe* MakePlate(TD3DVector at, float sx, float sy) {
        Position = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, at);
        Position->SetPlancher(Floor);
        Position->UpdateVisibility();
        auto* plate = Position->CreateSon<TPlateProbe>();
        plate->Target = Capture;
        plate->SetRectangle(sx, sy, 0.5f, 0.5f, 0, 0);
        return plate;
    }
    // Resolves the i-th captured index to its vertex; i must be below Indices.size().
    TPlateVertex DrawnAt(size_t i) const { return Capture->Vertices[Capture->Indices[i]]; }

    THeights Heights;
    TGameWorld_NewDalle3D_Concrete* World = nullptr;
    TNewDalle3DAffichorContainer_Set* Set = nullptr;
    TTerrainFloorProbe* Floor = nullptr;
    TMobilePosition* Position = nullptr;
    TCaptureFilter* Capture = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TCaptureFilter)
XAL_IMPLEMENT_CLASS(TPlateProbe)
XAL_IMPLEMENT_CLASS(TShadowPlateProbe)
XAL_IMPLEMENT_CLASS(TTerrainFloorProbe)

TEST_F(PlateOnTerrainTest, APlateLiesOnTheCasesItCoversClippedToItsRectangleAndLifted) {
    TPlateProbe* plate = MakePlate({1500, 2000, 0}, 400, 600);
    ASSERT_TRUE(plate->IsVisible());
    plate->Draw();
    // x 1300..1700 in column 1; y 1700..2300 across rows 1 and 2.
    EXPECT_EQ(plate->FirstCaseI(), 1);
    EXPECT_EQ(plate->FirstCaseJ(), 1);
    EXPECT_EQ(plate->CaseCountI(), 1);
    EXPECT_EQ(plate->CaseCountJ(), 2);
    ASSERT_GE(Capture->Indices.size(), 6u);
    float area = 0;
    for (size_t t = 0; t + 2 < Capture->Indices.size(); t += 3) {
        const TPlateVertex a = DrawnAt(t), b = DrawnAt(t + 1), c = DrawnAt(t + 2);
        // Signed area by the cross product, positive for counter-clockwise. Corners (1300,1700),
        // (1700,1700), (1700,2300) give 0.5 * (400 * 600 - 400 * 0) = 120000. An overlap, a gap or
        // a reversed triangle would shift the sum away from 240000.
        area += 0.5f * ((b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y));
    }
    EXPECT_NEAR(area, 400.0f * 600.0f, 1.0f) << "the rectangle, covered once, wound counter-clockwise";
    for (size_t i = 0; i < Capture->Indices.size(); ++i) {
        const TPlateVertex v = DrawnAt(i);
        // The ground is at 0, so the 10 is purely the lift of the plate above it.
        EXPECT_NEAR(v.Z, 10.0f, 1e-4f);
        EXPECT_EQ(v.Diffuse, 0xFFFFFFFFu);
        // Texture coordinates run from 0 to 1 across the unclipped rectangle, so they continue
        // without a jump where two tiles meet.
        EXPECT_NEAR(v.U, (v.X - 1300) / 400, 1e-4f);
        EXPECT_NEAR(v.V, (v.Y - 1700) / 600, 1e-4f);
    }
    // The next frame draws the stored triangles again without re-recording.
    const int32_t rebuilds = plate->Rebuilds;
    const size_t drawn = Capture->Indices.size();
    Capture->Clear();
    plate->Draw();
    EXPECT_EQ(plate->Rebuilds, rebuilds);
    EXPECT_EQ(Capture->Indices.size(), drawn);
}

TEST_F(PlateOnTerrainTest, TheCaseRangeIsClampedToTheTerrainAndAnEmptyRangeDrawsNothing) {
    struct TCase {
        const char* Name;
        TD3DVector At;
        float Size;
        int32_t Cases;
        float MinX;
    };
    // The first row spans x -200 to 400 and keeps column 0 alone. The huge and the NaN positions
    // have no valid integer tile number, so they must be rejected before any conversion. The last
    // spans -2500 to 6500 and is cut to the 4 × 4 grid, 16 cases.
    const TCase cases[] = {
        {"half over the edge", {100, 1500, 0}, 600, 1, 0},
        {"outside the terrain", {-5000, 1500, 0}, 600, 0, 0},
        {"far beyond every number of tiles", {3e38f, 1500, 0}, 600, 0, 0},
        {"not a number", {std::nanf(""), 1500, 0}, 600, 0, 0},
        {"over the whole terrain and more", {2000, 2000, 0}, 9000, 16, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlateProbe* plate = MakePlate(c.At, c.Size, c.Size);
        Capture->Clear();
        plate->Draw();
        EXPECT_EQ(plate->CaseCount(), c.Cases);
        if (c.Cases == 0) EXPECT_TRUE(Capture->Indices.empty());
        else ASSERT_FALSE(Capture->Indices.empty());
        for (const TPlateVertex& v : Capture->Vertices) EXPECT_GE(v.X, c.MinX - 1e-3f) << "only over the terrain's cases";
        // Each row makes its own position; the null keeps TearDown from killing the last one
        // again.
        Position->Kill();
        Position = nullptr;
    }
}

TEST_F(PlateOnTerrainTest, GrowingAddsRecordersAndShrinkingKeepsThemButUsesFewer) {
    // Spans 1250 to 2750 on both axes, across the corner at 2000, so it touches two columns and
    // two rows.
    TPlateProbe* plate = MakePlate({2000, 2000, 0}, 1500, 1500);
    plate->Draw();
    EXPECT_EQ(plate->CaseCount(), 4);
    EXPECT_EQ(plate->Recorders().size(), 4u);
    // Through the capability the modificator orders use.
    IIXalScalable* scalable = plate;
    scalable->SetScale({200, 200, 1});
    Capture->Clear();
    // Counting restarts here, so the expected 1 covers the one case still in use and none of the
    // three idle recorders.
    plate->Rebuilds = 0;
    // Kept off the tile corner: one case.
    plate->SetRectangle(200, 200, 0.0f, 0.0f, 100, 100);
    // Anchor 0 with offset 100 spans 2100 to 2300, inside tile (2, 2). A centred 200 square would
    // span 1900 to 2100 and still touch four tiles.
    plate->Draw();
    EXPECT_EQ(plate->CaseCount(), 1);
    EXPECT_EQ(plate->Recorders().size(), 4u);
    EXPECT_EQ(plate->Rebuilds, 1);
    EXPECT_EQ(scalable->GetScale().x, 200);
    for (const TPlateVertex& v : Capture->Vertices) EXPECT_GE(v.X, 2100 - 1e-3f);
}

TEST_F(PlateOnTerrainTest, AColourChangeOnlyRecoloursAndAMoveRecords) {
    TPlateProbe* plate = MakePlate({1500, 1500, 0}, 300, 300);
    plate->Draw();
    const int32_t rebuilds = plate->Rebuilds;
    plate->SetColour(0xFF204080u);
    Capture->Clear();
    plate->Draw();
    EXPECT_EQ(plate->Rebuilds, rebuilds) << "no re-clipping";
    // The plate spans 1350 to 1650 and lies in one tile, hence one refresh.
    EXPECT_EQ(plate->Refreshes, 1);
    ASSERT_FALSE(Capture->Vertices.empty());
    for (const TPlateVertex& v : Capture->Vertices) EXPECT_EQ(v.Diffuse, 0xFF204080u);
    // The same colour again changes nothing; a move re-records.
    plate->SetColour(0xFF204080u);
    EXPECT_FALSE(plate->NeedsRecolour());
    // The new span, 1450 to 1750, is still inside tile (1, 1), so the rebuild is due to the move
    // itself and not to a change of cases.
    Position->SetPosition({1600, 1500, 0});
    EXPECT_TRUE(plate->NeedsRebuild());
    plate->Draw();
    EXPECT_GT(plate->Rebuilds, rebuilds);
}

TEST_F(PlateOnTerrainTest, TheFadeDimsTheGroundFarBelowThePlate) {
    // 40 units above flat ground: the lifted vertices lie 30 below, 70 % of the colour stays.
    TPlateProbe* plate = MakePlate({1500, 1500, 40}, 300, 300);
    plate->SetFadeDistance(100);
    plate->SetUseFade(true);
    plate->Draw();
    ASSERT_FALSE(Capture->Vertices.empty());
    // 255 * 0.7 is 178.5, cut to 178 or 0xB2. The fade scales alpha as well as the three colours.
    for (const TPlateVertex& v : Capture->Vertices) EXPECT_EQ(v.Diffuse, 0xB2B2B2B2u);
    // A recolour goes through the fade as well.
    plate->SetColour(0xFF640000u);
    Capture->Clear();
    plate->Draw();
    // Red 0x64 is 100, and 70 % of it is 70 or 0x46; the alpha again becomes 0xB2.
    for (const TPlateVertex& v : Capture->Vertices) EXPECT_EQ(v.Diffuse, 0xB2460000u);
}

TEST_F(PlateOnTerrainTest, ATileWhoseGeometryChangedIsRecordedAgainOnlyWhenTheStampMoves) {
    TPlateProbe* plate = MakePlate({1500, 1500, 0}, 300, 300);
    plate->Draw();
    const int32_t rebuilds = plate->Rebuilds;
    // The tile now drawn at another level: its recorder holds another displayer's vertices.
    TSuperNewDalle3D* tile = World->GetDalle(1, 1);
    // Either branch gives a level different from the current one.
    tile->Level = tile->Level == 0 ? 1 : 0;
    tile->ResetRecorder();
    plate->Draw();
    EXPECT_EQ(plate->Rebuilds, rebuilds) << "same stamp: the stored triangles are drawn";
    // Refills the reset recorder and moves the stamp, which together let the plate notice the
    // change and read valid vertices.
    DrawTerrain();
    Capture->Clear();
    plate->Draw();
    // One more, since the plate covers a single tile.
    EXPECT_EQ(plate->Rebuilds, rebuilds + 1);
    EXPECT_FALSE(Capture->Indices.empty());
}

TEST_F(PlateOnTerrainTest, APlateWhoseFloorDiedDrawsNothing) {
    TPlateProbe* plate = MakePlate({1500, 1500, 0}, 300, 300);
    plate->Draw();
    ASSERT_FALSE(plate->Recorders().empty());
    Floor->Kill();
    Floor = nullptr;
    Capture->Clear();
    // No collection step has run since the kill, so the plate must react to the floor's death
    // itself rather than to its later release. It drops its recorders and its aspect here.
    plate->Draw();
    EXPECT_TRUE(Capture->Indices.empty());
    EXPECT_TRUE(plate->Recorders().empty());
    EXPECT_EQ(plate->GetAspect(), nullptr);
}

TEST_F(PlateOnTerrainTest, AFloorWithoutCasesOffersNothing) {
    auto* bare = XalNew<TTerrainFloorProbe>();
    // The base aspect has no terrain behind it and so offers no cases.
    bare->SetGraphicCaseAspect(XalNew<TPlancher_GraphicCaseAspect>(bare));
    TPlateProbe* plate = MakePlate({1500, 1500, 0}, 300, 300);
    Position->SetPlancher(bare);
    plate->Draw();
    EXPECT_EQ(plate->CaseCount(), 0);
    EXPECT_TRUE(Capture->Indices.empty());
    // The position goes back to the living floor before the bare one is killed.
    Position->SetPlancher(Floor);
    bare->Kill();
}

TEST_F(PlateOnTerrainTest, ATileFinerThanTheSharedClipperIsRecordedWhole) {
    // One rugged tile drawn at level 4: 1536 indices, more than the clipper holds.
    THeights rugged = Field(17, [](int32_t x, int32_t y) { return float((x * 7919 + y * 104729) % 97) * 40.0f; });
    // A second terrain of one tile, 16 × 16 cells of two triangles, or 16 * 16 * 6 = 1536 indices.
    auto* fine = Build(*rugged, 1, 4, "Rugged");
    ASSERT_EQ(fine->GetDalle(0, 0)->Level, 4);
    auto* set = XalNew<TNewDalle3DAffichorContainer_Set_CalculError>(TypeVertex(TVertexTypeKind::Tex2_Vertex), fine);
    auto* sink = XalNew<TCaptureFilter>();
    sink->VertexSize = fine->GetRecorderPool()->VertexType->GetVertexSize();
    TSuperNewDalle3D* tile = fine->GetDalle(0, 0);
    // Fills the tile's recorder as DrawTerrain does, but without raising the counter: a new plate
    // has nothing recorded and records regardless.
    AddToObjetARendre(GetAffichor(tile, set), tile, fine->GetRecorderPool(), sink, nullptr, nullptr);
    ASSERT_GT(GetAffichor(tile, set)->IndexCount(), 1500);
    // Swapped before the plate exists, so its first draw already looks at the rugged tile.
    Floor->SetGraphicCaseAspect(XalNew<TPlancher_GraphicCaseAspect_NewDalle3D>(fine));
    TPlateProbe* plate = MakePlate({500, 500, 0}, 900, 900);
    plate->Draw();
    float area = 0;
    for (size_t t = 0; t + 2 < Capture->Indices.size(); t += 3) {
        const TPlateVertex a = DrawnAt(t), b = DrawnAt(t + 1), c = DrawnAt(t + 2);
        area += 0.5f * ((b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y));
    }
    // Rounding only: the smallest whole triangle covers about 1900 units.
    EXPECT_NEAR(area, 900.0f * 900.0f, 100.0f);
    // The floor's aspect refers to the local terrain, so position and floor are killed and
    // collected here, before that terrain is freed. TearDown would be too late.
    Position->Kill();
    Position = nullptr;
    Floor->Kill();
    Floor = nullptr;
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    XalFree(sink);
    XalFree(set);
    XalFree(fine);
}

TEST_F(PlateOnTerrainTest, AnUnclippedRecordKeepsTheWholeTileAndFollowsItsDisplayer) {
    TPlateProbe* plate = MakePlate({1500, 1500, 0}, 300, 300);
    plate->Draw();
    auto* aspect = dynamic_cast<TPlancher_GraphicCaseAspect_NewDalle3D*>(plate->GetAspect());
    ASSERT_NE(aspect, nullptr);
    // The recorder made here is owned by the test, which frees it at the end.
    auto* r = dynamic_cast<TGraphicCaseRecorderForSticker_NewDalle3D*>(aspect->CreateCaseRecorder());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsOutdated()) << "nothing recorded yet";
    r->SetCase(1, 2);
    // The plate's rectangle lies in tile (1, 1), yet tile (1, 2) is recorded: the unclipped path
    // takes the case that was set, not the rectangle.
    r->RecordCaseUnclipped(plate);
    TSuperNewDalle3D* tile = World->GetDalle(1, 2);
    ASSERT_NE(r->GetCopy(), nullptr);
    EXPECT_EQ(r->GetCopy()->NbIndexUsed, GetAffichor(tile, Set)->IndexCount());
    EXPECT_FALSE(r->IsOutdated());
    // Off the grid: no tile, nothing kept.
    r->SetCase(9, 9);
    r->RecordCaseUnclipped(plate);
    EXPECT_EQ(r->GetCopy(), nullptr);
    XalFree(r);
}

// A static shadow's plate: 100 below flat ground with a height range of 400, the ground lies at a
// quarter of the range, which the first fill measures into its box; it is lifted and faded only
// when it clips its range, and a move measures again.
TEST_F(PlateOnTerrainTest, AShadowPlateMeasuresTheHeightItCoversAndLiftsOnlyWhenClipping) {
    for (const bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "clipping its range" : "not clipping");
        Position = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {1500, 1500, -100});
        Position->SetPlancher(Floor);
        Position->UpdateVisibility();
        auto* plate = Position->CreateSon<TShadowPlateProbe>();
        plate->Target = Capture;
        plate->SetRectangle(300, 300, 0.5f, 0.5f, 0, 0);
        plate->HeightRange = 400;
        plate->UseWClipping = true;
        plate->SetFadeDistance(400);
        plate->SetUseFade(true);
        plate->ClipShadows = clip;
        // The range and clipping settings were changed after creation, so the measure must start
        // afresh from them.
        plate->MeasureAgain();
        Capture->Clear();
        plate->Draw();
        ASSERT_TRUE(plate->IsMeasured());
        // 100 / 400 = 0.25, with or without clipping. The lift stays out of the measure: lifted
        // ground would give 110 / 400 = 0.275.
        EXPECT_NEAR(plate->GetVisibilityMin().z, 0.25f, 1e-4f);
        EXPECT_NEAR(plate->GetVisibilityMax().z, 0.25f, 1e-4f);
        EXPECT_FLOAT_EQ(plate->GetVisibilityMax().x, 1);
        ASSERT_FALSE(Capture->Vertices.empty());
        for (const TPlateVertex& v : Capture->Vertices) EXPECT_NEAR(v.Z, clip ? 10.0f : 0.0f, 1e-4f);
        // The fill after the measuring one goes through the fade, when it clips.
        Capture->Clear();
        plate->Draw();
        // The fade is switched on in both rounds, so the shader's presence depends on ClipShadows
        // alone.
        EXPECT_EQ(plate->GetShader() != nullptr, clip);
        Position->SetPosition({1600, 1500, -100});
        // The move discards the measure at once, before any further draw.
        EXPECT_FALSE(plate->IsMeasured());
        Position->Kill();
        Position = nullptr;
        // Collects this round's plate before the next round builds its own.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
}
