#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/XalException.h"
#include "game/camera/GameCameraEnvironment.h"
#include "game/startup/DataLanguageImports.h"
#include "game/startup/LibraryImports.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/input/InputMessages.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "render/scene/movers/InputFromUserRecorder.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputScript.h"
#include "ui/input/UserInputState.h"
#include "ui/keys/KeyCommandHooks.h"
#include "ui/UiContext.h"

namespace {

// The game's input path without a window: messages go to the recorder's window procedure, each
// turn swaps and replays the snapshots through the dispatcher, then the camera moves. The game
// navigator registers itself with the dispatch through the scene library's imports.
class CameraInputDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderSceneClasses();
            registered = true;
        }
        if (!TQDLParser::Global()) Parser = XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        Dm = TDirectoryManager::CreateOnRoot(std::string(src ? src : ".") + "/data/Kardun/");
        TQDLDatabase_Load::Global()->LoadFileInNamespace("DefaultInput",
                                                        "DataLight\\DefaultQDL\\Input\\InputFromUser_Recorder.qdl");
        Dispatcher = TUserInputDependantObject_Handler::Create();
        Swapper = TUserInputStateBufferSwapper::Create();
        InstallLibraryImports();
        Nav = XalNew<TCameraNavigator>(800.0f, nullptr, 600.0f);
        // The duel map's view and its top view over the arena's centre.
        Nav->SetPositionAndDirection({1600, 200, 900}, {0, 0.857f, -0.514f});
        auto* description = XalNew<TCameraMover3DVueDuDessus>();
        description->PositionToFollow_X = 1600;
        description->PositionToFollow_Y = 1600;
        Nav->TakeMapCameraMover(description);
        XalFree(description);
        Send(platform::kMsgMouseMove, 0, platform::MakePointParam(400, 300));
    }
    void TearDown() override {
        XalFree(Nav);
        UninstallLibraryImports();
        // The test program's own fill of the data language's slots, for what is freed below.
        InstallDataLanguageImports();
        XalFree(Swapper);
        XalFree(Dispatcher);
        TNewList* all = Db->ListAllObjects();
        std::vector<TSuperXalObject*> left;
        for (int i = 0; i < all->GetCount(); ++i) left.push_back(static_cast<TSuperXalObject*>(all->GetItem(i)));
        XalFree(all);
        for (TSuperXalObject* o : left)
            if (Db->IsRegistered(o)) XalFree(o);
        XalFree(TQDLDatabase_Load::Global());
        XalFree(Dm);
        XalFree(Db);
        XalFree(Parser);
    }
    static void Send(uint32_t id, intptr_t wParam, intptr_t lParam = 0) { UserInputWindowProc({id, wParam, lParam}); }
    void Turns(int n) {
        for (int i = 0; i < n; ++i) {
            Swapper->SwapBuffers();
            Swapper->ReplayStates();
            Nav->BeforeRender();
        }
    }
    TCameraMover3DVueDuDessus* Top() const { return Nav->GetVuDuDessusCameraMover(); }

    platform::TScopedDialogs Dialogs;
    TQDLParser* Parser = nullptr;
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
    TUserInputDependantObject_Handler* Dispatcher = nullptr;
    TUserInputStateBufferSwapper* Swapper = nullptr;
    TCameraNavigator* Nav = nullptr;
};

}  // namespace

TEST_F(CameraInputDispatch, TheMapsTopViewPansTurnsAndZoomsOnDispatchedKeys) {
    ASSERT_EQ(Nav->GetCameraMover(), Top());
    ASSERT_EQ(Dispatcher->CountDependants(), 1);
    Turns(10);
    const TD3DVector rest = Nav->GetPosition();

    Send(platform::kMsgKeyDown, platform::kVkUp);
    Turns(20);
    Send(platform::kMsgKeyUp, platform::kVkUp);
    Turns(10);
    const TD3DVector panned = Nav->GetPosition();
    EXPECT_GT(std::hypot(panned.x - rest.x, panned.y - rest.y), 50) << "the Up key moves the view forward";

    const float yaw = Top()->YawInDeg;
    Send(platform::kMsgKeyDown, 'E');
    Turns(15);
    Send(platform::kMsgKeyUp, 'E');
    Turns(5);
    EXPECT_NE(Top()->YawInDeg, yaw) << "E turns the view";

    const float zoom = Top()->DistanceZoom;
    Send(platform::kMsgMouseWheel, platform::MakeWheelParam(3 * 120), platform::MakePointParam(400, 300));
    Turns(20);
    EXPECT_NE(Top()->DistanceZoom, zoom) << "the wheel zooms";
    const TD3DVector p = Nav->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// A run that quits stops the input; the program run again in the same process makes its own
// swapper, which takes input again.
TEST_F(CameraInputDispatch, InputStoppedByAQuitComesBackWithTheNextRunsSwapper) {
    Turns(10);
    const float yaw = Top()->YawInDeg;
    StopUserInput();
    Send(platform::kMsgKeyDown, 'E');
    Turns(10);
    EXPECT_EQ(Top()->YawInDeg, yaw);
    XalFree(Swapper);
    Swapper = TUserInputStateBufferSwapper::Create();
    Send(platform::kMsgMouseMove, 0, platform::MakePointParam(400, 300));
    Send(platform::kMsgKeyDown, 'E');
    Turns(15);
    EXPECT_NE(Top()->YawInDeg, yaw);
}

TEST_F(CameraInputDispatch, WithoutInputTheViewStaysAndALeftNavigatorIsNoLongerCalled) {
    Turns(10);
    const TD3DVector rest = Nav->GetPosition();
    Turns(20);
    EXPECT_LT(VecDistance(Nav->GetPosition(), rest), 1.0f);
    XalFreeAndNil(Nav);
    EXPECT_EQ(Dispatcher->CountDependants(), 0);
    Send(platform::kMsgKeyDown, platform::kVkUp);
    Swapper->SwapBuffers();
    Swapper->ReplayStates();  // nobody to call: nothing happens
    Nav = XalNew<TCameraNavigator>(800.0f, nullptr, 600.0f);
    EXPECT_EQ(Dispatcher->CountDependants(), 1);
}

TEST_F(CameraInputDispatch, AnInputScriptDrivesTheCameraThroughTheSameDispatch) {
    TUserInputScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.Parse("0 move 400 300\n2 key down Up\n22 key up Up\n", error)) << error;
    std::vector<TD3DVector> positions;
    for (int frame = 0; frame < 30; ++frame) {
        player.PlayFrame(frame);
        Turns(1);
        positions.push_back(Nav->GetPosition());
    }
    EXPECT_GT(VecDistance(positions[25], positions[0]), 50);

    // In the game the script waits for the match: nothing plays before, frame 0 comes then.
    TUserInputScriptPlayer waiting;
    ASSERT_TRUE(waiting.Parse("0 key down Up\n", error)) << error;
    bool match = false;
    waiting.StartWhen = [&] { return match; };
    waiting.Tick();
    waiting.Tick();
    EXPECT_FALSE(waiting.Started());
    EXPECT_EQ(waiting.NextFrame(), 0);
    match = true;
    waiting.Tick();
    EXPECT_TRUE(waiting.Started());
    EXPECT_EQ(waiting.NextFrame(), 1);
    Send(platform::kMsgKeyUp, platform::kVkUp);
    EXPECT_FALSE(player.Parse("0 key down NoSuchKey\n", error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

TEST_F(CameraInputDispatch, FramePositionsAreScaledToTheScreenAndAQuitEndsTheGame) {
    TUserInputScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.Parse("0 move 10 20\npositions frame\n1 move 400 300\n2 quit\n", error)) << error;
    // Without an interface scene nothing is scaled (a run of the whole program earlier in this
    // process may have left its scene standing, as a quit does).
    TXalGraphicScene_Interface2D* const left = UiContext().InterfaceScene;
    UiContext().InterfaceScene = nullptr;
    EXPECT_EQ(ShownFrameScale(), 1.0f);
    player.FrameScale = [] { return 1.6f; };
    // Pixels before "positions frame", the frame's design space scaled after it: the two moves
    // lie 630 x 460 apart (a window left by an earlier run in this process may offset both).
    TD3DVector first, second;
    player.PlayFrame(0);
    Turns(1);
    CurrentUserInputState()->GetMousePosition(first);
    player.PlayFrame(1);
    Turns(1);
    CurrentUserInputState()->GetMousePosition(second);
    EXPECT_EQ(second.x - first.x, 640 - 10);
    EXPECT_EQ(second.y - first.y, 480 - 20);
    // The quit ends the game in order after its frame, as closing the window does.
    platform::Application().Reset();
    player.PlayFrame(2);
    EXPECT_TRUE(platform::Application().Terminated());
    platform::Application().Reset();
    UiContext().InterfaceScene = left;
}

TEST(InputScriptMessages, EventsBecomeTheWindowsMessages) {
    float x = 0, y = 0;
    platform::TInputState held;
    using K = platform::TInputEvent::TKind;
    auto one = [&](platform::TInputEvent e) { return MessagesFromInputEvent(e, x, y, held); };

    auto m = one({K::ButtonDown, platform::kVkMButton, 120, 80, 0});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].Id, uint32_t(platform::kMsgMButtonDown));
    EXPECT_EQ(platform::PointParamX(m[0].LParam), 120);
    m = one({K::Wheel, 0, 0, 0, -2});  // at the last known mouse position
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(platform::WheelDeltaParam(m[0].WParam), -240);
    EXPECT_EQ(platform::PointParamY(m[0].LParam), 80);
    one({K::KeyDown, platform::kVkUp, 0, 0, 0});
    EXPECT_TRUE(one({K::KeyDown, 0, 0, 0, 0}).empty());  // no key: no message
    m = one({K::FocusLost, 0, 0, 0, 0});  // what is down goes up
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].Id, uint32_t(platform::kMsgMButtonUp));
    EXPECT_EQ(m[1].Id, uint32_t(platform::kMsgKeyUp));
    EXPECT_EQ(m[1].WParam, platform::kVkUp);
    EXPECT_TRUE(one({K::FocusLost, 0, 0, 0, 0}).empty());
}

TEST(InputScriptMessages, ASecondPressWithinHalfASecondIsADoubleClick) {
    using namespace platform;
    struct TCase {
        int Frame;
        uint32_t Press, Expected;
    } cases[] = {
        {0, kMsgLButtonDown, kMsgLButtonDown},
        {3, kMsgRButtonDown, kMsgRButtonDown},     // another button counts apart
        {10, kMsgLButtonDown, kMsgLButtonDblClk},  // 500 ms after the first: still a double
        {12, kMsgLButtonDown, kMsgLButtonDown},    // a third press starts again
        {23, kMsgLButtonDown, kMsgLButtonDown},    // 550 ms: too late
        {24, kMsgRButtonDown, kMsgRButtonDown},
        {30, kMsgRButtonDown, kMsgRButtonDblClk},
    };
    int last[3] = {-1, -1, -1};
    for (const TCase& k : cases) {
        std::vector<TAppMessage> m = {{kMsgMouseMove, 0, 0}, {k.Press, 0, MakePointParam(5, 6)}, {kMsgLButtonUp, 0, 0}};
        MakeDoubleClicks(m, k.Frame, last);
        EXPECT_EQ(m[1].Id, k.Expected) << "frame " << k.Frame;
        EXPECT_EQ(m[1].LParam, MakePointParam(5, 6));
        EXPECT_EQ(m[0].Id, uint32_t(kMsgMouseMove));
        EXPECT_EQ(m[2].Id, uint32_t(kMsgLButtonUp));
    }
}

TEST(InputScriptMessages, TheSwitchNamesTheScript) {
    EXPECT_EQ(InputScriptArgument({"vargants", "-map=Duel", "-inputscript=a.txt"}), "a.txt");
    EXPECT_EQ(InputScriptArgument({"vargants", "-InputScript=a.txt", "-InputScript=b.txt"}), "b.txt");
    EXPECT_EQ(InputScriptArgument({"-InputScript=first-is-the-program", "-InputScriptX"}), "");
}

TEST(CameraGroundPick, TheRayMeetsTheFirstGroundAndNeverLeavesTheWorld) {
    auto hill = [](float x, float y) { return x > 500 && x < 600 ? 200.0f : (y > 5000 ? 1e9f : 0.0f); };
    auto inside = [](float x, float y) { return x >= 0 && y >= 0 && x <= 2000 && y <= 2000; };
    TD3DVector hit;
    // Down at 45 degrees from (0, 100, 1000): the ray passes over the hill, meets the plain.
    ASSERT_TRUE(MarchRayToGround({0, 100, 1000}, {1, 0, -1}, hill, inside, 20, 8000, hit));
    EXPECT_NEAR(hit.x, 1000, 1);
    ASSERT_TRUE(MarchRayToGround({0, 100, 700}, {1, 0, -1}, hill, inside, 20, 8000, hit));
    EXPECT_NEAR(hit.x, 500, 1);  // at x 500 the ray is at 200: the hill's flank
    EXPECT_EQ(hit.z, 200.0f);
    // Straight down, up, out of the world, from below the ground, without a direction.
    ASSERT_TRUE(MarchRayToGround({100, 100, 300}, {0, 0, -2}, hill, inside, 20, 8000, hit));
    EXPECT_NEAR(hit.z, 0, 1e-3);
    EXPECT_FALSE(MarchRayToGround({100, 100, 300}, {0, 0, 1}, hill, inside, 20, 8000, hit));
    EXPECT_FALSE(MarchRayToGround({100, 100, 3000}, {-1, 0, -0.1f}, hill, inside, 20, 8000, hit));
    EXPECT_FALSE(MarchRayToGround({550, 100, 100}, {0, 0, -1}, hill, inside, 20, 8000, hit));
    EXPECT_FALSE(MarchRayToGround({100, 100, 300}, {0, 0, 0}, hill, inside, 20, 8000, hit));
}

TEST(InputScriptMessages, PositionsAndWheelTurnsBeyondAMessageAreHeldAtItsEdge) {
    float x = 0, y = 0;
    platform::TInputState held;
    using K = platform::TInputEvent::TKind;
    auto m = MessagesFromInputEvent({K::MouseMove, 0, 1e30f, -5, 0}, x, y, held);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(platform::PointParamX(m[0].LParam), 65535);
    EXPECT_EQ(platform::PointParamY(m[0].LParam), 0);
    m = MessagesFromInputEvent({K::Wheel, 0, 0, 0, 2000000000}, x, y, held);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(platform::WheelDeltaParam(m[0].WParam), 273 * 120);
}

// The camera keys reach the game navigator through the hooks the program fills: Scroll Lock's
// may-move flag, Ctrl+Shift+J's cycle through the free-fly modes back to the top view, Ctrl+F's
// free zoom and its way back to the settings' limits, and the group keys' test of the mover.
TEST_F(CameraInputDispatch, CameraKeyCommandHooksDriveTheNavigator) {
    TKeyCommandHooks& h = KeyCommandHooks();
    ASSERT_TRUE(h.GetCameraMayMove && h.SetCameraMayMove && h.CycleCameraMode && h.ToggleFreeZoom &&
                h.IsTopOrFollowMoverCurrent && h.FollowNextSelected && h.TopViewOverSelection);
    for (bool may : {false, true}) {
        h.SetCameraMayMove(may);
        EXPECT_EQ(Nav->CanMove, may);
        EXPECT_EQ(h.GetCameraMayMove(), may);
    }
    EXPECT_TRUE(h.IsTopOrFollowMoverCurrent());

    TCameraMoverFreeflyLike* fly = Nav->GetFreeflyLikeCameraMover();
    const struct {
        TSuperCameraMover* Current;
        bool Aeroplane;
        bool TopOrFollow;
    } cycle[] = {{fly, true, false}, {fly, false, false}, {Top(), false, true}, {fly, true, false}};
    for (size_t i = 0; i < std::size(cycle); ++i) {
        SCOPED_TRACE(i);
        h.CycleCameraMode();
        EXPECT_EQ(Nav->GetCameraMover(), cycle[i].Current);
        EXPECT_EQ(fly->CommeUnAvion, cycle[i].Aeroplane);
        EXPECT_EQ(fly->HauteurParRapportAuSol, !cycle[i].Aeroplane);
        EXPECT_EQ(h.IsTopOrFollowMoverCurrent(), cycle[i].TopOrFollow);
    }

    TCameraDynamicProperty* p = Top()->GetCameraDynamicProperty();
    ASSERT_NE(p, nullptr);
    const float settingsMax = p->ZoomMax;
    ASSERT_LE(settingsMax, 400000.0f);
    h.ToggleFreeZoom();
    EXPECT_EQ(Top()->GetCameraDynamicProperty()->ZoomMin, 100.0f);
    EXPECT_EQ(Top()->GetCameraDynamicProperty()->ZoomMax, 500000.0f);
    Top()->DistanceZoom = 450000.0f;
    h.ToggleFreeZoom();
    EXPECT_EQ(Top()->GetCameraDynamicProperty()->ZoomMax, settingsMax);
    EXPECT_LE(Top()->DistanceZoom, settingsMax) << "the distance comes back inside the limits";

    // Nothing selected: the follow and top-view keys leave the camera where it is.
    TSuperCameraMover* before = Nav->GetCameraMover();
    h.FollowNextSelected();
    h.TopViewOverSelection();
    EXPECT_EQ(Nav->GetCameraMover(), before);
}
