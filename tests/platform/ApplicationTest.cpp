/*
 * Checks how posted messages, signals, a halt and a manual clock act on the application object,
 * then the idle scheduling policy and the single-instance lock. The fixture's tests share one
 * object, reached through platform::Application(), so it is reset before and after each of them.
 * Most follow one path: post or raise something, process messages, then look at Terminated(). The
 * signal tests call Initialize() before they raise anything.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/TerminatingSignal.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Application().Reset(); }
    void TearDown() override { platform::Application().Reset(); }
    platform::TApplication& App() { return platform::Application(); }
};

TEST_F(ApplicationTest, PostedCloseOrQuitTerminatesOnTheNextPass) {
    // The unary plus turns each lambda into a plain function pointer; two lambdas have different
    // types, and the braced list needs a single one.
    for (auto post : {+[] { platform::Application().PostWindowClose(); },
                      +[] { platform::Application().PostQuitMessage(0); }}) {
        // The first round leaves the application terminated, which would break the EXPECT_FALSE of
        // the second.
        App().Reset();
        post();
        EXPECT_FALSE(App().Terminated());
        App().ProcessMessages();
        EXPECT_TRUE(App().Terminated());
    }
}

TEST_F(ApplicationTest, HandlersSeeEveryMessageNewestFirst) {
    std::vector<std::string> seen;
    const int a = App().AddHandler([&](const platform::TAppMessage& m) {
        seen.push_back("a" + std::to_string(m.Id));
        return false;
    });
    App().AddHandler([&](const platform::TAppMessage& m) {
        seen.push_back("b" + std::to_string(m.Id));
        // This handler was added last and so runs first; its true does not keep the older one from
        // seeing the message.
        return true;
    });
    App().PostMessage({0x0100, 65, 0});
    App().ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"b256", "a256"}));
    EXPECT_FALSE(App().Terminated());
    App().RemoveHandler(a);
    seen.clear();
    App().PostMessage({0x0101, 65, 0});
    App().ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"b257"}));
}

TEST_F(ApplicationTest, InterruptAndTerminateSignalsTerminate) {
    App().Initialize();
    for (int sig : {SIGINT, SIGTERM}) {
        App().Reset();
        // raise() returns only after the signal's handler has run, so the check that follows
        // cannot pass merely by being early.
        std::raise(sig);
        EXPECT_FALSE(App().Terminated());  // only seen when messages are processed
        App().ProcessMessages();
        EXPECT_TRUE(App().Terminated()) << sig;
    }
}

// Between two matches (a map's unload and load) no message is pumped: the signal is taken there.
TEST_F(ApplicationTest, ASignalIsTakenWithoutTheMessagePump) {
    App().Initialize();
    App().Reset();
    EXPECT_FALSE(platform::TakeTerminatingSignal());
    std::raise(SIGTERM);
    EXPECT_TRUE(platform::TakeTerminatingSignal());
    EXPECT_TRUE(App().Terminated());
    // Taken once: the pump finds nothing more, and the termination stays.
    App().ProcessMessages();
    EXPECT_TRUE(App().Terminated());
    App().Reset();
    EXPECT_FALSE(platform::TakeTerminatingSignal());
}

TEST_F(ApplicationTest, HeadlessMainWindowKeepsItsCaptionAndHaltEndsWithItsCode) {
    ASSERT_TRUE(App().CreateMainWindow("Vargants Arena"));
    // Compared with HasDisplay() rather than false, so the test also holds where there is a
    // display.
    EXPECT_EQ(App().HasMainWindow(), platform::HasDisplay());  // the suites run headless
    EXPECT_EQ(App().MainWindowCaption(), "Vargants Arena");
    try {
        platform::Halt(3);
        // Reached only if Halt returns instead of throwing.
        FAIL();
    } catch (const platform::TProcessHalt& h) {
        EXPECT_EQ(h.Code, 3);
    }
}

TEST_F(ApplicationTest, AManualClockNeverSleeps) {
    platform::TManualClock clock;
    platform::SetClock(&clock);
    // Real time is read from steady_clock, which the manual clock does not touch; a true sleep of
    // 60000 ms would overrun the 5 seconds.
    const auto start = std::chrono::steady_clock::now();
    platform::SleepMs(60000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The application's own loop does not spin for ever either.
    App().PostWindowClose();
    // The close is posted beforehand, or this loop would have nothing to end it.
    App().Run();
    EXPECT_TRUE(App().Terminated());
    // The installed clock is a local of this test, so it must be taken out before it goes out of
    // scope.
    platform::SetClock(nullptr);
}

TEST(SleepMode, IdlePolicyAndBack) {
    if (!platform::SetIdlePriority(true)) GTEST_SKIP() << "the scheduler refuses the idle policy here";
    EXPECT_TRUE(platform::IsIdlePriority());
    // Going back needs a nice limit some accounts lack; when it is allowed, it is complete.
    if (platform::SetIdlePriority(false)) {
        EXPECT_FALSE(platform::IsIdlePriority());
    }
}

TEST(SingleInstance, SecondLockOnTheSameNameFailsUntilTheFirstGoes) {
    // All the locks belong to one process, so the refusal below shows that a second holder is
    // turned away even there.
    platform::TSingleInstanceLock first, second, other;
    ASSERT_TRUE(first.Acquire("Vargants Arena"));
    EXPECT_NE(first.FileName().find("Vargants_Arena.lock"), std::string::npos);
    EXPECT_FALSE(second.Acquire("Vargants Arena"));
    EXPECT_TRUE(other.Acquire("Another Program"));
    first.Release();
    EXPECT_TRUE(second.Acquire("Vargants Arena"));
    // Hostile names stay inside the per-user folder.
    platform::TSingleInstanceLock odd;
    ASSERT_TRUE(odd.Acquire("../../etc/passwd"));
    EXPECT_EQ(odd.FileName().find(".."), std::string::npos);
}

}  // namespace
