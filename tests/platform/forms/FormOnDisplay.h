#pragma once
// For tests that open a window on a display (run under xvfb-run by the on-display suite): draws
// a form for a few frames through the ImGui form service and closes it.

#include <gtest/gtest.h>

#include <string>

#include "platform/Dialog.h"
#include "platform/forms/FormLayout.h"
#include "platform/forms/ImGuiForms.h"

namespace xal_test {

inline void ExpectFormDraws(platform::forms::TForm& form, int frames = 3) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    platform::forms::TImGuiForms host;
    std::string error;
    ASSERT_TRUE(host.DrawFrames(form, frames, &error)) << form.Name() << ": " << error;
    EXPECT_FALSE(form.Visible()) << form.Name();
    // The window stays within the screen, frame included.
    const auto& drawn = host.LastDrawn();
    const platform::forms::TFormSize room =
        platform::forms::RoomOnScreen(form, {drawn.ScreenWidth, drawn.ScreenHeight});
    EXPECT_GT(drawn.Width, 0) << form.Name();
    EXPECT_LE(drawn.Width, room.Width) << form.Name();
    EXPECT_LE(drawn.Height, room.Height) << form.Name();
}

}  // namespace xal_test
