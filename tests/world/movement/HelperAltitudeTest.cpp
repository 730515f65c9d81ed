#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/movement/DuelArenaFixture.h"
#include "world/movement/HelperAltitude.h"
#include "world/path/PathControlerWayPath.h"

namespace {
class HelperAltitudeTest : public DuelArenaFixture {};
}  // namespace

TEST_F(HelperAltitudeTest, GroundAltitudeUnraisedBySeaPlusWhatStandsOnIt) {
    THelperAltitude* alt = THelperAltitude::Global();
    ASSERT_TRUE(alt);
    TGameWorld* w = CurrentGameWorld();
    // The lake's bed: the height field itself, below the sea level.
    TD3DVector sea{-1, -1, 0};
    for (float x = 100; x < 16 * 680 && sea.x < 0; x += 97)
        for (float y = 100; y < 16 * 680 && sea.x < 0; y += 97)
            if (Ground()->GetAltitudeXY(x, y) < w->GetHauteurMer() - 1) sea = {x, y, 0};
    ASSERT_GE(sea.x, 0);
    EXPECT_FLOAT_EQ(alt->GetAltitude(sea), Ground()->GetAltitudeXY(sea.x, sea.y));
    EXPECT_LT(alt->GetAltitude(sea), w->GetHauteurMer());
    const TD3DVector meadow = CaseCentre(10, 5);
    const float ground = Ground()->GetAltitudeXY(meadow.x, meadow.y);
    EXPECT_FLOAT_EQ(alt->GetAltitude(meadow), ground);
    // A wall standing in the cell raises it by its vision-block height.
    TDuelWalker* wall = NewWalker(meadow);
    TPathControlerCase* cell = Ground()->GetCaseAt(meadow);
    auto* mark = new TPathControlerCaseModificator(100, 0, 450, false, nullptr, wall);
    TPathControlerCase::AddModificator(cell, mark);
    EXPECT_FLOAT_EQ(alt->GetAltitude(meadow), ground + 450);
    TPathControlerCase::RemoveModificator(cell, mark);
    delete mark;
}

TEST_F(HelperAltitudeTest, HighestPointOnAPathSamplesEvery272Units) {
    THelperAltitude* alt = THelperAltitude::Global();
    const TD3DVector a = CaseCentre(8, 5), b = CaseCentre(12, 5);
    auto* path = XalNew<TPathControlerWayPathKardun>();
    path->AddPointLast(a, Ground());
    path->AddPointLast(b, Ground());
    // A tower three cases ahead: the highest sample falls in its cell, on a 272-unit step.
    TDuelWalker* tower = NewWalker(CaseCentre(11, 5));
    TPathControlerCase* cell = Ground()->GetCaseAt(CaseCentre(11, 5));
    auto* mark = new TPathControlerCaseModificator(100, 0, 5000, false, nullptr, tower);
    TPathControlerCase::AddModificator(cell, mark);
    float altitude = 0;
    TD3DVector point{};
    alt->GetHighestPointOnPath(path, altitude, point, 4 * 680, 0);
    EXPECT_GT(altitude, 5000);
    EXPECT_EQ(Ground()->GetCaseAt(point), cell);
    const float steps = (point.x - a.x) / 272.0f;
    EXPECT_NEAR(steps, std::round(steps), 1e-3);
    // Starting beyond the tower's cell, nothing that high is met.
    alt->GetHighestPointOnPath(path, altitude, point, 4 * 680, 3 * 680 + 400);
    EXPECT_LT(altitude, 5000);
    // A path no longer than the start distance answers its last cell's centre.
    alt->GetHighestPointOnPath(path, altitude, point, 10000, 5000);
    EXPECT_TRUE(VecEqualsXY(point, b));
    EXPECT_FLOAT_EQ(altitude, alt->GetAltitude(b));
    TPathControlerCase::RemoveModificator(cell, mark);
    delete mark;
    XalFree(path);
}
