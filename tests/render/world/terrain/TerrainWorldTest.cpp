// The tiled terrain: its grid and construction steps, the visible zone through the box tree,
// redraw decisions, and the list of render-object caches a frame used.
#include <algorithm>
#include <set>
#include <vector>

#include "render/core/layers/ObjetARendreCache.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "world/grid/HighFieldCarac.h"
#include "render/world/terrain/TerrainFixture.h"

namespace {

// A terrain whose tiles get their boxes from a rule (some none), drawn by counting, and which
// writes down its construction steps.
class TTerrainStepWorld : public TSuperGameWorld_NewDalle3D {
public:
    // Filled by the overridden construction steps below, so a test can compare the whole order in
    // one go.
    std::vector<std::string> Steps;
    // Pairs of (column, row). They are read in AfterCreateDalles, so they have to be in place
    // before CreateTerrain runs.
    std::set<std::pair<int32_t, int32_t>> WithoutBox;
    int32_t Draws = 0;
    // Size of the visible list at the last draw; it stays at its old value on a frame that draws
    // nothing.
    size_t DrawnTiles = 0;
    // Read when the calculator is created, so changing it after CreateTerrain has no effect.
    bool UseBoxTree = true;

    TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row) override {
        Steps.push_back("tile");
        return TSuperGameWorld_NewDalle3D::CreateDalle(column, row);
    }
    void BeforeCreateDalles() override {
        TSuperGameWorld_NewDalle3D::BeforeCreateDalles();
        Steps.push_back("before tiles");
    }
    void AfterCreateDalles() override {
        TSuperGameWorld_NewDalle3D::AfterCreateDalles();
        Steps.push_back("after tiles");
        // The boxes are set at this step because the calculator is created after it and finds them
        // in place. Tile (1, 0) of a 100-unit grid gets the box from (100, 0, 0) to (200, 100,
        // 10). A tile listed in WithoutBox is skipped and keeps its NoBox state.
        for (TSuperNewDalle3D* t : Dalles()) {
            if (WithoutBox.count({t->Column, t->Row})) continue;
            const float s = SizeNewDalle3D;
            t->SetBox({t->X0, t->Y0, 0}, {t->X0 + s, t->Y0 + s, 10}, {t->X0 + s, t->Y0 + s, 10 + s});
        }
    }
    TSuperNewZoneVisible_Calculator* CreateZoneVisibleCalculator() override {
        Steps.push_back("calculator");
        if (UseBoxTree) return TNewZoneVisible_Calculator_UseBB::CreateWithMargin(this, 0);
        // The plain calculator reports no change, which lets a test tell a forced redraw from an
        // ordinary one.
        auto* c = XalNew<TSuperNewZoneVisible_Calculator>();
        c->CreateForWorld(this);
        return c;
    }
    void AfterCalculatorCreated() override {
        TSuperGameWorld_NewDalle3D::AfterCalculatorCreated();
        Steps.push_back("after calculator");
    }
    void AfterCreate() override {
        TSuperGameWorld_NewDalle3D::AfterCreate();
        Steps.push_back("after create");
    }
    // Replaces the real drawing and doesn't call the base, so Draws counts exactly the frames in
    // which the world decided to draw.
    void RenderVisibleDalles() override {
        ++Draws;
        DrawnTiles = NewZoneVisible_Calculator ? NewZoneVisible_Calculator->VisibleDalles().size() : 0;
    }
};

class TerrainWorld : public TerrainFixture {
protected:
    // Builds an n × n terrain with tiles of 100 units. The camera has to be made first: the world
    // takes the one the fixture holds now, and a later MakeCamera frees that one. A previous world
    // should be freed before this call too, since Heights is replaced here.
    TTerrainStepWorld* Make(int32_t n, std::set<std::pair<int32_t, int32_t>> withoutBox = {}, bool boxTree = true) {
        // With a power of 2 each tile spans 4 sample steps, and neighbours share their border
        // samples, hence the one extra: n = 2 gives 9 samples a side.
        Heights = Field(n * 4 + 1, [](int32_t, int32_t) { return 0.0f; });
        auto* w = XalNew<TTerrainStepWorld>();
        w->WithoutBox = std::move(withoutBox);
        w->UseBoxTree = boxTree;
        w->SuperCamera = Camera;
        w->XalViewPort = Viewport;
        w->CreateTerrain(Heights.get(), 0, 0, 100.0f * float(n), n, nullptr, 2);
        return w;
    }
    // Far above one side, looking at the middle: the whole terrain in view.
    void SeeAll(int32_t n) {
        const float side = 100.0f * float(n);
        // The direction leads from the camera to the centre on the ground. For n = 2 the side is
        // 200: from (100, -600, 600), adding (0, 700, -600) gives (100, 100, 0).
        MakeCamera({side / 2, -side * 3, side * 3}, {0, side * 3.5f, -side * 3});
    }
    // Held by the fixture because CreateTerrain gets only a raw pointer and the array must outlive
    // Make.
    THeights Heights;
};

}  // namespace

TEST_F(TerrainWorld, GridTilesNeighboursAndTreeForSeveralSizes) {
    struct TCase {
        int32_t N, TreeSize;
    };
    // 5 is the size that is not a power of two: the tree rounds it up to 8, yet it must still hold
    // just 25 leaves.
    for (const TCase c : {TCase{1, 1}, TCase{2, 2}, TCase{5, 8}}) {
        SCOPED_TRACE(c.N);
        SeeAll(c.N);
        TTerrainStepWorld* w = Make(c.N);
        ASSERT_EQ(w->Dalles().size(), size_t(c.N * c.N));
        for (int32_t row = 0; row < c.N; ++row)
            for (int32_t col = 0; col < c.N; ++col) {
                TSuperNewDalle3D* t = w->GetDalle(col, row);
                // Tiles are stored row by row: with N = 5, column 2 of row 3 sits at index 17.
                EXPECT_EQ(w->Dalles()[size_t(col + row * c.N)], t);
                EXPECT_EQ(t->Column, col);
                EXPECT_EQ(t->Row, row);
                EXPECT_FLOAT_EQ(t->X0, 100.0f * float(col));
                EXPECT_EQ(t->XSampleOffset, col * 4);
                // GetDalleSafe gives null outside the grid, so the same four comparisons cover
                // inner tiles and those on the border.
                EXPECT_EQ(t->GetNeighbour(TSuperNewDalle3D::SideRowBefore), w->GetDalleSafe(col, row - 1));
                EXPECT_EQ(t->GetNeighbour(TSuperNewDalle3D::SideColumnAfter), w->GetDalleSafe(col + 1, row));
                EXPECT_EQ(t->GetNeighbour(TSuperNewDalle3D::SideRowAfter), w->GetDalleSafe(col, row + 1));
                EXPECT_EQ(t->GetNeighbour(TSuperNewDalle3D::SideColumnBefore), w->GetDalleSafe(col - 1, row));
                EXPECT_EQ(w->GetDalleAt(100.0f * float(col) + 50, 100.0f * float(row) + 99), t);
            }
        EXPECT_EQ(w->GetDalleSafe(-1, 0), nullptr);
        EXPECT_EQ(w->GetDalleSafe(0, c.N), nullptr);
        EXPECT_EQ(w->GetDalleAtSafe(-0.5f, 10), nullptr) << "a point left of the grid truncates to column 0";
        // The far edge is exclusive: with N = 5, y = 500 falls in row 5, one past the last.
        EXPECT_EQ(w->GetDalleAtSafe(10, 100.0f * float(c.N)), nullptr);
        auto* bb = dynamic_cast<TNewZoneVisible_Calculator_UseBB*>(w->GetNewZoneVisible_Calculator());
        ASSERT_NE(bb, nullptr);
        EXPECT_EQ(bb->TreeSize(), c.TreeSize);
        EXPECT_EQ(bb->LeafCount(), c.N * c.N);
        // The visible list is checked only after a frame has run, as the frame update computes it.
        w->FrameUpdate();
        EXPECT_EQ(bb->VisibleDalles().size(), size_t(c.N * c.N));
        XalFree(w);
    }
}

TEST_F(TerrainWorld, OneTileHasNoNeighbours) {
    SeeAll(1);
    TTerrainStepWorld* w = Make(1);
    for (int side = 0; side < 4; ++side) EXPECT_EQ(w->GetDalle(0, 0)->GetNeighbour(side), nullptr);
    XalFree(w);
}

TEST_F(TerrainWorld, ConstructionRunsItsStepsInOrder) {
    SeeAll(2);
    TTerrainStepWorld* w = Make(2);
    EXPECT_EQ(w->Steps, (std::vector<std::string>{"before tiles", "tile", "tile", "tile", "tile", "after tiles",
                                                  "calculator", "after calculator", "after create"}));
    XalFree(w);
}

TEST_F(TerrainWorld, BadGridsAreRefused) {
    // 9 samples fit 2 tiles at power 2, so each case below fails for its one bad value and not for
    // a mismatch with the field.
    THeights field = Field(9, [](int32_t, int32_t) { return 0.0f; });
    THeights empty(XalNew<TXalArraySingle>());
    TXalArraySingle* heights = field.get();
    struct TCase {
        TXalArraySingle* H;
        int32_t N, P;
        float Size;
    };
    for (const TCase c : {TCase{nullptr, 2, 2, 100}, TCase{empty.get(), 2, 2, 100}, TCase{heights, 0, 2, 100}, TCase{heights, -3, 2, 100},
                          TCase{heights, 2, 11, 100}, TCase{heights, 2, -1, 100}, TCase{heights, 2, 2, 0}}) {
        auto* w = XalNew<TSuperGameWorld_NewDalle3D>();
        EXPECT_THROW(w->CreateTerrain(c.H, 0, 0, c.Size, c.N, nullptr, c.P), EXalError);
        // A world whose creation threw must still be freeable, so each case gets a fresh one.
        XalFree(w);
    }
}

TEST_F(TerrainWorld, TilesWithoutBoxAreNeverVisible) {
    SeeAll(4);
    TTerrainStepWorld* w = Make(4, {{0, 0}, {3, 2}});
    for (int frame = 0; frame < 3; ++frame) w->FrameUpdate();
    const auto visible = w->GetNewZoneVisible_Calculator()->VisibleDalles();
    // 16 tiles less the two without a box.
    EXPECT_EQ(visible.size(), 14u);
    for (TSuperNewDalle3D* t : visible) EXPECT_FALSE(t->NoBox);
    EXPECT_FALSE(w->GetDalle(0, 0)->IsVisible());
    // Told directly, the tile still refuses.
    w->GetDalle(3, 2)->SetVisibilityState(Camera, true, 0, false, true);
    EXPECT_FALSE(w->GetDalle(3, 2)->IsVisible());
    EXPECT_FALSE(w->GetDalle(3, 2)->IsInVisibleList());
    XalFree(w);
}

TEST_F(TerrainWorld, VisibleListFollowsTheCamera) {
    // Low over the corner (0, 0), looking along x: the far rows stay out of view.
    MakeCamera({50, 50, 30}, {1, 0, -0.05f}, 5000);
    TTerrainStepWorld* w = Make(8);
    w->FrameUpdate();
    const auto first = w->GetNewZoneVisible_Calculator()->VisibleDalles();
    // Loose bounds on purpose: some of the 64 tiles must be culled, but the exact number depends
    // on the view.
    EXPECT_GT(first.size(), 0u);
    EXPECT_LT(first.size(), 64u);
    // Tile (3, 0) spans x 300 to 400 straight ahead of the camera, while (0, 7) lies 700 units off
    // to its side.
    EXPECT_TRUE(w->GetDalle(3, 0)->IsInVisibleList());
    EXPECT_FALSE(w->GetDalle(0, 7)->IsInVisibleList());
    // Turned to look along y: row 7 of column 0 comes in, column 7 of row 0 goes.
    Camera->SetDirection({0.01f, 1, -0.05f});
    // The camera was turned in place, so the world still holds the right one; the list follows at
    // this update.
    w->FrameUpdate();
    EXPECT_TRUE(w->GetDalle(0, 7)->IsInVisibleList());
    EXPECT_FALSE(w->GetDalle(7, 0)->IsInVisibleList());
    // The tile's own flag and its place in the list must agree for every tile, including those
    // that just left the view.
    for (TSuperNewDalle3D* t : w->Dalles()) EXPECT_EQ(t->IsInVisibleList(), t->IsVisible());
    XalFree(w);
}

TEST_F(TerrainWorld, RedrawsOnlyWhenChangedOrForced) {
    SeeAll(2);
    // A calculator that never reports a change: nothing is drawn until the refresh is forced.
    TTerrainStepWorld* w = Make(2, {}, false);
    w->FrameUpdate();
    w->FrameUpdate();
    EXPECT_EQ(w->Draws, 0);
    // The zone is computed on each frame, even when no draw follows.
    EXPECT_EQ(w->GetVisibleZoneCounter(), 2);
    w->ForceRefresh();
    for (int i = 0; i < 3; ++i) w->FrameUpdate();
    EXPECT_EQ(w->Draws, 3) << "the forced refresh holds for every later frame";
    XalFree(w);
    // The box-tree calculator always reports a change.
    TTerrainStepWorld* bb = Make(2);
    bb->FrameUpdate();
    bb->FrameUpdate();
    EXPECT_EQ(bb->Draws, 2);
    EXPECT_EQ(bb->DrawnTiles, 4u);
    XalFree(bb);
}

TEST_F(TerrainWorld, HiddenTerrainComputesItsZoneButDrawsNothing) {
    SeeAll(2);
    TTerrainStepWorld* w = Make(2);
    // A global flag, shared by all worlds; the fixture resets it before and after each test, so a
    // failure here can't leak into the next one.
    RenderWorldContext().HideLand3D = true;
    w->FrameUpdate();
    EXPECT_EQ(w->Draws, 0);
    EXPECT_EQ(w->GetVisibleZoneCounter(), 1);
    EXPECT_EQ(w->GetNewZoneVisible_Calculator()->VisibleDalles().size(), 4u);
    RenderWorldContext().HideLand3D = false;
    w->FrameUpdate();
    EXPECT_EQ(w->Draws, 1);
    XalFree(w);
}

TEST_F(TerrainWorld, CurrentTerrainIsClearedWhenItGoes) {
    SeeAll(1);
    TTerrainStepWorld* w = Make(1);
    w->SetAsCurrent();
    EXPECT_EQ(TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld(), w);
    XalFree(w);
    // The current world is a global pointer, which would dangle if destroying the world did not
    // clear it.
    EXPECT_EQ(TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld(), nullptr);
}

namespace {
class TTerrainTestCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Small_L_Vertex); }
};
}  // namespace

TEST_F(TerrainWorld, CacheListKeepsEachCacheOnceAndTracksTheFrame) {
    auto* a = XalNew<TTerrainTestCache>();
    auto* b = XalNew<TTerrainTestCache>();
    auto* list = XalNew<TObjetARendreCacheList_NoDoublon>();
    list->Register(a);
    list->Register(a);
    list->Register(b);
    EXPECT_EQ(list->Registered().size(), 2u);
    // One reference from the creation and one from the list; the second Register adds none.
    EXPECT_EQ(a->GetRefCount(), 2);
    a->BeginFrame();
    // The cache reports itself to the list when its frame begins; b was registered too but did not
    // begin one, so it is absent.
    EXPECT_EQ(list->Used(), std::vector<TObjetARendreWithoutRepere*>{a});
    list->CommitUsed();
    // Committing ends the collection of the caches in use, without a call to EndFrame on each.
    EXPECT_FALSE(a->Collecting());
    list->ClearUsed();
    EXPECT_TRUE(list->Used().empty());
    XalFree(list);
    // The caches outlive the list and no longer call it.
    EXPECT_EQ(a->GetRefCount(), 1);
    a->BeginFrame();
    a->EndFrame();
    XalFree(a);
    XalFree(b);
}

namespace {
// A description of the error-driven terrain, as the concrete map descriptions make theirs.
class TTerrainTestCarac : public TSuperGameWorld_NewDalle3DCarac {
public:
    TSuperGameWorld_NewDalle3D* CreateGameWorld() override {
        return BuildWithError(XalNew<TGameWorld_NewDalle3D_Concrete>());
    }
};
}  // namespace

TEST_F(TerrainWorld, DescriptionBuildsItsTerrainOnceLoaded) {
    auto* flat = XalNew<THighFieldCaracConstant>();
    // 17 samples are 4 tiles of 4 steps plus the closing border, matching NbDalle3D and
    // PuissanceMax below.
    flat->Width = flat->Height = 17;
    flat->Value = 5;
    flat->HighFieldName = "Data/Cartes/Test/Flat.IFF";
    auto* carac = XalNew<TTerrainTestCarac>();
    carac->HighField = flat;
    carac->WorldSize = 4000;
    carac->NbDalle3D = 4;
    carac->PuissanceMax = 2;
    carac->GameWorldName = "Plaine";
    // The folder comes from the height field's name and the last part from GameWorldName, which
    // replaces "Flat".
    EXPECT_EQ(carac->ErrorFileName(), "Data/Cartes/Test/Plaine");
    carac->XalLoaded();
    TSuperGameWorld_NewDalle3D* w = carac->GetGameWorld_Created();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetNbNewDalle3D(), 4);
    EXPECT_EQ(w->GetDalle(3, 3)->Level, 1);
    // The field is 5 everywhere, so the top of the box shows that its heights reached the tiles.
    EXPECT_FLOAT_EQ(w->GetDalle(3, 3)->BoxMax.z, 5);
    // Without a scene to take it, the description frees it.
    XalFree(carac);

    // A height-field file that is not there: no terrain, and loading goes on.
    auto* missing = XalNew<THighFieldCaracFromFile>();
    missing->HighFieldFileName = "Data/Cartes/Test/Nowhere.IFF";
    auto* broken = XalNew<TTerrainTestCarac>();
    broken->HighField = missing;
    broken->WorldSize = 4000;
    broken->NbDalle3D = 4;
    broken->PuissanceMax = 2;
    // With no GameWorldName set, the name is that of the height-field file without its extension.
    EXPECT_EQ(broken->ErrorFileName(), "Data/Cartes/Test/Nowhere");
    EXPECT_NO_THROW(broken->XalLoaded());
    EXPECT_EQ(broken->GetGameWorld_Created(), nullptr);
    XalFree(broken);
}
