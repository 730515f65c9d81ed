// The sea: tiles classified against the water (and the classification kept in the error
// cache), land-only tiles never drawn, open sea and shore in their own objects, the reflection
// colour and bump tiling, the bump offsets wrapping, the screen-space bump triangles, and the
// wave layer's geometry.
#include <cmath>
#include <cstring>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "render/scene/visibility/Ray.h"
#include "render/world/water/GameWorld_NewDalle3DOcean.h"
#include "render/world/water/XalArrayD3DColor.h"
#include "tests/render/world/water/WaterFixture.h"

namespace {

class OceanTest : public WaterFixture {
protected:
    TGameWorld_NewDalle3DOcean* Build() {
        auto* o = XalNew<TGameWorld_NewDalle3DOcean>();
        o->SuperCamera = FCamera;
        o->XalViewPort = FViewport;
        o->CreateOcean(FHeights, 0, 0, 4000, 4, nullptr, "Data/Map/Terrain.IFF", "Data/Map/TerrainOcean.SIN", 2,
                       "Data\\Map\\Mer.tga", FLayer, FLayer, kWater, 0.5f, "", "");
        return o;
    }
    static TNewDalle3DOcean* Tile(TGameWorld_NewDalle3DOcean* o, int c, int r) {
        return dynamic_cast<TNewDalle3DOcean*>(o->GetDalle(c, r));
    }
};

TEST_F(OceanTest, TilesAreClassifiedAgainstTheWaterAndTheClassificationIsCached) {
    TGameWorld_NewDalle3DOcean* o = Build();
    EXPECT_EQ(o->GetErrorDataOrigin(), TErrorDataOrigin::Computed);
    for (int r = 0; r < 4; ++r) {
        EXPECT_TRUE(Tile(o, 0, r)->HauteMer);
        EXPECT_TRUE(Tile(o, 1, r)->HauteMer);
        // One column of sea samples, the rest land: a shore tile.
        EXPECT_FALSE(Tile(o, 2, r)->HauteMer);
        EXPECT_FALSE(Tile(o, 2, r)->PleineTerre);
        EXPECT_TRUE(Tile(o, 3, r)->PleineTerre);
    }
    EXPECT_EQ(Tile(o, 0, 0)->Set, o->DisplaySet);
    EXPECT_EQ(Tile(o, 2, 0)->Set, o->BasseMerSet);
    ASSERT_NE(o->ColorGrid, nullptr);
    EXPECT_EQ(o->ColorGrid->Rows(), 9);
    EXPECT_FALSE(o->ColorGridFromCache);
    XalFree(o);

    // The second load reads both the classification and the colour grid back.
    o = Build();
    EXPECT_EQ(o->GetErrorDataOrigin(), TErrorDataOrigin::Read) << o->GetCacheRejection();
    EXPECT_TRUE(o->ColorGridFromCache);
    EXPECT_TRUE(Tile(o, 1, 2)->HauteMer);
    EXPECT_TRUE(Tile(o, 3, 2)->PleineTerre);
    EXPECT_FALSE(Tile(o, 2, 2)->HauteMer || Tile(o, 2, 2)->PleineTerre);
    XalFree(o);
}

TEST_F(OceanTest, LandTilesAreNotDrawnAndShoresGoToTheirOwnObjectWhenSeeThrough) {
    CurrentGraphicDetail()->MerTransparente = true;
    TGameWorld_NewDalle3DOcean* o = Build();
    o->FrameUpdate();
    const auto& visible = o->GetNewZoneVisible_Calculator()->VisibleDalles();
    ASSERT_FALSE(visible.empty());
    int land = 0;
    for (TSuperNewDalle3D* d : visible) land += Tile(o, d->Column, d->Row)->PleineTerre;
    EXPECT_EQ(int(o->DrawnDalles3D.size()), int(visible.size()) - land);
    for (TNewDalle3DOcean* t : o->DrawnDalles3D) {
        EXPECT_FALSE(t->PleineTerre);
        // Flat at the water height whatever the ground below.
        ASSERT_NE(t->Recorder, nullptr);
        for (int32_t i = 0; i < t->Recorder->VertexCount; ++i) {
            float z;
            std::memcpy(&z, t->Recorder->GetVertex(i) + 8, 4);
            EXPECT_FLOAT_EQ(z, kWater);
        }
    }
    auto* portion = dynamic_cast<TPortionBigTexOfGameWorldNewDalle3D_Ocean*>(Tile(o, 2, 1)->Info->Portion);
    ASSERT_NE(portion, nullptr);
    ASSERT_NE(portion->HauteMerCache, nullptr);
    EXPECT_NE(portion->HauteMerCache, portion->BasseMerCache);
    EXPECT_GT(portion->HauteMerCache->ContainerCount(), 0);
    EXPECT_GT(portion->BasseMerCache->ContainerCount(), 0);
    EXPECT_NE(o->BasseMerSet, o->DisplaySet);
    XalFree(o);

    // Opaque shores share the open sea's object and set.
    CurrentGraphicDetail()->MerTransparente = false;
    o = Build();
    portion = dynamic_cast<TPortionBigTexOfGameWorldNewDalle3D_Ocean*>(Tile(o, 0, 0)->Info->Portion);
    EXPECT_EQ(portion->HauteMerCache, portion->BasseMerCache);
    EXPECT_EQ(o->BasseMerSet, o->DisplaySet);
    XalFree(o);
}

TEST_F(OceanTest, ReflectionColourBumpScaleAndWrappingOffsets) {
    TGameWorld_NewDalle3DOcean* o = Build();
    // 0.5 × 255 = 127.5 rounds to even: 128.
    EXPECT_EQ(o->ReflectionColour, PackARGB(255, 255, 255, 128));
    o->SetIntensiteReflet(1.0f);
    EXPECT_EQ(o->ReflectionColour >> 24, 255u);
    EXPECT_FLOAT_EQ(o->BumpScale, 1.0f / 1000.0f);
    o->SetBumpTiling(4);
    EXPECT_FLOAT_EQ(o->BumpScale, 4.0f / 1000.0f);

    o->BumpU = 0.95f;
    o->BumpVitesse_X = 0.1f;
    o->BumpVitesse_Y = -0.3f;
    o->AdvanceBump(1.0f);
    EXPECT_NEAR(o->BumpU, 0.05f, 1e-5f);
    EXPECT_NEAR(o->BumpV, 0.7f, 1e-5f);
    // A speed that is not a number leaves the offsets in range.
    o->BumpVitesse_X = std::nanf("");
    o->AdvanceBump(1.0f);
    EXPECT_GE(o->BumpU, 0.0f);
    EXPECT_LT(o->BumpU, 1.0f);
    XalFree(o);
}

TEST_F(OceanTest, BumpTrianglesAreRebuiltInScreenSpaceEachFrame) {
    TGameWorld_NewDalle3DOcean* o = Build();
    o->FrameUpdate();
    ASSERT_FALSE(o->DrawnDalles3D.empty());
    TObjetARendreCache* bump =
        FCaches->Get(TObjetARendreWithoutRepere_T_Tex2_Vertex::StaticClass(),
                     +[]() -> TObjetARendreCache* { return XalNew<TObjetARendreWithoutRepere_T_Tex2_Vertex>(); }, FLayer,
                     nullptr, nullptr, TXalD3DRenderState_BumpForReflet::GetInstance());
    ASSERT_NE(bump, nullptr);
    o->SetReflectionObject(bump, 0.1f, 0.2f);
    EXPECT_FLOAT_EQ(o->BumpVitesse_Y, 0.2f);
    o->RenderBump();
    EXPECT_FLOAT_EQ(o->ClipDistance, 11.0f);
    EXPECT_GT(o->BumpTriangles, 0);
    EXPECT_GT(bump->ContainerCount(), 0);

    // The point the camera looks at lands mid-screen, and its reflection coordinates at the
    // middle of the target; the first pair follows the bump tiling from the origin.
    const TD3DVector eye = FCamera->GetPosition(), dir = FCamera->GetDirection();
    const float k = (kWater - eye.z) / dir.z;
    uint8_t v[36] = {};
    TD3DVector p{eye.x + k * dir.x, eye.y + k * dir.y, kWater};
    uint8_t src[28] = {};
    std::memcpy(src, &p, 12);
    o->ModifyVertex(src, 0, v);
    float f[9];
    std::memcpy(f, v, 16);
    std::memcpy(f + 5, v + 20, 16);
    uint32_t colour;
    std::memcpy(&colour, v + 16, 4);
    EXPECT_NEAR(f[0], 400.0f, 0.5f);
    EXPECT_NEAR(f[1], 300.0f, 0.5f);
    EXPECT_FLOAT_EQ(f[3], 10.0f);
    EXPECT_EQ(colour, o->ReflectionColour);
    EXPECT_NEAR(f[5], p.x / 1000.0f + o->BumpU, 1e-4f);
    EXPECT_NEAR(f[7], 0.5f, 1e-4f);
    EXPECT_NEAR(f[8], 0.5f, 1e-4f);

    // Behind the eye nothing is made: the camera turned away from the sea leaves no triangle.
    FCamera->SetDirection({0, -1, 0});
    o->RenderBump();
    EXPECT_EQ(o->BumpTriangles, 0);
    XalFree(o);
}

TEST_F(OceanTest, WaveLayerCoversTheDrawnSeaAndFadesWithDistance) {
    CurrentGraphicDetail()->RefletMer = true;
    TGameWorld_NewDalle3DOcean* o = Build();
    TGameWorldRefletMer* w = o->RefletMer;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetNbSubDivision(), 2);
    EXPECT_FLOAT_EQ(w->FadeDistance, 5300.0f);
    // 4 tiles div 8 is no period at all: one tile is the least.
    EXPECT_FLOAT_EQ(w->Period1, 1000.0f);
    EXPECT_FLOAT_EQ(w->Velocity1.x, 106.0f);
    EXPECT_FLOAT_EQ(w->Velocity2.x, -0.024f * 5300.0f);
    const std::vector<uint16_t> first{0, 1, 4, 0, 4, 3};
    ASSERT_EQ(w->TileIndices().size(), 24u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), w->TileIndices().begin()));

    o->FrameUpdate();
    EXPECT_EQ(w->VertexCount, int32_t(o->DrawnDalles3D.size()) * 9);
    EXPECT_EQ(w->FadeAlpha(0, 0), 255);
    EXPECT_EQ(w->FadeAlpha(0, 2650), 127);  // 127.5 rounds to even, 255 − 128
    EXPECT_EQ(w->FadeAlpha(0, 10000), 0);
    EXPECT_FLOAT_EQ(TGameWorldRefletMer::Recentre(4500, 0, 1000), 500);
    EXPECT_FLOAT_EQ(TGameWorldRefletMer::Recentre(-1500, 0, 1000), -1500);
    XalFree(o);
}

// A click on the sea finds the water: the square at the water height over the whole grid.
TEST_F(OceanTest, ARayMeetsTheSeaInsideItsSquareOnly) {
    TBoxTreePickable_OceanRectangle sea(nullptr, nullptr, 0, 0, 4000, kWater);
    struct Case {
        TD3DVector origin, direction;
        bool hit;
        TD3DVector point;
    };
    for (const Case& c : {Case{{1000, 1000, 600}, {0, 0, -1}, true, {1000, 1000, kWater}},
                          Case{{0, 0, 300}, {1, 1, -1}, true, {200, 200, kWater}},
                          Case{{1000, 1000, 600}, {0, 0, 1}, false, {}},        // away from the water
                          Case{{1000, 1000, 600}, {1, 0, 0}, false, {}},        // along it
                          Case{{5000, 1000, 600}, {0, 0, -1}, false, {}}}) {   // beyond the square
        TRay ray(c.origin, c.direction);
        TD3DVector p{};
        float d = -1;
        ASSERT_EQ(sea.PickRay(ray, p, d), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(p.x, c.point.x, 1e-3f);
        EXPECT_NEAR(p.y, c.point.y, 1e-3f);
        EXPECT_FLOAT_EQ(p.z, kWater);
        EXPECT_NEAR(d, VecDistance(c.origin, p), 1e-3f);
    }
}

}  // namespace

namespace {

class OceanQDLTest : public WaterFixture {};

// The map's description builds the sea as the map's world file loads: its properties, its own
// error file beside the land's, the wave speeds left as made when no description of them is
// given; a description without a height field builds nothing and says so.
TEST_F(OceanQDLTest, TheDescriptionBuildsTheSeaWhenItLoads) {
    CurrentGraphicDetail()->RefletMer = true;
    WriteBytes("Data/Map/MapGameWorldOcean.qdl",
               "object GameWorld3D_Ocean : TGameWorld_Ocean_Carac\n"
               "  GameWorldName = 'Terrain'\n  WorldSize = 4000.0\n  NbDalle3D = 4\n  PuissanceMax = 2\n"
               "  HauteurEau = 100.0\n  Texture = 'Data\\Map\\Mer.tga'\n  IntensiteReflet = 0.25\n"
               "  HighField = object : THighFieldCaracFromFile\n    HighFieldFileName = 'Data\\Map\\Terrain.IFF'\n  end\n"
               "end\n"
               "object SansChamp : TGameWorld_Ocean_Carac\n  WorldSize = 4000.0\n  NbDalle3D = 4\n"
               "  Texture = 'Data\\Map\\Mer.tga'\nend\n",
               kOld);
    std::vector<TSuperXalObject*> objects;
    TQDLDatabase_Load::Global()->LoadFilesInNamespaceCollect("M3D/SCENES/WORLD", "Data\\Map\\MapGameWorldOcean.qdl",
                                                             false, &objects);
    auto* carac = dynamic_cast<TGameWorld_Ocean_Carac*>(FDb->FindObject("M3D/SCENES/WORLD/GameWorld3D_Ocean"));
    ASSERT_NE(carac, nullptr);
    auto* ocean = dynamic_cast<TGameWorld_NewDalle3DOcean*>(carac->GetGameWorld_Created());
    ASSERT_NE(ocean, nullptr);
    EXPECT_FLOAT_EQ(ocean->HauteurEau, 100.0f);
    EXPECT_EQ(ocean->ReflectionColour >> 24, 64u);  // 63.75 rounds to 64
    EXPECT_EQ(ocean->GetErrorFileName(), carac->TSuperGameWorld_NewDalle3DCarac::ErrorFileName() + "Ocean");
    ASSERT_NE(ocean->RefletMer, nullptr);
    EXPECT_FLOAT_EQ(ocean->RefletMer->Velocity1.x, 0.02f * 5300.0f);
    EXPECT_TRUE(dynamic_cast<TNewDalle3DOcean*>(ocean->GetDalle(3, 0))->PleineTerre);

    auto* bare = dynamic_cast<TGameWorld_Ocean_Carac*>(FDb->FindObject("M3D/SCENES/WORLD/SansChamp"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetGameWorld_Created(), nullptr);
    EXPECT_EQ(Count("Ocean non construit : pas de champ de hauteurs"), 1);
    for (TSuperXalObject* o : objects) XalFree(o);
}

}  // namespace
