// The names a static shadow is generated and found under, and the size of its texture.
#include <gtest/gtest.h>

#include "render/world/shadows/StaticShadowNames.h"

namespace {

// Checks the plain functions that turn a model, heading, sun and map into the names of a shadow
// picture, and a world size into a texture side. The sun tag and the rounded heading are parts of
// the longer names, so a change to either renames the pictures.
TEST(StaticShadowNamesTest, SunTagScalesEachComponentAsTheLightGivesIt) {
    // Each component becomes 512 + 255 × c: 0.6 gives 665, -0.2 gives 461 and -0.8 gives 308.
    EXPECT_EQ(StaticShadowSunTag({0.6f, -0.2f, -0.8f}), "Sun_665_461_308");
    // Not normalised first: (2, 0, 0) and (1, 0, 0) are two suns.
    EXPECT_EQ(StaticShadowSunTag({2, 0, 0}), "Sun_1022_512_512");
    // Far below: the absolute value.
    EXPECT_EQ(StaticShadowSunTag({-3, 0, 0}), "Sun_253_512_512");
}

TEST(StaticShadowNamesTest, HeadingIsRoundedToTheGranularityAndWrapped) {
    struct TCase {
        float Heading, Granularity;
        double Named;
    };
    // A granularity of 0 means whole degrees. 352.4 / 15 = 23.49 rounds to 23, hence 345, while
    // 7.5 is a half step and goes up to 15. 359.6 rounds to 360 and wraps to 0.
    const TCase cases[] = {{352.4f, 15, 345}, {-10, 0, 350}, {359.6f, 0, 0}, {7.5f, 15, 15}, {-0.4f, 0, 0}, {720, 0, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(StaticShadowNamedHeading(c.Heading, c.Granularity), c.Named) << c.Heading << " by " << c.Granularity;
    TD3DMatrix m = MatrixRotationZ(-10 * XAL_DEG_TO_RAD);
    // The heading read from a matrix keeps its sign; wrapping to 350 happens only when it is
    // named.
    EXPECT_NEAR(StaticShadowHeadingOf(m), -10, 1e-3f);
    TD3DMatrix upright{};
    upright.m[0][2] = 1;  // the x axis points up: no heading on the ground
    EXPECT_EQ(StaticShadowHeadingOf(upright), 0);
}

TEST(StaticShadowNamesTest, NamesOfABuildingACharacterAndAForcedPicture) {
    const TStaticShadowNames b =
        StaticShadowNames("Data\\Models\\Tour.ASE", -10, 0, "Sun_665_461_308", "Arene", false, "");
    EXPECT_EQ(b.Base, "Tour_rot_350");
    EXPECT_EQ(b.Tga, "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\Arene\\Sun_665_461_308\\Tour_rot_350.tga");
    EXPECT_EQ(b.GraphicCarac, "Tour_rot_350_Sun_665_461_308_map_Arene_GraphicCarac");
    EXPECT_EQ(b.Request, "OmbreRequest/OmbreRequest_Tour_rot_350");
    EXPECT_EQ(b.Qdl, "Data\\AutoGen\\TypeWarrior\\NewGeneratedOmbre\\NoCVS\\Arene\\Sun_665_461_308\\Tour_rot_350.qdl");
    // For a character, Personnages takes the place of the map's name in the folder.
    const TStaticShadowNames c = StaticShadowNames("Soldat.ase", 352.4f, 15, "Sun_1_2_3", "Arene", true, "");
    EXPECT_EQ(c.Tga, "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\Personnages\\Sun_1_2_3\\Soldat_rot_345.tga");
    EXPECT_EQ(StaticShadowNames("Soldat.ase", 0, 0, "Sun_1_2_3", "Arene", true, "Mine.tga").Tga, "Mine.tga");
}

TEST(StaticShadowNamesTest, TextureSideIsAPowerOfTwoBetweenItsBounds) {
    // 300 / 2 = 150, brought down to 128.
    EXPECT_EQ(StaticShadowTextureSide(300, 2, 32, 256, 512), 128);
    EXPECT_EQ(StaticShadowTextureSide(0.5f, 2, 32, 256, 512), 32);
    EXPECT_EQ(StaticShadowTextureSide(100000, 2, 32, 256, 512), 256);
    // The last argument also caps the side, even when the maximum is larger.
    EXPECT_EQ(StaticShadowTextureSide(100000, 2, 32, 1024, 512), 512);
    EXPECT_EQ(StaticShadowTextureSide(0, 2, 32, 256, 512), 32);
    // Zero units per texel gives the minimum instead of a division by zero.
    EXPECT_EQ(StaticShadowTextureSide(300, 0, 32, 256, 512), 32);
}

}  // namespace
