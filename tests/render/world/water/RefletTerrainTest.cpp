// The land as the reflection draws it: tiles at or above the water whole, tiles crossing it
// cut at the water plane, tiles under it left out; a terrain all under water draws nothing.
#include <cstring>

#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "render/world/water/GameWorld_NewDalle3D_Reflet.h"
#include "tests/render/world/water/WaterFixture.h"

namespace {

class RefletTerrainTest : public WaterFixture {
protected:
    void SetUp() override {
        WaterFixture::SetUp();
        // The land's lightmap: a bitmap is cut as it is, with no shading.
        TBitmapImage b;
        b.SetSize(64, 64, 24);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) b.SetPixel(x, y, TBitmapRGB{90, 120, 60});
        const std::string p = FRoot + "Data/Map/Lumiere.bmp";
        b.SaveToFile(p);
        ASSERT_TRUE(platform::SetModifiedTime(p, kOld));
        platform::ClearFolderCache();
    }
    TGameWorld_NewDalle3D_Reflet* Build() {
        auto* w = XalNew<TGameWorld_NewDalle3D_Reflet>();
        w->SuperCamera = FCamera;
        w->XalViewPort = FViewport;
        w->CreateReflet(FHeights, kWater, "Data\\Map\\Lumiere.bmp", FLayer, 2, 0, "Data/Map/TerrainReflet.SIN",
                        "Data/Map/Terrain.IFF", nullptr, 4, 4000, 0, 0);
        return w;
    }
};

TEST_F(RefletTerrainTest, KeepsTheLandAboveTheWaterOnly) {
    // Sample x = 8 exactly at the water: the tile of samples 8..12 is at or above it, whole;
    // the one of samples 4..8 rises from the seabed above the water at x = 7 and is cut.
    SetField([](int x, int) { return x < 7 ? 0.0f : x == 7 ? 150.0f : x == 8 ? kWater : 200.0f; });
    TGameWorld_NewDalle3D_Reflet* w = Build();
    EXPECT_TRUE(w->Enabled);
    w->FrameUpdate();
    int under = 0, crossing = 0, above = 0;
    for (TSuperNewDalle3D* d : w->GetNewZoneVisible_Calculator()->VisibleDalles()) {
        float lo, hi;
        w->DalleRange(d, lo, hi);
        if (lo >= kWater)
            ++above;
        else if (hi > kWater)
            ++crossing;
        else
            ++under;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(crossing, 0);
    EXPECT_GT(under, 0);
    EXPECT_EQ(w->WholeDalles, above);
    EXPECT_EQ(w->ClippedDalles, crossing);
    EXPECT_EQ(w->DrawnDalles, above + crossing);
    // A crossing tile keeps no vertex below the water.
    for (TSuperNewDalle3D* d : w->Dalles()) {
        if (d->Column != 1 || !d->Recorder) continue;
        EXPECT_GT(d->Recorder->IndexCount, 0);
        for (int32_t i = 0; i < d->Recorder->VertexCount; ++i) {
            float z;
            std::memcpy(&z, d->Recorder->GetVertex(i) + 8, 4);
            EXPECT_GE(z, kWater - 0.01f);
        }
    }
    XalFree(w);
}

TEST_F(RefletTerrainTest, ATerrainAllUnderWaterDrawsNothing) {
    SetField([](int, int) { return 20.0f; });
    TGameWorld_NewDalle3D_Reflet* w = Build();
    w->FrameUpdate();
    EXPECT_FALSE(w->GetNewZoneVisible_Calculator()->VisibleDalles().empty());
    EXPECT_EQ(w->DrawnDalles, 0);
    for (TSuperNewDalle3D* d : w->Dalles()) EXPECT_EQ(d->Recorder, nullptr);
    XalFree(w);
}

}  // namespace
