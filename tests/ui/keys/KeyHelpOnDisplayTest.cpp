#include <gtest/gtest.h>

#include "platform/forms/FormOnDisplay.h"
#include "ui/keys/fmSkullRingHelp.h"

namespace {

// The help window drawn for real, filled on every tab and showing the Ctrl page.
TEST(KeyHelpOnDisplay, HelpWindowDraws) {
    TfmSkullRingHelp window;
    std::vector<TfmSkullRingHelp::THelpLine> lines;
    for (int32_t tab = 0; tab < 5; ++tab)
        for (int32_t i = 0; i < 30; ++i)
            lines.push_back({tab * 260 + i, "K" + std::to_string(i) + ":what key " + std::to_string(i) + " does"});
    window.FillHelp(lines);
    window.ShowPage(2);
    xal_test::ExpectFormDraws(window);
}

}  // namespace
