/*
 * Exercises the tiled arena terrain without loading real models, then once with a model path that
 * cannot be found. Probe worlds make probe tiles through the NewDalle hook, so building through
 * CreateBigASE gives tiles with a box but no triangles, and a test supplies geometry by hand where
 * it needs some. Level bounds, the build switch, clip squares, visibility, picking and plate
 * recording are checked on top of that. A built world becomes the shared current terrain, and
 * freeing it clears that again, so a test must free its worlds before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/visibility/Ray.h"
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"
#include "tests/render/world/terrain/TerrainFixture.h"

namespace {

// A tile that takes no model from the mesh cache: its piece is empty unless the test gives it
// a world-space one.
class TArenaTileProbe : public TNewDalle3D_BigASE_SupportSticker {
    XAL_CLASS(TArenaTileProbe, TNewDalle3D_BigASE_SupportSticker)
public:
    using TNewDalle3D_BigASE_SupportSticker::TNewDalle3D_BigASE_SupportSticker;
    void LoadModel(const std::string&, int32_t, TMultiCalqueIMArray*, IIXalXFileModifior*,
                   const TD3DMatrix& matrix) override {
        // The matrix is the one argument used: the tile gets its box, and no model has to exist on
        // disk.
        ComputeBox(matrix);
    }
};

class TArenaWorldProbe : public TGameWorld_NewDalle3D_BigASE_Principal {
    XAL_CLASS(TArenaWorldProbe, TGameWorld_NewDalle3D_BigASE_Principal)
public:
    TNewDalle3D_BigASE* NewDalle(int32_t column, int32_t row) override {
        // Building goes through this hook, which is what makes the later static_cast of GetDalle's
        // result to TArenaTileProbe valid.
        return XalNew<TArenaTileProbe>(this, column, row);
    }
};

// Counts the worlds the description asks for.
class TAreneProbe : public TGameWorld_Arene {
    XAL_CLASS(TAreneProbe, TGameWorld_Arene)
public:
    TSuperGameWorld_NewDalle3D* CreateGameWorld() override {
        ++Asked;
        // With null returned there is no world to free, and the call count alone shows whether the
        // load got this far.
        return nullptr;
    }
    int Asked = 0;
};

// Small lit vertices at the world point, white.
class TWhiteMaker : public IIStickerVertexMaker {
public:
    void MakeVertex(const TD3DVector& p, void* vertex) override {
        // Clearing the full vertex size first gives the bytes after the 12-byte position a defined
        // value.
        std::memset(vertex, 0, size_t(Type->GetVertexSize()));
        std::memcpy(vertex, &p, 12);
    }
    TXalTypeVertex* GetMadeTypeVertex() override { return Type; }
    TXalTypeVertex* Type = TypeVertex(TVertexTypeKind::Small_L_Vertex);
};

class ArenaModelTest : public TerrainFixture {
protected:
    // An 8 × 8 arena of 100-unit tiles, the model scaled twice.
    TArenaWorldProbe* BuildArena(THeights& heights, const std::string& name = "A", float scale = 2.0f) {
        // The caller owns the returned world and must free it.
        auto* w = XalNew<TArenaWorldProbe>();
        w->SuperCamera = Camera;
        w->XalViewPort = Viewport;
        w->CreateBigASE(heights.get(), 0, 0, 800.0f, 8, nullptr, 1, 0, 0, 0, scale, "Data\\Modele", 0, 10000,
                        nullptr, name);
        return w;
    }
    // Builds a one-triangle part, copying just the positions because the layouts differ after
    // them. A lastIndex above 2 points past the three vertices and makes a damaged triangle on
    // purpose.
    static ZIDMeshForXFile* Triangle(TVertexTypeKind kind, TD3DVector a, TD3DVector b, TD3DVector c,
                                     uint16_t lastIndex = 2) {
        TXalTypeVertex* type = TypeVertex(kind);
        auto* part = XalNew<ZIDMeshForXFile>(3, type, 3);
        const TD3DVector p[3] = {a, b, c};
        for (int32_t i = 0; i < 3; ++i) {
            std::memset(part->Vertex(i), 0, size_t(type->GetVertexSize()));
            std::memcpy(part->Vertex(i), &p[i], 12);
        }
        part->Indices()[0] = 0;
        part->Indices()[1] = 1;
        part->Indices()[2] = lastIndex;
        return part;
    }
    static TXalXFile* Mesh(std::initializer_list<ZIDMeshForXFile*> parts) {
        auto* mesh = XalNew<TXalXFile>();
        // The list may not exist on a new mesh, so it is made before the parts are added. Tests
        // free the mesh and not its parts.
        if (!mesh->Published_IMMeshForXFileList) mesh->Published_IMMeshForXFileList = XalNew<TNewList>();
        for (ZIDMeshForXFile* p : parts) mesh->Published_IMMeshForXFileList->Add(p);
        return mesh;
    }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TArenaTileProbe)
XAL_IMPLEMENT_CLASS(TArenaWorldProbe)
XAL_IMPLEMENT_CLASS(TAreneProbe)

TEST_F(ArenaModelTest, TheLevelBoundsAreCompletedThenHoldTheConfiguredLevel) {
    struct Row {
        int32_t Min, Max, ExpectedMax, LodASEMin, Level;
    };
    const Row rows[] = {
        {0, 0, 10000, 3, 3},    // no bounds: the configuration's level
        {-2, 0, 10000, 0, 0},   // a negative minimum counts as none
        {2, 0, 2, 0, 2},        // a minimum alone fixes the level
        {2, 0, 2, 7, 2},
        {2, -1, 2, 7, 2},
        {1, 4, 4, 7, 4},        // both given: the configuration's level held between them
        {1, 4, 4, 0, 1},
    };
    for (const Row& r : rows) {
        int32_t lo = r.Min, hi = r.Max;
        // Both bounds are completed in place before ChooseLod reads them. For {2, 0} the maximum
        // goes from 0 to 2, so a configured level of 7 comes out as 2; uncompleted, the maximum
        // would lie below the minimum.
        TGameWorld_BigModel3D_Carac::CompleteLodBounds(lo, hi);
        EXPECT_EQ(hi, r.ExpectedMax) << r.Min << "," << r.Max;
        EXPECT_EQ(TGameWorld_NewDalle3D_BigASE::ChooseLod(r.LodASEMin, lo, hi), r.Level) << r.Min << "," << r.Max;
    }
}

TEST_F(ArenaModelTest, TheArenaDescriptionBuildsOnlyWithTheArenaSwitch) {
    // The flags are not passed to the description: creating the object is enough for XalLoaded to
    // find it.
    auto* flags = XalNew<TCFFlags>();
    auto* d = XalNew<TAreneProbe>();
    // A minimum without a maximum serves as a trace: the load completes the maximum to 3, so a
    // maximum still at 0 proves the load stopped before that step.
    d->ForceLodMin = 3;
    d->XalLoaded();
    EXPECT_EQ(d->Asked, 0);
    EXPECT_EQ(d->ForceLodMax, 0) << "nothing of the load ran";
    flags->FArene = true;
    d->XalLoaded();
    EXPECT_EQ(d->Asked, 1);
    EXPECT_EQ(d->ForceLodMax, 3);
    XalFree(d);
    XalFree(flags);
}

TEST_F(ArenaModelTest, EachTileClipsItsOwnSquareOfTheModelUnderAUniqueName) {
    THeights h = Field(9, [](int32_t, int32_t) { return 0.0f; });
    TArenaWorldProbe* a = BuildArena(h, "A");
    TArenaWorldProbe* b = BuildArena(h, "B");
    ASSERT_EQ(a->Modifiors.size(), 64u);
    // Tiles are made row by row: column 3 of row 5 is the 44th.
    TFake_ClipperXalXFileModifior_2D* m = a->Modifiors[5 * 8 + 3];
    EXPECT_EQ(m->GetModifiorName(), "ACLIPPER;3;5--8;8");
    EXPECT_EQ(b->Modifiors[5 * 8 + 3]->GetModifiorName(), "BCLIPPER;3;5--8;8");
    // Scale 2: the first tile's 100 units are the model's first 50.
    const TFake_ClipperXalXFileModifior_2D* first = a->Modifiors[0];
    EXPECT_FLOAT_EQ(first->X1, 0);
    EXPECT_FLOAT_EQ(first->Y1, 0);
    EXPECT_FLOAT_EQ(first->X2, 50);
    EXPECT_FLOAT_EQ(first->Y2, 50);
    // Column 3 spans 300 to 400 world units, so at scale 2 it starts at 150 in the model. Row 5
    // spans 500 to 600 and ends at 300.
    EXPECT_FLOAT_EQ(m->X1, 150);
    EXPECT_FLOAT_EQ(m->Y2, 300);
    XalFree(a);
    XalFree(b);
}

TEST_F(ArenaModelTest, AScaleOfZeroIsRefusedBeforeAnyTileIsMade) {
    THeights h = Field(9, [](int32_t, int32_t) { return 0.0f; });
    auto* w = XalNew<TArenaWorldProbe>();
    EXPECT_THROW(w->CreateBigASE(h.get(), 0, 0, 800.0f, 8, nullptr, 1, 0, 0, 0, 0.0f, "Data\\Modele", 0, 10000,
                                 nullptr, "A"),
                 EXalError);
    EXPECT_TRUE(w->Dalles().empty());
    // The exception leaves the world allocated, so it is still freed here.
    XalFree(w);
}

TEST_F(ArenaModelTest, ATileWithoutTrianglesIsNeverSeenPickedNorCoveredByAPlate) {
    THeights h = Field(9, [](int32_t, int32_t) { return 0.0f; });
    // The view axis meets height 0 at (400, 200), inside the 800-unit arena, so an empty visible
    // list comes from the missing triangles and not from looking elsewhere.
    MakeCamera({400, -600, 800}, {0, 1, -1});
    TArenaWorldProbe* w = BuildArena(h);
    EXPECT_EQ(TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld(), w);
    EXPECT_EQ(w->Pickables.size(), 64u);
    w->FrameUpdate();
    EXPECT_TRUE(w->GetNewZoneVisible_Calculator()->VisibleDalles().empty());
    // Falls straight through tile (4, 4), which spans 400 to 500 on both axes.
    TRay ray({450, 450, 1000}, {0, 0, -1});
    TD3DVector point;
    float distance = 0;
    for (TBoxTreePickableObject* p : w->Pickables) EXPECT_FALSE(p->PickRay(ray, point, distance));

    auto* aspect = XalNew<TPlancher_GraphicCaseAspect_NewDalle3DBigASE>(w);
    TGraphicCaseRecorderForSticker* r = aspect->CreateCaseRecorder();
    r->SetCase(4, 4);
    TWhiteMaker maker;
    r->RecordCaseUnclipped(&maker);
    // An empty result still counts as recorded: the recorder is up to date although it stores
    // nothing, so null from GetStored does not mean that recording is due.
    EXPECT_FALSE(r->IsOutdated());
    EXPECT_EQ(static_cast<TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker*>(r)->GetStored(), nullptr);
    XalFree(r);
    XalFree(aspect);
    XalFree(w);
    EXPECT_EQ(TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld(), nullptr);
}

TEST_F(ArenaModelTest, TheSupportBufferJoinsThePartsInWorldSpaceAndDropsDamagedTriangles) {
    TD3DMatrix m = MatrixScaling(2, 2, 2);
    // The translation sits in the fourth row, so x becomes 2x + 100.
    m.m[3][0] = 100;
    TXalXFile* mesh = Mesh({Triangle(TVertexTypeKind::L_Vertex, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}),
                            Triangle(TVertexTypeKind::Vertex, {0, 0, 1}, {10, 0, 1}, {0, 10, 1}),
                            Triangle(TVertexTypeKind::L_Vertex, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}, 7)});
    TVertexAndIndexBuffer* b = TNewDalle3D_BigASE_SupportSticker::BuildSupportBuffer(mesh, m);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->NbIndexUsed, 6) << "the third part's index 7 is past its vertices";
    EXPECT_EQ(b->GetIndices()[3], 3) << "the second part's indices follow the first part's vertices";
    // Vertex 4 is the second part's vertex 1, after three from the first part: (10, 0, 1) becomes
    // x = 10 × 2 + 100 = 120 and z = 2.
    const TD3DVector p = b->GetPosition(4);
    EXPECT_FLOAT_EQ(p.x, 120);
    EXPECT_FLOAT_EQ(p.z, 2);

    // Laid as a plate, unclipped: the same triangles in the recorder's vertices.
    THeights h = Field(9, [](int32_t, int32_t) { return 0.0f; });
    TArenaWorldProbe* w = BuildArena(h);
    auto* tile = static_cast<TArenaTileProbe*>(w->GetDalle(1, 1));
    // The tile takes the buffer over: the test does not free it separately.
    tile->SupportBuffer = b;
    auto* r = XalNew<TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker>(w);
    r->SetCase(1, 1);
    EXPECT_TRUE(r->IsOutdated());
    TWhiteMaker maker;
    r->RecordCaseUnclipped(&maker);
    ASSERT_NE(r->GetStored(), nullptr);
    EXPECT_EQ(r->GetStored()->NbIndexUsed, 6);
    // Still 120, as in the support buffer: the positions are already in world space, and the
    // matrix must not be applied a second time.
    EXPECT_FLOAT_EQ(r->GetStored()->GetPosition(1).x, 120);
    XalFree(r);
    XalFree(w);
    XalFree(mesh);

    TXalXFile* empty = Mesh({});
    // A mesh without parts gives null rather than an empty buffer, so callers have to check the
    // result.
    EXPECT_EQ(TNewDalle3D_BigASE_SupportSticker::BuildSupportBuffer(empty, m), nullptr);
    XalFree(empty);
}

// A model the mesh cache cannot find (nor its empty stand-in) stops the building with an error
// the description reports; the tile being made is not lost with the half-built world.
TEST_F(ArenaModelTest, AMissingModelStopsTheBuildingWithoutLosingTheTileBeingMade) {
    platform::TScopedDialogs dialogs;
    THeights h = Field(9, [](int32_t, int32_t) { return 0.0f; });
    // The real world class is used here, not the probe, so that tiles do try to load their model.
    auto* w = XalNew<TGameWorld_NewDalle3D_BigASE_Principal>();
    EXPECT_THROW(w->CreateBigASE(h.get(), 0, 0, 800.0f, 8, nullptr, 1, 0, 0, 0, 1.0f, "Data\\Absent", 0, 10000,
                                 nullptr, "A"),
                 EXalError);
    XalFree(w);
    // Even a half-built world must not stay behind as the current terrain once freed.
    EXPECT_EQ(TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld(), nullptr);
}
