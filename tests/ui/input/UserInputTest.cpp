/*
 * Checks the way window messages become input states and reach the objects that listen for them.
 * Send and the key helpers record messages as snapshots in a filling buffer, and Turn makes that
 * buffer current and shows its snapshots, one after the other, to the registered dependants. A
 * test therefore sends first, calls Turn, and only then looks at the current state or at what a
 * dependant logged. The dispatcher, the buffers and the interface check are reached through
 * globals, so the tests share them with the code under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "ui/UiContext.h"
#include "render/scene/input/XalVirtualKey.h"
#include "tests/ui/UiInputFixture.h"

using namespace platform;

namespace {
// A dependant that writes what it sees of the current state into a shared log.
class TLoggingDependant : public TSuperXalObject, public IIUserInputDependantObject {
    XAL_CLASS(TLoggingDependant, TSuperXalObject)
public:
    bool IsUserInputActive() override { return Active; }
    void OnUserInput() override {
        const TVirtualUserInputState* s = CurrentUserInputState();
        // Watch runs before the log entry and before any unregistration, so it sees the state
        // while the dependant is still registered.
        if (Watch) Watch(*s);
        // The entry is the name and the decimal message id, for example "d:512" for a mouse move.
        // A snapshot without a message logs 0.
        if (Log) Log->push_back(Name + ":" + std::to_string(s ? s->Message().Id : 0));
        // Dropping the node here removes the registration in the middle of a dispatch, which the
        // dispatcher must survive without skipping the dependants after it.
        if (UnregisterWhenCalled) Node.reset();
    }
    std::string Name;
    std::vector<std::string>* Log = nullptr;
    std::function<void(const TVirtualUserInputState&)> Watch;
    bool Active = true;
    bool UnregisterWhenCalled = false;
    // Holds the registration: the dependant is called as long as this node exists, and resetting
    // it unregisters.
    std::unique_ptr<TUserInputDependantCallbackObject> Node;
};
XAL_IMPLEMENT_CLASS(TLoggingDependant)

// Mouse over the top 100 rows counts as over the interface.
class TTopBandInterface : public TMouseInterfaceInfo {
    XAL_CLASS(TTopBandInterface, TMouseInterfaceInfo)
public:
    bool IsMouseInInterface2D(const TVirtualUserInputState& s) override {
        TD3DVector p;
        s.GetMousePosition(p);
        // Row 100 itself is already outside the band, since the comparison is strict.
        return p.y < 100;
    }
};
XAL_IMPLEMENT_CLASS(TTopBandInterface)

class TCountingRandom : public TXalRandomGenerator {
public:
    int32_t Next(int32_t range) override {
        // Counts the draw and then lets the base class produce the number, so the generator still
        // behaves normally for whoever uses it.
        ++Draws;
        return TXalRandomGenerator::Next(range);
    }
    int Draws = 0;
};
}  // namespace

using UserInput = UiInputFixture;

TEST_F(UserInput, TurnWithoutMessagesReplaysOneLiveSnapshot) {
    std::vector<std::string> log;
    auto* d = XalNew<TLoggingDependant>();
    d->Name = "d";
    d->Log = &log;
    d->Node.reset(TUserInputDependantCallbackObject::Create(d));
    Send(kMsgMouseMove, 0, MakePointParam(50, 60));
    Turn();
    Turn();  // nothing recorded in between
    // The first turn delivers the recorded move. The second has nothing recorded but still calls
    // the dependant once, with message id 0.
    ASSERT_EQ(log, (std::vector<std::string>{"d:512", "d:0"}));
    // The live snapshot carries the keyboard and mouse the last message left.
    TD3DVector p;
    // The position sent two turns ago is still there, because the live snapshot starts from the
    // last known mouse state and not from zero.
    CurrentUserInputState()->GetMouseScreenPosition(p);
    EXPECT_EQ(p.x, 50.0f);
    EXPECT_EQ(p.y, 60.0f);
    XalFree(d);
}

// Each dependant sees each snapshot with its own message and keys; afterwards the current state
// stays on the turn's last snapshot.
TEST_F(UserInput, TwoKeyPressesAreTwoSuccessiveStates) {
    struct TSeen {
        uint32_t Id;
        bool A, B;
    };
    std::vector<TSeen> seen;
    auto* watcher = XalNew<TLoggingDependant>();
    watcher->Watch = [&seen](const TVirtualUserInputState& s) {
        // The values are copied out during the call, because the checks run after the turn, when
        // the current state has moved on to the last snapshot.
        seen.push_back({s.Message().Id, s.IsKeyDown('A'), s.IsKeyDown('B')});
    };
    watcher->Node.reset(TUserInputDependantCallbackObject::Create(watcher));
    // Three messages in one turn must not be merged: the held keys go from A, to A and B, to B
    // alone.
    KeyDown('A');
    KeyDown('B');
    KeyUp('A');
    Turn();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].Id == kMsgKeyDown && seen[0].A && !seen[0].B);
    EXPECT_TRUE(seen[1].Id == kMsgKeyDown && seen[1].A && seen[1].B);
    EXPECT_TRUE(seen[2].Id == kMsgKeyUp && !seen[2].A && seen[2].B);
    const TVirtualUserInputState* last = CurrentUserInputState();
    EXPECT_EQ(last->Message().Id, kMsgKeyUp);
    // The current state is the very object held by the buffer, not a copy of it.
    EXPECT_EQ(TUserInputStateBufferSwapper::Global()->GetCurrentInputStateBuffer()->LatestState(), last);
    XalFree(watcher);
}

TEST_F(UserInput, WheelTotalAddsEveryNotchAndIsNeverReset) {
    // The totals run on from one message to the next: 0 + 120 = 120, then 120 - 360 = -240.
    Send(kMsgMouseWheel, MakeWheelParam(120));
    Send(kMsgMouseWheel, MakeWheelParam(-360));
    Turn();
    TUserInputStateBuffer* b = TUserInputStateBufferSwapper::Global()->GetCurrentInputStateBuffer();
    ASSERT_EQ(b->StateCount(), 2);
    EXPECT_EQ(b->GetState(0)->GetMouseWheelPosition(), 120);
    EXPECT_EQ(b->GetState(1)->GetMouseWheelPosition(), -240);
    // A turn without messages must keep the total, and the next notch has to build on it: -240 +
    // 120 = -120.
    Turn();
    EXPECT_EQ(CurrentUserInputState()->GetMouseWheelPosition(), -240);
    Send(kMsgMouseWheel, MakeWheelParam(120));
    Turn();
    EXPECT_EQ(CurrentUserInputState()->GetMouseWheelPosition(), -120);
}

TEST_F(UserInput, DispatchOrderPriorityFirstNewestFirst) {
    std::vector<std::string> log;
    std::vector<TLoggingDependant*> all;
    // Each call registers at once, so the order of the calls below is the order of registration
    // that the dispatch is checked against.
    auto make = [&](const char* name, bool priority) {
        auto* d = XalNew<TLoggingDependant>();
        d->Name = name;
        d->Log = &log;
        d->Node.reset(priority ? TUserInputDependantCallbackObject::CreatePriority(d)
                               : TUserInputDependantCallbackObject::Create(d));
        all.push_back(d);
        return d;
    };
    make("old", false);
    TLoggingDependant* leaving = make("leaving", false);
    // Registered third, yet called first, because priority dependants go before the ordinary ones.
    make("pick", true);
    TLoggingDependant* sleeping = make("sleeping", false);
    leaving->UnregisterWhenCalled = true;
    // An inactive dependant is skipped by the dispatch but stays registered, so it still counts in
    // the total below.
    sleeping->Active = false;
    Send(kMsgLButtonDown, 0, MakePointParam(1, 1));
    Send(kMsgLButtonUp, 0, MakePointParam(1, 1));
    Turn();
    // Ordinary dependants run newest first, so "leaving" comes before "old". It unregisters during
    // message 513 and is missing from 514, while "old" still gets both.
    EXPECT_EQ(log, (std::vector<std::string>{"pick:513", "leaving:513", "old:513", "pick:514", "old:514"}));
    // Three of these and the key table.
    EXPECT_EQ(TUserInputDependantObject_Handler::Global()->CountDependants(), 4);
    // The dispatcher going first leaves the registrations harmless.
    XalFree(TUserInputDependantObject_Handler::Global());
    for (TLoggingDependant* d : all) XalFree(d);
}

TEST_F(UserInput, WindowCommandsAndOtherMessages) {
    // Send returns true when the message has been dealt with and false when the window's default
    // handling should still run.
    EXPECT_TRUE(Send(kMsgSysCommand, kScKeyMenu));  // Alt never opens the window menu
    EXPECT_TRUE(Send(kMsgSysCommand, kScRestore));
    EXPECT_FALSE(Send(kMsgSysCommand, 0xF180));
    EXPECT_TRUE(Send(kMsgSetCursor));
    EXPECT_FALSE(Send(kMsgPaint));
    EXPECT_FALSE(Send(kMsgHitTest));
    EXPECT_FALSE(Send(0x1234));
    // Closing posts the quit and lets the window's own handling run.
    Application().Reset();
    EXPECT_FALSE(Send(kMsgSysCommand, kScClose));
    // The quit is only posted, so the application does not count as terminated until its message
    // queue has been processed.
    Application().ProcessMessages(false);
    EXPECT_TRUE(Application().Terminated());
    // The application object is shared, so the quit must not remain set for the tests that follow.
    Application().Reset();
    // None of the messages above is input, so none may leave a snapshot behind, whether it was
    // handled or not.
    EXPECT_EQ(TUserInputStateBufferSwapper::Global()->GetFillingBuffer()->StateCount(), 0);
}

// Every message reaching the window advances the window procedure's own random sequence,
// recorded or not, also once input is stopped, and never the simulation's; stopped input
// records nothing.
TEST_F(UserInput, MessagesDrawFromTheirOwnRandomStreamAndStopEndsRecording) {
    TCountingRandom simulation;
    TXalRandomGenerator* before = SetXalRandomGenerator(&simulation);
    TXalRandomGenerator expected;
    // Copies the seed before the first message. Replaying the expected draws from it must then
    // lead to the same final seed.
    expected.Seed(UiContext().WindowProcRandom.GetSeed());
    Send(kMsgPaint);
    KeyDown('A');
    StopUserInput();
    EXPECT_FALSE(Send(kMsgKeyDown, 'B'));
    // The previous generator is put back before the local one goes out of scope, as the global
    // would otherwise point to a dead object.
    SetXalRandomGenerator(before);
    EXPECT_EQ(simulation.Draws, 0);
    // One draw with range 2 for each message sent: the paint, the A key, and the B key that
    // arrives after input was stopped.
    for (int i = 0; i < 3; ++i) expected.Next(2);
    EXPECT_EQ(UiContext().WindowProcRandom.GetSeed(), expected.GetSeed());
    // Only the A key was recorded. The paint is not input, and B came too late.
    EXPECT_EQ(TUserInputStateBufferSwapper::Global()->GetFillingBuffer()->StateCount(), 1);
}

TEST_F(UserInput, MouseOverTheInterfaceIsNotInTheScene) {
    TMouseInterfaceInfo::SetCurrent(XalNew<TTopBandInterface>());
    // Row 20 lies in the top band and row 220 below it. Both are on the screen, so only the
    // interface check separates the two states.
    Send(kMsgMouseMove, 0, MakePointParam(300, 20));
    Send(kMsgMouseMove, 0, MakePointParam(300, 220));
    Turn();
    TUserInputStateBuffer* b = TUserInputStateBufferSwapper::Global()->GetCurrentInputStateBuffer();
    EXPECT_TRUE(b->GetState(0)->GetIsMouseInScreen());
    EXPECT_TRUE(b->GetState(0)->GetIsMouseInInterface2D());
    EXPECT_FALSE(b->GetState(0)->IsMouseInScene3D());
    EXPECT_TRUE(b->GetState(1)->IsMouseInScene3D());
}

TEST_F(UserInput, BlankSnapshotAndCopy) {
    TUserInputStateOnCreationTime* blank = TUserInputStateOnCreationTime::CreateBlank();
    EXPECT_EQ(blank->Message().Id, 0u);
    EXPECT_TRUE(blank->GetIsMouseInScreen());
    EXPECT_FALSE(blank->GetIsMouseInInterface2D());
    EXPECT_FALSE(blank->GetIsDoubleClick());
    // The double click is read from the message, so setting the message on a blank state is
    // enough, and the copy must carry it along.
    blank->SetMessage({kMsgLButtonDblClk, 0, 0});
    TUserInputStateOnCreationTime* copy = TUserInputStateOnCreationTime::CreateCopy(*blank);
    EXPECT_TRUE(copy->GetIsDoubleClick());
    // Key codes just outside 0 to 255 must answer false instead of reading beyond the key table.
    EXPECT_FALSE(copy->IsKeyDown(-1));
    EXPECT_FALSE(copy->IsKeyDown(256));
    XalFree(copy);
    XalFree(blank);
}

// Data-described keys read a snapshot: a key that wants no Shift is not down while Shift is held.
TEST_F(UserInput, VirtualKeysReadTheSnapshot) {
    // Two alternatives: K without Shift, or L with Shift. Either one is enough for the key to be
    // down.
    TXalVirtualKeyClavier key;
    key.Key1 = 'K';
    key.Key2 = 'L';
    key.Shift2 = true;
    KeyDown(kVkShift);
    KeyDown('K');
    Turn();
    EXPECT_FALSE(key.IsDown(CurrentUserInputState()->AsPlatformState()));
    KeyDown('L');
    Turn();
    // Shift is still held, so K keeps failing and the answer comes from L.
    EXPECT_TRUE(key.IsDown(CurrentUserInputState()->AsPlatformState()));
    KeyUp(kVkShift);
    Turn();
    EXPECT_TRUE(CurrentUserInputState()->IsKeyDown('K'));
    // With Shift released the roles swap: L no longer matches, and K, held all along, now does.
    EXPECT_TRUE(key.IsDown(CurrentUserInputState()->AsPlatformState()));
}
