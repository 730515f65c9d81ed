// The water plane and its mirror camera; the ocean's colour grid from the sea picture, its
// stream form and its generated file, damaged forms included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/object/XalException.h"
#include "platform/Stream.h"
#include "render/core/images/Colours.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/water/SuperCameraNavigator_Miroir.h"
#include "render/world/water/XalArrayD3DColor.h"
#include "render/world/water/XalPlan3D.h"
#include "tests/render/world/ShadingFixture.h"

namespace {

void ExpectNear(const TD3DVector& a, const TD3DVector& b) {
    // Normalising and trigonometry leave small rounding errors, so components are compared within
    // 0.0001.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(WaterPlane, ReflectsPointsAndVectorsInAnyPlane) {
    // The normal need not have length 1: 7 is brought to 1.
    TXalPlan3D plane({0, 0, 500}, {0, 0, 7});
    ExpectNear(plane.Normal(), {0, 0, 1});
    // The point is 300 above the plane at 500 and lands 300 below it. A direction has no place, so
    // for the vector the plane's height does not enter and just z changes sign.
    ExpectNear(plane.ReflectPoint({10, 20, 800}), {10, 20, 200});
    ExpectNear(plane.ReflectVector({1, 2, 3}), {1, 2, -3});
    // A slanted plane through the origin: x = y mirrors x and y.
    plane.SetPlane({0, 0, 0}, {1, -1, 0});
    // The unit normal is (1, −1, 0) / √2 and the point lies √2 from the plane, so it moves back by
    // twice that along the normal: (3, 1) − (2, −2) = (1, 3).
    ExpectNear(plane.ReflectPoint({3, 1, 5}), {1, 3, 5});
    // A null normal would give no plane: the previous one stays.
    plane.SetPlane({0, 0, 0}, {0, 0, 0});
    ExpectNear(plane.ReflectPoint({3, 1, 5}), {1, 3, 5});
}

TEST(WaterPlane, MirrorCameraFollowsTheSourceUpsideDown) {
    auto* viewport = XalNew<TXalViewport>(640u, 480u);
    const float a = 30.0f * XAL_DEG_TO_RAD;
    auto* source = XalNew<TSuperCameraNavigator>(TD3DVector{0, 0, 10}, TD3DVector{std::cos(a), 0, -std::sin(a)}, kVecZ,
                                                 2.0f, 5000.0f, 0.9f, viewport);
    auto* plane = XalNew<TXalPlan3D>(TD3DVector{0, 0, 0}, kVecZ);
    auto* mirror = XalNew<TSuperCameraNavigator_Miroir>(source, viewport, 0.9f, plane);
    // Building the mirror already places it, before any BeforeRender: height 10 becomes −10 and a
    // look 30° down becomes 30° up.
    ExpectNear(mirror->GetPosition(), {0, 0, -10});
    ExpectNear(mirror->GetDirection(), {std::cos(a), 0, std::sin(a)});
    EXPECT_NE(mirror->GetCameraMiroir(), source->GetCameraMiroir());
    EXPECT_FLOAT_EQ(mirror->GetFrontClipping(), 2.0f);
    EXPECT_FLOAT_EQ(mirror->GetBackClipping(), 5000.0f);

    // Each turn it takes the source's new place and projection.
    source->SetPosition({100, 50, 40});
    source->SetClippingPlanes(5.0f, 8000.0f);
    // The source has changed since the mirror was built; this call takes over its new state,
    // reflected: height 40 becomes −40.
    mirror->BeforeRender();
    ExpectNear(mirror->GetPosition(), {100, 50, -40});
    EXPECT_FLOAT_EQ(mirror->GetFrontClipping(), 5.0f);
    EXPECT_FLOAT_EQ(mirror->GetAspect(), source->GetAspect());
    // The mirror was built on the source, viewport and plane, and the source on the viewport, so
    // the users go before what they use.
    XalFree(mirror);
    XalFree(plane);
    XalFree(source);
    XalFree(viewport);
}

TEST(OceanColorGrid, BuiltFromTheRedChannelOfTheSeaPicture) {
    TTarga* black = TTarga::CreateSize(2, 2);
    TXalArrayD3DColor* grid = TXalArrayD3DColor::CreateFromTarga(*black);
    // The grid has one row and one column more than the picture has pixels each way.
    ASSERT_EQ(grid->Rows(), 3);
    ASSERT_EQ(grid->Columns(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(grid->GetColor(r, c), PackARGB(192, 192, 192, 255));
    XalFree(grid);

    // Rows follow x, columns y; green and blue play no part.
    TTarga* sea = TTarga::CreateSize(3, 2);
    sea->SetArgb(2, 1, PackARGB(128, 40, 250, 255));
    sea->SetArgb(0, 1, PackARGB(0, 255, 255, 255));
    grid = TXalArrayD3DColor::CreateFromTarga(*sea);
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->Columns(), 3);
    // Red goes into the alpha of a white colour; red 0 is a case of its own, an opaque grey of
    // 192.
    EXPECT_EQ(grid->GetColor(2, 1), PackARGB(255, 255, 255, 128));
    EXPECT_EQ(grid->GetColor(0, 1), PackARGB(192, 192, 192, 255));
    // Outside the grid: nothing read, nothing written.
    EXPECT_EQ(grid->GetColor(4, 0), 0u);
    grid->SetColor(-1, 0, 1);
    auto* empty = XalNew<TXalArrayD3DColor>();
    // Subtracting an empty grid's size leaves the cells: 4 bytes * 4 rows * 3 columns = 48.
    EXPECT_EQ(grid->GetMemorySize() - empty->GetMemorySize(), 4 * 4 * 3);
    XalFree(empty);
    XalFree(grid);
    XalFree(sea);
    XalFree(black);
}

TEST(OceanColorGrid, StreamRoundTripAndDamagedStreams) {
    // The fill colour stands between the rows and the columns in the argument list.
    auto* grid = XalNew<TXalArrayD3DColor>(2, 0x11223344u, 3);
    grid->SetColor(1, 2, 0xAABBCCDDu);
    TMemoryStream s;
    grid->WriteToStream(s);
    ASSERT_EQ(s.GetSize(), 8 + 4 * 2 * 3);
    int32_t head[2];
    std::memcpy(head, s.Memory(), 8);
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], 3);
    s.SetPosition(0);
    TXalArrayD3DColor* back = TXalArrayD3DColor::CreateFromStream(s);
    EXPECT_EQ(back->GetColor(1, 2), 0xAABBCCDDu);
    EXPECT_EQ(back->GetColor(0, 0), 0x11223344u);
    // The stream holds the sizes and the cells but no fill colour, so a grid read back has 0 there
    // and Fill wipes its cells to 0.
    EXPECT_EQ(back->FillColor(), 0u);
    back->Fill();
    EXPECT_EQ(back->GetColor(1, 2), 0u);
    XalFree(back);
    XalFree(grid);

    struct Case {
        const char* name;
        int32_t rows, columns;
        int32_t colourBytes;
    };
    // The short rows give 20 of 24 colour bytes. The huge grid would take 8000 * 8000 * 4 = 256
    // million bytes where 16 follow, so the header's sizes must be held against the data present.
    for (const Case& c : {Case{"short rows", 2, 3, 20}, Case{"negative size", -1, 3, 0},
                          Case{"huge sizes, few bytes", 8000, 8000, 16}, Case{"header cut", 0, 0, -6}}) {
        TMemoryStream d;
        const int32_t h[2] = {c.rows, c.columns};
        // A negative colourBytes shortens the header: −6 writes 2 of its 8 bytes, and the loop
        // below then adds nothing.
        d.Write(h, c.colourBytes < 0 ? size_t(8 + c.colourBytes) : 8);
        for (int32_t i = 0; i < c.colourBytes; ++i) d.Write("x", 1);
        d.SetPosition(0);
        try {
            XalFree(TXalArrayD3DColor::CreateFromStream(d));
            ADD_FAILURE() << c.name << ": read";
        } catch (const EXalReadError& e) {
            EXPECT_STREQ(e.what(), "EReadError sur flux") << c.name;
        }
    }
}

class OceanColorGridFile : public ShadingFixture {};

TEST_F(OceanColorGridFile, GeneratedThenReadThenRebuiltWhenDamaged) {
    TTarga* sea = Picture(4, 4, [](int x, int) { return x == 3 ? PackARGB(200, 0, 0, 255) : PackARGB(0, 0, 90, 255); });
    WriteTarga("Data/Cartes/Mer/Mer.tga", *sea, kOld);
    XalFree(sea);
    // Starts true so that the false checked below must come from LoadGrid.
    bool cached = true;
    TXalArrayD3DColor* grid = TXalOceanXalArrayD3DColorLoader::LoadGrid("Data\\Cartes\\Mer\\Mer.tga", &cached);
    EXPECT_FALSE(cached);
    ASSERT_EQ(grid->Rows(), 5);
    EXPECT_EQ(grid->GetColor(3, 2), PackARGB(255, 255, 255, 200));
    XalFree(grid);
    ASSERT_TRUE(Exists("Data/Cartes/Mer/zzGen/Mer.d3dc"));
    const std::string file = Read("Data/Cartes/Mer/zzGen/Mer.d3dc");
    // The tag sits after four bytes that are not checked here.
    EXPECT_EQ(file.substr(4, 5), "Rud 1");

    grid = TXalOceanXalArrayD3DColorLoader::LoadGrid("Data\\Cartes\\Mer\\Mer.tga", &cached);
    EXPECT_TRUE(cached);
    EXPECT_EQ(grid->GetColor(3, 2), PackARGB(255, 255, 255, 200));
    XalFree(grid);

    // A cut generated file is made again, never read short.
    WriteBytes("Data/Cartes/Mer/zzGen/Mer.d3dc", file.substr(0, file.size() - 7), kOld);
    grid = TXalOceanXalArrayD3DColorLoader::LoadGrid("Data\\Cartes\\Mer\\Mer.tga", &cached);
    EXPECT_FALSE(cached);
    EXPECT_EQ(grid->Rows(), 5);
    EXPECT_EQ(grid->GetColor(3, 2), PackARGB(255, 255, 255, 200));
    XalFree(grid);

    // A picture that is not one is an error naming it.
    WriteBytes("Data/Cartes/Mer/Faux.tga", "not a picture", kOld);
    try {
        XalFree(TXalOceanXalArrayD3DColorLoader::LoadGrid("Data\\Cartes\\Mer\\Faux.tga"));
        ADD_FAILURE() << "read";
    } catch (const EXalReadError& e) {
        // Here the message must contain the file's name, unlike the stream errors above, which
        // share one fixed text.
        EXPECT_NE(std::string(e.what()).find("Faux.tga"), std::string::npos) << e.what();
    }
}

}  // namespace
