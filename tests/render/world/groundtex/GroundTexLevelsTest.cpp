// A ground texture's colour and levels: repaired values with their messages, and the halt
// when it has no first texture.
#include <gtest/gtest.h>

#include "foundation/object/XalException.h"
#include "platform/Dialog.h"
#include "render/world/groundtex/GroundTexLevels.h"

namespace {

TEST(GroundTexLevelsTest, ColourOfZeroIsOpaqueWhiteAndAComponentOutOfRangeIsRepaired) {
    platform::TScopedDialogs dialogs;
    int32_t r = 0, g = 0, b = 0, a = 0;
    // All four components at zero count as a colour not given: the result is opaque white, and no
    // message is shown.
    EXPECT_EQ(CheckGroundTexColour("Tache", r, g, b, a), 0xFFFFFFFFu);
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    r = 300, g = 10, b = 20, a = -1;
    // Red 300 is brought to 255, and alpha -1 also becomes 255 rather than 0. With 10 = 0x0A and
    // 20 = 0x14 the packed ARGB value is 0xFFFF0A14.
    EXPECT_EQ(CheckGroundTexColour("Tache", r, g, b, a), 0xFFFF0A14u);
    ASSERT_EQ(dialogs.Headless.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Headless.Shown()[0].Text, "Composante rouge [300] de Tache incorrect.");
    EXPECT_EQ(dialogs.Headless.Shown()[1].Text, "Composante alpha [-1] de Tache incorrect.");
    // The components are passed by reference, so the caller's own value is repaired too.
    EXPECT_EQ(r, 255);
}

TEST(GroundTexLevelsTest, DistancesAreRepairedAndEmptyTexturesTakeThePreviousLevels) {
    platform::TScopedDialogs dialogs;
    TGroundTexLevelInput in;
    in.Name = "Tache";
    in.TexLod0 = "a.tga";
    in.DistanceMaxLod0 = 100;
    in.TexLod1 = "b.tga";
    in.DistanceMaxLod1 = 50;
    in.DistanceMaxLod2 = 500;
    TGroundTexLevelPlan plan = PlanGroundTexLevels(in);
    ASSERT_EQ(plan.Levels.size(), 3u);
    // Each distance must exceed the one before; 50 does not exceed 100, so it becomes 100 + 1.
    EXPECT_EQ(plan.Levels[1].Distance, 101);
    EXPECT_EQ(dialogs.Headless.Shown().at(0).Text, "DistanceMaxLod1 [50] de Tachedevrait être supérieur à : 100");
    // Level 2 was given a distance only, which is enough to keep it, with level 1's texture.
    EXPECT_EQ(plan.Levels[2].Texture, "b.tga");
    EXPECT_EQ(plan.Levels[2].Distance, 500);

    in.DistanceMaxLod0 = -3;
    in.TexLod1.clear();
    in.DistanceMaxLod1 = 0;
    in.DistanceMaxLod2 = 0;
    dialogs.Headless.ClearShown();
    plan = PlanGroundTexLevels(in);
    // With neither texture nor distance, levels 1 and 2 vanish. Level 0 is held to the same rule
    // against a floor of 0, so -3 becomes 1.
    ASSERT_EQ(plan.Levels.size(), 1u);
    EXPECT_EQ(plan.Levels[0].Distance, 1);
    EXPECT_EQ(dialogs.Headless.Shown().at(0).Text, "DistanceMaxLod0 [-3] de [Tache] devrait être supérieur à : 0");
}

TEST(GroundTexLevelsTest, NoFirstTextureEndsTheGameAfterItsBox) {
    platform::TScopedDialogs dialogs;
    TGroundTexLevelInput in;
    in.Name = "Vide";
    EXPECT_THROW(PlanGroundTexLevels(in), EQuitGame);
    EXPECT_EQ(dialogs.Headless.Last().Text, "Il faut au moins remplir Tex0 de Vide");
}

}  // namespace
