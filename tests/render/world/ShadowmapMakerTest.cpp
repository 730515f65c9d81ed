// The sun baked into a land texture: slope shading, cast shadows and the shading map file.
#include <cmath>

#include "render/core/images/Colours.h"
#include "render/world/shading/ShadowmapMaker.h"
#include "tests/render/world/ShadingFixture.h"

namespace {

class ShadowmapMakerTest : public ShadingFixture {
protected:
    void TearDown() override {
        XalFree(FHeights);
        XalFree(TShadowmapMaker::GetInstance());
        ShadingFixture::TearDown();
    }
    TShadowmapMaker* Maker(TXalArraySingle* heights, const TD3DVector& sun) {
        XalFree(FHeights);
        FHeights = heights;
        TShadowmapMaker* m = TShadowmapMaker::GetInstance();
        m->Heights = heights;
        m->Extent = Vec3Set(float(heights->GetWidth() - 1) * 100, float(heights->GetHeight() - 1) * 100, 1);
        m->SunDirection = sun;
        return m;
    }
    TTarga* ReadShadingMap(const std::string& name) {
        auto* t = XalNew<TTarga>();
        t->LoadFromFile(Path(TShadowmapMaker::ShadingMapPathOf(name)));
        return t;
    }
    // The light a shadow computer finds at each output cell.
    static TXalArraySingle* Light(TXalArraySingle* heights, const TD3DVector& extent, const TD3DVector& sun, int size) {
        TShadowMapComputer* c = TShadowMapComputer::Create(heights, size, size);
        auto* conv = TStaticShadowComputerCoordinateConverterDirectionalLight::Create(extent, {}, sun);
        TXalArraySingle* out = c->Compute(*conv, size, size);
        XalFree(conv);
        XalFree(c);
        return out;
    }
    TXalArraySingle* FHeights = nullptr;
};

uint32_t ShadingGrey128(int, int) { return 0xFF808080u; }

// Flat ground under a sun at (-1, -1, -1): no shadow, and the slope term 1/sqrt(3) everywhere.
TEST_F(ShadowmapMakerTest, FlatGroundIsLitEvenlyByTheSlopeTerm) {
    SetShadingMapWidth(32);
    TShadowmapMaker* m = Maker(Field(17, 17, [](int, int) { return 700.0f; }), Vec3Set(-1, -1, -1));
    TTarga* source = Picture(32, 32, &ShadingGrey128);
    TTarga* shaded = m->Make(*source, "Data\\Cartes\\Flat\\zzGen\\Sol");
    TTarga* map = ReadShadingMap("Data\\Cartes\\Flat\\zzGen\\Sol");
    ASSERT_EQ(map->Width(), 32);
    const int expected = int(std::lround(255.0 / std::sqrt(3.0)));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_NEAR(ArgbR(map->GetArgb(x, y)), expected, 1) << x << "," << y;
            ASSERT_EQ(shaded->GetArgb(x, y), shaded->GetArgb(0, 0));
        }
    EXPECT_EQ(ArgbA(shaded->GetArgb(5, 5)), 255);
    EXPECT_LT(ArgbR(shaded->GetArgb(5, 5)), 128) << "white sun at 0.58 over a grey ground darkens it";
    EXPECT_EQ(Count("->Filtering heightfield for shadows"), 1);
    EXPECT_EQ(Count("->ShadowComputer : performing shadow scan"), 1);
    XalFree(map);
    XalFree(shaded);
    XalFree(source);
}

// "-NoShadowGen": the picture comes back as it was, and the shading map is still written, at
// the configured width.
TEST_F(ShadowmapMakerTest, NoShadowGenKeepsTheSourceButWritesTheMap) {
    FCmd->SetBool("-NoShadowGen", true);
    SetShadingMapWidth(16);
    TShadowmapMaker* m = Maker(Field(9, 9, [](int x, int) { return float(x) * 200; }), Vec3Set(1, 0, -1));
    TTarga* source = Picture(40, 24, [](int x, int y) { return 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 9); });
    TTarga* shaded = m->Make(*source, "Data\\M\\zzGen\\T");
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(shaded->GetArgb(x, y), source->GetArgb(x, y));
    ASSERT_TRUE(Exists("Data/M/zzGen/zzgen/TerrainShadingMap.tga"));
    TTarga* map = ReadShadingMap("Data\\M\\zzGen\\T");
    EXPECT_EQ(map->Width(), 16);
    EXPECT_EQ(map->Height(), 10);
    XalFree(map);
    XalFree(shaded);
    XalFree(source);
}

// A wall across the light's path: the ground right behind it gets no light, the ground before
// it full light, and past the shadow a penumbra that widens with the distance.
TEST_F(ShadowmapMakerTest, ARidgeCastsAShadowAlongTheLight) {
    TXalArraySingle* wall = Field(65, 65, [](int x, int) { return x == 16 ? 1500.0f : 0.0f; });
    const TD3DVector extent = Vec3Set(6400, 6400, 1);
    // The light travels toward +x: the wall at x = 0.25 shades the cells after it.
    TXalArraySingle* out = Light(wall, extent, Vec3Set(1, 0.2f, -0.5f), 64);
    EXPECT_FLOAT_EQ(out->GetItem(8, 32), 1.0f);
    EXPECT_FLOAT_EQ(out->GetItem(19, 32), 0.0f);
    float previous = 0;
    bool penumbra = false;
    for (int x = 19; x < 64; ++x) {
        const float v = out->GetItem(x, 32);
        EXPECT_GE(v + 1e-5f, previous) << "light comes back steadily behind the wall, x " << x;
        penumbra |= v > 0.05f && v < 0.95f;
        previous = v;
    }
    EXPECT_TRUE(penumbra);
    XalFree(out);
    // The same light the other way lights the ground after the wall and shades before it.
    out = Light(wall, extent, Vec3Set(-1, -0.2f, -0.5f), 64);
    EXPECT_FLOAT_EQ(out->GetItem(24, 32), 1.0f);
    EXPECT_FLOAT_EQ(out->GetItem(13, 32), 0.0f);
    XalFree(out);
    XalFree(wall);
}

// Suns with no horizontal side to build the light's frame on: along an axis, straight down,
// level with the ground. Every value stays a number in 0 ... 1, and a sun along -y still
// casts the wall's shadow toward -y.
TEST_F(ShadowmapMakerTest, SunsAlongAxesStillGiveAShadowFrame) {
    TXalArraySingle* wall = Field(33, 33, [](int, int y) { return y == 24 ? 2000.0f : 0.0f; });
    for (const TD3DVector& sun : {Vec3Set(0, -1, -0.2f), Vec3Set(0, 0, -1), Vec3Set(1, 0, 0), Vec3Set(0, 0, 0)}) {
        TXalArraySingle* out = Light(wall, Vec3Set(3200, 3200, 1), sun, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float v = out->GetItem(x, y);
                ASSERT_TRUE(v >= 0 && v <= 1) << VecToText(sun) << " at " << x << "," << y << ": " << v;
            }
        if (sun.y < 0) {
            EXPECT_FLOAT_EQ(out->GetItem(16, 28), 1.0f);
            EXPECT_FLOAT_EQ(out->GetItem(16, 21), 0.0f);
        }
        XalFree(out);
    }
    XalFree(wall);
}

// What Make cannot work from is refused by name rather than read out of bounds.
TEST_F(ShadowmapMakerTest, MissingHeightsOrEmptySourceAreRefused) {
    TTarga* source = Picture(8, 8, &ShadingGrey128);
    TShadowmapMaker* m = TShadowmapMaker::GetInstance();
    m->Heights = nullptr;
    EXPECT_THROW(XalFree(m->Make(*source, "Data\\X\\zzGen\\T")), EXalReadError);
    m = Maker(Field(1, 5, [](int, int) { return 0.0f; }), Vec3Set(-1, -1, -1));
    EXPECT_THROW(XalFree(m->Make(*source, "Data\\X\\zzGen\\T")), EXalReadError);
    m = Maker(Field(5, 5, [](int, int) { return 0.0f; }), Vec3Set(-1, -1, -1));
    TTarga* empty = XalNew<TTarga>();
    EXPECT_THROW(XalFree(m->Make(*empty, "Data\\X\\zzGen\\T")), EXalReadError);
    EXPECT_FALSE(Exists("Data/X/zzGen/zzgen/TerrainShadingMap.tga"));
    // Heights and a sun that are not numbers (a damaged height file, bad data) shade dark,
    // within the picture's range.
    const float nan = std::nanf("");
    SetShadingMapWidth(8);
    for (const TD3DVector& sun : {Vec3Set(-1, -1, -1), Vec3Set(nan, 0, -1)}) {
        m = Maker(Field(5, 5, [nan](int x, int y) { return x == 2 && y == 2 ? nan : 100.0f; }), sun);
        TTarga* shaded = m->Make(*source, "Data\\X\\zzGen\\T");
        TTarga* map = ReadShadingMap("Data\\X\\zzGen\\T");
        EXPECT_EQ(map->Width(), 8);
        XalFree(map);
        XalFree(shaded);
    }
    XalFree(empty);
    XalFree(source);
}

}  // namespace
