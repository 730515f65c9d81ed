#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "CameraTestWorld.h"
#include "foundation/math/CubicCurve.h"
#include "foundation/object/KillableXalObject.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/input/XalVirtualKey.h"
#include "render/scene/movers/InputFromUserRecorder.h"
#include "render/scene/visibility/BoundingVolume.h"

namespace {

class CameraMoversTest : public CameraDataTest {
protected:
    void SetUp() override {
        CameraDataTest::SetUp();
        FRecorder = LoadRecorder();
        ASSERT_NE(FRecorder, nullptr);
        FRecorder->SetScreenSize(800, 600);
        FWorld.Input.MouseX = 400;  // mid-screen: no edge
        FWorld.Input.MouseY = 300;
        // The top view starts where the camera's ray meets the ground.
        FWorld.PickHits = true;
        FWorld.PickPoint = {1000, 1000, 0};
        FNav = XalNew<TSuperCameraNavigatorWithMover>(TD3DVector{100, 100, 100}, TD3DVector{1, 0, 0},
                                                       TD3DVector{0, 0, 1}, 1.0f, 1000.0f, 0.5f, nullptr);
        FNav->CanMove = true;
    }
    void TearDown() override {
        FNav->SetCameraMover(nullptr);
        XalFree(FNav);
        CameraDataTest::TearDown();
    }
    TCameraMover_InGameTournament* Standard() {
        auto* m = XalNew<TCameraMover_InGameTournament>();
        m->Create(FNav, "DataLight\\GlobalParam\\CameraMetaData.qdl", FRecorder, nullptr);
        return m;
    }
    TCameraMover3DVueDuDessus* TopView() {
        auto* m = XalNew<TCameraMover3DVueDuDessus>();
        m->Create(FNav, "DataLight\\GlobalParam\\CameraMetaDataVuDuDessus.qdl", FRecorder, nullptr);
        return m;
    }
    void Key(int vk, bool down) { FWorld.Input.SetKeyDown(vk, down); }

    TInputFromUser_recorder* FRecorder = nullptr;
    TSuperCameraNavigatorWithMover* FNav = nullptr;
};

// Where the standard camera's watched point is after holding "forward" for one second at a
// given number of steps per second.
TD3DVector StandardAfterOneSecond(TCameraMover_InGameTournament* m, TInputFromUser_recorder* r,
                                  TCameraTestWorld& world, int stepsPerSecond) {
    world.Turns = 20.0f / float(stepsPerSecond);
    for (int i = 0; i < stepsPerSecond; ++i) {
        r->RecordState(world.Input);
        m->Move();
    }
    return m->WatchedPoint();
}

}  // namespace

TEST_F(CameraMoversTest, StandardCameraStillWithoutInputAndWaitsAfterPlaceOn) {
    TCameraMover_InGameTournament* m = Standard();
    ASSERT_NE(m->Property(), nullptr);
    FNav->SetCameraMover(m);
    const TD3DVector before = FNav->GetPosition();
    Steps(FNav, FRecorder, 5);
    EXPECT_TRUE(VecEquals(FNav->GetPosition(), before));  // no input, no request: not moved at all

    m->PlaceOn({900, 700, 0});
    Steps(FNav, FRecorder, 3);
    EXPECT_TRUE(VecEquals(FNav->GetPosition(), before));  // waits for input or a request
    Key(platform::kVkUp, true);
    Steps(FNav, FRecorder, 1);
    Key(platform::kVkUp, false);
    EXPECT_NEAR(m->WatchedPoint().y, 700, 1e-3);
    EXPECT_GT(m->WatchedPoint().x, 900);  // moved forward along +x
    EXPECT_NEAR(FNav->GetPosition().x, m->WatchedPoint().x - 1400, 1e-2);  // DistanceRotationVisuPoint behind
    EXPECT_GT(FNav->GetPosition().z, 0);

    m->SetTargetObject(90);  // a request alone moves the camera at the next move
    Steps(FNav, FRecorder, 1);
    EXPECT_NEAR(m->Yaw(), 90, 1e-3);
    EXPECT_NEAR(FNav->GetDirection().x, 0, 1e-5);
    FNav->SetCameraMover(nullptr);
    XalFree(m);
}

TEST_F(CameraMoversTest, StandardCameraStaysInTheArenaAndPansAlikeAtAnyFrameRate) {
    FWorld.World = true;
    FWorld.SizeX = FWorld.SizeY = 4000;
    TCameraMover_InGameTournament* m = Standard();
    m->SetTargetPoint({2000 + 1.6f * 2000, 2000, 0});
    m->Move();
    EXPECT_NEAR(m->WatchedPoint().x - 2000, 1.5f * 2000 - 1, 0.01f);
    EXPECT_NEAR(m->WatchedPoint().y, 2000, 1e-3);

    FWorld.World = false;
    Key(platform::kVkUp, true);
    TCameraMover_InGameTournament* a = Standard();
    TCameraMover_InGameTournament* b = Standard();
    const TD3DVector p20 = StandardAfterOneSecond(a, FRecorder, FWorld, 20);
    const TD3DVector p60 = StandardAfterOneSecond(b, FRecorder, FWorld, 60);
    const float d20 = p20.x - 100, d60 = p60.x - 100;
    EXPECT_GT(d20, 100);
    EXPECT_NEAR(d60 / d20, 1.0f, 0.05f);  // once per step it would be three times as far at 60
    XalFree(a);
    XalFree(b);
    XalFree(m);
}

TEST_F(CameraMoversTest, PropertyLoadKeepsThePreviousOnFailure) {
    TCameraMover3DVueDuDessus* m = TopView();
    TCameraDynamicProperty* first = m->GetCameraDynamicProperty();
    ASSERT_NE(first, nullptr);
    const size_t shown = FDialogs.Headless.Shown().size();
    EXPECT_FALSE(m->LoadCameraProperty("DataLight\\GlobalParam\\NoSuchCamera.qdl"));
    EXPECT_EQ(m->GetCameraDynamicProperty(), first);
    ASSERT_EQ(FDialogs.Headless.Shown().size(), shown + 1);
    EXPECT_NE(FDialogs.Headless.Last().Text.find("NoSuchCamera.qdl"), std::string::npos);
    XalFree(m);

    // With none ever loaded there is no move at all, and the recorder is still emptied.
    auto* none = XalNew<TCameraMover3DVueDuDessus>();
    none->Create(FNav, "DataLight\\GlobalParam\\NoSuchCamera.qdl", FRecorder, nullptr);
    EXPECT_EQ(none->GetCameraDynamicProperty(), nullptr);
    FNav->SetCameraMover(none);
    const TD3DVector before = FNav->GetPosition();
    Key(platform::kVkUp, true);
    Steps(FNav, FRecorder, 2);
    EXPECT_TRUE(VecEquals(FNav->GetPosition(), before));
    EXPECT_EQ(FRecorder->Samples(), 0);
    FNav->SetCameraMover(nullptr);
    XalFree(none);

    // A tournament property whose curve is missing leaves the one that worked.
    TCameraMover_InGameTournament* s = Standard();
    TCameraDynamicProperty* kept = s->Property();
    EXPECT_FALSE(s->LoadProperty("DataLight\\GlobalParam\\CameraMetaDataVuDuDessus.qdl"));  // names no curves
    EXPECT_EQ(s->Property(), kept);
    XalFree(s);
}

TEST_F(CameraMoversTest, TopViewRightButtonBlocksRotationEdgeAndZoom) {
    TCameraMover3DVueDuDessus* m = TopView();
    FNav->SetCameraMover(m);
    const float zoom = m->DistanceZoom, yaw = m->YawInDeg;
    const TD3DVector followed = m->GetFollowedPosition();
    Key('E', true);                      // rotate
    Key(platform::kVkAdd, true);         // zoom keys
    FWorld.Input.MouseX = 798;           // side edge
    FWorld.Input.WheelTotal = 0;
    FRecorder->RecordState(FWorld.Input);
    FWorld.Input.WheelTotal = 360;       // wheel
    Key(platform::kVkRButton, true);
    Steps(FNav, FRecorder, 4);
    EXPECT_EQ(m->DistanceZoom, zoom);
    EXPECT_EQ(m->YawInDeg, yaw);
    EXPECT_NEAR(VecDistanceXY(m->GetFollowedPosition(), followed), 0, 1e-3);

    Key(platform::kVkRButton, false);  // the same input turns, zooms and slides without it
    Steps(FNav, FRecorder, 4);
    EXPECT_LT(m->DistanceZoom, zoom);
    EXPECT_NE(m->YawInDeg, yaw);
    EXPECT_GT(VecDistanceXY(m->GetFollowedPosition(), followed), 1);
    FNav->SetCameraMover(nullptr);
    XalFree(m);
}

TEST_F(CameraMoversTest, TopViewZoomRecallAndFixedZoom) {
    TCameraMover3DVueDuDessus* m = TopView();
    TCameraDynamicProperty* p = m->GetCameraDynamicProperty();
    p->ZoomRappel = true;
    p->ZoomDefaut = 1000;
    FNav->SetCameraMover(m);
    m->DistanceZoom = 1150;  // 15 % off: left alone
    Steps(FNav, FRecorder, 3);
    EXPECT_EQ(m->DistanceZoom, 1150);
    m->DistanceZoom = 1300;
    Steps(FNav, FRecorder, 1);
    EXPECT_LT(m->DistanceZoom, 1300);  // 30 % off: pulled toward the default
    const float settled = m->DistanceZoom;
    Steps(FNav, FRecorder, 40);
    EXPECT_NEAR(m->DistanceZoom, settled, settled * 0.1f);

    p->ZoomMin = p->ZoomMax = 1500;  // a fixed zoom: the factor must not divide by zero
    FWorld.Input.WheelTotal += 1200;
    Steps(FNav, FRecorder, 3);
    EXPECT_EQ(m->DistanceZoom, 1500);
    EXPECT_TRUE(std::isfinite(FNav->GetPosition().x) && std::isfinite(FNav->GetPosition().z));
    FNav->SetCameraMover(nullptr);
    XalFree(m);
}

namespace {
// The half-space y ≤ 2000: a point beyond is brought back along y alone.
class TLimitY : public TPointBoundingVolume {
    XAL_CLASS(TLimitY, TPointBoundingVolume)
protected:
    void ComputeNearest() override { FNearest = {FLastPoint.x, std::min(FLastPoint.y, 2000.0f), FLastPoint.z}; }
};
}  // namespace
XAL_IMPLEMENT_CLASS(TLimitY)

TEST_F(CameraMoversTest, TopViewLimiterAlongYAndLiftOverAHill) {
    auto* limiter = XalNew<TLimitY>();
    TCameraMover3DVueDuDessus* m = TopView();
    m->SetLimiter(limiter);
    FNav->SetCameraMover(m);
    m->SetFollowedPosition({1000, 5000, 0});
    Steps(FNav, FRecorder, 1);
    EXPECT_LE(FNav->GetPosition().y, 2000 + 1e-2);  // brought back although its x offset is 0
    EXPECT_LE(m->GetFollowedPosition().y, 5000);

    m->SetLimiter(nullptr);
    XalFree(limiter);
    FWorld.Height = [](float x, float y) {
        const float d = std::sqrt((x - 3000) * (x - 3000) + (y - 3000) * (y - 3000));
        return d < 1500 ? 2500 * (1 - d / 1500) : 0.0f;
    };
    m->SetFollowedPosition({3000, 3000, 2500});
    m->DistanceZoom = 600;
    m->PitchInDeg = 85;  // nearly level: the slope behind the top rises toward the camera
    Steps(FNav, FRecorder, 60);
    const float minimum = m->GetCameraDynamicProperty()->AltitudeCameraMin;
    // The camera stays clear of the hill under it, the lift easing in over the steps.
    EXPECT_GE(FNav->GetPosition().z - FWorld.GetAltitude(FNav->GetPosition()), minimum * 0.9f);
    EXPECT_GT(m->Lift(), 0);
    FNav->SetCameraMover(nullptr);
    XalFree(m);
}

TEST_F(CameraMoversTest, TopViewInitialPositionWithAndWithoutAHit) {
    TCameraMover3DVueDuDessus* m = TopView();
    FWorld.PickHits = true;
    FWorld.PickPoint = {400, 100, 0};
    FNav->SetCameraMover(m);  // activation takes its start from the camera's ray
    EXPECT_EQ(m->WaitCounter(), 0);
    EXPECT_TRUE(VecEquals(m->GetFollowedPosition(), FWorld.PickPoint));
    EXPECT_NEAR(m->DistanceZoom, VecDistance(FWorld.PickPoint, {100, 100, 100}), 1e-3);
    FNav->SetCameraMover(nullptr);

    FWorld.PickHits = false;
    FWorld.Picks = 0;
    FNav->SetPositionAndDirection({100, 100, 100}, {1, 0, 0});
    FNav->SetCameraMover(m);
    EXPECT_EQ(m->WaitCounter(), 2);
    EXPECT_TRUE(VecEquals(m->GetFollowedPosition(), {100, 100, 100}));
    const TD3DVector before = FNav->GetPosition();
    Steps(FNav, FRecorder, 2);  // two retries, the camera not moved meanwhile
    EXPECT_EQ(FWorld.Picks, 3);
    EXPECT_TRUE(VecEquals(FNav->GetPosition(), before));
    EXPECT_EQ(m->WaitCounter(), 0);
    Steps(FNav, FRecorder, 1);  // then it moves from where the camera was
    EXPECT_EQ(FWorld.Picks, 3);
    EXPECT_FALSE(VecEquals(FNav->GetPosition(), before));
    FNav->SetCameraMover(nullptr);

    m->PlaceOn({50, 60, 0});  // placed while inactive: kept through the activation
    FNav->SetCameraMover(m);
    EXPECT_EQ(m->WaitCounter(), 0);
    EXPECT_NEAR(m->GetFollowedPosition().x, 50, 1e-4);
    FNav->SetCameraMover(nullptr);
    XalFree(m);
}

TEST_F(CameraMoversTest, FollowerHandsOverAndBlendsTowardItsUnits) {
    TCameraMover3DVueDuDessus* top = TopView();
    auto* f = XalNew<TCameraMoverSuiveur>();
    f->Create(FNav, "DataLight\\GlobalParam\\CameraMetaDataSuiveur.qdl", FRecorder, nullptr, top);
    auto* unit = XalNew<TKillableXalObject>();
    f->FollowUnit(unit);
    EXPECT_EQ(f->GetFollowedUnit(), unit);
    FWorld.HasBarycentre = true;
    FWorld.Barycentre = {2000, 2000, 300};
    FNav->SetCameraMover(f);
    Steps(FNav, FRecorder, 1);
    EXPECT_TRUE(VecEqualsXY(f->LastPlacedPoint(), FWorld.Barycentre));
    // Terrain near the units blends toward their height; far away it is the ground's.
    EXPECT_NEAR(f->TerrainHeightAround({2000, 2000, 0}, 100), 300, 1e-3);
    EXPECT_NEAR(f->TerrainHeightAround({2000 + 3000, 2000, 0}, 100), 150, 1e-3);
    EXPECT_NEAR(f->TerrainHeightAround({2000 + 7000, 2000, 0}, 100), 0, 1e-3);

    Key(platform::kVkUp, true);  // the player moves: the plain top view takes over
    Steps(FNav, FRecorder, 1);
    EXPECT_EQ(FNav->GetCameraMover(), top);
    Key(platform::kVkUp, false);

    FNav->SetCameraMover(f);
    FWorld.HasBarycentre = false;
    unit->Kill();  // its only unit gone: the top view again
    EXPECT_EQ(FNav->GetCameraMover(), top);
    EXPECT_EQ(f->GetFollowedUnit(), nullptr);

    f->SetInnerMover(nullptr);  // without an inner mover it keeps the view
    FNav->SetCameraMover(f);
    Key(platform::kVkUp, true);
    Steps(FNav, FRecorder, 1);
    EXPECT_EQ(FNav->GetCameraMover(), f);
    FNav->SetCameraMover(nullptr);
    XalFree(f);
    XalFree(top);
}

TEST_F(CameraMoversTest, FreeCameraPitchYawAndHeightAboveGround) {
    auto* m = XalNew<TCameraMoverFreeflyLike>();
    m->Create(FNav, "DataLight\\GlobalParam\\CameraMetaDataFreeflyLike.qdl", FRecorder, nullptr);
    FWorld.Height = [](float, float) { return 200.0f; };
    FNav->SetPositionAndDirection({100, 100, 700}, DirectionFromAngles(0, -30));
    FNav->SetCameraMover(m);
    EXPECT_NEAR(m->PitchInDeg, 60, 1e-3);
    EXPECT_NEAR(m->DistanceHauteur, 500, 1e-3);  // above the ground
    m->SetHauteurParRapportAuSol(false);
    EXPECT_NEAR(m->DistanceHauteur, 700, 1e-3);
    m->SetHauteurParRapportAuSol(true);
    EXPECT_NEAR(m->DistanceHauteur, 500, 1e-3);

    m->YawInDeg = 181;
    Steps(FNav, FRecorder, 1);
    EXPECT_NEAR(m->YawInDeg, -179, 1e-3);
    EXPECT_NEAR(FNav->GetPosition().z, 700, 1e-2);

    FWorld.Input.MouseY = 2;  // the top edge pitches up, never past 179
    Steps(FNav, FRecorder, 400);
    EXPECT_EQ(m->PitchInDeg, 179);
    FWorld.Input.MouseY = 598;
    Steps(FNav, FRecorder, 800);
    EXPECT_EQ(m->PitchInDeg, 1);
    FNav->SetCameraMover(nullptr);
    XalFree(m);
}

namespace {
class TEndCounter : public IIOnEnd {
public:
    void OnEnd(TSuperXalObject*) override { ++Ends; }
    int Ends = 0;
};
}  // namespace

TEST_F(CameraMoversTest, CurveFollowerEndsOnceOrWrapsBothWays) {
    auto* m = XalNew<TCameraMover_FollowCurve>();
    m->CreateForNavigator(FNav);
    for (TD3DVector p : {TD3DVector{0, 0, 100}, {1000, 0, 100}, {1000, 1000, 200}, {0, 1000, 100}, {0, 0, 100}})
        m->Curve()->AddControlPoint(p);
    m->Curve()->SetScale(float(m->Curve()->GetControlPointCount() - 1));
    TEndCounter ends;
    m->EndListener = &ends;
    FNav->SetCameraMover(m);
    m->Speed = 0.3f;
    m->Playing = true;
    Steps(FNav, FRecorder, 10);
    EXPECT_EQ(m->Progress, 1.0f);
    EXPECT_FALSE(m->Playing);
    EXPECT_EQ(ends.Ends, 1);
    EXPECT_TRUE(std::isfinite(FNav->GetPosition().x));

    m->Speed = -0.3f;  // backwards on an open curve: ends at its start
    m->Playing = true;
    Steps(FNav, FRecorder, 10);
    EXPECT_EQ(m->Progress, 0.0f);
    EXPECT_EQ(ends.Ends, 2);

    m->Curve()->SetClosed(true);
    m->Progress = 0.1f;
    m->Playing = true;
    Steps(FNav, FRecorder, 1);  // 0.1 − 0.3 wraps to 0.8
    EXPECT_NEAR(m->Progress, 0.8f, 1e-5);
    m->Speed = 0.3f;
    Steps(FNav, FRecorder, 1);  // 1.1 wraps to 0.1
    EXPECT_NEAR(m->Progress, 0.1f, 1e-5);
    EXPECT_TRUE(m->Playing);
    EXPECT_EQ(ends.Ends, 2);
    FNav->SetCameraMover(nullptr);
    XalFree(m);
}

TEST_F(CameraDataTest, DemoRecorderHasItsEightKeys) {
    TInputFromUser_recorder* r = LoadRecorder();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    const struct {
        TXalVirtualKey* key;
        int vk;
    } rows[] = {{r->KeyUp, 'Z'},         {r->KeyDown, platform::kVkDown}, {r->KeyLeft, 'Q'},
                {r->KeyRight, 'D'},      {r->KeyRotateLeft, 'A'},         {r->KeyRotateRight, 'E'},
                {r->KeyZoomIn, platform::kVkAdd}, {r->KeyZoomOut, platform::kVkNext}};
    for (const auto& row : rows) {
        ASSERT_NE(row.key, nullptr);
        platform::TInputState s;
        s.SetKeyDown(row.vk, true);
        EXPECT_TRUE(row.key->IsDown(s)) << row.vk;
    }
}
