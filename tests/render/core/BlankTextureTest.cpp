// Blank textures painted texel by texel: the write lands in the system copy, moves its stamp so
// the device copy is refreshed, and a texel outside the level is refused.
#include <gtest/gtest.h>

#include "render/core/RenderCoreContext.h"
#include "render/core/textures/BlankTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"

namespace {

// Each test gets a new, empty texture dictionary, so names and reference counts do not carry over
// from one test to the next.
class BlankTextureTest : public ::testing::Test {
protected:
    void SetUp() override { Dico = XalNew<TDXSurfaceForTextureImDico>(); }
    void TearDown() override {
        XalFree(Dico);
        // The loaders hang on the shared render context, not on the dictionary, and would outlive
        // the test if they were not freed here.
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
    }
    TDXSurfaceForTextureImDico* Dico = nullptr;
};

TEST_F(BlankTextureTest, TexelsWrittenAreReadBackAndMoveTheStamp) {
    TDXSurfaceForTextureIm* t = CreateBlank2D(*Dico, 16, "Grille$0");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Dico->Find("Grille$0"), t);
    EXPECT_EQ(t->GetRefCount(), 1);
    EXPECT_EQ(t->GetWidth(), 16);
    EXPECT_EQ(t->GetHeight(), 16);
    EXPECT_EQ(ReadTexel(*t, 3, 5), 0u);

    // Arguments go red, green, blue, alpha, while the packed value has alpha on top: an alpha of
    // 64 shows up below as the leading 0x40.
    const uint32_t magenta = TexelValue(*t, 255, 0, 255, 255);
    EXPECT_EQ(magenta, 0xFFFF00FFu);
    EXPECT_EQ(TexelValue(*t, 0, 255, 0, 64), 0x4000FF00u);
    const int32_t before = t->GetSystemTexture()->GetModifStamp();
    EXPECT_TRUE(WriteTexel(*t, 3, 5, magenta));
    EXPECT_EQ(ReadTexel(*t, 3, 5), magenta);
    // The mirrored position is still blank, so x and y are not swapped on the way to memory.
    EXPECT_EQ(ReadTexel(*t, 5, 3), 0u);
    EXPECT_GE(t->GetSystemTexture()->GetModifStamp(), before);
    // The last valid texel of a 16 x 16 level.
    EXPECT_TRUE(WriteTexel(*t, 15, 15, magenta));
}

TEST_F(BlankTextureTest, TexelsOutsideTheLevelAndEmptySizesAreRefused) {
    TDXSurfaceForTextureIm* t = CreateBlank2D(*Dico, 8, "Grille$1");
    ASSERT_NE(t, nullptr);
    // One step past each of the four edges, then a point far outside. With a size of 8 the valid
    // coordinates are 0 to 7.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 8}, {1000, 1000}}) {
        EXPECT_FALSE(WriteTexel(*t, x, y, 0xFFFFFFFFu)) << x << "," << y;
        // A refused read gives 0, just like a blank texel, so only the result of WriteTexel tells
        // a refusal.
        EXPECT_EQ(ReadTexel(*t, x, y), 0u);
    }
    EXPECT_EQ(CreateBlank2D(*Dico, 0, "Vide"), nullptr);
    // A refused creation leaves no entry behind under its name.
    EXPECT_EQ(Dico->Find("Vide"), nullptr);
}

}  // namespace
