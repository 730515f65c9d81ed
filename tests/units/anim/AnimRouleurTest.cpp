// The roller's machine and the two tilting unit positions: laid on the slope of the ground, or
// leaning toward the direction of movement and straightening once stopped.

#include <gtest/gtest.h>

#include <cmath>

#include "effects/types/TypeWarrior.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "tests/units/UnitsFixture.h"
#include "units/anim/roller/AnimStateMachineRouleur.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/floors/Plancher.h"
#include "world/movement/WayPathUnit.h"

// A plane z = A·x + B·y.
class TRouleurTestSlope : public TPlancher {
    XAL_CLASS(TRouleurTestSlope, TPlancher)
public:
    float GetAltitudeXY(float x, float y) const override { return A * x + B * y; }
    float A = 0, B = 0;
};
XAL_IMPLEMENT_CLASS(TRouleurTestSlope)

namespace {
float Dot(const TD3DVector& a, const TD3DVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TD3DVector Row(const TD3DMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
TD3DVector Unit(TD3DVector v) {
    VecNormalize(v);
    return v;
}
// Three unit axes, square to each other, right-handed.
void ExpectOrthonormal(const TD3DVector& x, const TD3DVector& y, const TD3DVector& z) {
    EXPECT_NEAR(Dot(x, x), 1, 1e-5);
    EXPECT_NEAR(Dot(y, y), 1, 1e-5);
    EXPECT_NEAR(Dot(z, z), 1, 1e-5);
    EXPECT_NEAR(Dot(x, y), 0, 1e-5);
    EXPECT_NEAR(Dot(y, z), 0, 1e-5);
    EXPECT_NEAR(Dot(z, x), 0, 1e-5);
    TD3DVector c;
    VecCross(x, y, c);
    EXPECT_NEAR(Dot(c, z), 1, 1e-5);
}

class AnimRouleur : public UnitsFixture {};
}  // namespace

// Leaning along an axis or across a diagonal, the frame stays square and Z is the up vector.
TEST_F(AnimRouleur, TheLeanFrameStaysSquareOnEveryDiagonal) {
    const TD3DVector ups[] = {Unit({1, 0, 2}),  Unit({0, 1, 2}),   Unit({1, 1, 2}),  Unit({-1, 1, 2}),
                              Unit({-3, -1, 2}), Unit({0.2f, -0.9f, 1}), {0, 0, 1}};
    for (const TD3DVector& up : ups) {
        SCOPED_TRACE(testing::Message() << up.x << ", " << up.y << ", " << up.z);
        TD3DVector x, y, z;
        TMobilePositionInclineAvecLaVitesse::TiltAxes(up, x, y, z);
        ExpectOrthonormal(x, y, z);
        EXPECT_NEAR(z.x, up.x, 1e-6);
        EXPECT_NEAR(z.y, up.y, 1e-6);
        EXPECT_NEAR(z.z, up.z, 1e-6);
        // X stays square to the world's Y: the unit's nose tips up or down, it does not yaw.
        EXPECT_NEAR(x.y, 0, 1e-6);
    }
}

// Moving, up settles on the direction plus twice the vertical; a turn changes the lean
// gradually; stopped, it straightens over several turns and ends exactly vertical.
TEST_F(AnimRouleur, UpLeansWhileMovingAndStraightensWhenStopped) {
    const float turn = 0.05f;
    const TD3DVector alongX = Unit({1, 0, 2});
    TD3DVector up{0, 0, 1};
    for (int i = 0; i < 200; ++i) up = TMobilePositionInclineAvecLaVitesse::NextUp(up, alongX, 40 * turn);
    EXPECT_NEAR(up.x, alongX.x, 1e-4);
    EXPECT_NEAR(up.z, alongX.z, 1e-4);
    EXPECT_NEAR(up.x / up.z, 0.5f, 1e-3);

    const TD3DVector alongY = Unit({0, 1, 2});
    const TD3DVector turning = TMobilePositionInclineAvecLaVitesse::NextUp(up, alongY, 40 * turn);
    EXPECT_GT(turning.x, 0.1f);
    EXPECT_GT(turning.y, 0.1f);

    up = alongX;
    int turns = 0;
    float lean = up.x;
    while (!(up.x == 0 && up.y == 0 && up.z == 1) && turns < 100) {
        up = TMobilePositionInclineAvecLaVitesse::NextUp(up, {0, 0, 1}, 100 * turn);
        EXPECT_LT(up.x, lean);
        lean = up.x;
        ++turns;
    }
    EXPECT_GT(turns, 3);
    EXPECT_LT(turns, 100);
}

// On a slope the unit's up is the ground's normal and its frame stays square, whatever its
// heading; without a floor it keeps an upright heading.
TEST_F(AnimRouleur, TheGroundLaysTheUnitOnItsSlope) {
    struct Case {
        const char* name;
        float a, b;
        TD3DVector heading;
    };
    const Case cases[] = {
        {"flat", 0, 0, {1, 0, 0}},
        {"slope along X, heading X", 0.5f, 0, {1, 0, 0}},
        {"slope along Y, heading X", 0, 0.5f, {1, 0, 0}},
        {"diagonal slope, diagonal heading", 0.4f, 0.4f, {1, 1, 0}},
        {"diagonal slope, heading against it", 0.3f, -0.6f, {-1, 2, 0}},
    };
    auto* floor = XalNew<TRouleurTestSlope>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        floor->A = c.a;
        floor->B = c.b;
        const TD3DVector p{1000, 1000, c.a * 1000 + c.b * 1000};
        auto* position = TMobilePosition::CreateAt<TMobilePositionInclineAvecLeSol>(nullptr, p);
        position->SetOrientation(c.heading);
        position->SetPlancher(floor);
        TD3DMatrix m;
        position->GetMatrix(m);
        const TD3DVector normal = Unit({-c.a, -c.b, 1});
        const TD3DVector x = Row(m, 0), y = Row(m, 1), z = Row(m, 2);
        ExpectOrthonormal(x, y, z);
        EXPECT_NEAR(Dot(z, normal), 1, 1e-4);
        EXPECT_NEAR(m.m[3][0], p.x, 1e-3);
        EXPECT_NEAR(m.m[3][2], p.z, 1e-3);
        // The nose points along the heading, seen from above.
        const TD3DVector h = Unit(c.heading);
        EXPECT_GT(x.x * h.x + x.y * h.y, 0.7f);
        position->SetPlancher(nullptr);
        XalFree(position);
    }
    XalFree(floor);

    auto* bare = TMobilePosition::CreateAt<TMobilePositionInclineAvecLeSol>(nullptr, {10, 20, 30});
    bare->SetOrientation({0, 1, 0});
    TD3DMatrix m;
    bare->GetMatrix(m);
    EXPECT_NEAR(m.m[0][1], 1, 1e-6);
    EXPECT_NEAR(m.m[2][2], 1, 1e-6);
    EXPECT_NEAR(m.m[3][1], 20, 1e-6);
    XalFree(bare);
}

TEST_F(AnimRouleur, TheRollerAlwaysRollsAndTheFactoryChoosesByClass) {
    auto* vol = XalNew<TGraphicCarac3DVol>();
    auto* machine =
        static_cast<TAnimStateMachineRouleurToujoursMvt*>(RouleurMachineForCarac(vol, nullptr));
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetCurrentState(), machine->GetRouleState());
    EXPECT_EQ(machine->ChooseState(), machine->GetRouleState());
    auto* altar = XalNew<TGraphicCarac3DAltar>();
    EXPECT_EQ(RouleurMachineForCarac(altar, nullptr), nullptr);
    XalFree(altar);
    XalFree(machine);
    XalFree(vol);

    auto* d = XalNew<TMouvementDescriptor>();
    EXPECT_EQ(InclinedPositionClassName(d), "");
    d->InclinaisonAvecLaVitesse = true;
    EXPECT_EQ(InclinedPositionClassName(d), "TMobilePositionInclineAvecLaVitesse");
    d->InclinaisonAvecLeSol = true;
    EXPECT_EQ(InclinedPositionClassName(d), "TMobilePositionInclineAvecLeSol");
    EXPECT_EQ(InclinedPositionClassName(nullptr), "");
    XalFree(d);
}

// A moving warrior leans toward where it goes, then stands up straight again once it stops.
TEST_F(AnimRouleur, TheWarriorLeansWhileItMovesAndStraightensOnceStopped) {
    auto* warrior = static_cast<TUnitBaliseWarrior*>(
        Type("WKMarine", Carac(true, true))->CreateUnit({1020, 1020, 600}, Floor(), nullptr, Rouge));
    auto* machine = XalNew<TAnimStateMachineWithMouvement>();
    machine->CreateForUnit(warrior);
    warrior->SetAnimStateMachine(machine);
    machine->Start();
    auto* position = TMobilePosition::CreateAt<TMobilePositionInclineAvecLaVitesse>(warrior, {1020, 1020, 600});
    TD3DMatrix m;
    float x = 1020;
    for (int turn = 0; turn < 100; ++turn) {
        Flags->FGameTime += 0.05;
        x += 10;
        static_cast<IIWayPathUnit*>(warrior)->SubmitPosition({x, 1020, 600}, {1, 0, 0}, 0.05, Floor());
        position->SetPosition({x, 1020, 600});
        position->GetMatrix(m);
    }
    const TD3DVector lean = Unit({1, 0, 2});
    EXPECT_NEAR(m.m[2][0], lean.x, 1e-3);
    EXPECT_NEAR(m.m[2][2], lean.z, 1e-3);
    EXPECT_NEAR(m.m[3][0], x, 1e-3);

    int turns = 0;
    for (; turns < 200 && !(position->GetUp().x == 0 && position->GetUp().z == 1); ++turns) {
        Flags->FGameTime += 0.05;
        position->ClearMatrixUpToDate();
        position->GetMatrix(m);
    }
    EXPECT_GT(turns, 3);
    EXPECT_LT(turns, 200);
    EXPECT_FLOAT_EQ(m.m[2][2], 1);
    EXPECT_FALSE(position->HasTiltTimer());

    XalFree(position);
    warrior->SetAnimStateMachine(nullptr);
    XalFree(machine);
}
