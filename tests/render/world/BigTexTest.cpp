// The big texture: its generated portions and header, their reading back, the shading of the
// demo arena's land texture, and damaged or missing inputs.
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/Bitmap.h"
#include "foundation/containers/NewList.h"
#include "render/core/images/Colours.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/world/lightmap/BigTexOfGameWorld.h"
#include "render/world/shading/ShadowmapMaker.h"
#include "tests/render/world/ShadingFixture.h"
#include "world/grid/GameWorld.h"
#include "world/grid/WorldGridSteps.h"

namespace {

class BigTexTest : public ShadingFixture {
protected:
    void TearDown() override {
        XalFree(CurrentGameWorld());
        FDb->KillNamespace("CarteInfo");  // the map's description, after its world
        ShadingFixture::TearDown();
    }
    // A 24-bit bitmap whose pixel (x, y) is colour(x, y) (ARGB).
    void WriteBitmap(const std::string& rel, int w, int h, uint32_t (*colour)(int, int)) {
        TBitmapImage b;
        b.SetSize(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = colour(x, y);
                b.SetPixel(x, y, TBitmapRGB{uint8_t(ArgbR(c)), uint8_t(ArgbG(c)), uint8_t(ArgbB(c))});
            }
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        b.SaveToFile(p);
        ASSERT_TRUE(platform::SetModifiedTime(p, kOld));
        platform::ClearFolderCache();
    }
    static TBigTexTerrain Terrain(float size, int tiles) {
        TBigTexTerrain t;
        t.OrigineX = 100;
        t.OrigineY = -50;
        t.WorldSize = size;
        t.NbDalle = tiles;
        return t;
    }
    TTarga* ReadTarga(const std::string& rel) {
        auto* t = XalNew<TTarga>();
        t->LoadFromFile(Path(rel));
        return t;
    }
    static int32_t IntAt(const std::string& bytes, size_t at) {
        int32_t v = 0;
        if (bytes.size() >= at + 4) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
};

uint32_t BigTexPattern(int x, int y) { return PackARGB(uint32_t(x * 7 % 256), uint32_t(y * 3 % 256), uint32_t((x ^ y) & 255), 255); }

// The duel arena's land texture: the first load shades it and writes the shading map, the cut
// and the header; the next load reads them without computing; a newer picture is shaded again.
TEST_F(BigTexTest, DemoArenaShadesOnceThenReadsItsCut) {
    for (const char* rel : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/MapDuel/MapDuel.IFF",
                            "Data/Cartes/MapDuel/SolMapDuel.tga"})
        CopyDemo(rel);
    TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", "Data\\Cartes\\MapDuel\\Map.QDL");
    TGameWorld* world = BuildGameWorldFromMapInfo();
    ASSERT_NE(world, nullptr);
    TBigTexTerrain terrain = Terrain(world->GetWorldSizeX(), 16);
    terrain.GameWorld = world;
    // The arena's sun (its environment): from the north, low, bluish white, cold ambient.
    terrain.SunDirection = Vec3Set(0, -1, -0.2f);
    terrain.SunDiffuse = PackARGB(230, 230, 255, 255);
    terrain.SunAmbient = PackARGB(60, 70, 90, 255);
    SetShadingMapWidth(128);

    const std::string name = "Data\\Cartes\\MapDuel\\SolMapDuel.tga";
    TBigTexOfGameWorldNewDalle3D* big = TBigTexOfGameWorldNewDalle3D::Create(terrain, name, true);
    EXPECT_EQ(Count("Computing terrain shading"), 1);
    EXPECT_EQ(big->PortionsPerSide(), 1);
    EXPECT_EQ(big->PortionSize(), 256);
    EXPECT_EQ(big->TilesPerPortion(), 16);
    const std::string header = Read("Data/Cartes/MapDuel/zzGen/SolMapDuel.mB16");
    ASSERT_EQ(header.size(), 56u);
    EXPECT_EQ(IntAt(header, 48), 1);
    EXPECT_EQ(IntAt(header, 52), 256);
    ASSERT_TRUE(Exists("Data/Cartes/MapDuel/zzGen/SolMapDuel$00000;00000.TGA"));
    ASSERT_TRUE(Exists("Data/Cartes/MapDuel/zzGen/zzgen/TerrainShadingMap.tga"));
    XalFree(big);

    // The shading map: the hill's north face (toward the sun) lit, its shadow to the south
    // darker, the flat ground in between.
    TTarga* map = ReadTarga("Data/Cartes/MapDuel/zzGen/zzgen/TerrainShadingMap.tga");
    ASSERT_EQ(map->Width(), 128);
    const int hillX = 128 * 20 / 64, hillY = 128 * 44 / 64;
    const int flat = ArgbR(map->GetArgb(60, 60));
    EXPECT_GT(ArgbR(map->GetArgb(hillX, hillY + 6)), flat) << "the face toward the sun";
    EXPECT_LT(ArgbR(map->GetArgb(hillX, hillY - 9)), flat / 2) << "the hill's shadow";
    XalFree(map);

    FDebug.clear();
    big = TBigTexOfGameWorldNewDalle3D::Create(terrain, name, true);
    EXPECT_EQ(Count("Computing terrain shading"), 0);
    EXPECT_EQ(Count("->ShadowComputer : performing shadow scan"), 0);
    EXPECT_EQ(big->PortionSize(), 256);
    ASSERT_NE(big->GetPortionAt(15, 15), nullptr);
    XalFree(big);

    // A picture changed after its cut is cut and shaded again.
    ASSERT_TRUE(platform::SetModifiedTime(Path("Data/Cartes/MapDuel/SolMapDuel.tga"), kOld + 60));
    platform::ClearFolderCache();
    FDebug.clear();
    XalFree(TBigTexOfGameWorldNewDalle3D::Create(terrain, name, true));
    EXPECT_EQ(Count("Computing terrain shading"), 1);
}

// A 1024 × 1024 picture: two portions of 512 per side, each in its file, the pixels on both
// sides of every seam equal, and tiles reading their portion with a half-texel inset.
TEST_F(BigTexTest, ALargePictureIsCutIntoPortionsWithFilteredSeams) {
    WriteBitmap("Data/Terrain/Lumiere.bmp", 1024, 1024, &BigTexPattern);
    const TBigTexTerrain terrain = Terrain(8000, 32);
    TBigTexOfGameWorldNewDalle3D* big = TBigTexOfGameWorldNewDalle3D::Create(terrain, "Data\\Terrain\\Lumiere.bmp", false);
    ASSERT_EQ(big->PortionsPerSide(), 2);
    EXPECT_EQ(big->PortionSize(), 512);
    EXPECT_FLOAT_EQ(big->PortionWorldSize(), 4000);
    EXPECT_EQ(big->TilesPerPortion(), 16);
    EXPECT_EQ(big->PortionFileName(0, 1), "Data\\Terrain\\zzGen\\Lumiere$00000;00001.TGA");

    TPortionBigTexOfGameWorldNewDalle3D* p10 = big->GetPortion(1, 0);
    EXPECT_FLOAT_EQ(p10->X0, 100 + 4000);
    EXPECT_FLOAT_EQ(p10->Y0, -50);
    EXPECT_EQ(big->GetPortionAt(16, 15), p10);
    EXPECT_EQ(big->GetPortionAt(15, 16), big->GetPortion(0, 1));
    EXPECT_EQ(big->GetPortionAt(32, 0), nullptr);
    EXPECT_EQ(big->GetPortionAt(-1, 0), nullptr);

    // Portion (1, 0) holds pixels x 512 ... 1023, y 0 ... 511 of the picture.
    TTarga* q = ReadTarga("Data/Terrain/zzGen/Lumiere$00001;00000.TGA");
    ASSERT_EQ(q->Width(), 512);
    EXPECT_EQ(q->GetArgb(5, 7) & 0xFFFFFF, BigTexPattern(517, 7) & 0xFFFFFF);
    EXPECT_EQ(q->GetArgb(300, 500) & 0xFFFFFF, BigTexPattern(812, 500) & 0xFFFFFF);
    // The seam x = 512 and the seam y = 512: both sides equal.
    TTarga* p00 = ReadTarga("Data/Terrain/zzGen/Lumiere$00000;00000.TGA");
    TTarga* p01 = ReadTarga("Data/Terrain/zzGen/Lumiere$00000;00001.TGA");
    for (int k = 0; k < 512; k += 37) {
        EXPECT_EQ(p00->GetArgb(511, k), q->GetArgb(0, k)) << k;
        EXPECT_EQ(p00->GetArgb(k, 511), p01->GetArgb(k, 0)) << k;
    }
    XalFree(p01);
    XalFree(p00);
    XalFree(q);

    // A tile corner on a portion corner reads half a texel in, not 0.
    const float half = 0.5f / 512;
    TBigTexInfoForNewDalle3D* info = TBigTexInfoForNewDalle3D::CreateForTile(*big, 16, 0);
    EXPECT_EQ(info->Portion, p10);
    EXPECT_FLOAT_EQ(info->U0, half);
    EXPECT_FLOAT_EQ(info->V0, half);
    XalFree(info);
    info = TBigTexInfoForNewDalle3D::CreateForTile(*big, 24, 8);
    EXPECT_FLOAT_EQ(info->U0, 0.5f * (1 - 1.0f / 512) + half);
    XalFree(info);
    EXPECT_FLOAT_EQ(p10->U(100 + 8000), 1 - half);
    EXPECT_FLOAT_EQ(big->OffsetScale(4000), 1 - 1.0f / 512);
    XalFree(big);
}

// Damaged generated files are cut again from their picture; without a picture, or with a
// picture that cannot be read, the load fails naming the file.
TEST_F(BigTexTest, DamagedCutsAreRebuiltAndMissingPicturesNamed) {
    WriteBitmap("Data/T/L.bmp", 64, 64, &BigTexPattern);
    const TBigTexTerrain terrain = Terrain(1000, 4);
    XalFree(TBigTexOfGameWorldNewDalle3D::Create(terrain, "Data\\T\\L.bmp", false));
    const std::string good = Read("Data/T/zzGen/L.mB16");
    ASSERT_EQ(good.size(), 56u);
    FDebug.clear();
    XalFree(TBigTexOfGameWorldNewDalle3D::Create(terrain, "Data\\T\\L.bmp", false));
    EXPECT_EQ(Count("Seam filtering done."), 0) << "a sound cut is read, not made again";
    auto with = [&](size_t at, int32_t v) {
        std::string b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"stamp only", good.substr(0, 32)},
        {"short of the sizes", good.substr(0, 50)},
        {"no portion", with(48, 0)},
        {"a negative count", with(48, -3)},
        {"more portions than any picture", with(48, 1 << 30)},
        {"portions beyond 512 pixels", with(52, 4096)},
        {"a zero size", with(52, 0)},
    };
    for (const Case& c : cases) {
        WriteBytes("Data/T/zzGen/L.mB16", c.Bytes, kOld + 120);
        FDebug.clear();
        TBigTexOfGameWorldNewDalle3D* big = TBigTexOfGameWorldNewDalle3D::Create(terrain, "Data\\T\\L.bmp", false);
        EXPECT_EQ(Count("Seam filtering done."), 1) << c.Name;
        EXPECT_EQ(big->PortionsPerSide(), 1) << c.Name;
        EXPECT_EQ(big->PortionSize(), 64) << c.Name;
        EXPECT_EQ(Read("Data/T/zzGen/L.mB16").size(), 56u) << c.Name;
        XalFree(big);
    }

    // Portion files: truncated, not a picture of the portion size, gone.
    const std::string portion = Read("Data/T/zzGen/L$00000;00000.TGA");
    ASSERT_EQ(portion.size(), 18u + 64 * 64 * 3);
    std::string otherSize = portion;
    otherSize[12] = 32;
    for (const Case& c : {Case{"a truncated portion", portion.substr(0, 1000)}, Case{"a portion of another size", otherSize},
                          Case{"a portion header only", portion.substr(0, 18)}, Case{"a missing portion", ""}}) {
        if (c.Bytes.empty()) std::filesystem::remove(Path("Data/T/zzGen/L$00000;00000.TGA"));
        else WriteBytes("Data/T/zzGen/L$00000;00000.TGA", c.Bytes, kOld + 120);
        platform::ClearFolderCache();
        FDebug.clear();
        XalFree(TBigTexOfGameWorldNewDalle3D::Create(terrain, "Data\\T\\L.bmp", false));
        EXPECT_EQ(Count("Seam filtering done."), 1) << c.Name;
        EXPECT_EQ(Read("Data/T/zzGen/L$00000;00000.TGA"), portion) << c.Name;
    }

    auto message = [&](const std::string& name) {
        try {
            XalFree(TBigTexOfGameWorldNewDalle3D::Create(terrain, name, false));
        } catch (const EXalReadError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message("Data\\T\\Absent.bmp").find("Data\\T\\Absent.bmp"), std::string::npos);
    std::string bytes = Read("Data/T/L.bmp");
    WriteBytes("Data/T/Coupe.bmp", bytes.substr(0, 100), kOld);
    EXPECT_NE(message("Data\\T\\Coupe.bmp").find("Coupe.bmp"), std::string::npos);
    WriteBytes("Data/T/Coupe.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x40\0\x40\0\x18\0", 18) + "abc", kOld);
    EXPECT_NE(message("Data\\T\\Coupe.tga").find("Coupe.tga"), std::string::npos);
    // A land texture needs the world's heights to be shaded.
    WriteTarga("Data/T/Sol.tga", *std::unique_ptr<TTarga, void (*)(TTarga*)>(Picture(8, 8, [](int, int) { return 0xFF203040u; }),
                                                                               [](TTarga* t) { XalFree(t); }),
               kOld);
    EXPECT_NE(message("Data\\T\\Sol.tga").find("Sol"), std::string::npos);
    EXPECT_FALSE(Exists("Data/T/zzGen/Sol.mB16"));
}

// Portions that each draw through one cache of a factory: made from the portion's texture,
// listed in the terrain's caches, given back with the portion.
class TBigTexCountingFactory : public IIOBjetARendreFactory {
public:
    TObjetARendreCache* CreateObjetARendre(TDXSurfaceForTextureIm*) override {
        ++Made;
        return Cache;
    }
    TObjetARendreCache* CreateSecondObjetARendre(TDXSurfaceForTextureIm*) override { return nullptr; }
    TObjetARendreCache* Cache = nullptr;
    int Made = 0;
};

class TBigTexTestCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return nullptr; }
};

TEST_F(BigTexTest, OneCachePerPortionFromTheFactory) {
    WriteBitmap("Data/T/Un.bmp", 1024, 512, &BigTexPattern);
    TBigTexCountingFactory factory;
    factory.Cache = XalNew<TBigTexTestCache>();
    const int before = factory.Cache->GetRefCount();
    TBigTexOfGameWorldNewDalle3D_OneObjetARendre* big =
        TBigTexOfGameWorldNewDalle3D_OneObjetARendre::Create(Terrain(1000, 8), "Data\\T\\Un.bmp", false, &factory);
    // A picture twice as wide as high keeps its left square.
    ASSERT_EQ(big->PortionsPerSide(), 1);
    EXPECT_EQ(big->PortionSize(), 512);
    EXPECT_EQ(factory.Made, 1);
    EXPECT_EQ(factory.Cache->GetRefCount(), before + 1);
    auto* portion = dynamic_cast<TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre*>(big->GetPortion(0, 0));
    ASSERT_NE(portion, nullptr);
    EXPECT_EQ(portion->GetObjetARendre(), factory.Cache);
    auto* caches = XalNew<TNewList>();
    big->RegisterPortionCaches(caches);
    ASSERT_EQ(caches->GetCount(), 1);
    EXPECT_EQ(caches->GetItem(0), factory.Cache);
    XalFree(caches);
    XalFree(big);
    EXPECT_EQ(factory.Cache->GetRefCount(), before);
    XalFree(factory.Cache);
}

}  // namespace
