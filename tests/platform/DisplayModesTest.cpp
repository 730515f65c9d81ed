/*
 * Checks how display modes are parsed, sorted and chosen, which modes are listed without a
 * display, and where the machine facts come from. DisplayModes gives the headless list unless a
 * test list is installed, and the headless list itself is fixed unless the screen variable names a
 * size. These overrides and the facts source last beyond a single call, so each test clears what
 * it sets.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/DisplayModes.h"
#include "platform/MachineFacts.h"

namespace {

using platform::TDisplayMode;

TEST(DisplayModes, ModeTextsParseOnlyWhenWhole) {
    const struct {
        const char* Text;
        bool Ok;
        TDisplayMode Mode;
    } cases[] = {
        {"1024x768x32", true, {1024, 768, 32}},
        {"640x480x16", true, {640, 480, 16}},
        {"1024x768", false, {}},
        {"1024x768x", false, {}},
        {"x768x32", false, {}},
        {"1024x-768x32", false, {}},
        {"1024x768x32x5", false, {}},
        {"99999999999x1x1", false, {}},
        {"", false, {}},
    };
    for (const auto& k : cases) {
        // Starts with values found in no case, so that a refused text can be seen to leave the
        // output untouched. Refused are missing, extra or negative parts and a number too large,
        // such as 99999999999.
        TDisplayMode m{1, 2, 3};
        EXPECT_EQ(platform::ParseModeText(k.Text, m), k.Ok) << k.Text;
        EXPECT_EQ(m, (k.Ok ? k.Mode : TDisplayMode{1, 2, 3})) << k.Text;
    }
    EXPECT_EQ(platform::ModeText({800, 600, 16}), "800x600x16");
}

TEST(DisplayModes, ListsAreSortedOnceEachAndHeadlessIsFixed) {
    std::vector<TDisplayMode> modes = {{1024, 768, 32}, {800, 600, 32}, {1024, 768, 16}, {800, 600, 32}, {1024, 600, 32}};
    // Orders by width, then height, then depth, and drops the second 800x600x32. Height decides
    // before depth, so 1024x600x32 comes before 1024x768x16.
    platform::SortModes(modes);
    EXPECT_EQ(modes, (std::vector<TDisplayMode>{{800, 600, 32}, {1024, 600, 32}, {1024, 768, 16}, {1024, 768, 32}}));

    // The test environment runs headless.
    const std::vector<TDisplayMode> headless = platform::HeadlessDisplayModes();
    EXPECT_EQ(platform::DisplayModes(), headless);
    ASSERT_FALSE(headless.empty());
    EXPECT_EQ(platform::DisplayModeTexts().front(), "640x480x16");
    // An installed list replaces the headless one completely; the empty list further down removes
    // it again.
    platform::SetDisplayModesForTest({{800, 600, 16}});
    EXPECT_EQ(platform::DisplayModeTexts(), (std::vector<std::string>{"800x600x16"}));
    platform::SetDisplayModesForTest({});
    EXPECT_EQ(platform::DisplayModes(), headless);
}

TEST(DisplayModes, AHeadlessScreenListsItsOneSizeAndTheSettingsComeToIt) {
    // Read before the variable is set, to compare with the list that unusable values must give.
    const std::vector<TDisplayMode> fixed = platform::HeadlessDisplayModes();
    ::setenv(platform::kHeadlessScreenVariable, "1280x1024", 1);
    const std::vector<TDisplayMode> screen = platform::HeadlessDisplayModes();
    // One screen size gives two modes, one for each depth, 16 and 32.
    EXPECT_EQ(screen, (std::vector<TDisplayMode>{{1280, 1024, 16}, {1280, 1024, 32}}));
    // The game's default settings ask for 1024 x 768: they get the screen.
    EXPECT_EQ(platform::NearestMode(screen, {1024, 768, 32}), (TDisplayMode{1280, 1024, 32}));
    // A depth given too is taken for the size alone; what names no size leaves the fixed list.
    ::setenv(platform::kHeadlessScreenVariable, "800x600x16", 1);
    EXPECT_EQ(platform::HeadlessDisplayModes(), (std::vector<TDisplayMode>{{800, 600, 16}, {800, 600, 32}}));
    // A missing or zero height or width, a negative number or a fourth part makes the whole value
    // unusable; no part of it is taken.
    for (const char* bad : {"big", "1280", "1280x", "0x768", "-1x768", "1280x1024x32x2"}) {
        ::setenv(platform::kHeadlessScreenVariable, bad, 1);
        EXPECT_EQ(platform::HeadlessDisplayModes(), fixed) << bad;
    }
    ::unsetenv(platform::kHeadlessScreenVariable);
    EXPECT_EQ(platform::HeadlessDisplayModes(), fixed);
}

TEST(DisplayModes, NearestModePrefersDistanceThenDepthThenOrder) {
    const std::vector<TDisplayMode> modes = {{640, 480, 16}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}};
    EXPECT_EQ(platform::NearestMode(modes, {1000, 700, 32}), (TDisplayMode{1024, 768, 32}));
    EXPECT_EQ(platform::NearestMode(modes, {800, 600, 32}), (TDisplayMode{800, 600, 32}));
    // Both 800x600 modes are 8 bits away from 24, so the one listed first wins.
    EXPECT_EQ(platform::NearestMode(modes, {800, 600, 24}), (TDisplayMode{800, 600, 16}));
    // Size counts before depth: 640x480 is nearest to 1x1 and is chosen although it has 16 bits
    // and 32 were asked for.
    EXPECT_EQ(platform::NearestMode(modes, {1, 1, 32}), (TDisplayMode{640, 480, 16}));
}

TEST(MachineFacts, HeadlessFactsAnswerUnlessASourceIsInstalled) {
    EXPECT_EQ(platform::MachineFacts().AdapterDescription, platform::HeadlessMachineFacts().AdapterDescription);
    // The source is a function that supplies the facts when they are asked for. An empty function,
    // set below, brings the headless facts back.
    platform::SetMachineFactsSource([] {
        platform::TMachineFacts f;
        f.AdapterDescription = "Fake";
        return f;
    });
    EXPECT_EQ(platform::MachineFacts().AdapterDescription, "Fake");
    platform::SetMachineFactsSource({});
    EXPECT_GT(platform::MachineFacts().VideoMemoryBytes, 0);
}

}  // namespace
