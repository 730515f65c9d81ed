// The lift's machine: idle until a unit asks to pass or is still passing, in use (its passage
// order letting units through) until neither holds; a lift a building makes gets it through the
// world's import table; the lift's death stops its orders.

#include <gtest/gtest.h>

#include "effects/lifts/OrderPassage.h"
#include "foundation/containers/FormationListBase.h"
#include "tests/units/anim/AnimFixture.h"
#include "tests/world/grid/FlatWorld.h"
#include "units/anim/lift/AnimStateMachineAscenseur.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "world/WorldImports.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/floors/PlancherRectangle.h"
#include "world/grid/GameWorld.h"
#include "world/grid/MapInfo.h"
#include "world/orders/ContainerOrder.h"
#include "world/path/PathCaseTypes.h"

namespace {

// An 8 × 8 ground, a platform over cases (2, 2)..(3, 3), and a lift west of it, 2 s between
// passages, with its machine started.
class AnimLift : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        EnsurePathCaseTypes();
        World = CreateFlatTestWorld(Map);
        TD3DMatrix m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
        Top = TPlancherRectangle::CreateRectangle({2 * 680, 2 * 680, 1000}, 0, m, {4 * 680, 4 * 680, 1000});
        Ground = WorldContext().WorldFloor;
        Lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, Ground, Top);
        Lift->IntervalleEnSecondes = 2;
        Lift->BuildConnecteurs({{1300, 1500, 0}}, {{1420, 1500, 0}});
        Lift->AttachToPlanchers();
        Lift->SetAnimStateMachine(CreateAscenseurAnimStateMachine(Lift));
        Machine = dynamic_cast<TAnimStateMachineAscenseur*>(Lift->GetAnimStateMachine());
        ASSERT_NE(Machine, nullptr);
    }
    void TearDown() override {
        KillMapUnits();
        if (!Top->IsXalDead()) Top->Kill();
        Collect();
        XalFree(World);
        Collect();
        XalFree(Map);
        AnimFixture::TearDown();
    }
    TunitBalise* UnitOn(TPlancher* floor, const TD3DVector& p) {
        TunitBalise* u = NewUnit(p);
        u->GetMobilePosition()->SetPlancher(floor);
        return u;
    }
    void Ask(TunitBalise* u) { AnimStateRequestorOf(Lift)->RequestUtilise(u); }
    // 0.4 s: more than the longest wait between two checks of the idle state.
    void Wait() {
        for (int i = 0; i < 8; ++i) Turn();
    }
    TOrderAscenseur* PassageOrder() const {
        TOrderCerveau* brain = Machine->GetBrain();
        return brain->CountFils() ? dynamic_cast<TOrderAscenseur*>(brain->GetFils(0)) : nullptr;
    }
    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TPlancherRectangle* Top = nullptr;
    TPlancher* Ground = nullptr;
    TAscenseur* Lift = nullptr;
    TAnimStateMachineAscenseur* Machine = nullptr;
};

}  // namespace

TEST_F(AnimLift, StateAfterEachEvent) {
    enum class TEvent { Nothing, Ask, UserPassing, RequestWithdrawn, WithdrawnWhileAUserPasses, UserArrives };
    struct Case {
        const char* name;
        bool fromInUse;  // the unit below asked first, and the machine went in use
        TEvent event;
        bool inUse;
    };
    const Case cases[] = {
        {"idle, nothing", false, TEvent::Nothing, false},
        {"idle, a unit asks", false, TEvent::Ask, true},
        {"idle, a unit is passing without request", false, TEvent::UserPassing, true},
        {"in use, the request stays", true, TEvent::Nothing, true},
        {"in use, the request is withdrawn", true, TEvent::RequestWithdrawn, false},
        {"in use, withdrawn while a unit passes", true, TEvent::WithdrawnWhileAUserPasses, true},
        {"in use, the passing unit arrives", true, TEvent::UserArrives, false},
    };
    // Nobody passes during the table: the passage order only queues.
    Lift->IntervalleEnSecondes = 1e6f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TunitBalise* u = UnitOn(Ground, {1200, 1500, 0});
        if (c.fromInUse) {
            Ask(u);
            Wait();
            ASSERT_EQ(Machine->GetCurrentState(), Machine->GetUtilisation());
            ASSERT_NE(PassageOrder(), nullptr);
        }
        switch (c.event) {
            case TEvent::Nothing: break;
            case TEvent::Ask: Ask(u); break;
            case TEvent::UserPassing: Lift->AddUser(u); break;
            case TEvent::RequestWithdrawn: Machine->CancelUtiliseWith(u); break;
            case TEvent::WithdrawnWhileAUserPasses:
                Lift->AddUser(UnitOn(Ground, {1200, 1400, 0}));
                Machine->CancelUtiliseWith(u);
                break;
            case TEvent::UserArrives:
                Lift->AddUser(u);
                Machine->ReleaseUser(u);  // also cancels the request
                break;
        }
        Wait();
        EXPECT_EQ(Machine->GetCurrentState(), c.inUse ? static_cast<TAnimState*>(Machine->GetUtilisation())
                                                       : Machine->GetDoNothing());
        EXPECT_TRUE(Machine->GetCurrentState()->IsStarted());
        // One brain works at a time: the passage order's in use, the check order's when idle.
        EXPECT_EQ(PassageOrder() != nullptr, c.inUse);
        EXPECT_EQ(Machine->GetDoNothing()->GetBrain()->CountFils(), c.inUse ? 0 : 1);
        // Back to idle for the next case.
        Lift->GetUsers()->Clear();
        Machine->CancelUtiliseWith(u);
        Wait();
        ASSERT_EQ(Machine->GetCurrentState(), Machine->GetDoNothing());
        u->Kill();
        Collect();
    }
}

// A unit below asks: the lift takes it up once the interval has passed, and, the unit gone
// through, the lift is idle again with no request left.
TEST_F(AnimLift, AUnitAsksIsTakenUpAndTheLiftGoesBackToIdle) {
    TunitBalise* u = UnitOn(Ground, {1200, 1500, 0});
    Ask(u);
    Wait();
    ASSERT_EQ(Machine->GetCurrentState(), Machine->GetUtilisation());
    while (GameTime() < 1.9) Turn();
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), Ground);
    while (GameTime() < 2.5) Turn();
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), Top);
    EXPECT_FALSE(Machine->IsUtiliseRequested());
    Wait();
    EXPECT_EQ(Machine->GetCurrentState(), Machine->GetDoNothing());
    EXPECT_EQ(PassageOrder(), nullptr);
}

// Only a unit on one of the lift's floors may use it; it waits at the lift's end on its floor.
TEST_F(AnimLift, UseAndWaitingPlaceFollowTheUnitsFloor) {
    TunitBalise* below = UnitOn(Ground, {1200, 1500, 0});
    TunitBalise* above = UnitOn(Top, {1500, 1500, 0});
    TD3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    auto* otherFloor = TPlancherRectangle::CreateRectangle({5 * 680, 5 * 680, 800}, 0, m, {6 * 680, 6 * 680, 800});
    TunitBalise* elsewhere = UnitOn(otherFloor, {5 * 680 + 10, 5 * 680 + 10, 0});
    EXPECT_TRUE(Machine->CanUtilise(below));
    EXPECT_TRUE(Machine->CanUtilise(above));
    EXPECT_FALSE(Machine->CanUtilise(elsewhere));
    EXPECT_FALSE(Machine->CanUtilise(nullptr));
    EXPECT_FLOAT_EQ(Machine->GetUnitPosition(below).x, 1300);
    EXPECT_FLOAT_EQ(Machine->GetUnitPosition(above).x, 1420);
    otherFloor->Kill();
}

// The lift dies while a unit passes: its orders stop, the unit stands on the world's floor, and
// the machine goes with the lift.
TEST_F(AnimLift, TheLiftsDeathStopsItsOrders) {
    for (bool inUse : {false, true}) {
        SCOPED_TRACE(inUse ? "in use" : "idle");
        if (inUse) {  // the first lift is gone
            Lift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, Ground, Top);
            Lift->BuildConnecteurs({{1300, 1500, 0}}, {{1420, 1500, 0}});
            Lift->AttachToPlanchers();
            Lift->SetAnimStateMachine(CreateAscenseurAnimStateMachine(Lift));
            Machine = static_cast<TAnimStateMachineAscenseur*>(Lift->GetAnimStateMachine());
        }
        TunitBalise* u = UnitOn(Top, {1500, 1500, 0});
        if (inUse) {
            Ask(u);
            Lift->AddUser(u);
            Wait();
            ASSERT_EQ(Machine->GetCurrentState(), Machine->GetUtilisation());
        }
        Lift->Kill();
        EXPECT_EQ(Machine->GetBrain()->CountFils(), 0);
        EXPECT_EQ(Machine->GetDoNothing()->GetBrain()->CountFils(), 0);
        if (inUse) {
            EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), Ground);
        }
        Wait();
        Collect();
        u->Kill();
        Collect();
    }
}

// A lift a building makes gets its machine from the program's import table, started and idle.
TEST_F(AnimLift, ABuildingsLiftGetsItsMachineFromTheImportTable) {
    TunitBalise* building = UnitOn(Ground, {2000, 1500, 0});
    WorldImports().AscenseurMachineFactory = &CreateAscenseurAnimStateMachine;
    TAscenseur* lift = TAscenseur::CreateForBuilder(building, {1300, 1600, 0}, Ground, Top, 1);
    WorldImports().AscenseurMachineFactory = nullptr;
    ASSERT_NE(lift, nullptr);
    auto* machine = dynamic_cast<TAnimStateMachineAscenseur*>(lift->GetAnimStateMachine());
    ASSERT_NE(machine, nullptr);
    EXPECT_TRUE(machine->IsRunning());
    EXPECT_EQ(machine->GetCurrentState(), machine->GetDoNothing());
    EXPECT_EQ(machine->GetAscenseur(), lift);
    // Without a filled slot a lift has none.
    TAscenseur* bare = TAscenseur::CreateForBuilder(building, {1300, 1700, 0}, Ground, Top, 2);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetAnimStateMachine(), nullptr);
}
