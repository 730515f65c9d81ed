// The turret of the demo data on a unit: where it aims, which state its machine picks inside and
// outside the firing cone, its states' effects turning it and driving its machine from the
// unit's shoot request, and the load checks.

#include <cmath>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "platform/FileSystem.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/turret/GraphicCaracTourelle.h"
#include "tests/effects/LaunchFixture.h"

namespace {

// The unit side: the unit's own machine, whose shoot request the test sets.
class TTurretTestUnitMachine : public TSuperXalObject, public IIAnimStateMachineOrientable {
    XAL_CLASS(TTurretTestUnitMachine, TSuperXalObject)
public:
    bool AskStateChange() override { return false; }
    bool IsShootRequested() override { return Shoot; }
    TD3DVector GetRequestPosition() override { return Request; }
    double GetLastDecisionTime() override { return 0; }
    float GetTempsEnSecondePourDemiTour() override { return 0; }
    void EndCurrentState() override {}
    bool Shoot = false;
    TD3DVector Request{};
};

class TTurretTestUnit : public TUnitBaliseMinimal3D_Orientation3D, public IIWithAnimStateMachine {
    XAL_CLASS(TTurretTestUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    TSuperXalObject* GetAnimStateMachine() override { return Machine; }
    TTurretTestUnitMachine* Machine = nullptr;
};

XAL_IMPLEMENT_CLASS(TTurretTestUnitMachine)
XAL_IMPLEMENT_CLASS(TTurretTestUnit)

float TurretHeading(const TD3DVector& v) { return std::atan2(v.y, v.x) * 180.0f / 3.14159265f; }

class Turret : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterRenderWorldClasses();
            RegisterClassArray({TTurretTestUnitMachine::StaticClass(), TTurretTestUnit::StaticClass()});
            registered = true;
        }
    }
    void TearDown() override {
        KillMapUnits();
        Collect();
        XalFreeAndNil(UnitMachine);
        LaunchFixture::TearDown();
    }
    // The demo turret on `unit` (a plain unit when nil). The barrel's mesh comes from the unit
    // side's model effect: a no-op stands in for it.
    void LoadDemo(TunitBalise* unit = nullptr) {
        if (!Carac) {
            const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
            ASSERT_NE(root, nullptr);
            std::string text;
            ASSERT_TRUE(platform::ReadWholeFile(
                std::string(root) + "/data/Kardun/DataLight/TypeWarrior/Demo/Tourelle.qdl", text));
            Load("object Effet/Animations/Tourelle/Modele : TWaitPrecis DureeEnSecondes = 0 end\n" + text);
            ASSERT_TRUE(Shown().empty());
            Carac = Find<TGraphicCaracTourelle>("TourelleDemo");
            ASSERT_NE(Carac, nullptr);
        }
        Unit = unit ? unit : NewUnit({1000, 1000, 0});
        Son = dynamic_cast<TMobileSonTourelle*>(Carac->CreateMobile(Unit->GetMobilePosition()));
        ASSERT_NE(Son, nullptr);
        Machine = Son->GetMachine();
        ASSERT_NE(Machine, nullptr);
    }
    int Running() const { return Son->GetOrderCerveau()->CountFils(); }
    void Turns(int n) {
        for (int i = 0; i < n; ++i) Turn(0.05);
    }

    // A unit whose own machine asks for shots.
    TTurretTestUnit* NewShooter() {
        UnitMachine = XalNew<TTurretTestUnitMachine>();
        auto* unit = TUnitBaliseMinimal3D::CreateOriented<TTurretTestUnit>({1000, 1000, 0}, nullptr, {1, 0, 0});
        unit->Machine = UnitMachine;
        return unit;
    }
    // The states the machine went through over `n` turns, left alone (the first one included).
    std::vector<TAnimStateTourelle*> StatesOver(int n) {
        std::vector<TAnimStateTourelle*> seen{Machine->GetCurrentState()};
        for (int i = 0; i < n; ++i) {
            Turn(0.05);
            if (Machine->GetCurrentState() != seen.back()) seen.push_back(Machine->GetCurrentState());
        }
        return seen;
    }

    TGraphicCaracTourelle* Carac = nullptr;
    TTurretTestUnitMachine* UnitMachine = nullptr;
    TunitBalise* Unit = nullptr;
    TMobileSonTourelle* Son = nullptr;
    TAnimStateMachineTourelle* Machine = nullptr;
};

TEST(TurretAim, DirectionIsTheTargetSeenFromTheUnitsFrame) {
    struct Case {
        const char* what;
        bool shoot;
        TD3DVector target, rest, orientation, expected;
    };
    const Case cases[] = {
        {"straight ahead", true, {500, 0, 30}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}},
        {"ahead of a unit facing +Y", true, {0, 200, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {"to the right of a unit facing +Y", true, {200, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}},
        {"no request: the rest direction", false, {200, 0, 0}, {0, 3, 0}, {1, 0, 0}, {0, 1, 0}},
        {"target on the unit", true, {0, 0, 50}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}},
        {"zero rest direction", false, {}, {}, {0, 1, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        const TD3DVector d = TourelleAimDirection(c.shoot, c.target, {0, 0, 0}, c.rest, c.orientation);
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.what;
        EXPECT_EQ(d.z, 0) << c.what;
    }
}

TEST_F(Turret, StartsWaitingAndFiresStraightAheadWithoutAiming) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetStateAttente());
    EXPECT_EQ(Running(), 1);
    Machine->RequestShootPosition({3000, 1000, 0});
    EXPECT_EQ(Machine->ChooseState(), Machine->GetStateTir());
    Machine->Update();
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetStateTir());
    Turns(11);  // the shot goes on while it is asked for
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetStateTir());
    EXPECT_EQ(Running(), 1);
}

// Left alone, the states' effects drive the machine from the unit's own shoot request: it aims
// when the target is outside the cone, fires once aligned, and turns back to rest then waits
// when the request ends.
TEST_F(Turret, FollowsTheUnitsShootRequestAimingThenFiringOnceAligned) {
    struct Case {
        float degrees;
        bool aims;
    };
    const Case cases[] = {{0, false}, {5, false}, {10, true}, {90, true}, {-150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        ASSERT_NO_FATAL_FAILURE(LoadDemo(NewShooter()));
        const float a = c.degrees * 3.14159265f / 180;
        UnitMachine->Request = {1000 + 1000 * std::cos(a), 1000 + 1000 * std::sin(a), 0};
        UnitMachine->Shoot = true;
        using Seen = std::vector<TAnimStateTourelle*>;
        const Seen firing = c.aims ? Seen{Machine->GetStateAttente(), Machine->GetStateVise(), Machine->GetStateTir()}
                                   : Seen{Machine->GetStateAttente(), Machine->GetStateTir()};
        EXPECT_EQ(StatesOver(40), firing);
        if (c.aims) EXPECT_NEAR(TurretHeading(Son->GetDirection()), c.degrees, 1e-2f);
        EXPECT_TRUE(Machine->IsShootRequested());

        UnitMachine->Shoot = false;
        const Seen resting = c.aims ? Seen{Machine->GetStateTir(), Machine->GetStateVise(), Machine->GetStateAttente()}
                                    : Seen{Machine->GetStateTir(), Machine->GetStateAttente()};
        EXPECT_EQ(StatesOver(40), resting);
        EXPECT_FALSE(Machine->IsShootRequested());
        KillMapUnits();
        Collect();
        XalFreeAndNil(UnitMachine);
    }
}

TEST_F(Turret, TargetTenDegreesOffIsAimedAtFirstThenFired) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    const float a = 10 * 3.14159265f / 180;
    Machine->RequestShootPosition({1000 + 1000 * std::cos(a), 1000 + 1000 * std::sin(a), 0});
    Machine->Update();
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetStateVise());
    EXPECT_LT(std::cos(a), 0.99f);
    Turns(1);  // 180° a second: 9° a turn, then the last degree at once
    EXPECT_NEAR(TurretHeading(Son->GetDirection()), 10, 1e-3f);
    Machine->Update();
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetStateTir());
}

TEST_F(Turret, WithoutARequestItTurnsBackToRestThenWaits) {
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    Son->SetDirection({0, 1, 0});
    Machine->Update();
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetStateVise());
    for (int i = 0; i < 9; ++i) {
        Turns(1);
        Machine->Update();
        ASSERT_EQ(Machine->GetCurrentState(), Machine->GetStateVise()) << i;
    }
    Turns(1);
    Machine->Update();
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetStateAttente());
    EXPECT_NEAR(TurretHeading(Son->GetDirection()), 0, 1e-3f);
    EXPECT_EQ(Running(), 1);  // the aim effect went with its state
}

TEST_F(Turret, MissingEffectsAreNamed) {
    Load("object Nue : TGraphicCaracTourelle end\n");
    const std::vector<std::string> expected = {"Il faut definir EffetTir dans TGraphicCaracTourelle",
                                               "Il faut definir EffetVise dans TGraphicCaracTourelle",
                                               "Il faut definir EffetAttente dans TGraphicCaracTourelle"};
    EXPECT_EQ(Shown(), expected);
    // Without effects it still builds a turret that waits.
    TunitBalise* unit = NewUnit();
    auto* son = dynamic_cast<TMobileSonTourelle*>(Find<TGraphicCaracTourelle>("Nue")->CreateMobile(unit->GetMobilePosition()));
    ASSERT_NE(son, nullptr);
    EXPECT_EQ(son->GetMachine()->GetCurrentState(), son->GetMachine()->GetStateAttente());
}

}  // namespace
