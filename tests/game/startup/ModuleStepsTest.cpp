// Step tables: steps run in order, each by its own routine or by the one a library bound by
// name; the unfilled ones are reported and listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "app/modules/XalCluster_Application.h"
#include "foundation/object/XalException.h"
#include "game/startup/LibraryRegistration.h"
#include "game/modules/XalCluster_Son.h"
#include "platform/DebugOutput.h"
#include "tests/example_steps/ExampleSoundSteps.h"

namespace {

std::vector<std::string> gDone;

void BoundLast(TXalCluster& m) { gDone.push_back("bound last of " + m.ClassName()); }
void Other(TXalCluster&) {}

const TModuleStep kSteps[] = {
    {"first", 3, [](TXalCluster&) { gDone.push_back("first"); }},
    {"TWaiting", 10},
    {"TBoundByName", 3},
};
const TModuleStepRegistrar kRegistrar{"TTestStepModule", kSteps};

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The developer messages sent while it lives.
class TCapturedMessages {
public:
    TCapturedMessages() {
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
            },
            &Lines);
    }
    ~TCapturedMessages() {
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
    }
    std::vector<std::string> Lines;
};

TEST(ModuleSteps, RunInOrderByOwnOrBoundRoutineReportingTheStepsThatWait) {
    gDone.clear();  // a repeated run starts from nothing
    TModuleStepRegistry registry;
    registry.Bind("TBoundByName", 3, &BoundLast);
    TCapturedMessages messages;
    auto* module = XalNew<TXalCluster>();
    RunModuleSteps(*module, kSteps, &registry);
    gDone.push_back("-");
    RunModuleSteps(*module, kSteps, nullptr);
    XalFree(module);

    EXPECT_EQ(gDone, (std::vector<std::string>{"first", "bound last of TXalCluster", "-", "first"}));
    const std::string waiting =
        "Pending step : TXalCluster : TWaiting (subsystem 10, in-game interface, input and text)";
    EXPECT_EQ(std::count(messages.Lines.begin(), messages.Lines.end(), waiting), 2);
    EXPECT_EQ(std::count(messages.Lines.begin(), messages.Lines.end(),
                         "Pending step : TXalCluster : TBoundByName (subsystem 3, application framework and game shell)"),
              1);
    const auto withBinding = PendingModuleSteps(&registry);
    EXPECT_TRUE(Contains(withBinding, "Pending step : TTestStepModule : TWaiting (subsystem 10, in-game interface, input and text)"));
    EXPECT_FALSE(Contains(withBinding, "Pending step : TTestStepModule : TBoundByName (subsystem 3, application framework and game shell)"));
    EXPECT_TRUE(Contains(PendingModuleSteps(nullptr), "Pending step : TTestStepModule : TBoundByName (subsystem 3, application framework and game shell)"));
    EXPECT_STREQ(SubsystemName(0), "?");
    EXPECT_STREQ(SubsystemName(14), "?");
}

TEST(ModuleSteps, AStepClaimedTwiceAndABindingThatFillsNothingAreFaults) {
    TModuleStepRegistry registry;
    registry.Bind("TBoundByName", 3, &BoundLast);
    registry.Bind("TBoundByName", 3, &BoundLast);  // the same binding again: harmless
    EXPECT_THROW(registry.Bind("TBoundByName", 3, &Other), EXalError);
    EXPECT_THROW(registry.Bind("TBoundByName", 5, &BoundLast), EXalError);
    EXPECT_THROW(registry.Bind("TWaiting", 10, nullptr), EXalError);
    EXPECT_TRUE(StepBindingProblems(registry).empty());

    registry.Bind("TWaitng", 10, &Other);  // misspelt
    registry.Bind("TWaiting", 4, &Other);  // the table says subsystem 10
    EXPECT_EQ(StepBindingProblems(registry),
              (std::vector<std::string>{
                  "Step [TWaiting] of TTestStepModule belongs to subsystem 10 but subsystem 4 binds it",
                  "Step [TWaitng] is bound by subsystem 10 but no module names it"}));
}

// A library of its own fills a step of a game module: the row is filled in the program's
// registry, the module runs it, and neither the run nor the listing reports it any more. The
// sound library fills the row itself, so the registry here holds only the example's binding.
TEST(ModuleSteps, ALibraryOfItsOwnFillsAGameStepWithoutTouchingTheGame) {
    const std::string row =
        "Pending step : TXalCluster_Son : the sound-stream cache TSoundStreamManagor with 4096 KB (subsystem 11, sound)";
    auto* app = XalNew<TXalCluster_Application>("Steps", true);
    EXPECT_TRUE(Contains(PendingModuleSteps(), row));
    RegisterExampleSoundSteps(app->Steps());
    EXPECT_FALSE(Contains(PendingModuleSteps(), row));
    EXPECT_TRUE(StepBindingProblems(app->Steps()).empty());

    TCapturedMessages messages;
    auto* son = XalNew<TXalCluster_Son>();
    son->Run();
    son->Shutdown();
    XalFree(son);
    XalFree(app);
    EXPECT_TRUE(Contains(messages.Lines, "Sound stream cache : 4096 KB for TXalCluster_Son"));
    for (const std::string& l : messages.Lines) EXPECT_EQ(l.find("TSoundStreamManagor"), std::string::npos) << l;
    // The other rows of the module still wait.
    EXPECT_TRUE(Contains(messages.Lines,
                         "Pending step : TXalCluster_Son : the WAV-information loader kind TXalFileLoaderWavInfo, when none "
                         "exists (subsystem 11, sound)"));
}

// Every binding of the program's libraries fills a row of the subsystem that binds it.
TEST(ModuleSteps, TheProgramsBindingsEachFillARowOfTheirSubsystem) {
    TModuleStepRegistry registry;
    RegisterLibrarySteps(registry);
    EXPECT_FALSE(registry.Names().empty());
    const auto problems = StepBindingProblems(registry);
    std::string text;
    for (const auto& p : problems) text += p + "\n";
    EXPECT_TRUE(problems.empty()) << text;
}

}  // namespace
