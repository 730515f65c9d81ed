// The lightmapped terrain: the strategy each tile chooses from its corner types and its place
// against the water, the passes each strategy runs, the coast split by the water line, type
// changes that reset the strategies around a corner, the tile ranges kept in the error cache
// file, and the descriptions that choose the lightmap and build the terrain.
#include <cstring>
#include <limits>
#include <map>

#include "app/graphics/OptionGraphic_Config.h"
#include "foundation/text/NewStringList.h"
#include "platform/Bitmap.h"
#include "platform/device/Device.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/lightmap/LightMapOfGameWorld.h"
#include "render/world/lightmap/TypeTerrain.h"
#include "render/core/textures/TextureManagor.h"
#include "render/world/terrain/GameWorld_NewDalle3D_CaseDebug.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmapCarac.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "render/world/terrain/StrategieAffichage.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "tests/render/world/ShadingFixture.h"
#include "world/grid/HighFieldCarac.h"

namespace {

constexpr float kWater = 250.0f;

class LightmapTerrainTest : public ShadingFixture {
protected:
    void SetUp() override {
        ShadingFixture::SetUp();
        CreateVertexClassesAndTypes();
        FVB = XalNew<TVBVideoManagor>();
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
        FParquets = XalNew<TNewStringList>();
        for (int i = 0; i < 4; ++i) FParquets->Add("Data\\Parquets\\Type" + std::to_string(i));
        FViewport = XalNew<TXalViewport>(800u, 600u);
        // Sample x of the 17 × 17 field: the seabed up to x = 4, land beyond; so tile column 0
        // lies under the water, column 1 crosses the water line and columns 2, 3 are land.
        FHeights = Field(17, 17, [](int x, int) { return x <= 4 ? 0.0f : 1000.0f; });
        // Corner types by corner row: black, black, red, green and blue by turns, red and black
        // by turns. Tile rows 0 to 3 then see 1, 2, 3 and 4 distinct types.
        std::vector<TBitmapRGB> map;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const TBitmapRGB black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
                const TBitmapRGB rows[5][2] = {{black, black}, {black, black}, {red, red}, {green, blue}, {red, black}};
                map.push_back(rows[y][x % 2]);
            }
        WriteBitmap("Data/Map/Types.bmp", 5, 5, map);
        WriteBitmap("Data/Map/Lumiere.bmp", 64, 64, std::vector<TBitmapRGB>(64 * 64, TBitmapRGB{90, 90, 90}));
        // The field as the map's file too (width, height, then columns): the error cache file
        // is kept only for a field read from a file.
        std::string bytes(8, '\0');
        const int32_t side = 17;
        std::memcpy(bytes.data(), &side, 4);
        std::memcpy(bytes.data() + 4, &side, 4);
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y) {
                const float v = FHeights->GetItem(x, y);
                bytes.append(reinterpret_cast<const char*>(&v), 4);
            }
        WriteBytes("Data/Map/Terrain.IFF", bytes, kOld);
    }
    void TearDown() override {
        XalFree(FCamera);
        XalFree(FViewport);
        XalFree(FHeights);
        XalFree(FParquets);
        XalFree(FCaches);
        for (TCalqueIMTerminal* l : {FFond, FFondT, FTerre, FTerreT}) XalFree(l);
        ReleaseGamePresets();
        XalFree(FGrouper);
        XalFree(FStates);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(FIB);
        XalFree(FVB);
        ReleaseVertexClassesAndTypes();
        ShadingFixture::TearDown();
    }
    void WriteBitmap(const std::string& rel, int w, int h, const std::vector<TBitmapRGB>& rgb) {
        TBitmapImage b;
        b.SetSize(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, rgb[size_t(y * w + x)]);
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        b.SaveToFile(p);
        ASSERT_TRUE(platform::SetModifiedTime(p, kOld));
        platform::ClearFolderCache();
    }
    void MakeCamera() {
        XalFree(FCamera);
        TD3DVector direction{0, 14000, -12000};
        VecNormalize(direction);
        FCamera = XalNew<TSuperCameraNavigator>(TD3DVector{2000, -12000, 12000}, direction, kVecZ, 1.0f, 100000.0f, 0.8f,
                                                FViewport);
    }
    // 4 × 4 tiles of 1000 units, finest level 2, the camera above looking at all of them.
    template <class W = TGameWorld_NewDalle3D_WithLightmap_MipMap>
    W* Build() {
        MakeCamera();
        auto* w = XalNew<W>();
        w->SuperCamera = FCamera;
        w->XalViewPort = FViewport;
        w->CreateMipMapWorld(FHeights, 0, 0, 4000, 4, nullptr, "Data/Map/Terrain.IFF", "Data/Map/Terrain", 3, 2,
                             FTerreT, FTerre, FFondT, FFond, "Data\\Map\\Lumiere.bmp", *FParquets,
                             "Data\\Map\\Types.bmp", kWater);
        return w;
    }
    static TNewDalle3D_WithLightmap_MipMap* Tile(TGameWorld_NewDalle3D_WithLightmap_MipMap* w, int c, int r) {
        return dynamic_cast<TNewDalle3D_WithLightmap_MipMap*>(w->GetDalle(c, r));
    }
    // The passes one display of the tile runs.
    static int64_t Passes(TGameWorld_NewDalle3D_WithLightmap_MipMap* w, int c, int r) {
        const int64_t before = w->PassCount;
        Tile(w, c, r)->Display();
        return w->PassCount - before;
    }
    static void SetSea(bool on) { CurrentGraphicDetail()->MerTransparente = on; }

    TVBVideoManagor* FVB = nullptr;
    TIBVideoManagor* FIB = nullptr;
    TXalD3DRenderStateUseSubModeDico* FStates = nullptr;
    TSubModeMegaGrouper_Kardun* FGrouper = nullptr;
    TObjetARendreCacheDico* FCaches = nullptr;
    TCalqueIMTerminal* FFond = nullptr;
    TCalqueIMTerminal* FFondT = nullptr;
    TCalqueIMTerminal* FTerre = nullptr;
    TCalqueIMTerminal* FTerreT = nullptr;
    TNewStringList* FParquets = nullptr;
    TXalViewport* FViewport = nullptr;
    TSuperCameraNavigator* FCamera = nullptr;
    TXalArraySingle* FHeights = nullptr;
};

// Every count of corner types in every zone: the class chosen, and the passes it runs with
// the sea shown or not and with the detail textures on or off. Four types draw nothing, and a
// tile under the water draws nothing without the sea.
TEST_F(LightmapTerrainTest, StrategyFollowsCornerTypesAndWaterAndRunsItsPasses) {
    const char* zones[4] = {"Fond", "Cote", "Terre", "Terre"};
    const char* kinds[4] = {"CasSimple_", "CasTransition_", "CasTripleTransition_", "CasQuadrupleTransition"};
    struct Case {
        bool Detail;
        bool Sea;
        int Passes[4][3];  // [k − 1][Fond, Cote, Terre]
    };
    const Case cases[] = {
        {true, true, {{1, 2, 1}, {2, 4, 2}, {3, 6, 3}, {0, 0, 0}}},
        {true, false, {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 0, 0}}},
        {false, true, {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {0, 0, 0}}},
        {false, false, {{0, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        CurrentGraphicDetail()->Parquet = c.Detail;
        SetSea(c.Sea);
        TGameWorld_NewDalle3D_WithLightmap_MipMap* w = Build();
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                SCOPED_TRACE("detail " + std::to_string(c.Detail) + " sea " + std::to_string(c.Sea) + " tile " +
                             std::to_string(col) + "," + std::to_string(row));
                EXPECT_EQ(Tile(w, col, row)->Strategy, nullptr) << "no strategy before the first display";
                const int64_t passes = Passes(w, col, row);
                ASSERT_NE(Tile(w, col, row)->Strategy, nullptr);
                const std::string expected = std::string("TStrategieAffichage_NewDalle3DWithLightMap_") + kinds[row] +
                                             (row == 3 ? "" : zones[col]);
                EXPECT_EQ(Tile(w, col, row)->Strategy->ClassName(), expected);
                EXPECT_EQ(passes, c.Passes[row][std::min(col, 2)]);
            }
        XalFree(w);
    }
}

// The counting: the most frequent type first, equal counts in the order c00, c10, c01, c11,
// and the calculators of the others from where they stand.
TEST_F(LightmapTerrainTest, CornerTypesAreOrderedByCountThenFirstSeen) {
    CurrentGraphicDetail()->Parquet = true;
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = Build();
    const TGW_DescriptionTypeTerrain* d = w->GetGW_DescriptionTypeTerrain();
    TStrategieAffichage_NewDalle3DHelper* h = w->GetHelper();
    // Two and two: black (c00, c10) first, red second, red opaque at the far corners.
    h->PrepareForDalle(Tile(w, 2, 1));
    ASSERT_EQ(h->K, 2);
    EXPECT_EQ(h->Types[0], d->Type(0));
    EXPECT_EQ(h->Types[1], d->Type(1));
    EXPECT_EQ(h->Calcs[1], w->GetTransitions()->Select(false, false, true, true));
    // Red twice at the top, then green and blue once each in their reading order.
    h->PrepareForDalle(Tile(w, 1, 2));
    ASSERT_EQ(h->K, 3);
    EXPECT_EQ(h->Types[0], d->Type(1));
    EXPECT_EQ(h->Types[1], d->Type(3)) << "c01 of an odd column is blue";
    EXPECT_EQ(h->Types[2], d->Type(2));
    EXPECT_EQ(h->Counts[0], 2);
    EXPECT_EQ(h->Calcs[2], w->GetTransitions()->Select(false, false, false, true));
    auto* s = dynamic_cast<TStrategieAffichage_NewDalle3DWithLightMap_CasTransition*>((Passes(w, 2, 1), Tile(w, 2, 1)->Strategy));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->T1, d->Type(0));
    EXPECT_EQ(s->T2, d->Type(1));
    XalFree(w);
}

// A coast tile with the sea shown: its land pass keeps what is at or above the water, its
// seabed pass what is at or below, each in its own recorder and cache.
TEST_F(LightmapTerrainTest, CoastTileSplitsAtTheWaterLine) {
    CurrentGraphicDetail()->Parquet = false;
    SetSea(true);
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = Build();
    TNewDalle3D_WithLightmap_MipMap* t = Tile(w, 1, 0);
    EXPECT_LT(t->MinHeight, kWater);
    EXPECT_GE(t->MaxHeight, kWater);
    Passes(w, 1, 0);
    auto zs = [](const TDalle3DAffichorCalculRecorder* r) {
        std::vector<float> z;
        for (int32_t i = 0; r && i < r->VertexCount; ++i) {
            float v;
            std::memcpy(&v, const_cast<TDalle3DAffichorCalculRecorder*>(r)->GetVertex(i) + 8, 4);
            z.push_back(v);
        }
        return z;
    };
    const std::vector<float> land = zs(t->Recorder), seabed = zs(t->FondRecorder);
    ASSERT_FALSE(land.empty());
    ASSERT_FALSE(seabed.empty());
    EXPECT_GT(t->Recorder->IndexCount, 0);
    EXPECT_GT(t->FondRecorder->IndexCount, 0);
    for (float z : land) EXPECT_GE(z, kWater - 0.01f);
    for (float z : seabed) EXPECT_LE(z, kWater + 0.01f);
    EXPECT_EQ(t->Recorder->Clipper, w->GetLandClipper());
    EXPECT_EQ(t->FondRecorder->Clipper, w->GetSeabedClipper());
    XalFree(w);
}

// A whole frame through the visible zone: every visible tile draws once, the counter of
// drawings rises, and the caches that received geometry are the frame's used ones.
TEST_F(LightmapTerrainTest, FrameDrawsEveryVisibleTileThroughItsStrategy) {
    CurrentGraphicDetail()->Parquet = false;
    SetSea(false);
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = Build();
    EXPECT_EQ(w->GetDataVersion(), "11 Peklo2 QMR3 Rud");
    EXPECT_FALSE(w->GetCacheList()->Registered().empty());
    w->FrameUpdate();
    const auto& visible = w->GetNewZoneVisible_Calculator()->VisibleDalles();
    ASSERT_EQ(visible.size(), 16u);
    EXPECT_EQ(w->RenderCounter, 1);
    int strategies = 0;
    for (TSuperNewDalle3D* t : visible) strategies += dynamic_cast<TNewDalle3D_WithLightmap_MipMap*>(t)->Strategy != nullptr;
    EXPECT_EQ(strategies, 16);
    // Without the sea: the seabed column draws nothing, the coast one pass, four-type tiles none.
    EXPECT_EQ(w->PassCount, 3 * (0 + 1 + 1 + 1));
    EXPECT_FALSE(w->GetCacheList()->Used().empty());
    XalFree(w);
}

// A corner's new type resets the four tiles around it and no other; positions outside the
// type map and unknown types change nothing.
TEST_F(LightmapTerrainTest, SettingACornerTypeResetsTheTilesAroundIt) {
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = Build();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) Passes(w, c, r);
    auto strategies = [&] {
        std::string s;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) s += Tile(w, c, r)->Strategy ? '1' : '0';
        return s;
    };
    const std::string all(16, '1');
    const TGW_DescriptionTypeTerrain* d = w->GetGW_DescriptionTypeTerrain();
    struct Refused {
        float X, Y;
        int32_t Type;
    };
    for (const Refused& r : {Refused{-600, 1000, 1}, Refused{1000, -600, 1}, Refused{4600, 1000, 1},
                             Refused{1000, 4600, 1}, Refused{1000, 1000, 4}, Refused{1000, 1000, -1}}) {
        EXPECT_EQ(w->SetTerrainTypeAt(r.X, r.Y, r.Type), nullptr) << r.X << "," << r.Y << " type " << r.Type;
        EXPECT_EQ(strategies(), all);
    }
    EXPECT_EQ(d->GetType(1, 1), d->Type(0));
    // Corner (1, 1) is nearest to (1000, 1000) and to (1400, 600).
    EXPECT_EQ(w->SetTerrainTypeAt(1400, 600, 2), w->GetDalle(1, 1));
    EXPECT_EQ(d->GetType(1, 1), d->Type(2));
    EXPECT_EQ(strategies(), "0011" "0011" "1111" "1111");
    EXPECT_TRUE(w->IsForceRefresh());
    // The next display chooses again: tile (0, 0) now has green at c11.
    Passes(w, 0, 0);
    EXPECT_EQ(Tile(w, 0, 0)->Strategy->ClassName(), "TStrategieAffichage_NewDalle3DWithLightMap_CasTransition_Fond");
    // The last corner of the map has no tile of its own.
    EXPECT_EQ(w->SetTerrainTypeAt(4000, 4000, 0), nullptr);
    EXPECT_EQ(d->GetType(4, 4), d->Type(0));
    XalFree(w);
}

// The tile ranges travel in the error cache file: a second build reads them back unchanged.
TEST_F(LightmapTerrainTest, TileRangesAreWrittenAndReadBack) {
    std::map<std::pair<int, int>, std::pair<float, float>> made;
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = Build();
    EXPECT_EQ(w->GetErrorDataOrigin(), TErrorDataOrigin::Computed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) made[{c, r}] = {Tile(w, c, r)->MinHeight, Tile(w, c, r)->MaxHeight};
    EXPECT_EQ(made[std::pair(0, 0)], std::pair(0.0f, 0.0f));
    EXPECT_EQ(made[std::pair(1, 3)], std::pair(0.0f, 1000.0f));
    XalFree(w);
    w = Build();
    ASSERT_EQ(w->GetErrorDataOrigin(), TErrorDataOrigin::Read) << w->GetCacheRejection();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(Tile(w, c, r)->HasMinMax);
            EXPECT_EQ(std::pair(Tile(w, c, r)->MinHeight, Tile(w, c, r)->MaxHeight), (made[{c, r}]));
        }
    XalFree(w);
}

// The description picks the lightmap of the user's quality, at most the last one; without any
// it builds nothing and says so. The principal variant answers for the terrain it built.
TEST_F(LightmapTerrainTest, DescriptionChoosesTheLightmapAndBuildsThePrincipalTerrain) {
    auto* carac = XalNew<TGameWorld_MipMapForUnitBalise_Carac>();
    struct Case {
        int32_t Index;
        const char* Expected;
    };
    carac->LightMapList->Add("Data\\Map\\Lumiere.bmp");
    carac->LightMapList->Add("Data\\Map\\LumiereBasse.bmp");
    for (const Case& c : {Case{0, "Data\\Map\\Lumiere.bmp"}, Case{1, "Data\\Map\\LumiereBasse.bmp"},
                          Case{3, "Data\\Map\\LumiereBasse.bmp"}, Case{-1, "Data\\Map\\Lumiere.bmp"}}) {
        CurrentGraphicDetail()->LightMapIndex = c.Index;
        EXPECT_EQ(carac->GetLightMapName(), c.Expected) << c.Index;
    }
    CurrentGraphicDetail()->LightMapIndex = 0;
    auto* field = XalNew<THighFieldCaracFromFile>();
    field->HighFieldFileName = "Data\\Map\\Terrain.IFF";
    carac->HighField = field;
    carac->WorldSize = 4000;
    carac->NbDalle3D = 4;
    carac->PuissanceMax = 2;
    carac->NbMipMap = 3;
    carac->HauteurEau = kWater;
    carac->TypeParquetFileName = "Data\\Map\\Types.bmp";
    carac->ParquetList->AddStrings(*FParquets);
    carac->CalqueTerre = FTerre;
    carac->CalqueTerreTransition = FTerreT;
    carac->CalqueFond = FFond;
    carac->CalqueFondTransition = FFondT;
    EXPECT_EQ(carac->GetDalleAtSafe(10, 10), nullptr) << "nothing built yet";
    carac->XalLoaded();
    auto* w = dynamic_cast<TGameWorld_NewDalle3D_Kardun_Ver1*>(carac->GetGameWorld_Created());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetHauteurEau(), kWater);
    EXPECT_EQ(w->GetLightMapName(), "Data\\Map\\Lumiere.bmp");
    EXPECT_EQ(TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld(), w);
    EXPECT_EQ(carac->GetDalleAtSafe(1500, 2500), w->GetDalle(1, 2));
    EXPECT_EQ(carac->GetDalleAtSafe(-10, 2500), nullptr);
    EXPECT_EQ(carac->GetSizeNewDalle3D(), 1000.0f);
    EXPECT_NE(carac->GetBoxTreeHead(), nullptr);
    XalFree(carac);
    EXPECT_EQ(TSuperGameWorld_NewDalle3D::GetCurrentNewDalle3DWorld(), nullptr);

    auto* empty = XalNew<TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac>();
    auto* field2 = XalNew<THighFieldCaracFromFile>();
    field2->HighFieldFileName = "Data\\Map\\Terrain.IFF";
    empty->HighField = field2;
    empty->NbDalle3D = 4;
    empty->WorldSize = 4000;
    empty->XalLoaded();
    EXPECT_EQ(empty->GetGameWorld_Created(), nullptr);
    EXPECT_EQ(Count("Terrain non construit : aucune lightmap dans LightMapList"), 1);
    XalFree(empty);
}

// A description whose type map or lightmap cannot be read builds nothing, says which file,
// and lets go of what the half-built terrain had made.
TEST_F(LightmapTerrainTest, UnreadableTypeMapOrLightmapBuildsNoTerrainAndNamesTheFile) {
    WriteBytes("Data/Map/Broken.bmp", "BM not a bitmap", kOld);
    struct Case {
        const char* TypeMap;
        const char* LightMap;
        const char* Named;
    };
    for (const Case& c : {Case{"Data\\Map\\Missing.bmp", "Data\\Map\\Lumiere.bmp", "Missing.bmp"},
                          Case{"Data\\Map\\Types.bmp", "Data\\Map\\Absente.bmp", "Absente.bmp"},
                          Case{"Data\\Map\\Types.bmp", "Data\\Map\\Broken.bmp", "Broken.bmp"}}) {
        SCOPED_TRACE(c.Named);
        FDebug.clear();
        auto* carac = XalNew<TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac>();
        auto* field = XalNew<THighFieldCaracFromFile>();
        field->HighFieldFileName = "Data\\Map\\Terrain.IFF";
        carac->HighField = field;
        carac->WorldSize = 4000;
        carac->NbDalle3D = 4;
        carac->PuissanceMax = 2;
        carac->TypeParquetFileName = c.TypeMap;
        carac->ParquetList->AddStrings(*FParquets);
        carac->LightMapList->Add(c.LightMap);
        carac->XalLoaded();
        EXPECT_EQ(carac->GetGameWorld_Created(), nullptr);
        bool named = false;
        for (const std::string& m : FDebug)
            named = named || (m.rfind("Terrain non construit", 0) == 0 && m.find(c.Named) != std::string::npos);
        EXPECT_TRUE(named);
        XalFree(carac);
    }
}

// The principal terrain's case range for plates: the tiles under a rectangle, kept inside the
// grid whatever the rectangle (one beside the grid gets an empty range), its stamp the count of
// drawings.
TEST_F(LightmapTerrainTest, CaseRangeCoversTheRectangleInsideTheGrid) {
    auto* w = Build<TGameWorld_NewDalle3D_Kardun_Ver1>();
    struct Case {
        float X0, Y0, X1, Y1;
        int32_t C0, R0, C1, R1;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{1500, 500, 2500, 900, 1, 0, 2, 0}, Case{2500, 900, 1500, 500, 1, 0, 2, 0},
                          Case{-800, -50, 300, 3999, 0, 0, 0, 3}, Case{3500, 3500, 9000, 1e30f, 3, 3, 3, 3},
                          Case{-inf, -inf, inf, inf, 0, 0, 3, 3}, Case{nan, 1000, nan, 1000, 0, 1, -1, 1}, Case{-3000, 0, -2000, 10, 0, 0, -1, 0}}) {
        int32_t c0 = -9, r0 = -9, c1 = -9, r1 = -9;
        w->GetCaseRange(c.X0, c.Y0, c.X1, c.Y1, c0, r0, c1, r1);
        EXPECT_EQ(std::vector<int32_t>({c0, r0, c1, r1}), std::vector<int32_t>({c.C0, c.R0, c.C1, c.R1}))
            << c.X0 << "," << c.Y0 << " " << c.X1 << "," << c.Y1;
    }
    const int32_t stamp = w->GetStamp();
    w->FrameUpdate();
    EXPECT_NE(w->GetStamp(), stamp);
    XalFree(w);
}

// One vertex of a recorder: position, colour, first texture pair, second pair (two-stage
// vertices) — the vertex at (u, v) from the tile's corner.
struct TRecordedVertex {
    TD3DVector P{};
    uint32_t Colour = 0;
    float UV[4] = {};
    bool Found = false;
};
TRecordedVertex RecordedAt(TDalle3DAffichorCalculRecorder* r, const TSuperNewDalle3D* t, float u, float v, bool tex2) {
    TRecordedVertex out;
    for (int32_t i = 0; r && i < r->VertexCount; ++i) {
        const uint8_t* d = r->GetVertex(i);
        std::memcpy(&out.P, d, 12);
        if (std::fabs(out.P.x - (t->X0 + u)) > 0.01f || std::fabs(out.P.y - (t->Y0 + v)) > 0.01f) continue;
        std::memcpy(&out.Colour, d + 12, 4);
        std::memcpy(out.UV, d + (tex2 ? 16 : 20), tex2 ? 16 : 8);
        out.Found = true;
        return out;
    }
    return {};
}

// The lightmap vertices: the height of the field, the plain grey, the portion's coordinates
// plus the offsets, the detail twice over the tile; in a transition the alpha of the second
// type is opaque at its corners and clear at the others.
TEST_F(LightmapTerrainTest, LightmapVerticesCarryTheirPortionDetailAndTransitionAlpha) {
    CurrentGraphicDetail()->Parquet = true;
    SetSea(false);
    TGameWorld_NewDalle3D_WithLightmap_MipMap* w = Build();
    const float s = w->SizeNewDalle3D;
    // Tile (2, 0): one type on land, plain vertices.
    Passes(w, 2, 0);
    TNewDalle3D_WithLightmap_MipMap* plain = Tile(w, 2, 0);
    const TRecordedVertex far = RecordedAt(plain->Recorder, plain, s, s, true);
    ASSERT_TRUE(far.Found);
    EXPECT_FLOAT_EQ(far.P.z, w->SampleHeight(plain->XSampleOffset + 4, plain->YSampleOffset + 4));
    EXPECT_EQ(far.Colour, 0xFFC0C0C0u);
    EXPECT_FLOAT_EQ(far.UV[0], plain->Info->U0 + w->GetLightMap()->OffsetScale(s));
    EXPECT_FLOAT_EQ(far.UV[1], plain->Info->V0 + w->GetLightMap()->OffsetScale(s));
    EXPECT_FLOAT_EQ(far.UV[2], 2.0f);
    EXPECT_FLOAT_EQ(far.UV[3], 2.0f);
    // Tile (2, 1): black above, red at its far row; the red pass blends in with red's alpha.
    Passes(w, 2, 1);
    TNewDalle3D_WithLightmap_MipMap* transition = Tile(w, 2, 1);
    struct Corner {
        float U, V;
        uint32_t Alpha;
    };
    for (const Corner& c : {Corner{0, 0, 0}, Corner{s, 0, 0}, Corner{0, s, 255}, Corner{s, s, 255}}) {
        const TRecordedVertex v = RecordedAt(transition->Recorder, transition, c.U, c.V, true);
        ASSERT_TRUE(v.Found) << c.U << "," << c.V;
        EXPECT_EQ(v.Colour >> 24, c.Alpha) << c.U << "," << c.V;
    }
    XalFree(w);
}

// The single-texture terrain over a big texture whose portions hold a cache each: every
// visible tile goes to its portion's cache with its vertices on the height samples, the tile's
// colour and the portion's coordinates. Over a plain big texture (no caches) nothing is drawn.
class TOneTexTestFactory : public IIOBjetARendreFactory {
public:
    explicit TOneTexTestFactory(TCalqueIMTerminal* layer) : Layer(layer) {}
    TObjetARendreCache* CreateObjetARendre(TDXSurfaceForTextureIm* texture) override {
        return ObjetARendreCacheDico()->Get(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                                            &TObjetARendreWithoutRepere_Small_L_Vertex::Make, Layer, texture, nullptr,
                                            TXalD3DRenderState_NoAlpha_LVertex_Culling::GetInstance());
    }
    TObjetARendreCache* CreateSecondObjetARendre(TDXSurfaceForTextureIm*) override { return nullptr; }
    TCalqueIMTerminal* Layer;
};
class TOneTexTestWorld : public TGameWorld_NewDalle3D_OneTexOnLand {
public:
    TBigTexOfGameWorldNewDalle3D* CreateBigTexture() override {
        if (!Factory) return TGameWorld_NewDalle3D_OneTexOnLand::CreateBigTexture();
        return TBigTexOfGameWorldNewDalle3D_OneObjetARendre::Create(BigTexTerrain(), TextureName, false, Factory);
    }
    IIOBjetARendreFactory* Factory = nullptr;
};

TEST_F(LightmapTerrainTest, SingleTextureTerrainDrawsEveryVisibleTileIntoItsPortionCache) {
    TOneTexTestFactory factory(FTerre);
    for (bool caches : {true, false}) {
        SCOPED_TRACE(caches ? "portions with caches" : "plain big texture");
        MakeCamera();
        auto* w = XalNew<TOneTexTestWorld>();
        w->Factory = caches ? &factory : nullptr;
        w->SuperCamera = FCamera;
        w->XalViewPort = FViewport;
        w->CreateOneTexOnLand(FHeights, 0, 0, 4000, 4, nullptr, "Data/Map/Terrain.IFF", "Data/Map/OneTex", 0, 2,
                              "Data\\Map\\Lumiere.bmp");
        ASSERT_NE(w->BigTex, nullptr);
        EXPECT_EQ(w->CacheList->Registered().size(), caches ? 1u : 0u);
        w->FrameUpdate();
        const auto& visible = w->GetNewZoneVisible_Calculator()->VisibleDalles();
        ASSERT_EQ(visible.size(), 16u);
        EXPECT_EQ(w->DrawnDalles, caches ? 16 : 0);
        EXPECT_EQ(w->CacheList->Used().size(), caches ? 1u : 0u);
        if (caches) {
            auto* t = dynamic_cast<TNewDalle3D_WithBigTex*>(w->GetDalle(1, 2));
            ASSERT_NE(t, nullptr);
            ASSERT_NE(t->Info, nullptr);
            const TRecordedVertex v = RecordedAt(t->Recorder, t, 0, 0, false);
            ASSERT_TRUE(v.Found);
            EXPECT_EQ(v.P.z, w->SampleHeight(t->XSampleOffset, t->YSampleOffset));
            EXPECT_EQ(v.Colour, t->Colour);
            EXPECT_FLOAT_EQ(v.UV[0], t->Info->U0);
            EXPECT_FLOAT_EQ(v.UV[1], t->Info->V0);
        }
        XalFree(w);
    }
}

// The principal terrain answers the arena scene's request for the case grid: over its own
// tiles, with its picture; a picture that cannot be read gives no grid, and the map goes on.
TEST_F(LightmapTerrainTest, PrincipalTerrainMakesTheCaseGridOrNoneWithoutItsPicture) {
    auto* textures = XalNew<TDXSurfaceForTextureImDico>();
    auto* w = Build<TGameWorld_NewDalle3D_Kardun_Ver1>();
    IIGameWorld_NewDalle3D_Principal* principal = w;
    EXPECT_EQ(principal->CreateDebugCaseGrid("Data\\Map\\Absente.bmp", FTerre), nullptr);
    bool named = false;
    for (const std::string& m : FDebug) named = named || m.find("Absente.bmp") != std::string::npos;
    EXPECT_TRUE(named);

    IIXalSceneGameWorld* made = principal->CreateDebugCaseGrid("Data\\Map\\Lumiere.bmp", FTerre);
    auto* grid = dynamic_cast<TGameWorld_NewDalle3D_CaseDebug_Tournament*>(made);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNbNewDalle3D(), w->GetNbNewDalle3D());
    EXPECT_EQ(grid->GetWorldSize(), w->GetWorldSize());
    EXPECT_EQ(grid->Layers().size(), 3u);
    EXPECT_EQ(grid->GetErrorFileName(), "Data/Map/TerrainCopy.Sin");
    XalFree(grid);
    XalFree(w);
    XalFree(textures);
}

}  // namespace
