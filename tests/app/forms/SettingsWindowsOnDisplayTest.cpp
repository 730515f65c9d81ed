/*
 * Draws two settings windows on the display over the graphic settings fixture, the first one with
 * its controller bound and its detail groups open.
 */
#include <gtest/gtest.h>

#include "app/forms/fmOptionGraphic.h"
#include "app/forms/fmSkullRingOption.h"
#include "app/graphics/GraphicSettingsFixture.h"
#include "app/graphics/MainOptionGraphicForForm.h"
#include "platform/forms/FormOnDisplay.h"

namespace {

class SettingsWindowsOnDisplay : public GraphicSettingsFixture {};

TEST_F(SettingsWindowsOnDisplay, VideoSettingsDrawsWithItsDetailGroups) {
    SetVideoSettingsModSource([] { return true; });
    // The settings are loaded before the controller binds to the window. A new preset with custom
    // settings then brings the window to its detailed height.
    TMainOptionGraphicStaticInformation::LoadVideoSettings();
    TfmOptionGraphic window;
    auto* controller = XalNew<TMainOptionGraphicForForm>();
    controller->Bind(&window, nullptr);
    ASSERT_TRUE(window.NewPresetBtn.Click());
    ASSERT_TRUE(window.CustomSettingsCB.InputChecked(true));
    EXPECT_EQ(window.Height, TfmOptionGraphic::kHeightDetailed);
    xal_test::ExpectFormDraws(window);
    // Unbound and freed while the window still exists.
    controller->Unbind();
    XalFree(controller);
}

TEST_F(SettingsWindowsOnDisplay, OlderOptionsWindowDraws) {
    TfmSkullRingOption window;
    xal_test::ExpectFormDraws(window);
}

}  // namespace
