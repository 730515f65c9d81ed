// Step tables: steps run in order, the unfilled ones are reported and listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/XalCluster.h"
#include "game/ModuleSteps.h"
#include "platform/DebugOutput.h"

namespace {

// Runs one small step table on a plain module and checks both outlets for a step that has no
// function: the text sent to the debug sink during the run, and the list drawn from registered
// tables. Filled steps append to gDone, so its contents show which of them ran and in what order.
std::vector<std::string> gDone;

const TModuleStep kSteps[] = {
    {"first", 3, [](TXalCluster&) { gDone.push_back("first"); }},
    {"TWaiting", 10, nullptr},
    {"last", 3, [](TXalCluster& m) { gDone.push_back("last of " + m.ClassName()); }},
};
// The pending list prefixes a step with this registered name, while a run uses the module's
// ClassName(), so the same TWaiting row appears below under two owners.
const TModuleStepRegistrar kRegistrar{"TTestStepModule", kSteps};

TEST(ModuleSteps, RunInOrderReportingTheStepsThatWaitAndListThem) {
    std::vector<std::string> messages;
    platform::SetDebugOutputOn(true);
    // The lambda captures nothing, so the vector travels as ctx; the sink is cleared before the
    // vector goes out of scope.
    platform::SetDebugSink(
        [](std::string_view, std::string_view text, void* ctx) {
            static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
        },
        &messages);
    auto* module = XalNew<TXalCluster>();
    RunModuleSteps(*module, kSteps);
    XalFree(module);
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(false);

    EXPECT_EQ(gDone, (std::vector<std::string>{"first", "last of TXalCluster"}));
    const std::string expected =
        "Pending step : TXalCluster : TWaiting (subsystem 10, in-game interface, input and text)";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), expected), 1);
    const auto pending = PendingModuleSteps();
    EXPECT_NE(std::find(pending.begin(), pending.end(),
                        "Pending step : TTestStepModule : TWaiting (subsystem 10, in-game interface, input and text)"),
              pending.end());
    EXPECT_STREQ(SubsystemName(0), "?");
    EXPECT_STREQ(SubsystemName(14), "?");
}

}  // namespace
