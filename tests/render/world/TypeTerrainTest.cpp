// Terrain types: the type map, its saving, the transition alphas, the caches each type makes for a
// lightmap portion, and the lightmap that keeps them per portion with its opacity bitmap.
#include <cstring>
#include <filesystem>

#include "app/graphics/OptionGraphic_Config.h"
#include "foundation/text/NewStringList.h"
#include "platform/Bitmap.h"
#include "platform/device/Device.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Colours.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/world/lightmap/LightMapOfGameWorld.h"
#include "render/world/lightmap/TypeTerrain.h"
#include "tests/render/world/ShadingFixture.h"

namespace {

class TTypeTestCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Tex2_Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TTypeTestCache>(); }
};

class TypeTerrainTest : public ShadingFixture {
protected:
    void SetUp() override {
        ShadingFixture::SetUp();
        FNames = XalNew<TNewStringList>();
    }
    void TearDown() override {
        XalFree(FDescription);
        XalFree(FNames);
        ShadingFixture::TearDown();
    }
    // A bitmap of w × h whose pixel (x, y) is rgb[y × w + x].
    void WriteBitmap(const std::string& rel, int w, int h, const std::vector<TBitmapRGB>& rgb, int64_t time = kOld) {
        TBitmapImage b;
        b.SetSize(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, rgb[size_t(y * w + x)]);
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        b.SaveToFile(p);
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        platform::ClearFolderCache();
    }
    TGW_DescriptionTypeTerrain* Describe(int types, const std::string& map, const TTypeTerrainCacheKind& kind = {}) {
        XalFree(FNames);
        FNames = XalNew<TNewStringList>();
        for (int i = 0; i < types; ++i) FNames->Add("Data\\Parquets\\Type" + std::to_string(i));
        XalFree(FDescription);
        FDescription = nullptr;
        FDescription = TGW_DescriptionTypeTerrain::Create(*FNames, 3, FFond, FFondT, FTerre, FTerreT, map, kind);
        return FDescription;
    }
    TNewStringList* FNames = nullptr;
    TGW_DescriptionTypeTerrain* FDescription = nullptr;
    TCalqueIMTerminal* FFond = nullptr;
    TCalqueIMTerminal* FFondT = nullptr;
    TCalqueIMTerminal* FTerre = nullptr;
    TCalqueIMTerminal* FTerreT = nullptr;
};

// Red before green before blue, each only when there are types enough for it.
TEST_F(TypeTerrainTest, TypeMapPixelsChooseTypesByRedThenGreenThenBlue) {
    const std::vector<TBitmapRGB> pixels = {{200, 200, 0}, {0, 0, 255}, {0, 200, 0}, {129, 0, 0}, {128, 128, 128}, {0, 129, 129}};
    WriteBitmap("Data/Map/Types.bmp", 6, 1, pixels);
    struct Case {
        int Types;
        int Expected[6];
    };
    const Case cases[] = {
        {1, {0, 0, 0, 0, 0, 0}},
        {2, {1, 0, 0, 1, 0, 0}},
        {3, {1, 0, 2, 1, 0, 2}},
        {4, {1, 3, 2, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        TGW_DescriptionTypeTerrain* d = Describe(c.Types, "Data\\Map\\Types.bmp");
        ASSERT_EQ(d->MapWidth(), 6);
        ASSERT_EQ(int(d->Factories().size()), c.Types);
        for (int x = 0; x < 6; ++x) EXPECT_EQ(d->GetType(x, 0)->Index, c.Expected[x]) << c.Types << " types, pixel " << x;
    }
    // Corners past a short map read its edge; SetType ignores what is outside.
    TGW_DescriptionTypeTerrain* d = FDescription;
    EXPECT_EQ(d->GetType(9, 3), d->GetType(5, 0));
    EXPECT_EQ(d->GetType(-1, -1), d->GetType(0, 0));
    d->SetType(2, 0, 3);
    d->SetType(7, 0, 1);
    d->SetType(1, 0, 4);
    EXPECT_EQ(d->GetType(2, 0)->Index, 3);
    EXPECT_EQ(d->GetType(1, 0)->Index, 3);
    EXPECT_EQ(d->Type(2)->Name, "Data\\Parquets\\Type2");
    EXPECT_EQ(d->Type(2)->DebugColor, PackARGB(0, 255, 0, 255));
    EXPECT_EQ(d->Type(4), nullptr);
}

// The map saved in debug colours reads back as the same types; a file that cannot be written
// says so in a box.
TEST_F(TypeTerrainTest, SavedTypeMapReadsBackAndAFailedSaveIsReported) {
    WriteBitmap("Data/Map/Types.bmp", 3, 2, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}});
    TGW_DescriptionTypeTerrain* d = Describe(4, "Data\\Map\\Types.bmp");
    d->SetType(1, 1, 2);
    ASSERT_TRUE(d->SaveTypeMap("Data\\Map\\Saved.bmp"));
    TBitmapImage saved;
    saved.LoadFromFile(Path("Data/Map/Saved.bmp"));
    EXPECT_EQ(saved.GetPixel(1, 1), (TBitmapRGB{0, 255, 0}));
    EXPECT_EQ(saved.GetPixel(0, 1), (TBitmapRGB{0, 0, 255}));
    std::vector<int> before;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) before.push_back(d->GetType(x, y)->Index);
    d->LoadTypeMap("Data\\Map\\Saved.bmp");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(d->GetType(x, y)->Index, before[size_t(y * 3 + x)]);

    platform::CreateFolders(FRoot + "Data/Map/Dossier.bmp");
    EXPECT_FALSE(d->SaveTypeMap("Data\\Map\\Dossier.bmp"));
    ASSERT_EQ(FDialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(FDialogs.Headless.Shown()[0].Text,
              "Impossible de sauvegarder le fichier [Data\\Map\\Dossier.bmp]. \r\nFichier surement en lecture seule.");
}

// The duel arena's type map: a corner per tile corner of its 16 × 16 tiles, the lake bed, the
// hill's rock, the slope's rock and the grass where the data puts them.
TEST_F(TypeTerrainTest, DemoArenaTypeMapGivesEachCornerItsType) {
    CopyDemo("Data/Cartes/MapDuel/TypeTerrainMapDuel.bmp");
    TGW_DescriptionTypeTerrain* d = Describe(4, "Data\\Cartes\\MapDuel\\TypeTerrainMapDuel.bmp");
    ASSERT_EQ(d->MapWidth(), 17);
    ASSERT_EQ(d->MapHeight(), 17);
    EXPECT_EQ(d->GetType(1, 1)->Index, 3);
    EXPECT_EQ(d->GetType(5, 11)->Index, 2);
    EXPECT_EQ(d->GetType(16, 3)->Index, 2);
    EXPECT_EQ(d->GetType(8, 8)->Index, 0);
}

// A missing or damaged type map, or no parquet at all, is refused naming the map.
TEST_F(TypeTerrainTest, MissingOrDamagedTypeMapsAreNamed) {
    WriteBitmap("Data/Map/Types.bmp", 2, 2, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    std::string bytes = Read("Data/Map/Types.bmp");
    WriteBytes("Data/Map/Coupe.bmp", bytes.substr(0, 40), kOld);
    std::string huge = bytes;
    const int32_t side = 1 << 20;
    std::memcpy(&huge[18], &side, 4);
    WriteBytes("Data/Map/Geante.bmp", huge, kOld);
    struct Case {
        int Types;
        const char* Map;
    };
    for (const Case& c : {Case{2, "Data\\Map\\Absente.bmp"}, Case{2, "Data\\Map\\Coupe.bmp"}, Case{2, "Data\\Map\\Geante.bmp"},
                          Case{0, "Data\\Map\\Types.bmp"}}) {
        try {
            Describe(c.Types, c.Map);
            ADD_FAILURE() << c.Map << " accepted";
        } catch (const EXalReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Map), std::string::npos) << e.what();
        }
    }
}

// Each of the 16 calculators gives its corners' opacities at the corners and blends them
// bilinearly inside.
TEST_F(TypeTerrainTest, TransitionAlphasInterpolateTheCornerOpacities) {
    auto* all = XalNew<TTransitionColorAlphaCalculator_Container>();
    all->Fill(192, 192, 192);
    ASSERT_EQ(all->Count(), 16);
    for (int i = 0; i < 16; ++i) {
        const bool c00 = i & 8, c10 = i & 4, c01 = i & 2, c11 = i & 1;
        TTransitionColorAlphaCalculator* c = all->Select(c00, c10, c01, c11);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->BaseColor, PackARGB(192, 192, 192, 0));
        auto alpha = [&](int p, int q) { return ArgbA(c->Evaluate(p, q, int(std::lround(p * q / 255.0)))); };
        EXPECT_EQ(alpha(0, 0), c00 ? 255 : 0) << i;
        EXPECT_EQ(alpha(255, 0), c10 ? 255 : 0) << i;
        EXPECT_EQ(alpha(0, 255), c01 ? 255 : 0) << i;
        EXPECT_EQ(alpha(255, 255), c11 ? 255 : 0) << i;
        EXPECT_EQ(c->Evaluate(10, 20, 1) & 0xFFFFFF, 0xFFFFFFu);
    }
    // Only the far corner: a quarter at the centre (p = q = 128, pq = 64).
    EXPECT_EQ(ArgbA(all->Select(false, false, false, true)->Evaluate(128, 128, 64)), 64);
    // The row y0 of the type, the row y1 another: 255 along y0 falling linearly to 0 at y1.
    TTransitionColorAlphaCalculator* row = all->Select(true, true, false, false);
    for (int q : {0, 64, 128, 255})
        for (int p : {0, 100, 255}) EXPECT_EQ(ArgbA(row->Evaluate(p, q, p * q / 255)), 255 - q) << p << "," << q;
    XalFree(all);
}

// The caches of a type for a portion texture: the four layers in order, the lightmap render
// states with the detail texture when the detail option is on, one plain state otherwise; the
// lightmap keeps one set per type in every portion and holds a reference on each cache.
class TypeCachesTest : public TypeTerrainTest {
protected:
    void SetUp() override {
        TypeTerrainTest::SetUp();
        CreateVertexClassesAndTypes();
        FIB = XalNew<TIBVideoManagor>();
        FStates = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        FGrouper = XalNew<TSubModeMegaGrouper_Kardun>();
        FGrouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        CreateGamePresets();
        FCaches = XalNew<TObjetARendreCacheDico>();
        FFond = XalNew<TCalqueIMTerminal>(nullptr, "Fond");
        FFondT = XalNew<TCalqueIMTerminal>(nullptr, "FondTransition");
        FTerre = XalNew<TCalqueIMTerminal>(nullptr, "Terre");
        FTerreT = XalNew<TCalqueIMTerminal>(nullptr, "TerreTransition");
    }
    void TearDown() override {
        XalFree(FDescription);
        FDescription = nullptr;
        XalFree(FCaches);
        for (TCalqueIMTerminal* l : {FFond, FFondT, FTerre, FTerreT}) XalFree(l);
        ReleaseGamePresets();
        XalFree(FGrouper);
        XalFree(FStates);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(FIB);
        ReleaseVertexClassesAndTypes();
        TypeTerrainTest::TearDown();
    }
    TIBVideoManagor* FIB = nullptr;
    TXalD3DRenderStateUseSubModeDico* FStates = nullptr;
    TSubModeMegaGrouper_Kardun* FGrouper = nullptr;
    TObjetARendreCacheDico* FCaches = nullptr;
};

TEST_F(TypeCachesTest, TypesMakeTheirFourCachesAndTheLightmapKeepsThemPerPortion) {
    WriteBitmap("Data/Map/Types.bmp", 2, 2, {{0, 0, 0}, {255, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    const TTypeTerrainCacheKind kind{TObjetARendreWithoutRepere::StaticClass(), &TTypeTestCache::Make};
    for (bool detail : {false, true}) {
        CurrentGraphicDetail()->Parquet = detail;
        TGW_DescriptionTypeTerrain* d = Describe(2, "Data\\Map\\Types.bmp", kind);
        TNewDalle3DTypeTerrain* t = d->Type(1);
        EXPECT_EQ(t->Detail, detail);
        TObjetARendreCache* made[4] = {t->LandCache(nullptr), t->LandTransitionCache(nullptr), t->SeabedCache(nullptr),
                                       t->SeabedTransitionCache(nullptr)};
        const TCalqueIMTerminal* layers[4] = {FTerre, FTerreT, FFond, FFondT};
        ZIDGroupRenderState* pure = ZIDGroupRenderState_LightMap_Pure::GetInstance();
        ZIDGroupRenderState* transition = ZIDGroupRenderState_LightMap_Pure_Transition::GetInstance();
        ZIDGroupRenderState* states[4] = {pure, transition, pure, transition};
        ASSERT_NE(pure, nullptr);
        for (int k = 0; k < 4; ++k) {
            ASSERT_NE(made[k], nullptr) << k;
            EXPECT_EQ(made[k]->Layer(), layers[k]) << k;
            EXPECT_EQ(made[k]->RenderState(),
                      detail ? states[k] : TXalD3DRenderState_NoAlpha_LVertex_Culling::GetInstance())
                << k;
        }
    }

    // A lightmap over a 64 × 64 light: one portion holding, per type, the four caches.
    CurrentGraphicDetail()->Parquet = true;
    TGW_DescriptionTypeTerrain* d = Describe(2, "Data\\Map\\Types.bmp", kind);
    std::vector<TBitmapRGB> light(64 * 64, TBitmapRGB{90, 90, 90});
    WriteBitmap("Data/Map/Lumiere.bmp", 64, 64, light);
    TBigTexTerrain terrain;
    terrain.WorldSize = 1000;
    terrain.NbDalle = 4;
    terrain.NbMipMap = 3;
    const int before = d->Type(1)->LandCache(nullptr)->GetRefCount();
    TLightMapOfGameWorldNewDalle3D* lm =
        TLightMapOfGameWorldNewDalle3D::Create(terrain, "Data\\Map\\Lumiere.bmp", false, d->Factories());
    auto* portion = dynamic_cast<TPortionLightMapOfGameWorldNewDalle3D*>(lm->GetPortion(0, 0));
    ASSERT_NE(portion, nullptr);
    EXPECT_EQ(portion->NbMipMap, 3);
    ASSERT_EQ(portion->DetailMipMapCount(), 2);
    TDetailMipMapForPortionBigTex* second = d->Type(1)->GetPortionCache(*portion);
    EXPECT_EQ(second, lm->GetDetailMipMap(1, portion));
    EXPECT_EQ(second->FactoryName(), "Data\\Parquets\\Type1");
    EXPECT_EQ(second->Land(), d->Type(1)->LandCache(nullptr));
    EXPECT_EQ(lm->GetDetailMipMap(2, portion), nullptr);
    // Without portion textures both types share one cache per layer: each holds it once.
    EXPECT_EQ(second->Land()->GetRefCount(), before + 2);
    auto* caches = XalNew<TNewList>();
    lm->RegisterPortionCaches(caches);
    EXPECT_EQ(caches->GetCount(), 8);
    XalFree(caches);
    XalFree(lm);
    EXPECT_EQ(d->Type(1)->LandCache(nullptr)->GetRefCount(), before) << "the portions' references are given back";
}

// The opacity companion of a lightmap: a painted one is read, never replaced; a missing one is
// made blank at the light's size and not written into the data tree; a damaged one (a write cut
// short) is moved aside and a blank one serves.
TEST_F(TypeTerrainTest, LightmapOpacityIsReadWhenPresentAndNeverWrittenIntoTheTree) {
    std::vector<TBitmapRGB> light(32 * 16, TBitmapRGB{90, 90, 90});
    WriteBitmap("Data/L/Lumiere.bmp", 32, 16, light);
    TBigTexTerrain terrain;
    terrain.WorldSize = 1000;
    EXPECT_EQ(TLightMapOfGameWorldNewDalle3D::OpacityFileName("Data\\L\\Lumiere.bmp"), "Data\\L\\Lumiere$Opacity.bmp");
    XalFree(TLightMapOfGameWorldNewDalle3D::Create(terrain, "Data\\L\\Lumiere.bmp", false, {}));
    EXPECT_FALSE(std::filesystem::exists(Path("Data/L/Lumiere$Opacity.bmp")));

    WriteBitmap("Data/L/Autre.bmp", 16, 16, std::vector<TBitmapRGB>(256, TBitmapRGB{1, 2, 3}));
    WriteBitmap("Data/L/Autre$Opacity.bmp", 4, 4, std::vector<TBitmapRGB>(16, TBitmapRGB{200, 0, 0}));
    const std::string painted = Read("Data/L/Autre$Opacity.bmp");
    XalFree(TLightMapOfGameWorldNewDalle3D::Create(terrain, "Data\\L\\Autre.bmp", false, {}));
    EXPECT_EQ(Read("Data/L/Autre$Opacity.bmp"), painted);

    WriteBytes("Data/L/Autre$Opacity.bmp", painted.substr(0, 30), kOld);
    WriteBitmap("Data/L/Autre.bmp", 16, 16, std::vector<TBitmapRGB>(256, TBitmapRGB{1, 2, 4}), kOld + 60);
    XalFree(TLightMapOfGameWorldNewDalle3D::Create(terrain, "Data\\L\\Autre.bmp", false, {}));
    EXPECT_FALSE(std::filesystem::exists(Path("Data/L/Autre$Opacity.bmp")));
    EXPECT_EQ(Read("Data/L/Autre$Opacity.bmp.illisible"), painted.substr(0, 30));
}

}  // namespace
