// The cursor follower over the flat test world: the target it gives follows the point picked
// under the mouse from one input state to the next, and each trigger leaves a new move marker.
#include <gtest/gtest.h>

#include <vector>

#include "editor/debug/DebugFollowCursor.h"
#include "render/scene/camera/XalViewport.h"
#include "tests/units/UnitsFixture.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/TourInfoPick.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// The ground is met four world units per pixel from the world's corner, at height 600.
class TGridPick : public TTourInfoPick {
    XAL_CLASS(TGridPick, TTourInfoPick)
public:
    // Pixel (100, 200) comes back as world point (400, 800, 600). The answer is true for any pixel
    // and the floor is the world's own, so a pick in these tests has ground to land on wherever
    // the mouse is.
    bool PickAtScreenPoint(const TD3DVector& p, TD3DVector& point, bool, TPlancher*& floor) override {
        point = {p.x * 4, p.y * 4, 600};
        floor = WorldContext().WorldFloor;
        return true;
    }
};
XAL_IMPLEMENT_CLASS(TGridPick)

class DebugFollowCursorTest : public UnitsFixture {
protected:
    // The base world comes first because the pick reads WorldFloor from the world context. The
    // viewport has to exist before SetView hands it to the pick.
    void SetUp() override {
        UnitsFixture::SetUp();
        TUserInputDependantObject_Handler::Create();
        TUserInputStateBufferSwapper::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Pick = TTourInfoPick::CreateOn<TGridPick>(nullptr);
        Pick->SetView(nullptr, Viewport, nullptr);
    }
    void TearDown() override {
        TDebugFollowCursor::ReleaseFiled();
        XalFree(Pick);
        XalFree(Viewport);
        XalFree(TUserInputStateBufferSwapper::Global());
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        // The current state is one of those in States, so the global pointer is cleared before the
        // loop frees them.
        SetCurrentUserInputState(nullptr);
        for (TUserInputStateOnCreationTime* s : States) XalFree(s);
        UnitsFixture::TearDown();
    }
    // A new input state with the mouse there, replayed to the pick.
    void NextFrameWithMouseAt(float x, float y) {
        auto* s = TUserInputStateOnCreationTime::CreateBlank();
        s->SetMousePosition(x, y);
        // Each state is kept until TearDown rather than freed when the next one replaces it.
        // UpdatePick comes last so that it runs with the new state already current.
        States.push_back(s);
        SetCurrentUserInputState(s);
        Pick->UpdatePick();
    }

    TXalViewport* Viewport = nullptr;
    TGridPick* Pick = nullptr;
    std::vector<TUserInputStateOnCreationTime*> States;
};

TEST_F(DebugFollowCursorTest, TheTargetFollowsTheMouseFromFrameToFrame) {
    TDebugFollowCursor* f = TDebugFollowCursor::CreateWhenNone();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TDebugFollowCursor::CreateWhenNone(), f) << "one follower for every key";
    // Going through the base pointer leaves the interface to be found at run time, as it is for a
    // caller that holds a plain TSuperXalObject.
    auto* target = dynamic_cast<IIEffetParam_CiblePosition*>(static_cast<TSuperXalObject*>(f));
    ASSERT_NE(target, nullptr) << "an effect finds the interface on its launch parameter";
    TD3DVector first{}, second{};
    NextFrameWithMouseAt(100, 200);
    target->GetParamCiblePosition(first);
    NextFrameWithMouseAt(300, 250);
    target->GetParamCiblePosition(second);
    // At four units per pixel, (100, 200) gives (400, 800) and (300, 250) gives (1200, 1000). The
    // test tells the follower nothing between the two reads, so the second point has to come from
    // the new input.
    EXPECT_FLOAT_EQ(first.x, 400);
    EXPECT_FLOAT_EQ(first.y, 800);
    EXPECT_FLOAT_EQ(second.x, 1200);
    EXPECT_FLOAT_EQ(second.y, 1000);
}

TEST_F(DebugFollowCursorTest, EachTriggerLeavesANewMoveMarkerUnderTheMouse) {
    TDebugFollowCursor* f = TDebugFollowCursor::CreateWhenNone();
    auto* triger = dynamic_cast<IIEffetParam_Triger*>(static_cast<TSuperXalObject*>(f));
    ASSERT_NE(triger, nullptr);
    NextFrameWithMouseAt(100, 200);
    TunitBalise* a = triger->Triger();
    NextFrameWithMouseAt(300, 250);
    TunitBalise* b = triger->Triger();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Neither marker has been freed here, so two different pointers mean that the second trigger
    // made a unit of its own instead of moving the first.
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<TUnitOKOrderMvt*>(a), nullptr);
    EXPECT_NE(dynamic_cast<TUnitOKOrderMvt*>(b), nullptr);
    TD3DVector p{};
    b->GetPosition(p);
    // The second trigger ran after the mouse moved, so its marker stands at 300 * 4 and 250 * 4.
    EXPECT_FLOAT_EQ(p.x, 1200);
    EXPECT_FLOAT_EQ(p.y, 1000);
    EXPECT_EQ(b->GetCamp(), Rouge) << "the local camp's marker";
    EXPECT_EQ(b->GetMobilePosition()->GetPlancher(), Floor());
}

}  // namespace
