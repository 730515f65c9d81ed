/*
 * Checks the game's camera navigator, the switching between its movers, and the scripts that
 * replay input on it. In a frame OnUserInput first adds a sample to the recorder, then
 * BeforeRender lets the current mover use the samples, move the camera and empty the recorder.
 * Input, picking and unit positions come from an environment reached through a global pointer, so
 * a test that installs its own must replace the pointer before that object is gone. Scripts are
 * parsed into events sorted by frame, which are applied to an input tracker frame by frame. The
 * last test joins both halves by replaying a whole script on the top view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CameraTestWorld.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "qdl/db/QDLDatabase.h"
#include "render/scene/RenderSceneImports.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "render/scene/movers/CameraReplay.h"
#include "render/scene/movers/InputFromUserRecorder.h"

namespace {

class CameraNavigatorTest : public CameraDataTest {
protected:
    void SetUp() override {
        CameraDataTest::SetUp();
        // The navigator looks for the recorder while it is built and reports a dialog when there
        // is none, so the recorder has to be loaded first.
        ASSERT_NE(LoadRecorder(), nullptr);
        FNav = XalNew<TCameraNavigator>(800.0f, nullptr, 600.0f);
        // The middle of the 800 by 600 screen, so that no edge pushes the camera.
        FWorld.Input.MouseX = 400;
        FWorld.Input.MouseY = 300;
    }
    void TearDown() override {
        XalFree(FNav);
        // The destructor must also clear the global access to the navigator, or later callers
        // would get a dangling pointer.
        EXPECT_EQ(GameCameraNavigator(), nullptr);
        CameraDataTest::TearDown();
    }
    TCameraNavigator* FNav = nullptr;
};

}  // namespace

TEST_F(CameraNavigatorTest, OwnsSixMoversOnTheStandardCamera) {
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    EXPECT_EQ(GameCameraNavigator(), FNav);
    EXPECT_EQ(MainCameraNavigator(), FNav);
    ASSERT_NE(FNav->GetStandardCameraMover(), nullptr);
    EXPECT_NE(FNav->GetCurveCameraMover(), nullptr);
    EXPECT_NE(FNav->GetVuDuDessusCameraMover(), nullptr);
    EXPECT_NE(FNav->GetAnimCameraPlayer(), nullptr);
    EXPECT_NE(FNav->GetFreeflyLikeCameraMover(), nullptr);
    ASSERT_NE(FNav->GetSuiveurCameraMover(), nullptr);
    // The follower hands the view to its inner mover when the player takes over, so this has to be
    // the navigator's own top view and not a second one.
    EXPECT_EQ(FNav->GetSuiveurCameraMover()->InnerMover(), FNav->GetVuDuDessusCameraMover());
    EXPECT_EQ(FNav->GetCameraMover(), FNav->GetStandardCameraMover());
    EXPECT_TRUE(FNav->GetStandardCameraMover()->IsActive());
    FNav->SetCameraMover(FNav->GetVuDuDessusCameraMover());
    const int picks = FWorld.Picks;  // its activation looked for its start
    EXPECT_GT(picks, 0);
    FNav->SetCameraMover(FNav->GetVuDuDessusCameraMover());  // the same mover again: not restarted
    EXPECT_EQ(FWorld.Picks, picks);
    EXPECT_TRUE(FNav->GetVuDuDessusCameraMover()->IsActive());
    FNav->SetCameraMover(FNav->GetStandardCameraMover());
    EXPECT_NE(FNav->GetStandardCameraMover()->Property(), nullptr);
    EXPECT_NE(FNav->GetVuDuDessusCameraMover()->GetCameraDynamicProperty(), nullptr);
    EXPECT_NE(FNav->GetSuiveurCameraMover()->GetCameraDynamicProperty(), nullptr);
    EXPECT_NE(FNav->GetFreeflyLikeCameraMover()->GetCameraDynamicProperty(), nullptr);
    // Switching movers has activated them but not moved the camera, as BeforeRender has not run
    // yet.
    EXPECT_TRUE(VecEquals(FNav->GetPosition(), {100, 100, 100}));
    EXPECT_EQ(FNav->GetDirectXFOV(), 0.5f);

    // Data switches cameras by event.
    FNav->GetFreeflyLikeCameraMover()->GetActivateEvent()->Notify(nullptr, 0);
    // The event alone makes its mover the current one and deactivates the previous one, with no
    // call to SetCameraMover.
    EXPECT_EQ(FNav->GetCameraMover(), FNav->GetFreeflyLikeCameraMover());
    EXPECT_FALSE(FNav->GetStandardCameraMover()->IsActive());
}

TEST_F(CameraNavigatorTest, WithoutCanMoveNoSampleAndNoMove) {
    FWorld.Input.SetKeyDown(platform::kVkUp, true);
    FNav->CanMove = false;
    // The key is held through all five frames, so a sample taken despite CanMove being false would
    // show in the count or in the position.
    for (int i = 0; i < 5; ++i) {
        FNav->OnUserInput();
        FNav->BeforeRender();
    }
    EXPECT_EQ(FNav->GetRecorder()->Samples(), 0);
    EXPECT_TRUE(VecEquals(FNav->GetPosition(), {100, 100, 100}));
    FNav->CanMove = true;
    FNav->OnUserInput();
    EXPECT_EQ(FNav->GetRecorder()->Samples(), 1);
    FNav->BeforeRender();
    EXPECT_FALSE(VecEquals(FNav->GetPosition(), {100, 100, 100}));
    EXPECT_EQ(FNav->GetRecorder()->Samples(), 0);  // the mover emptied it
}

TEST_F(CameraNavigatorTest, YawFollowsEveryViewChangeIncludingThePlayer) {
    const int moves = FWorld.Moves;
    auto* r = XalNew<TAnimCameraRecord>();
    auto* k = XalNew<TAnimCameraKey>();
    // The view points down and along -y. Yaw looks at x and y alone, so (0, -1) gives -90, and the
    // ground direction drops z and is scaled back to length 1: (0, -1, 0).
    k->Direction = {0, -1, -1};
    r->AddKey(k);
    TAnimCameraPlayer* player = FNav->GetAnimCameraPlayer();
    player->SetRecord(r);
    FNav->SetCameraMover(player);
    player->Play();
    FNav->BeforeRender();
    EXPECT_NEAR(FNav->GetYawInDeg(), -90, 1e-3);
    EXPECT_TRUE(VecNear(FNav->GroundDirection(), {0, -1, 0}, 1e-5f));
    EXPECT_GT(FWorld.Moves, moves);  // the picking is told
    // Set directly and not by a mover, yet the yaw must follow: equal x and y give 45.
    FNav->SetDirection({1, 1, 0});
    EXPECT_NEAR(FNav->GetYawInDeg(), 45, 1e-3);
    XalFree(r);
}

TEST_F(CameraNavigatorTest, NotifiedPositionsSendTheCurrentMover) {
    FNav->GetSetCameraToNofiyedPositionEvent()->Notify(nullptr, 0);  // nothing remembered yet
    // With nothing remembered the event must leave the standard camera alone, still watching the
    // ground point below its start.
    EXPECT_TRUE(VecEquals(FNav->GetStandardCameraMover()->WatchedPoint(), {100, 100, 0}));
    auto* unit = XalNew<TSuperXalObject>();
    FNav->GetNotifyPositionEvent()->Notify(unit, 0);  // no mobile for it: nothing remembered
    EXPECT_FALSE(FNav->HasRememberedPosition());
    // From here on the environment can give a position for this unit, which is what the first
    // notification lacked.
    FWorld.KnownMobile = unit;
    FWorld.KnownMobilePosition = {700, 800, 5};
    FNav->GetNotifyPositionEvent()->Notify(unit, 0);
    ASSERT_TRUE(FNav->HasRememberedPosition());
    FNav->GetSetCameraToNofiyedPositionEvent()->Notify(nullptr, 0);
    // The watched point changes at once, without a BeforeRender in between; only the camera itself
    // waits for its next move.
    EXPECT_TRUE(VecEquals(FNav->GetStandardCameraMover()->WatchedPoint(), {700, 800, 5}));
    XalFree(unit);
}

TEST(CameraNavigatorAlone, WithoutTheRecorderItReportsAndUsesAKeylessOne) {
    platform::TScopedDialogs dialogs;
    TCameraTestWorld world;
    RenderSceneImports().CameraEnvironment = &world;
    // Nothing is loaded into this database, so the search for the recorder finds none.
    TQDLDatabase* db = XalNew<TQDLDatabase>();
    auto* nav = XalNew<TCameraNavigator>(640.0f, nullptr, 480.0f);
    ASSERT_NE(nav->GetRecorder(), nullptr);
    // Other dialogs may be shown as well, so the whole list is searched instead of one fixed
    // place.
    bool reported = false;
    for (const auto& d : dialogs.Headless.Shown())
        if (d.Text.find("DefaultInput/InputFromUser_Recorder") != std::string::npos) reported = true;
    EXPECT_TRUE(reported);
    // With the zones set below, 2 pixels from the left is within the full zone of 20, while 240 is
    // the middle of the height of 480 and beyond 20 + 40 = 60. Only the side edge pushes.
    world.Input.MouseX = 2;  // the edges still work, with the screen size of the navigator
    world.Input.MouseY = 240;
    nav->GetRecorder()->SetEdgeZones(40, 20);  // no property file loaded here to give them
    nav->OnUserInput();
    EXPECT_EQ(nav->GetRecorder()->Samples(), 1);
    EXPECT_LT(nav->GetRecorder()->SideEdge(), 0);
    EXPECT_EQ(nav->GetRecorder()->ForwardEdge(), 0);
    nav->BeforeRender();  // the movers read the keyless recorder without harm
    EXPECT_TRUE(std::isfinite(nav->GetPosition().x));
    // The navigator goes before the database, and the global pointer is cleared before the local
    // environment it refers to is destroyed.
    XalFree(nav);
    XalFree(db);
    RenderSceneImports().CameraEnvironment = nullptr;
}

TEST(CameraInputScript, ReadsEventsAndNamesTheBadLine) {
    TCameraInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# a comment\n3 key down Up\n\n1 move 10 20  # mid-line comment\n3 wheel -2\n"
                             "4 button down Middle 5 6\n9 focus lost\n",
                             error))
        << error;
    ASSERT_EQ(script.Events().size(), 5u);
    // The move stands after the key line in the text but comes first here. The two events of frame
    // 3 keep the order in which they were written.
    EXPECT_EQ(script.Events()[0].Frame, 1);  // sorted by frame, in order within one
    EXPECT_EQ(script.Events()[1].Event.Code, platform::kVkUp);
    EXPECT_EQ(script.Events()[2].Event.Notches, -2);
    EXPECT_EQ(script.Events()[3].Event.Code, platform::kVkMButton);
    EXPECT_EQ(script.LastFrame(), 9);
    platform::TInputStateTracker t;
    // Applies the events of frame 3 alone, here the key and the wheel.
    script.ApplyFrame(3, t);
    EXPECT_TRUE(t.State().IsKeyDown(platform::kVkUp));
    // A notch counts 120, so -2 notches give -240.
    EXPECT_EQ(t.State().WheelTotal, -240);

    // Each text breaks one rule. The second has two empty lines before its error, which shows that
    // skipped lines still count in the reported number.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {{"1 move 10\n", "line 1: move needs x and y"},
               {"\n\nx key down Up\n", "line 3: frame number expected"},
               {"1 key down Nothing\n", "line 1: unknown key"},
               {"1 key sideways Up\n", "line 1: down or up expected"},
               {"1 jump\n", "line 1: unknown event"},
               {"1 wheel 2 3\n", "line 1: unexpected"},
               {"-4 wheel 2\n", "line 1: frame number expected"}};
    for (const auto& b : bad) {
        TCameraInputScript s;
        std::string e;
        EXPECT_FALSE(s.Parse(b.text, e)) << b.text;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the message free.
        EXPECT_EQ(e.rfind(b.error, 0), 0u) << e;
        // A failed parse leaves no events, so a caller that ignored the result would have nothing
        // to replay.
        EXPECT_TRUE(s.Events().empty());
    }
}

// A damaged script's word is quoted cut, whatever its length: a megabyte-long word gives a
// line, not a megabyte, on the console; a word of a few accented letters is never cut inside one.
TEST_F(CameraNavigatorTest, ScriptErrorsQuoteLongWordsCut) {
    const std::string huge(1 << 20, 'x');
    // The long word stands in turn as the frame number, the event, the key name and a surplus
    // word, so each of these messages has to cut it. Its full length, 2^20 = 1048576 bytes, is
    // still reported.
    for (const std::string& text : {huge + " move 1 2\n", "1 " + huge + "\n", "1 key down " + huge + "\n",
                                    "1 wheel 2 " + huge + "\n"}) {
        TCameraInputScript s;
        std::string e;
        EXPECT_FALSE(s.Parse(text, e));
        EXPECT_LT(e.size(), 120u) << e.substr(0, 200);
        EXPECT_NE(e.find("(1048576 bytes)"), std::string::npos) << e.substr(0, 200);
    }
    EXPECT_EQ(QuoteScriptWord("Arbre"), "\"Arbre\"");
    std::string accents;
    for (int i = 0; i < 30; ++i) accents += "\xC3\xA9";  // é
    // Thirty letters of two bytes make 60 bytes. The limit of 40 falls between two letters, so
    // exactly 20 of them are kept.
    const std::string cut = QuoteScriptWord(accents);
    EXPECT_EQ(cut, "\"" + accents.substr(0, 40) + "...\" (60 bytes)");
    // The leading x shifts the letters by one byte, so byte 40 would be the first half of a
    // letter. The cut steps back to 39 bytes: the x and 19 letters.
    EXPECT_EQ(QuoteScriptWord("x" + accents), "\"x" + accents.substr(0, 38) + "...\" (61 bytes)");
}

TEST(CameraInputScript, PositionsInTheFrameAndAQuit) {
    TCameraInputScript script;
    std::string error;
    // A positions line is no event but sets how the positions after it are read, until the next
    // such line, in any mix of upper and lower case. These seven lines therefore give five events.
    ASSERT_TRUE(script.Parse("1 move 10 20\npositions frame\n2 button down Left 400 300\n5 quit\n"
                             "POSITIONS Pixels\n6 move 1 2\n7 shot\n",
                             error))
        << error;
    ASSERT_EQ(script.Events().size(), 5u);
    EXPECT_TRUE(script.Events()[4].Shot);
    // Without a positions line before it, a position is taken in pixels.
    EXPECT_FALSE(script.Events()[0].InFrame);
    EXPECT_TRUE(script.Events()[1].InFrame);
    EXPECT_TRUE(script.Events()[2].Quit);
    EXPECT_FALSE(script.Events()[3].InFrame);
    EXPECT_EQ(script.LastFrame(), 7);
    // The camera replay has no game to end: the quit sends nothing.
    platform::TInputStateTracker t;
    script.ApplyFrame(5, t);
    EXPECT_EQ(t.State().MouseX, 0);
    // The mode is missing, unknown or followed by a surplus word; quit and shot accept no
    // argument.
    for (const char* bad : {"positions\n", "positions screen\n", "positions frame now\n", "1 quit now\n", "1 shot 2\n"}) {
        TCameraInputScript s;
        std::string e;
        EXPECT_FALSE(s.Parse(bad, e)) << bad;
        EXPECT_EQ(e.rfind("line 1: ", 0), 0u) << e;
    }
}

TEST_F(CameraNavigatorTest, ReplaysTheSceneviewDemoOnTheTopView) {
    std::ifstream f(FRoot + "../../tools/sceneview/demo-input.txt");
    std::stringstream text;
    text << f.rdbuf();
    TCameraInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text.str(), error)) << error;
    TCameraReplayEnvironment env(60);
    // Installed before the mover is chosen, since the activation of the top view already asks the
    // environment for its start.
    RenderSceneImports().CameraEnvironment = &env;
    // The top view takes its start from the camera's ray, so the camera is placed, looking down at
    // yaw 45, before that mover is activated.
    FNav->SetPositionAndDirection({0, 0, 1500}, DirectionFromAngles(45, -40));
    FNav->SetCameraMover(CameraMoverByName(FNav, "topview"));
    ASSERT_EQ(FNav->GetCameraMover(), FNav->GetVuDuDessusCameraMover());
    std::vector<TD3DVector> positions;
    ReplayCameraScript(script, FNav, env, 0, [&](int) { positions.push_back(FNav->GetPosition()); });
    // The callback runs once a frame from 0 to the last one inclusive, hence the + 1.
    ASSERT_EQ(int(positions.size()), script.LastFrame() + 1);
    EXPECT_GT(VecDistance(positions[50], positions[0]), 100);  // panned
    EXPECT_NE(FNav->GetVuDuDessusCameraMover()->YawInDeg, 45);  // turned
    for (const TD3DVector& p : positions) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // An unknown name gives null and not some default mover, so a caller can tell a wrong name.
    EXPECT_EQ(CameraMoverByName(FNav, "nothing"), nullptr);
    FNav->SetCameraMover(nullptr);
    // TearDown frees the navigator after this function has returned, so the pointer must already
    // lead back to the fixture's environment, which is still alive then.
    RenderSceneImports().CameraEnvironment = &FWorld;  // the replay's goes with this scope
}
